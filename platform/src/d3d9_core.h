// What both Direct3D 9 backends share: the resources, the device state with
// Direct3D's defaults, argument checks, and the hooks the null and OpenGL
// devices fill in. Buffers keep their bytes in CPU memory. Textures (the
// font's glyph pages among them) and surfaces keep their pixels there only
// while they must: a texture whose pixels OpenGL holds exactly lets them go
// until a lock reads them back from OpenGL; a picture surface lets them go
// while it can decode them again from its file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "platform/d3d9.h"
#include "platform/testing_d3d9.h"
#include "ref_counted.h"

namespace platform::d3d9 {

class DeviceBase;
class Texture;

// ---------------------------------------------------------------- helpers
struct FormatInfo {
    D3DFORMAT format;
    UINT bytesPerPixel;
};
// Colour formats that surfaces and textures can have; null when unsupported.
const FormatInfo* ColourFormat(D3DFORMAT format);
// Converts one row of pixels of a supported colour format to B,G,R,A bytes.
void RowToBgra8(D3DFORMAT format, const uint8_t* pSrc, uint8_t* pDst, UINT width);

// Vertex layout of a flexible vertex format.
struct FvfLayout {
    bool valid = false;
    bool rhw = false;  // pre-transformed screen positions
    UINT size = 0;
    int normal = -1;  // byte offsets, -1 when absent
    int psize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int texOffset[8] = {};
    int texSize[8] = {};  // floats per set
};
FvfLayout ParseFvf(DWORD fvf);

// The smallest and largest of `count` 16- or 32-bit indices.
void IndexRange(const void* indices, bool index32, UINT count, UINT* pMin, UINT* pMax);

// Vertices a draw of this many primitives reads; 0 for an unknown type.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

inline float FloatFromBits(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline DWORD BitsFromFloat(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

D3DMATRIX IdentityMatrix();
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);  // a then b, row vectors

// The box around a run of vertex positions. A box with any coordinate not
// finite is never counted outside anything.
struct VertexBox {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    bool finite = false;
};
// The box around `count` positions (the first three floats of each vertex,
// `stride` bytes apart) from `vertices`.
VertexBox BoxAround(const uint8_t* vertices, UINT stride, UINT count);
// Whether everything inside the box lies beyond one plane of the clip
// volume once carried by `worldViewProjection` (row vectors, Direct3D's
// depth from 0 to w), so that clipping leaves nothing of it to draw. A box
// that grazes a plane counts as inside; on the four sides, one within
// `sideMargin` times w of it too (what a backend's own shift of the
// picture could bring into view).
bool OutsideClipVolume(const VertexBox& box, const D3DMATRIX& worldViewProjection, float sideMargin);

// ---------------------------------------------------------------- test hooks
struct Hooks {
    bool useNull = false;
    bool failCreate9 = false;
    platform::testing::CreateDeviceFailure createFailure =
        platform::testing::CreateDeviceFailure::None;
    struct Injected {
        unsigned count = 0;
        HRESULT result = D3DERR_INVALIDCALL;
    };
    std::array<Injected, 13> calls{};
    std::set<DWORD> failedStates;
    platform::testing::D3D9NullRecord record;
    unsigned generation = 1;  // bumped by each reset of the record
    bool clipGlToOnePixel = false;
    bool keepPresentedFrames = false;
    unsigned glDrawsLeftOut = 0;
};
Hooks& TestHooks();
// True (and the result to give) when the test door made this call fail.
bool Injected(platform::testing::D3D9Call call, HRESULT* pResult);

// ---------------------------------------------------------------- resources
// Links a resource to its device. The device forgets its resources when it
// goes, so a resource that outlives it fails its calls instead of reaching
// freed memory.
class Tracked {
public:
    DeviceBase* Owner() const { return owner_; }
    virtual void Detach() { owner_ = nullptr; }

protected:
    // `counted` names the null record's live count this resource shows in.
    Tracked(DeviceBase* owner, unsigned platform::testing::D3D9NullRecord::*counted);
    virtual ~Tracked();
    HRESULT OwnerDevice(IDirect3DDevice9** ppDevice);
    DeviceBase* owner_;

private:
    unsigned platform::testing::D3D9NullRecord::*counted_ = nullptr;
    unsigned generation_ = 0;
};

enum class SurfaceKind { Offscreen, TextureLevel, BackBuffer };

class Surface final : public IDirect3DSurface9, public Tracked {
public:
    // Offscreen and back-buffer surfaces count their own references; a
    // texture level's references are its texture's, as in Direct3D.
    Surface(DeviceBase* owner, SurfaceKind kind, const D3DSURFACE_DESC& desc,
            Texture* container = nullptr, UINT level = 0);
    ~Surface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
    HRESULT UnlockRect() override;

    SurfaceKind Kind() const { return kind_; }
    const D3DSURFACE_DESC& Desc() const { return desc_; }
    UINT Pitch() const;
    uint8_t* Bits();  // null for the back buffer
    bool Locked() const;
    // Pixels were written by a copy into this surface.
    void Touched();
    // Counts the times the pixels may have changed: each lock and each copy in.
    uint64_t Changes() const { return changes_; }
    // The backend's copy of an offscreen surface's pixels (an OpenGL texture
    // name), and the count of changes it was made at.
    uint32_t backendName = 0;
    uint64_t backendChanges = 0;
    RECT backendRect{};  // the part of the surface it holds
    void Detach() override;
    // An offscreen surface whose pixels can be made again exactly (a picture
    // decoded anew from the file bytes the maker keeps) lets them go until
    // they are next looked at or locked; then `remake` writes them into the
    // surface's zeroed pixels, `Pitch()` bytes a row, and is dropped.
    // Until the pixels change, they can go again once a backend holds a copy.
    void Defer(std::function<void(uint8_t* pBits, UINT pitch)> remake);
    void LetPixelsGo();
    // The pixels can be made again exactly as they stand: a deferred picture
    // not changed since, not locked now.
    bool Remakeable() const { return remake_ && !locked_ && changes_ == remakeAt_; }

private:
    void Remake();
    void Changing();
    std::function<void(uint8_t*, UINT)> remake_;
    uint64_t remakeAt_ = 0;  // the count of changes the picture made again stands at
    SurfaceKind kind_;
    D3DSURFACE_DESC desc_;
    Texture* container_;
    UINT level_;
    ULONG refs_ = 1;
    bool locked_ = false;
    uint64_t changes_ = 1;
    std::vector<uint8_t> pixels_;  // offscreen surfaces only
};

class Texture final : public RefCounted<IDirect3DTexture9>, public Tracked {
public:
    Texture(DeviceBase* owner, UINT width, UINT height, UINT levels, DWORD usage,
            D3DFORMAT format, D3DPOOL pool);
    ~Texture() override;

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    struct Level {
        UINT width = 0;
        UINT height = 0;
        UINT pitch = 0;
        std::vector<uint8_t> pixels;
        bool locked = false;
        std::unique_ptr<Surface> surface;
    };
    std::vector<Level>& Levels() { return levels_; }
    D3DFORMAT Format() const { return format_; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    // The backend's own handle (an OpenGL texture name) and which levels
    // changed since it last uploaded them.
    uint32_t backendName = 0;
    uint64_t dirtyLevels = ~0ull;
    // Sampler settings last given to the backend's texture object.
    std::array<DWORD, 6> appliedSampler{};
    bool samplerApplied = false;

    // A level's pixels in CPU memory. Once the backend holds every level it
    // may let the CPU copy go; the first look at a level after that reads
    // them all back from the backend, and the copy is then kept for good.
    uint8_t* LevelPixels(UINT level);
    void DropPixels();
    bool PixelsDropped() const { return dropped_; }

    void Detach() override;

private:
    bool dropped_ = false;
    bool keepPixels_ = false;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    std::vector<Level> levels_;
};

// Vertex and index buffers keep their data in CPU memory. A discarding lock
// of a dynamic buffer hands out the other of two blocks, so the caller never
// writes over data it gave before. A buffer written once (not dynamic) also
// lives in the backend, which takes the bytes locked when the last lock ends.
class Buffer : public Tracked {
public:
    Buffer(DeviceBase* owner, unsigned platform::testing::D3D9NullRecord::*counted, UINT length,
           DWORD usage, D3DPOOL pool);
    HRESULT LockRange(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags);
    HRESULT UnlockRange();
    const uint8_t* Data() const { return blocks_[current_].data(); }
    UINT Length() const { return length_; }
    DWORD Usage() const { return usage_; }
    D3DPOOL Pool() const { return pool_; }
    bool Dynamic() const { return (usage_ & D3DUSAGE_DYNAMIC) != 0; }
    bool Locked() const { return locks_ > 0; }
    // Counts the locks: the data may have changed at each.
    uint64_t Changes() const { return changes_; }
    // The box around `count` vertices of `stride` bytes from byte `first`
    // (checked by the caller to lie inside), worked out once for each run of
    // vertices drawn until the buffer is locked again.
    const VertexBox& Bounds(size_t first, UINT stride, UINT count);
    // The backend's copy (an OpenGL buffer name) and the bytes locked since
    // it last took them, [staleBegin, staleEnd).
    uint32_t backendName = 0;
    UINT staleBegin = 0, staleEnd = 0;
    void Detach() override;

protected:
    ~Buffer() override;
    UINT length_;
    DWORD usage_;
    D3DPOOL pool_;
    std::vector<uint8_t> blocks_[2];
    int current_ = 0;
    int locks_ = 0;
    uint64_t changes_ = 0;
    std::map<std::tuple<size_t, UINT, UINT>, VertexBox> bounds_;
    uint64_t boundsAt_ = 0;  // the count of changes the boxes were found at
};

// The vertex- and the index-buffer interface on a buffer: everything but
// the description's own fields is the same for both.
template <class Interface, D3DRESOURCETYPE kType>
class BufferOf : public RefCounted<Interface>, public Buffer {
public:
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return OwnerDevice(ppDevice); }
    D3DRESOURCETYPE GetType() override { return kType; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags) override {
        return LockRange(offsetToLock, sizeToLock, ppbData, flags);
    }
    HRESULT Unlock() override { return UnlockRange(); }

protected:
    using Buffer::Buffer;

    // Fills the fields both kinds of description have.
    template <class Desc>
    HRESULT Describe(Desc* pDesc, D3DFORMAT format) const {
        if (!pDesc) return D3DERR_INVALIDCALL;
        pDesc->Format = format;
        pDesc->Type = kType;
        pDesc->Usage = usage_;
        pDesc->Pool = pool_;
        pDesc->Size = length_;
        return D3D_OK;
    }
};

class VertexBuffer final : public BufferOf<IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER> {
public:
    VertexBuffer(DeviceBase* owner, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

private:
    DWORD fvf_;
};

class IndexBuffer final : public BufferOf<IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER> {
public:
    IndexBuffer(DeviceBase* owner, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
    D3DFORMAT Format() const { return format_; }
    // The smallest and largest of `count` indices from `start`, worked out
    // once for each run of indices drawn until the buffer is locked again.
    void Range(UINT start, UINT count, UINT* pMin, UINT* pMax);

private:
    D3DFORMAT format_;
    std::map<std::pair<UINT, UINT>, std::pair<UINT, UINT>> ranges_;
    uint64_t rangesAt_ = 0;  // the count of changes the ranges were found at
};

// ---------------------------------------------------------------- the device
using platform::testing::D3D9DrawKind;
using platform::testing::D3D9State;

// A draw that passed its checks: everything the backend needs to issue it.
struct DrawCall {
    D3D9DrawKind kind;
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    UINT vertexCount;         // vertices (non-indexed) or indices (indexed) to draw
    const uint8_t* vertices;  // vertex 0 of the draw's index space
    UINT stride;
    FvfLayout layout;
    UINT firstVertex;         // non-indexed draws start here
    const void* indices;      // null for non-indexed draws
    bool index32;
    UINT minIndex, maxIndex;  // the range of indices actually used
    // Where vertices and indices come from a buffer: it, and the byte
    // offsets in it of `vertices` and `indices` (null for the UP draws and
    // for indices moved by a negative base).
    Buffer* vertexBuffer;
    size_t vertexOffset;
    Buffer* indexBuffer;
    size_t indexOffset;
    // The arguments as given, for the record.
    UINT startVertex;
    INT baseVertexIndex;
    UINT minVertexIndex;
    UINT numVertices;
    UINT startIndex;
};

class Direct3D9;

class DeviceBase : public IDirect3DDevice9 {
public:
    DeviceBase(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window);

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** ppTexture,
                          HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer,
                               HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer,
                              HANDLE* pSharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** ppSurface,
                                        HANDLE* pSharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface,
                          const POINT* pDestPoint) override;
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                        IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** ppBackBuffer) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const void* pDirtyRegion) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) override;

    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData,
                            UINT offsetInBytes, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                            const void* pVertexStreamZeroData,
                            UINT vertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* pIndexData,
                                   D3DFORMAT indexDataFormat, const void* pVertexStreamZeroData,
                                   UINT vertexStreamZeroStride) override;

    // Resource bookkeeping
    void Track(Tracked* r) { resources_.insert(r); }
    void Untrack(Tracked* r) { resources_.erase(r); }
    virtual void TextureFreed(Texture*) {}
    virtual void SurfaceFreed(Surface*) {}
    virtual void BufferUnlocked(Buffer*) {}
    virtual void BufferFreed(Buffer*) {}
    // Reads a level of a texture the backend holds into `pDst`, in the
    // level's own format and pitch; false when it cannot.
    virtual bool ReadBackLevel(Texture*, UINT /*level*/, uint8_t* /*pDst*/) { return false; }

    const D3DPRESENT_PARAMETERS& PresentParameters() const { return pp_; }
    Surface* BackBufferSurface() const { return backBuffer_; }
    bool HasStencil() const;
    const D3D9State& State() const { return state_; }
    virtual bool IsNull() const { return false; }

protected:
    ~DeviceBase() override;
    // Called by the final Release before the destructor runs, while the
    // derived device is still whole.
    virtual void Shutdown();

    virtual void FillCaps(D3DCAPS9* pCaps);
    virtual HRESULT DoClear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color,
                            float z, DWORD stencil) = 0;
    virtual HRESULT DoPresent() = 0;
    virtual HRESULT DoDraw(const DrawCall& call) = 0;
    // Copies onto the back buffer; the rectangles are checked.
    virtual HRESULT DoCopyToBackBuffer(Surface* pSource, const RECT& sourceRect,
                                       const RECT& destRect, D3DTEXTUREFILTERTYPE filter) = 0;
    virtual void RecordCopy(const platform::testing::D3D9CopyRecord&) {}
    virtual void RecordScene(bool /*begin*/) {}
    // State changes, for backends that apply state lazily.
    virtual void StateChanged() {}
    virtual void RenderStateChanged(D3DRENDERSTATETYPE) {}
    virtual void TransformChanged(D3DTRANSFORMSTATETYPE) {}
    virtual void LightingChanged() {}  // a light, or which lights are on
    virtual void MaterialChanged() {}
    virtual void StageChanged(DWORD /*stage*/) {}    // a texture stage's operations
    virtual void TextureChanged(DWORD /*stage*/) {}  // a stage's texture or its sampler

    D3D9State state_;
    std::map<DWORD, D3DLIGHT9> lights_;
    std::set<DWORD> enabledLights_;
    bool inScene_ = false;
    D3DPRESENT_PARAMETERS pp_;
    HWND window_;

private:
    void SetDefaults();
    HRESULT IssueDraw(DrawCall& call);

    ULONG refs_ = 1;
    Direct3D9* d3d_;
    Surface* backBuffer_ = nullptr;
    std::set<Tracked*> resources_;
    bool shutDown_ = false;
};

// The Direct3D object: creates devices of the backend chosen when it was made.
class Direct3D9 final : public RefCounted<IDirect3D9> {
public:
    explicit Direct3D9(bool nullBackend) : null_(nullBackend) {}
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow,
                         DWORD behaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;
    bool IsNull() const { return null_; }

private:
    ~Direct3D9() override = default;
    bool null_;
};

// Caps every device starts from; backends refine them.
void FillCommonCaps(D3DCAPS9* pCaps);

// Backend factories.
HRESULT CreateNullDevice(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window,
                         DWORD behaviorFlags, IDirect3DDevice9** ppDevice);
HRESULT CreateGlDevice(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window,
                       DWORD behaviorFlags, IDirect3DDevice9** ppDevice);
// The OpenGL backend's refinement of the caps, once a context has existed.
bool GlCaps(D3DCAPS9* pCaps);
bool GlDisplayMode(D3DDISPLAYMODE* pMode);
// The size of a window that has an SDL window behind it.
bool WindowSize(HWND window, UINT* pWidth, UINT* pHeight);

}  // namespace platform::d3d9
