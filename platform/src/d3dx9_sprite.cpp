// ID3DXSprite: textured rectangles in back-buffer pixels, queued between
// Begin and End and drawn as pre-transformed (XYZRHW) triangles. The device
// states the sprite changes are read first and written back at End.
#include <vector>

#include "platform/d3dx9core.h"
#include "ref_counted.h"

namespace {

// The field order is the one Direct3D lays down for kSpriteFvf: position with rhw, then diffuse
// colour, then one texture coordinate pair. Flush passes sizeof(SpriteVertex) as the stride, so a
// field added or moved here needs the format changed with it.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Holds six finished vertices, two whole triangles, so neighbouring quads can be joined into one
// triangle list without an index buffer.
struct QueuedQuad {
    IDirect3DTexture9* pTexture;  // one reference held while queued
    SpriteVertex v[6];
};

// Every device state the sprite sets, saved at Begin and restored at End.
constexpr D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,       D3DRS_BLENDOP,
    D3DRS_ALPHATESTENABLE,  D3DRS_ALPHAREF,  D3DRS_ALPHAFUNC,       D3DRS_CULLMODE,
    D3DRS_FILLMODE,         D3DRS_LIGHTING,  D3DRS_FOGENABLE,       D3DRS_SPECULARENABLE,
    D3DRS_STENCILENABLE,    D3DRS_SHADEMODE, D3DRS_RANGEFOGENABLE,
};
constexpr D3DTEXTURESTAGESTATETYPE kStage0States[] = {
    D3DTSS_COLOROP,  D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
};
constexpr D3DTEXTURESTAGESTATETYPE kStage1States[] = {D3DTSS_COLOROP, D3DTSS_ALPHAOP};
constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {
    D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER,
};

template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) {
    return N;
}

// Copies the states named in the tables above into arrays of matching size, so an entry added to a
// table is saved and restored with no other change. Each Save must be followed by one Restore or
// Forget, because the saved texture carries a reference.
class SavedStates {
public:
    void Save(IDirect3DDevice9* pDevice) {
        for (size_t i = 0; i < CountOf(kRenderStates); ++i)
            pDevice->GetRenderState(kRenderStates[i], &m_render[i]);
        for (size_t i = 0; i < CountOf(kStage0States); ++i)
            pDevice->GetTextureStageState(0, kStage0States[i], &m_stage0[i]);
        for (size_t i = 0; i < CountOf(kStage1States); ++i)
            pDevice->GetTextureStageState(1, kStage1States[i], &m_stage1[i]);
        for (size_t i = 0; i < CountOf(kSamplerStates); ++i)
            pDevice->GetSamplerState(0, kSamplerStates[i], &m_sampler[i]);
        // Cleared first, so that a failing GetTexture leaves null rather than an old pointer to be
        // released later.
        m_pTexture = nullptr;
        // GetTexture adds a reference to the texture it returns, which keeps it alive until
        // Restore or Forget.
        pDevice->GetTexture(0, &m_pTexture);
        m_fvf = 0;
        pDevice->GetFVF(&m_fvf);
    }

    void Restore(IDirect3DDevice9* pDevice) {
        for (size_t i = 0; i < CountOf(kRenderStates); ++i)
            pDevice->SetRenderState(kRenderStates[i], m_render[i]);
        for (size_t i = 0; i < CountOf(kStage0States); ++i)
            pDevice->SetTextureStageState(0, kStage0States[i], m_stage0[i]);
        for (size_t i = 0; i < CountOf(kStage1States); ++i)
            pDevice->SetTextureStageState(1, kStage1States[i], m_stage1[i]);
        for (size_t i = 0; i < CountOf(kSamplerStates); ++i)
            pDevice->SetSamplerState(0, kSamplerStates[i], m_sampler[i]);
        // Bound again before our reference goes, so the texture cannot be destroyed in between.
        // Null is passed on as well and unbinds the stage.
        pDevice->SetTexture(0, m_pTexture);
        if (m_pTexture) m_pTexture->Release();
        m_pTexture = nullptr;
        pDevice->SetFVF(m_fvf);
    }

    // Lets go of the saved texture without touching the device.
    void Forget() {
        if (m_pTexture) m_pTexture->Release();
        m_pTexture = nullptr;
    }

private:
    DWORD m_render[CountOf(kRenderStates)] = {};
    DWORD m_stage0[CountOf(kStage0States)] = {};
    DWORD m_stage1[CountOf(kStage1States)] = {};
    DWORD m_sampler[CountOf(kSamplerStates)] = {};
    IDirect3DBaseTexture9* m_pTexture = nullptr;
    DWORD m_fvf = 0;
};

class Sprite final : public platform::DeviceChild<ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice9* pDevice) : DeviceChild(pDevice) {
        D3DXMatrixIdentity(&m_transform);
    }

    HRESULT GetTransform(D3DXMATRIX* pTransform) override {
        if (!pTransform) return D3DERR_INVALIDCALL;
        *pTransform = m_transform;
        return D3D_OK;
    }

    // The matrix is applied inside Draw, so a change affects later quads only; those already
    // queued keep their place. It also carries over from one Begin to the next.
    HRESULT SetTransform(const D3DXMATRIX* pTransform) override {
        if (!pTransform) return D3DERR_INVALIDCALL;
        m_transform = *pTransform;
        return D3D_OK;
    }

    HRESULT Begin(DWORD flags) override {
        // A second Begin without End is refused; saving again would overwrite the caller's states
        // with the sprite's own and lose a texture reference.
        if (m_bBegun) return D3DERR_INVALIDCALL;
        m_bBegun = true;
        m_flags = flags;
        // Either flag turns saving off. DONOTMODIFY_RENDERSTATE also skips SetStates, so the quads
        // are then drawn with whatever states the caller has set.
        m_bSaved = !(flags & (D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_DONOTMODIFY_RENDERSTATE));
        if (m_bSaved) m_saved.Save(m_pDevice);
        if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) SetStates();
        return D3D_OK;
    }

    // Works out the quad's final screen vertices at once and queues them; the device draws nothing
    // until Flush or End. A null source rectangle means the whole texture, and a null centre or
    // position means the origin.
    HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                 const D3DXVECTOR3* pPosition, D3DCOLOR colour) override {
        if (!m_bBegun || !pTexture) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc{};
        // The sizes are divisors below, so a zero width or height has to be turned away here.
        if (FAILED(pTexture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
            return D3DERR_INVALIDCALL;

        RECT src = {0, 0, (LONG)desc.Width, (LONG)desc.Height};
        if (pSrcRect) src = *pSrcRect;
        const float w = (float)(src.right - src.left);
        const float h = (float)(src.bottom - src.top);
        const D3DXVECTOR3 centre = pCenter ? *pCenter : D3DXVECTOR3(0, 0, 0);
        const D3DXVECTOR3 pos = pPosition ? *pPosition : D3DXVECTOR3(0, 0, 0);

        // Texels become fractions of the top level: on a 64x32 texture, a source of left 16, top
        // 0, right 32, bottom 32 gives u 0.25 to 0.5 and v 0 to 1, for a quad 16 wide and 32 high.
        const float u0 = src.left / (float)desc.Width, u1 = src.right / (float)desc.Width;
        const float v0 = src.top / (float)desc.Height, v1 = src.bottom / (float)desc.Height;

        // Corners in the sprite's own space, then through the transform. A
        // pixel's centre lies on integer coordinates, so the edges sit half a
        // pixel before them to map one texel onto one pixel.
        const float x0 = pos.x - centre.x, y0 = pos.y - centre.y, z = pos.z - centre.z;
        const D3DXVECTOR3 corners[4] = {
            {x0, y0, z}, {x0 + w, y0, z}, {x0, y0 + h, z}, {x0 + w, y0 + h, z}};
        const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
        SpriteVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 p;
            // Position and centre are already in the corner, so the matrix scales and rotates
            // about the origin of the sprite's space, not about the centre point. The result is
            // divided by its w.
            D3DXVec3TransformCoord(&p, &corners[i], &m_transform);
            // With an identity transform, a 16 pixel wide quad at x 100 runs from 99.5 to 115.5.
            // The rhw of 1 means no perspective correction of the texture.
            quad[i] = {p.x - 0.5f, p.y - 0.5f, p.z, 1.0f, colour, us[i], vs[i]};
        }

        QueuedQuad q;
        q.pTexture = pTexture;
        // The queue's own reference lets the caller release the texture straight after Draw;
        // ClearQueue gives it back.
        pTexture->AddRef();
        // Corners run top left, top right, bottom left, bottom right, so the two triangles share
        // the diagonal from 1 to 2.
        const int order[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i) q.v[i] = quad[order[i]];
        m_queue.push_back(q);
        return D3D_OK;
    }

    // Draws and empties the queue but leaves the sprite begun, so more quads may follow. With
    // nothing queued it only sets the vertex format and succeeds.
    HRESULT Flush() override {
        if (!m_bBegun) return D3DERR_INVALIDCALL;
        HRESULT hr = D3D_OK;
        m_pDevice->SetFVF(kSpriteFvf);
        std::vector<SpriteVertex> batch;
        size_t i = 0;
        while (i < m_queue.size()) {
            IDirect3DTexture9* pTexture = m_queue[i].pTexture;
            batch.clear();
            // Only neighbours with the same texture are joined, which keeps the order of the Draw
            // calls where quads overlap. Textures A, A, B, A make three draws of 4, 2 and 2
            // triangles.
            for (; i < m_queue.size() && m_queue[i].pTexture == pTexture; ++i)
                batch.insert(batch.end(), m_queue[i].v, m_queue[i].v + 6);
            m_pDevice->SetTexture(0, pTexture);
            const HRESULT hrDraw = m_pDevice->DrawPrimitiveUP(
                D3DPT_TRIANGLELIST, (UINT)(batch.size() / 3), batch.data(), sizeof(SpriteVertex));
            // A failed batch does not stop the later ones; the last failure is what the caller
            // gets.
            if (FAILED(hrDraw)) hr = hrDraw;
        }
        ClearQueue();
        return hr;
    }

    HRESULT End() override {
        if (!m_bBegun) return D3DERR_INVALIDCALL;
        // Flush comes first: it needs m_bBegun still set, and the quads need the sprite's states,
        // which Restore replaces. The sprite is ended even when drawing failed.
        const HRESULT hr = Flush();
        if (m_bSaved) m_saved.Restore(m_pDevice);
        m_bSaved = false;
        m_bBegun = false;
        return hr;
    }

    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // A sprite destroyed between Begin and End drops its queued quads and the saved texture, and
    // leaves the device states as they are.
    ~Sprite() override {
        ClearQueue();
        m_saved.Forget();
    }

    // Each state set here is also in the tables at the top. One added only here would stay changed
    // after End.
    void SetStates() {
        const bool bBlend = (m_flags & D3DXSPRITE_ALPHABLEND) != 0;
        IDirect3DDevice9* d = m_pDevice;
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, bBlend ? TRUE : FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        // Fully transparent texels leave the depth buffer alone too.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, bBlend ? TRUE : FALSE);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        // With the reference at 0, an alpha of 0 is rejected and 1 already passes. The alpha
        // tested is the texture's multiplied by the quad's colour.
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        // A transform that mirrors the sprite reverses the winding of its triangles, which culling
        // could then drop.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        // Disabling stage 1 ends the blending after stage 0, whatever the caller had set up for
        // further textures.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    }

    void ClearQueue() {
        for (QueuedQuad& q : m_queue) q.pTexture->Release();
        m_queue.clear();
    }

    D3DXMATRIX m_transform;
    bool m_bBegun = false;
    bool m_bSaved = false;
    DWORD m_flags = 0;
    SavedStates m_saved;
    std::vector<QueuedQuad> m_queue;
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* pDevice, LPD3DXSPRITE* ppSprite) {
    if (!pDevice || !ppSprite) return D3DERR_INVALIDCALL;
    *ppSprite = new Sprite(pDevice);
    return D3D_OK;
}
