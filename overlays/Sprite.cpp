/*
 * Draws a texture, or a rectangle of it, as an alpha-blended sprite with rotation, scaling and
 * translation. The texture is either loaded from a file by the sprite itself or shared by the
 * caller, and bOwnsTexture records which; only the first kind can be keyed again, by reloading its
 * file. Both Create overloads store the placement and pass on to the matching CreateFrom method,
 * and Render builds the matrix from the stored values at each call. The sprite holds one reference
 * to its texture in either case.
 */
#include "overlays/Sprite.h"

#include <cstring>

namespace {

HRESULT CreateD3DXSprite(IDirect3DDevice9* pDevice, ID3DXSprite** ppSprite) {
    if (FAILED(D3DXCreateSprite(pDevice, ppSprite))) {
        *ppSprite = nullptr;
        OutputDebugStringA("Could not create the sprite\n");
        return E_FAIL;
    }
    return S_OK;
}

void SetPlacement(CSprite& sprite, RECT rNewSource, float fNewRotation, D3DXVECTOR2 vNewRotationCentre,
                  D3DXVECTOR2 vNewScaling, D3DXVECTOR2 vNewTranslation, D3DCOLOR dwNewColour) {
    sprite.rSource = rNewSource;
    sprite.fRotation = fNewRotation;
    sprite.vRotationCentre = vNewRotationCentre;
    sprite.vScaling = vNewScaling;
    sprite.vTranslation = vNewTranslation;
    sprite.dwColour = dwNewColour;
}

}  // namespace

// *ppTexture must be null or a reference the caller may give up: it is released first, and is null
// after any failure. Pixels matching the key become transparent black. D3DX_DEFAULT rounds the
// size up to powers of two, so a 30 by 20 file becomes a 32 by 32 texture, and source rectangles
// count in that. The render-target usage requires the default pool, whose textures must be
// released before a device reset.
HRESULT LoadSpriteTexture(IDirect3DDevice9* pDevice, const char* pszFile, D3DCOLOR dwKey,
                          IDirect3DTexture9** ppTexture) {
    if (*ppTexture) {
        (*ppTexture)->Release();
        *ppTexture = nullptr;
    }
    if (!pDevice) return E_FAIL;
    if (FAILED(D3DXCreateTextureFromFileExA(pDevice, pszFile, D3DX_DEFAULT, D3DX_DEFAULT,
                                            D3DX_DEFAULT, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                            D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, dwKey,
                                            nullptr, nullptr, ppTexture))) {
        *ppTexture = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

CSprite::CSprite()
    : pTexture(nullptr),
      pSprite(nullptr),
      rSource{0, 0, 0, 0},
      bOwnsTexture(TRUE),
      pszTextureFile(nullptr),
      fRotation(0.0f),
      vRotationCentre(0.0f, 0.0f),
      vScaling(1.0f, 1.0f),
      vTranslation(0.0f, 0.0f),
      dwColourKey(0xff000000),
      dwColour(0xffffffff) {}

CSprite::~CSprite() {
    delete[] pszTextureFile;
    Release();
}

// Shared textures are released too, because CreateFromTexture added a reference. The key,
// placement and file name stay.
void CSprite::Release() {
    if (pSprite) pSprite->Release();
    if (pTexture) pTexture->Release();
    pSprite = nullptr;
    pTexture = nullptr;
}

HRESULT CSprite::CreateFromFile(IDirect3DDevice9* pDevice, const char* pszFile) {
    if (!pDevice || !pszFile) return E_FAIL;

    if (pSprite) {
        pSprite->Release();
        pSprite = nullptr;
    }
    if (FAILED(LoadSpriteTexture(pDevice, pszFile, dwColourKey, &pTexture))) {
        OutputDebugStringA("Could not create a texture surface from the following file:\n");
        OutputDebugStringA(pszFile);
        OutputDebugStringA("\n");
        return E_FAIL;
    }

    bOwnsTexture = TRUE;
    // The name may be our own copy (a re-key passes it), so the old copy
    // goes only once the new one is made.
    const size_t nLength = std::strlen(pszFile);
    char* pszCopy = new char[nLength + 1];
    std::memcpy(pszCopy, pszFile, nLength + 1);
    delete[] pszTextureFile;
    pszTextureFile = pszCopy;

    return CreateD3DXSprite(pDevice, &pSprite);
}

HRESULT CSprite::CreateFromTexture(IDirect3DDevice9* pDevice, IDirect3DTexture9* pNewTexture) {
    if (!pDevice || !pNewTexture) return E_FAIL;

    // Whatever was held before is let go, so a second call leaks nothing.
    pNewTexture->AddRef();
    // The reference is added first because the new texture may be the one already held: a count of
    // 1 goes to 2 and back to 1, where releasing first would destroy it.
    if (pTexture) pTexture->Release();
    pTexture = pNewTexture;
    bOwnsTexture = FALSE;
    if (pSprite) {
        pSprite->Release();
        pSprite = nullptr;
    }

    if (FAILED(CreateD3DXSprite(pDevice, &pSprite))) return E_FAIL;

    delete[] pszTextureFile;
    pszTextureFile = nullptr;
    return S_OK;
}

HRESULT CSprite::Create(IDirect3DDevice9* pDevice, const char* pszFile, RECT rNewSource,
                        float fNewRotation, D3DXVECTOR2 vNewRotationCentre,
                        D3DXVECTOR2 vNewScaling, D3DXVECTOR2 vNewTranslation, DWORD /*dwUnused*/,
                        D3DCOLOR dwNewColour) {
    if (!pDevice) return E_FAIL;
    SetPlacement(*this, rNewSource, fNewRotation, vNewRotationCentre, vNewScaling, vNewTranslation,
                 dwNewColour);
    return CreateFromFile(pDevice, pszFile);
}

HRESULT CSprite::Create(IDirect3DDevice9* pDevice, IDirect3DTexture9* pNewTexture,
                        RECT rNewSource, float fNewRotation, D3DXVECTOR2 vNewRotationCentre,
                        D3DXVECTOR2 vNewScaling, D3DXVECTOR2 vNewTranslation, DWORD /*dwUnused*/,
                        D3DCOLOR dwNewColour) {
    if (!pDevice || !pNewTexture) return E_FAIL;
    SetPlacement(*this, rNewSource, fNewRotation, vNewRotationCentre, vNewScaling, vNewTranslation,
                 dwNewColour);
    return CreateFromTexture(pDevice, pNewTexture);
}

// A key takes effect only while a file is being loaded. Without a texture it is just stored for
// the next load; an owned texture is loaded again from its file; a shared one is refused and the
// old key stays.
HRESULT CSprite::SetColourKey(IDirect3DDevice9* pDevice, D3DCOLOR dwKey) {
    if (!pTexture) {
        dwColourKey = dwKey;
        return S_OK;
    }
    if (bOwnsTexture) {
        dwColourKey = dwKey;
        return CreateFromFile(pDevice, pszTextureFile);
    }
    OutputDebugStringA("Cannot set a colour key on a texture this class does not own\n");
    return E_FAIL;
}

// Must be called between the device's BeginScene and EndScene. pBackBuffer is only checked for
// null: the drawing goes to the device's current render target.
HRESULT CSprite::Render(IDirect3DDevice9* pDevice, IDirect3DSurface9* pBackBuffer) {
    if (!pDevice || !pBackBuffer) return E_FAIL;
    // A sprite whose set-up failed has already said so; it draws nothing.
    if (!pSprite || !pTexture) return E_FAIL;

    D3DXMATRIX affineTransMat;
    // Scales, then rotates about vRotationCentre, then translates. Draw also takes that centre as
    // the sprite's origin: unrotated and at scale 1, a centre of (5, 5) with translation (100, 50)
    // puts the top-left corner at (95, 45).
    D3DXMatrixTransformation2D(&affineTransMat, nullptr, 0.0f, &vScaling, &vRotationCentre,
                               fRotation, &vTranslation);
    pSprite->SetTransform(&affineTransMat);

    const D3DXVECTOR3 rotationPoint(vRotationCentre.x, vRotationCentre.y, 0.0f);
    // Only four zeros mean the whole texture. A rectangle cut to no width, such as {0, 0, 0, 20},
    // stays empty.
    const bool bWholeTexture =
        rSource.left == 0 && rSource.top == 0 && rSource.right == 0 && rSource.bottom == 0;

    pSprite->Begin(D3DXSPRITE_ALPHABLEND);
    const HRESULT hrDraw = pSprite->Draw(pTexture, bWholeTexture ? nullptr : &rSource,
                                         &rotationPoint, nullptr, dwColour);
    // End comes before the result is looked at, so that a failed Draw still closes the Begin.
    pSprite->End();

    if (FAILED(hrDraw)) {
        OutputDebugStringA("Could not draw the sprite\n");
        return E_FAIL;
    }
    return S_OK;
}

void CSprite::GetSourceRect(RECT& rOut) { rOut = rSource; }
void CSprite::SetSourceRect(RECT rNewSource) { rSource = rNewSource; }
void CSprite::GetRotation(float& fOut) { fOut = fRotation; }
void CSprite::SetRotation(float fNewRotation) { fRotation = fNewRotation; }
void CSprite::GetRotationCentre(D3DXVECTOR2& vOut) { vOut = vRotationCentre; }
void CSprite::SetRotationCentre(D3DXVECTOR2 vNewCentre) { vRotationCentre = vNewCentre; }
void CSprite::GetScaling(D3DXVECTOR2& vOut) { vOut = vScaling; }
void CSprite::SetScaling(D3DXVECTOR2 vNewScaling) { vScaling = vNewScaling; }
void CSprite::GetTranslation(D3DXVECTOR2& vOut) { vOut = vTranslation; }
void CSprite::SetTranslation(D3DXVECTOR2 vNewTranslation) { vTranslation = vNewTranslation; }
void CSprite::GetColour(D3DCOLOR& dwOut) { dwOut = dwColour; }
void CSprite::SetColour(D3DCOLOR dwNewColour) { dwColour = dwNewColour; }
void CSprite::GetColourKey(D3DCOLOR& dwOut) { dwOut = dwColourKey; }

// The key is only recorded in the sprite; the texture must already have been loaded with it. It is
// set before the texture is attached, since SetColourKey refuses once a shared one is held.
// Results are dropped: given a null texture, a new sprite stays empty and Render returns E_FAIL.
void SetUpKeyedSprite(CSprite& sprite, IDirect3DDevice9* pDevice, RECT rSource, D3DCOLOR dwKey,
                      IDirect3DTexture9* pTexture) {
    sprite.SetSourceRect(rSource);
    sprite.SetColourKey(pDevice, dwKey);
    sprite.CreateFromTexture(pDevice, pTexture);
}
