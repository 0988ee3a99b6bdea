// The part of the Direct3D 9 stand-in that both backends share: resources in
// CPU memory, Direct3D's default state, and every argument check, so that a
// bad call fails the same way on the null and the OpenGL device.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "d3d9_core.h"

namespace platform::d3d9 {

using platform::testing::D3D9Call;
using platform::testing::D3D9NullRecord;

// ---------------------------------------------------------------- helpers
namespace {

// The formats that textures and off-screen surfaces can have, with bytes per pixel. CreateTexture
// and CreateOffscreenPlainSurface refuse what is not listed, so the code that follows
// ColourFormat's pointer without a test relies on that refusal. A format added here also needs a
// case in RowToBgra8, which otherwise turns it into opaque black.
const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_R8G8B8, 3},  {D3DFMT_R5G6B5, 2},
    {D3DFMT_X1R5G5B5, 2}, {D3DFMT_A1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_A8, 1},
    {D3DFMT_L8, 1},
};

// Scales a channel of `bits` bits to 0..255, rounding to nearest: adding half of max before the
// division does the rounding. Five bits, value 16: (16 * 255 + 15) / 31 = 132; value 31 gives 255,
// so full intensity stays full.
uint8_t Expand(unsigned value, unsigned bits) {
    const unsigned max = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

// Right and bottom are exclusive, so a rectangle may end exactly at width and height, and an empty
// or reversed one is refused. Left and top are tested first: with right above left and left not
// negative, the casts to unsigned cannot turn a negative edge into a huge one.
bool RectInside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
}

// Starts from an all-zero description, so the members not named here, such as the multisample
// fields, are zero.
D3DSURFACE_DESC SurfaceDesc(D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT width,
                            UINT height) {
    D3DSURFACE_DESC d{};
    d.Format = format;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = usage;
    d.Pool = pool;
    d.Width = width;
    d.Height = height;
    return d;
}

RECT WholeRect(const D3DSURFACE_DESC& d) {
    return RECT{0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
}

// Points a lock at a rectangle of an image's pixels (the whole image
// without one); a rectangle not inside the image fails.
HRESULT LockPixels(uint8_t* pixels, UINT width, UINT height, UINT pitch, D3DFORMAT format,
                   const RECT* pRect, D3DLOCKED_RECT* pLockedRect) {
    const RECT r = pRect ? *pRect
                         : RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (!RectInside(r, width, height)) return D3DERR_INVALIDCALL;
    // The format must be one of kFormats here, since the pointer is used without a test; the
    // surfaces and textures that call this were made with such a format.
    const UINT bpp = ColourFormat(format)->bytesPerPixel;
    pLockedRect->Pitch = static_cast<INT>(pitch);
    // The pointer goes to the rectangle's first pixel while the pitch stays that of the whole
    // image. For a 64-pixel-wide A8R8G8B8 image the pitch is 256, and a rectangle at left 2, top 3
    // starts at byte 3 * 256 + 2 * 4 = 776.
    pLockedRect->pBits = pixels + static_cast<size_t>(r.top) * pitch + r.left * bpp;
    return D3D_OK;
}

// How every call that hands out an object starts: refused with nowhere to
// put it, else the place cleared, then failed if the test door says so.
// False, with the result to give, when the call ends there.
template <class T>
bool StartHandingOut(T** ppOut, D3D9Call call, HRESULT* pResult) {
    *pResult = D3DERR_INVALIDCALL;
    if (!ppOut) return false;
    *ppOut = nullptr;
    // Injected writes the result only when it makes the call fail. Otherwise the caller goes on
    // with its own checks and returns its own codes.
    return !Injected(call, pResult);
}

// Direct3D refuses dynamic resources in the managed pool.
bool DynamicInManagedPool(DWORD usage, D3DPOOL pool) {
    return (usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED;
}

// Points a device slot at a new object, holding a reference to it, and lets
// go of the one it held.
template <class T>
void Rebind(T*& slot, T* p) {
    // The new object gains its reference before the old one loses its own. SetStreamSource and
    // SetIndices may bind the object that is already in the slot, and releasing first could free
    // it while it is being bound again. The slot is also changed before the release, so whatever
    // runs when the old object is freed finds the new one there.
    if (p) p->AddRef();
    T* old = slot;
    slot = p;
    if (old) old->Release();
}

}  // namespace

const FormatInfo* ColourFormat(D3DFORMAT format) {
    for (const auto& f : kFormats) {
        if (f.format == format) return &f;
    }
    return nullptr;
}

// Converts one row to four bytes a pixel in the order blue, green, red, alpha. A format without
// alpha comes out opaque, A8 comes out black with its alpha, and L8 puts its one value in the
// three colours. The destination needs 4 * width bytes.
void RowToBgra8(D3DFORMAT format, const uint8_t* pSrc, uint8_t* pDst, UINT width) {
    for (UINT x = 0; x < width; x++, pDst += 4) {
        uint8_t b = 0, g = 0, r = 0, a = 255;
        switch (format) {
            case D3DFMT_A8R8G8B8:
                b = pSrc[4 * x], g = pSrc[4 * x + 1], r = pSrc[4 * x + 2], a = pSrc[4 * x + 3];
                break;
            case D3DFMT_X8R8G8B8:
                // The fourth byte of X8R8G8B8 has no meaning, so it is skipped and alpha stays 255
                // whatever the source holds.
                b = pSrc[4 * x], g = pSrc[4 * x + 1], r = pSrc[4 * x + 2];
                break;
            case D3DFMT_R8G8B8:
                b = pSrc[3 * x], g = pSrc[3 * x + 1], r = pSrc[3 * x + 2];
                break;
            case D3DFMT_R5G6B5: {
                // Sixteen-bit pixels are stored low byte first and put together from bytes, so the
                // row needs no alignment. The value 0xF800 has red 31 and the rest 0, which
                // expands to 255, 0, 0.
                const unsigned v = pSrc[2 * x] | (pSrc[2 * x + 1] << 8);
                r = Expand(v >> 11, 5), g = Expand((v >> 5) & 63, 6), b = Expand(v & 31, 5);
                break;
            }
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5: {
                const unsigned v = pSrc[2 * x] | (pSrc[2 * x + 1] << 8);
                r = Expand((v >> 10) & 31, 5), g = Expand((v >> 5) & 31, 5),
                b = Expand(v & 31, 5);
                // One bit of alpha: set is opaque, clear is fully transparent. X1R5G5B5 shares the
                // case but keeps 255, since its top bit is unused.
                if (format == D3DFMT_A1R5G5B5) a = (v & 0x8000) ? 255 : 0;
                break;
            }
            case D3DFMT_A4R4G4B4: {
                const unsigned v = pSrc[2 * x] | (pSrc[2 * x + 1] << 8);
                a = Expand(v >> 12, 4), r = Expand((v >> 8) & 15, 4),
                g = Expand((v >> 4) & 15, 4), b = Expand(v & 15, 4);
                break;
            }
            case D3DFMT_A8:
                a = pSrc[x];
                break;
            case D3DFMT_L8:
                r = g = b = pSrc[x];
                break;
            default:
                break;
        }
        pDst[0] = b, pDst[1] = g, pDst[2] = r, pDst[3] = a;
    }
}

// Works out where each part of a vertex lies by walking the parts in the fixed order Direct3D
// stores them: position, normal, point size, diffuse, specular, texture coordinates. `size` is the
// running offset and ends as the bytes of one vertex. XYZ with a normal and one 2D coordinate set
// gives the normal at 12, the coordinates at 24 and a size of 32. `valid` is set last, after all
// the checks, so callers must test it before using the offsets.
FvfLayout ParseFvf(DWORD fvf) {
    FvfLayout l;
    const DWORD known = 0x4000E | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                        D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
    if (fvf & ~known) return l;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        l.size = 12;
    } else if (position == D3DFVF_XYZRHW) {
        l.size = 16;
        // Positions that carry rhw are already in screen space, which is why they take a fourth
        // float: XYZRHW with diffuse and one 2D set has the colour at 16, the coordinates at 20
        // and a size of 28.
        l.rhw = true;
        if (fvf & D3DFVF_NORMAL) return l;  // screen positions have no normals
    } else {
        return l;  // blend weights and XYZW are not used by the game
    }
    if (fvf & D3DFVF_NORMAL) l.normal = static_cast<int>(l.size), l.size += 12;
    if (fvf & D3DFVF_PSIZE) l.psize = static_cast<int>(l.size), l.size += 4;
    if (fvf & D3DFVF_DIFFUSE) l.diffuse = static_cast<int>(l.size), l.size += 4;
    if (fvf & D3DFVF_SPECULAR) l.specular = static_cast<int>(l.size), l.size += 4;
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field has room for values up to 15, but the sizes of the sets share sixteen bits,
    // two for each set. A ninth set would shift by 32 bits below.
    if (l.texCount > 8) return l;
    for (UINT i = 0; i < l.texCount; i++) {
        // The two-bit size codes are not in numeric order: 0 means two floats, 1 three, 2 four and
        // 3 one. Code 0 being the common 2D case, a format that leaves these bits clear has 2D
        // coordinates.
        static const int kFloats[4] = {2, 3, 4, 1};
        const int floats = kFloats[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = static_cast<int>(l.size);
        l.texSize[i] = floats;
        l.size += 4 * floats;
    }
    l.valid = true;
    return l;
}

// Vertices, or indices for an indexed draw, that n primitives use up: two triangles take 6 as a
// list but 4 as a strip or fan. An unknown type gives 0, which DrawableCount refuses. A strip of 0
// primitives still gives 2, so the primitive count has to be checked by itself.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT n) {
    switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return 2 * n;
        case D3DPT_LINESTRIP: return n + 1;
        case D3DPT_TRIANGLELIST: return 3 * n;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n + 2;
        default: return 0;
    }
}

D3DMATRIX IdentityMatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Matrices act on row vectors, as in OutsideClipVolume, so the product applies `a` first and then
// `b`. The result is built apart from both arguments, so a caller can assign it back to one of
// them.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

// ---------------------------------------------------------------- test hooks
Hooks& TestHooks() {
    // One set of hooks for the whole program, made at the first use. Devices, resources and the
    // test functions at the end of the file all reach the same object, which is how a test steers
    // a device it did not make itself.
    static Hooks hooks;
    return hooks;
}

// Asked by a call that a test can make fail. It uses up one of the requested failures and hands
// back their result: after FailD3D9Calls(D3D9Call::Clear, 2), two Clear calls fail and the third
// runs. When there is nothing to inject, pResult is left as it was.
bool Injected(D3D9Call call, HRESULT* pResult) {
    auto& slot = TestHooks().calls[static_cast<size_t>(call)];
    if (slot.count == 0) return false;
    slot.count--;
    *pResult = slot.result;
    return true;
}

// ---------------------------------------------------------------- tracked resources
Tracked::Tracked(DeviceBase* owner, unsigned D3D9NullRecord::*counted) : owner_(owner) {
    // The device learns of the resource at once, so that its destructor can detach the ones still
    // alive when it goes.
    owner_->Track(this);
    // Resources are counted for the null device only. A null `counted` marks kinds that have no
    // counter of their own, such as texture levels and back buffers.
    if (owner_->IsNull() && counted) {
        counted_ = counted;
        // Remembers which record the resource was counted in. ResetD3D9 empties the record and
        // moves the generation on, so the destructor can tell whether its count is still there.
        generation_ = TestHooks().generation;
        TestHooks().record.*counted_ += 1;
    }
}

Tracked::~Tracked() {
    if (owner_) owner_->Untrack(this);
    // A resource made before a reset must not lower the new counts. If one texture outlives
    // ResetD3D9 and a second is then created, liveTextures is 1; freeing the first has to leave it
    // at 1.
    if (counted_ && generation_ == TestHooks().generation) {
        unsigned& n = TestHooks().record.*counted_;
        if (n > 0) n--;
    }
}

// Serves GetDevice for the resource types. The caller receives a reference it must release; a
// resource that has outlived its device has no owner left and fails, with the pointer already
// cleared.
HRESULT Tracked::OwnerDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    if (!owner_) return D3DERR_INVALIDCALL;
    owner_->AddRef();
    *ppDevice = owner_;
    return D3D_OK;
}

// ---------------------------------------------------------------- surfaces
Surface::Surface(DeviceBase* owner, SurfaceKind kind, const D3DSURFACE_DESC& desc,
                 Texture* container, UINT level)
    : Tracked(owner, kind == SurfaceKind::Offscreen ? &D3D9NullRecord::liveSurfaces : nullptr),
      kind_(kind),
      desc_(desc),
      container_(container),
      level_(level) {
    // Only an off-screen surface has pixels of its own. A texture level uses the memory of its
    // texture, and a back buffer has no pixels in CPU memory at all. New pixels are zero.
    if (kind_ == SurfaceKind::Offscreen) {
        pixels_.assign(static_cast<size_t>(Pitch()) * desc_.Height, 0);
    }
}

// A backend is told only when it made something for this surface, which a nonzero backendName
// shows, and only while the device still exists.
Surface::~Surface() {
    if (owner_ && backendName) owner_->SurfaceFreed(this);
}

void Surface::Detach() {
    Tracked::Detach();
    // The name belonged to the device that is going, so it must not be used after this.
    backendName = 0;
}

// A texture level has no count of its own: its references are references to the texture. The level
// therefore lives exactly as long as the texture, and a caller who holds just the level keeps the
// whole texture alive.
ULONG Surface::AddRef() {
    if (container_) return container_->AddRef();
    return ++refs_;
}

ULONG Surface::Release() {
    // Releasing a level can free the texture and this surface with it, so nothing here may be
    // touched after the call.
    if (container_) return container_->Release();
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT Surface::GetDevice(IDirect3DDevice9** ppDevice) { return OwnerDevice(ppDevice); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
}

// Rows are packed without padding: 100 pixels of R8G8B8 make a pitch of 300 bytes. A format not in
// the table gives 0.
UINT Surface::Pitch() const {
    const FormatInfo* f = ColourFormat(desc_.Format);
    return f ? desc_.Width * f->bytesPerPixel : 0;
}

// The way to a surface's pixels from within the backends and copies. Off-screen pixels that were
// let go are made again first. A back buffer gives null, which is why copies to it go through
// DoCopyToBackBuffer and not CpuCopy.
uint8_t* Surface::Bits() {
    if (kind_ == SurfaceKind::Offscreen) {
        Remake();
        return pixels_.data();
    }
    if (kind_ == SurfaceKind::TextureLevel) return container_->LevelPixels(level_);
    return nullptr;
}

// Takes a function that can produce the surface's pixels whenever they are wanted, so the memory
// can be given up until then. The function gets the pixel memory and its pitch. A locked surface
// is left alone, since a caller still holds a pointer into its pixels.
void Surface::Defer(std::function<void(uint8_t*, UINT)> remake) {
    if (kind_ != SurfaceKind::Offscreen || locked_ || !remake) return;
    remake_ = std::move(remake);
    // Notes the change count that the picture stands for.
    remakeAt_ = changes_;
    LetPixelsGo();
}

void Surface::LetPixelsGo() {
    // Swapping with an empty vector gives the memory back; clear() would keep it allocated.
    if (Remakeable()) std::vector<uint8_t>().swap(pixels_);
}

// The pixels come back as they were: no change is counted, so a backend
// copy made of them before they went still stands.
void Surface::Remake() {
    // Empty pixels are the sign that they were let go. With pixels present, or no function to make
    // them, there is nothing to do, so this can be called before every access.
    if (!remake_ || !pixels_.empty()) return;
    // The function finds zeroed memory of the full size, so a part it leaves out reads as zero.
    pixels_.assign(static_cast<size_t>(Pitch()) * desc_.Height, 0);
    remake_(pixels_.data(), Pitch());
}

// Pixels about to change can no longer be made again from the picture.
void Surface::Changing() {
    // The order matters: the pixels have to be back before the function that makes them is
    // dropped, or the old contents around a partial write would be lost.
    Remake();
    remake_ = nullptr;
}

bool Surface::Locked() const {
    // The lock flag of a level is kept by the texture, because the level can be locked through
    // either object.
    if (kind_ == SurfaceKind::TextureLevel) return container_->Levels()[level_].locked;
    return locked_;
}

// To be called after writing to the pixels without a lock, as CpuCopy does. It raises the change
// count and, for a texture level, sets that level's bit among the dirty levels, so a backend can
// see that its copy is out of date.
void Surface::Touched() {
    Changing();
    changes_++;
    if (kind_ == SurfaceKind::TextureLevel) container_->dirtyLevels |= 1ull << level_;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) {
    if (kind_ == SurfaceKind::TextureLevel) {
        if (!container_) return D3DERR_INVALIDCALL;
        // The texture's LockRect asks the test door itself. Asking here as well would use up two
        // injected failures for one lock.
        return container_->LockRect(level_, pLockedRect, pRect, flags);
    }
    HRESULT hr;
    if (Injected(D3D9Call::LockRect, &hr)) return hr;
    // The back buffer is not lockable, as a device made without
    // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER would have it.
    if (!pLockedRect || kind_ == SurfaceKind::BackBuffer || locked_) return D3DERR_INVALIDCALL;
    // The pixels may have been let go, so they must be back before their address is taken on the
    // next line.
    Changing();
    hr = LockPixels(pixels_.data(), desc_.Width, desc_.Height, Pitch(), desc_.Format, pRect,
                    pLockedRect);
    if (SUCCEEDED(hr)) {
        locked_ = true;
        // The change is counted when the lock starts, since the caller writes through the pointer
        // from then on. The flags are not looked at, so a lock made only for reading counts too.
        changes_++;
    }
    return hr;
}

HRESULT Surface::UnlockRect() {
    if (kind_ == SurfaceKind::TextureLevel) {
        if (!container_) return D3DERR_INVALIDCALL;
        return container_->UnlockRect(level_);
    }
    // Unlocking what is not locked fails, which also covers the back buffer, as it can never be
    // locked.
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// ---------------------------------------------------------------- textures
Texture::Texture(DeviceBase* owner, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool)
    : Tracked(owner, &D3D9NullRecord::liveTextures),
      usage_(usage),
      format_(format),
      pool_(pool) {
    // Each level halves the one before, rounding down but not below 1: 64x16 is followed by 32x8,
    // 16x4, 8x2, 4x1, 2x1 and 1x1. The format must already have been checked by CreateTexture.
    const UINT bpp = ColourFormat(format)->bytesPerPixel;
    levels_.resize(levels);
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; i++) {
        Level& l = levels_[i];
        l.width = w;
        l.height = h;
        l.pitch = w * bpp;
        l.pixels.assign(static_cast<size_t>(l.pitch) * h, 0);
        // The surfaces are made along with the texture and owned by it, so GetSurfaceLevel hands
        // out the same object each time it is asked for a level.
        l.surface = std::make_unique<Surface>(owner, SurfaceKind::TextureLevel,
                                              SurfaceDesc(format, usage, pool, w, h), this, i);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

Texture::~Texture() {
    // The backend hears of it here, while the levels still exist; they are destroyed only after
    // this body has run.
    if (owner_) owner_->TextureFreed(this);
}

void Texture::Detach() {
    Tracked::Detach();
    // The level surfaces have owner pointers of their own, so they have to be detached with the
    // texture.
    for (auto& l : levels_) l.surface->Detach();
    backendName = 0;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** ppDevice) { return OwnerDevice(ppDevice); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) {
    if (level >= levels_.size() || !pDesc) return D3DERR_INVALIDCALL;
    *pDesc = levels_[level].surface->Desc();
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurface) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    // The reference is taken on the texture because the surface passes its own AddRef and Release
    // to it. The caller's later Release of the surface gives back this very reference.
    AddRef();
    *ppSurface = levels_[level].surface.get();
    return D3D_OK;
}

// Every pool can be locked here, default-pool render-target textures too:
// the texture loaders fill them this way instead of through a system-memory
// copy.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD) {
    HRESULT hr;
    if (Injected(D3D9Call::LockRect, &hr)) return hr;
    if (!pLockedRect || level >= levels_.size()) return D3DERR_INVALIDCALL;
    // Each level has its own lock, so several levels can be locked at once, but the same one not
    // twice.
    Level& l = levels_[level];
    if (l.locked) return D3DERR_INVALIDCALL;
    // LevelPixels may have to fetch dropped texels back first, so a lock after DropPixels still
    // shows the old contents.
    hr = LockPixels(LevelPixels(level), l.width, l.height, l.pitch, format_, pRect, pLockedRect);
    if (SUCCEEDED(hr)) l.locked = true;
    return hr;
}

// Gives the CPU texels of one level. After DropPixels the first access brings back the whole
// chain, not just the level asked for, because one flag covers all the levels. It must be used
// instead of the pixel vectors wherever the texels may have been dropped.
uint8_t* Texture::LevelPixels(UINT level) {
    if (dropped_) {
        // A device already gone gives nothing back: the texels read as zero.
        for (UINT i = 0; i < levels_.size(); i++) {
            Level& l = levels_[i];
            l.pixels.assign(static_cast<size_t>(l.pitch) * l.height, 0);
            if (owner_) owner_->ReadBackLevel(this, i, l.pixels.data());
        }
        dropped_ = false;
        // Once texels had to be read back they stay in memory for good: DropPixels does nothing
        // for this texture from now on, so it cannot swing between dropping and reading back.
        keepPixels_ = true;
    }
    return levels_[level].pixels.data();
}

// Frees the CPU copy of the texels. The caller must know that the device holds them, because
// ReadBackLevel is the way they return. It does nothing while a level is locked, since the lock's
// pointer leads into this memory.
void Texture::DropPixels() {
    if (dropped_ || keepPixels_) return;
    for (const Level& l : levels_) {
        if (l.locked) return;
    }
    for (Level& l : levels_) std::vector<uint8_t>().swap(l.pixels);
    dropped_ = true;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    // Marks the level for the backend to take over again, one bit for each level: unlocking level
    // 2 sets the bit of value 4. A lock that only read sets it as well.
    dirtyLevels |= 1ull << level;
    return D3D_OK;
}

// ---------------------------------------------------------------- buffers
Buffer::Buffer(DeviceBase* owner, unsigned D3D9NullRecord::*counted, UINT length, DWORD usage,
               D3DPOOL pool)
    : Tracked(owner, counted), length_(length), usage_(usage), pool_(pool) {
    // The second block stays empty until a discarding lock first needs it, so a buffer that is not
    // dynamic takes up its length only once.
    blocks_[0].assign(length, 0);
}

HRESULT Buffer::LockRange(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags) {
    HRESULT hr;
    if (Injected(D3D9Call::Lock, &hr)) return hr;
    if (!ppbData) return D3DERR_INVALIDCALL;
    *ppbData = nullptr;
    // A size of 0 locks from the offset to the end.
    if (offsetToLock > length_) return D3DERR_INVALIDCALL;
    // An offset equal to the length passes the check above but leaves 0 bytes, and the next check
    // refuses that.
    if (sizeToLock == 0) sizeToLock = length_ - offsetToLock;
    // The sum is made in 64 bits, so a large offset and size cannot wrap round to something that
    // seems to fit.
    if (static_cast<uint64_t>(offsetToLock) + sizeToLock > length_ || sizeToLock == 0) {
        return D3DERR_INVALIDCALL;
    }
    // A discarding lock gives the caller the other of two blocks and leaves the bytes of the last
    // one unchanged. The flag counts only for a dynamic buffer. The block is not cleared when it
    // comes round again, so the caller must write all that it will draw.
    if ((flags & D3DLOCK_DISCARD) && (usage_ & D3DUSAGE_DYNAMIC)) {
        current_ ^= 1;
        if (blocks_[current_].size() != length_) blocks_[current_].assign(length_, 0);
    }
    locks_++;
    // Makes the boxes and index ranges remembered for this buffer out of date; Bounds and Range
    // compare this number with the one they last saw.
    changes_++;
    // Equal ends mean that no range is stale yet. Otherwise the range grows to cover both: locks
    // of bytes 0 to 100 and 300 to 400 leave 0 to 400 stale.
    if (staleBegin == staleEnd) {
        staleBegin = offsetToLock, staleEnd = offsetToLock + sizeToLock;
    } else {
        staleBegin = std::min(staleBegin, offsetToLock);
        staleEnd = std::max(staleEnd, offsetToLock + sizeToLock);
    }
    *ppbData = blocks_[current_].data() + offsetToLock;
    return D3D_OK;
}

HRESULT Buffer::UnlockRange() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    locks_--;
    // Locks are counted, so a buffer can be locked more than once. The backend is told when the
    // last lock ends, and only for a buffer that is not dynamic and whose device still exists.
    if (locks_ == 0 && !Dynamic() && owner_) owner_->BufferUnlocked(this);
    return D3D_OK;
}

Buffer::~Buffer() {
    if (owner_ && backendName) owner_->BufferFreed(this);
}

void Buffer::Detach() {
    Tracked::Detach();
    backendName = 0;
}

VertexBuffer::VertexBuffer(DeviceBase* owner, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : BufferOf(owner, &D3D9NullRecord::liveVertexBuffers, length, usage, pool), fvf_(fvf) {}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
    const HRESULT hr = Describe(pDesc, D3DFMT_UNKNOWN);  // D3DFMT_VERTEXDATA
    // The vertex format is added once Describe has accepted the caller's pointer.
    if (SUCCEEDED(hr)) pDesc->FVF = fvf_;
    return hr;
}

IndexBuffer::IndexBuffer(DeviceBase* owner, UINT length, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : BufferOf(owner, &D3D9NullRecord::liveIndexBuffers, length, usage, pool), format_(format) {}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc) { return Describe(pDesc, format_); }

// Gives the box around a run of vertices, worked out once and then remembered under its byte
// offset, stride and count until the buffer changes. Meshes drawn again and again from unchanged
// buffers thus need no new scan. The reference leads into that memory, so it should not be kept
// across a later lock and call.
const VertexBox& Buffer::Bounds(size_t first, UINT stride, UINT count) {
    if (boundsAt_ != changes_) {
        bounds_.clear();
        boundsAt_ = changes_;
    }
    auto [it, added] = bounds_.try_emplace({first, stride, count});
    if (added) it->second = BoxAround(Data() + first, stride, count);
    return it->second;
}

// Gives the lowest and highest of `count` indices from `start` on, remembered in the same way as
// the boxes. The range must lie inside the buffer, which DrawIndexedPrimitive checks before it
// asks. A count of 0 would give a minimum above the maximum.
void IndexBuffer::Range(UINT start, UINT count, UINT* pMin, UINT* pMax) {
    if (rangesAt_ != changes_) {
        ranges_.clear();
        rangesAt_ = changes_;
    }
    auto [it, added] = ranges_.try_emplace({start, count});
    if (added) {
        const UINT size = format_ == D3DFMT_INDEX32 ? 4 : 2;
        IndexRange(Data() + static_cast<size_t>(start) * size, format_ == D3DFMT_INDEX32, count,
                   &it->second.first, &it->second.second);
    }
    *pMin = it->second.first;
    *pMax = it->second.second;
}

// ---------------------------------------------------------------- caps
void FillCommonCaps(D3DCAPS9* c) {
    // What is not set below reads as 0, that is, as not supported.
    std::memset(c, 0, sizeof *c);
    c->DeviceType = D3DDEVTYPE_HAL;
    c->AdapterOrdinal = D3DADAPTER_DEFAULT;
    c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c->MaxTextureWidth = 4096;
    c->MaxTextureHeight = 4096;
    // Every stencil operation, and both sides in one pass.
    c->StencilCaps = 0xFF | D3DSTENCILCAPS_TWOSIDED;
    // Eight texture coordinate sets; no per-vertex point size.
    c->FVFCaps = 8;
    c->MaxTextureBlendStages = D3D_MAX_TEXTURE_STAGES;
    c->MaxSimultaneousTextures = D3D_MAX_TEXTURE_STAGES;
    // Matches the eight lights that D3D9State has room for.
    c->MaxActiveLights = 8;
    c->MaxPointSize = 64.0f;
    // DrawableCount refuses draws above this same number, so the two must be changed together.
    c->MaxPrimitiveCount = 0xFFFFF;
    c->MaxVertexIndex = 0xFFFFFF;
    // Matches SetStreamSource, which accepts stream 0 and no other.
    c->MaxStreams = 1;
}

// ---------------------------------------------------------------- device
DeviceBase::DeviceBase(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window)
    : pp_(pp), window_(window), d3d_(d3d) {
    // The device keeps the Direct3D object alive for GetDirect3D, and its destructor gives this
    // reference back.
    d3d_->AddRef();
    if (pp_.BackBufferCount == 0) pp_.BackBufferCount = 1;
    backBuffer_ = new Surface(this, SurfaceKind::BackBuffer,
                              SurfaceDesc(pp_.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                                          D3DPOOL_DEFAULT, pp_.BackBufferWidth,
                                          pp_.BackBufferHeight));
    SetDefaults();
}

DeviceBase::~DeviceBase() {
    // Resources still held by the game outlive the device, detached.
    auto resources = resources_;
    for (Tracked* r : resources) r->Detach();
    resources_.clear();
    d3d_->Release();
}

// Lets go of everything the device itself holds: bound textures, vertex stream, indices and back
// buffer. Objects that the game also holds live on. Release calls it before the last reference is
// given up.
void DeviceBase::Shutdown() {
    for (auto& t : state_.textures) {
        if (t) t->Release();
        t = nullptr;
    }
    if (state_.stream0) state_.stream0->Release();
    state_.stream0 = nullptr;
    if (state_.indices) state_.indices->Release();
    state_.indices = nullptr;
    Surface* bb = backBuffer_;
    // The member is cleared before the release, so GetBackBuffer fails from here on instead of
    // handing out a surface that is going.
    backBuffer_ = nullptr;
    bb->Release();
}

ULONG DeviceBase::Release() {
    // The last reference is spotted before the count drops. The shutDown_ flag makes sure that the
    // work is done once, even if a freed resource takes and releases the device meanwhile.
    if (refs_ == 1 && !shutDown_) {
        // Releasing what the device holds may call back into it (a texture
        // tells its device it is going), so the device stays alive meanwhile.
        shutDown_ = true;
        Shutdown();
    }
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

// Puts the whole state to what a new Direct3D device has. It clears the bound pointers without
// releasing them, so it may only run while nothing is bound, as in the constructor.
void DeviceBase::SetDefaults() {
    D3D9State& s = state_;
    // States not named below start at 0, which for many of them is FALSE. Clearing bytes like this
    // needs D3D9State to stay plain data; a member with a constructor, such as a vector, would be
    // broken by it.
    std::memset(&s, 0, sizeof s);
    DWORD* rs = s.renderStates;
    const float one = 1.0f;
    // Depth testing starts switched on only if the device was asked for a depth buffer.
    rs[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[16] = TRUE;  // D3DRS_LASTPIXEL
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Render states are DWORDs, so states with fractions carry the bits of a float: 1.0 is stored
    // as 0x3F800000, not as 1.
    rs[D3DRS_FOGEND] = BitsFromFloat(one);
    rs[D3DRS_FOGDENSITY] = BitsFromFloat(one);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    // Lighting is on from the start, as in Direct3D, so a program that draws unlit vertices has to
    // switch it off.
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = BitsFromFloat(one);
    rs[D3DRS_POINTSIZE_MIN] = BitsFromFloat(one);
    rs[D3DRS_POINTSCALE_A] = BitsFromFloat(one);
    // The same largest size as MaxPointSize in the caps.
    rs[D3DRS_POINTSIZE_MAX] = BitsFromFloat(64.0f);
    rs[161] = TRUE;        // D3DRS_MULTISAMPLEANTIALIAS
    rs[162] = 0xFFFFFFFF;  // D3DRS_MULTISAMPLEMASK
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;

    for (DWORD i = 0; i < D3D_MAX_TEXTURE_STAGES; i++) {
        DWORD* ts = s.stageStates[i];
        // Only the first stage works at the start: it multiplies texture and current colour, and
        // takes its alpha from the texture. Direct3D ends the chain at the first stage whose
        // colour operation is DISABLE.
        ts[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage i reads coordinate set i until told otherwise.
        ts[D3DTSS_TEXCOORDINDEX] = i;
        ts[26] = D3DTA_CURRENT;  // D3DTSS_COLORARG0
        ts[27] = D3DTA_CURRENT;  // D3DTSS_ALPHAARG0
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        DWORD* ss = s.samplerStates[i];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[10] = 1;  // D3DSAMP_MAXANISOTROPY
        s.textureTransforms[i] = IdentityMatrix();
    }
    // The clearing left these matrices all zero, which would put each vertex at one point, so they
    // need the identity.
    s.world = s.view = s.projection = IdentityMatrix();
    s.viewport = D3DVIEWPORT9{0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
}

bool DeviceBase::HasStencil() const {
    // Of the four depth formats that CreateDevice accepts, D24S8 is the one with stencil bits.
    return pp_.EnableAutoDepthStencil && pp_.AutoDepthStencilFormat == D3DFMT_D24S8;
}

HRESULT DeviceBase::GetDirect3D(IDirect3D9** ppD3D9) {
    if (!ppD3D9) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *ppD3D9 = d3d_;
    return D3D_OK;
}

void DeviceBase::FillCaps(D3DCAPS9* pCaps) { FillCommonCaps(pCaps); }

HRESULT DeviceBase::GetDeviceCaps(D3DCAPS9* pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    FillCaps(pCaps);
    return D3D_OK;
}

// ---------------------------------------------------------------- resource creation
HRESULT DeviceBase::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** ppTexture,
                                  HANDLE* pSharedHandle) {
    HRESULT hr;
    if (!StartHandingOut(ppTexture, D3D9Call::CreateTexture, &hr)) return hr;
    D3DCAPS9 caps;
    // The size limits come from this device's own caps, so what CreateTexture accepts agrees with
    // what GetDeviceCaps reports.
    FillCaps(&caps);
    const DWORD knownUsage =
        D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | 0x400 /*AUTOGENMIPMAP*/;
    if (pSharedHandle || width == 0 || height == 0 || width > caps.MaxTextureWidth ||
        height > caps.MaxTextureHeight || !ColourFormat(format) || (usage & ~knownUsage) ||
        pool > D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    if (DynamicInManagedPool(usage, pool)) return D3DERR_INVALIDCALL;
    // Render targets exist in the default pool only.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // Counts the levels of the full chain down to 1x1. The larger side decides: 256x64 halves
    // eight times, which makes 9 levels. A request for 0 levels means all of them, and more than
    // the chain has is refused.
    UINT chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2),
              h = std::max(1u, h / 2)) {
        chain++;
    }
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;
    *ppTexture = new Texture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** ppVertexBuffer,
                                       HANDLE* pSharedHandle) {
    HRESULT hr;
    if (!StartHandingOut(ppVertexBuffer, D3D9Call::CreateVertexBuffer, &hr)) return hr;
    if (pSharedHandle || length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (DynamicInManagedPool(usage, pool)) return D3DERR_INVALIDCALL;
    // A format of 0 means that the buffer's contents are not described, and passes. With a format,
    // it must be one ParseFvf knows and the buffer must hold at least one vertex: 31 bytes are too
    // few for a 32-byte format.
    if (fvf != 0) {
        const FvfLayout l = ParseFvf(fvf);
        if (!l.valid || length < l.size) return D3DERR_INVALIDCALL;
    }
    *ppVertexBuffer = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** ppIndexBuffer,
                                      HANDLE* pSharedHandle) {
    HRESULT hr;
    if (!StartHandingOut(ppIndexBuffer, D3D9Call::CreateIndexBuffer, &hr)) return hr;
    if (pSharedHandle || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    // The buffer must hold at least one index.
    if (length < (format == D3DFMT_INDEX16 ? 2u : 4u)) return D3DERR_INVALIDCALL;
    if (DynamicInManagedPool(usage, pool)) return D3DERR_INVALIDCALL;
    *ppIndexBuffer = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DSurface9** ppSurface,
                                                HANDLE* pSharedHandle) {
    HRESULT hr;
    if (!StartHandingOut(ppSurface, D3D9Call::CreateOffscreenPlainSurface, &hr)) return hr;
    // Off-screen plain surfaces cannot be managed.
    if (pSharedHandle || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        !ColourFormat(format) || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    *ppSurface = new Surface(this, SurfaceKind::Offscreen,
                             SurfaceDesc(format, 0, pool, width, height));
    return D3D_OK;
}

// ---------------------------------------------------------------- copies
namespace {

// Accepts only surfaces made by this device. A null pointer, another device's surface and one
// whose device is gone all give null, so the callers need a single test.
Surface* OurSurface(IDirect3DSurface9* p, DeviceBase* device) {
    auto* s = dynamic_cast<Surface*>(p);
    return (s && s->Owner() == device) ? s : nullptr;
}

// Copies between two surfaces in CPU memory of the same format, scaling by
// nearest texel when the rectangles differ in size.
void CpuCopy(Surface* src, const RECT& sr, Surface* dst, const RECT& dr) {
    const UINT bpp = ColourFormat(src->Desc().Format)->bytesPerPixel;
    const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const LONG dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const uint8_t* s = src->Bits();
    uint8_t* d = dst->Bits();
    for (LONG y = 0; y < dh; y++) {
        // Picks the source row by rounding down: 2 rows stretched to 4 take rows 0, 0, 1, 1, and 4
        // rows shrunk to 2 take 0 and 2. The product is made in 64 bits so that large sizes cannot
        // overflow it.
        const LONG sy = sr.top + static_cast<LONG>(static_cast<int64_t>(y) * sh / dh);
        uint8_t* drow = d + static_cast<size_t>(dr.top + y) * dst->Pitch() + dr.left * bpp;
        const uint8_t* srow = s + static_cast<size_t>(sy) * src->Pitch();
        // At equal widths a row is copied in one piece, which is also the path of UpdateSurface,
        // where both rectangles have one size.
        if (sw == dw) {
            std::memcpy(drow, srow + sr.left * bpp, static_cast<size_t>(dw) * bpp);
            continue;
        }
        for (LONG x = 0; x < dw; x++) {
            const LONG sx = sr.left + static_cast<LONG>(static_cast<int64_t>(x) * sw / dw);
            std::memcpy(drow + x * bpp, srow + sx * bpp, bpp);
        }
    }
    // The copy wrote to the memory directly, without a lock, so the change has to be reported by
    // hand.
    dst->Touched();
}

}  // namespace

HRESULT DeviceBase::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                  IDirect3DSurface9* pDestinationSurface,
                                  const POINT* pDestPoint) {
    HRESULT hr;
    if (Injected(D3D9Call::UpdateSurface, &hr)) return hr;
    Surface* src = OurSurface(pSourceSurface, this);
    Surface* dst = OurSurface(pDestinationSurface, this);
    // A surface cannot be copied to itself, so the row copies in CpuCopy have no overlap to deal
    // with.
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    // From system memory to the default pool, without conversion.
    if (src->Desc().Pool != D3DPOOL_SYSTEMMEM || dst->Desc().Pool != D3DPOOL_DEFAULT ||
        src->Desc().Format != dst->Desc().Format || src->Locked() || dst->Locked()) {
        return D3DERR_INVALIDCALL;
    }
    const RECT sr = pSourceRect ? *pSourceRect : WholeRect(src->Desc());
    if (!RectInside(sr, src->Desc().Width, src->Desc().Height)) return D3DERR_INVALIDCALL;
    const POINT p = pDestPoint ? *pDestPoint : POINT{0, 0};
    // The destination takes the size of the source rectangle, so UpdateSurface never scales. A
    // 32x16 source at point (10, 20) covers (10, 20) to (42, 36).
    const RECT dr{p.x, p.y, p.x + (sr.right - sr.left), p.y + (sr.bottom - sr.top)};
    if (!RectInside(dr, dst->Desc().Width, dst->Desc().Height)) return D3DERR_INVALIDCALL;
    if (dst->Kind() == SurfaceKind::BackBuffer) {
        // The back buffer has no pixels in CPU memory, so the backend does the copy and may fail;
        // a failed copy is not recorded.
        hr = DoCopyToBackBuffer(src, sr, dr, D3DTEXF_NONE);
        if (FAILED(hr)) return hr;
    } else {
        CpuCopy(src, sr, dst, dr);
    }
    RecordCopy({false, src, sr, dst, dr, D3DTEXF_NONE, dst->Kind() == SurfaceKind::BackBuffer});
    return D3D_OK;
}

HRESULT DeviceBase::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE filter) {
    HRESULT hr;
    if (Injected(D3D9Call::StretchRect, &hr)) return hr;
    Surface* src = OurSurface(pSourceSurface, this);
    Surface* dst = OurSurface(pDestSurface, this);
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) {
        return D3DERR_INVALIDCALL;
    }
    // Both in the default pool; reading the back buffer back is not supported.
    if (src->Desc().Pool != D3DPOOL_DEFAULT || dst->Desc().Pool != D3DPOOL_DEFAULT ||
        src->Kind() == SurfaceKind::BackBuffer || src->Locked() || dst->Locked()) {
        return D3DERR_INVALIDCALL;
    }
    const RECT sr = pSourceRect ? *pSourceRect : WholeRect(src->Desc());
    const RECT dr = pDestRect ? *pDestRect : WholeRect(dst->Desc());
    if (!RectInside(sr, src->Desc().Width, src->Desc().Height) ||
        !RectInside(dr, dst->Desc().Width, dst->Desc().Height)) {
        return D3DERR_INVALIDCALL;
    }
    // Formats are compared only in the other branch, so a source of a different format may go to
    // the back buffer, where the backend handles it.
    if (dst->Kind() == SurfaceKind::BackBuffer) {
        hr = DoCopyToBackBuffer(src, sr, dr, filter);
        if (FAILED(hr)) return hr;
    } else {
        // Onto another surface only of the same format, and into a texture
        // only when it is a render target.
        if (src->Desc().Format != dst->Desc().Format) return D3DERR_INVALIDCALL;
        if (dst->Kind() == SurfaceKind::TextureLevel &&
            !(dst->Desc().Usage & D3DUSAGE_RENDERTARGET)) {
            return D3DERR_INVALIDCALL;
        }
        CpuCopy(src, sr, dst, dr);
    }
    RecordCopy({true, src, sr, dst, dr, filter, dst->Kind() == SurfaceKind::BackBuffer});
    return D3D_OK;
}

HRESULT DeviceBase::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** ppBackBuffer) {
    HRESULT hr;
    if (!StartHandingOut(ppBackBuffer, D3D9Call::GetBackBuffer, &hr)) return hr;
    // One surface stands for all the back buffers: each index below BackBufferCount gives the same
    // one.
    if (swapChain != 0 || backBuffer >= pp_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO ||
        !backBuffer_) {
        return D3DERR_INVALIDCALL;
    }
    backBuffer_->AddRef();
    *ppBackBuffer = backBuffer_;
    return D3D_OK;
}

// ---------------------------------------------------------------- frame
HRESULT DeviceBase::BeginScene() {
    HRESULT hr;
    // An injected failure comes before the flag is set, so the scene has not begun and later draws
    // are refused until a BeginScene succeeds.
    if (Injected(D3D9Call::BeginScene, &hr)) return hr;
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    RecordScene(true);
    return D3D_OK;
}

HRESULT DeviceBase::EndScene() {
    // EndScene needs a scene that was begun, so it cannot succeed twice in a row.
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    RecordScene(false);
    return D3D_OK;
}

HRESULT DeviceBase::Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color,
                          float z, DWORD stencil) {
    HRESULT hr;
    if (Injected(D3D9Call::Clear, &hr)) return hr;
    const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if ((count > 0 && !pRects) || flags == 0 || (flags & ~all)) return D3DERR_INVALIDCALL;
    // Clearing depth or stencil that the device was not given is an error, not something passed
    // over, and nothing is cleared then, not even the colour.
    if ((flags & D3DCLEAR_ZBUFFER) && !pp_.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !HasStencil()) return D3DERR_INVALIDCALL;
    // Written as "not inside the range" so that a NaN is refused too. The value is looked at only
    // when depth is cleared.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    // The backend gets a null rectangle list whenever the count is 0, even if the caller passed a
    // pointer, so it can take either as meaning the whole target.
    return DoClear(count, count ? pRects : nullptr, flags, color, z, stencil);
}

HRESULT DeviceBase::Present(const RECT*, const RECT*, HWND, const void*) {
    HRESULT hr;
    if (Injected(D3D9Call::Present, &hr)) return hr;
    return DoPresent();
}

// ---------------------------------------------------------------- state
namespace {

// Finds where a transform is kept: world, view, projection or one of the texture matrices. Other
// types, such as the further world matrices of vertex blending, have no place and give null, which
// the callers turn into an error.
D3DMATRIX* TransformSlot(D3D9State& s, D3DTRANSFORMSTATETYPE type) {
    if (type == D3DTS_WORLD) return &s.world;
    if (type == D3DTS_VIEW) return &s.view;
    if (type == D3DTS_PROJECTION) return &s.projection;
    if (type >= D3DTS_TEXTURE0 && type < D3DTS_TEXTURE0 + D3D_MAX_TEXTURE_STAGES) {
        return &s.textureTransforms[type - D3DTS_TEXTURE0];
    }
    return nullptr;
}

// A texture stage's or sampler's state: the stage exists, and the type is
// one of 1 up to (not including) `end`.
bool StageStateKnown(DWORD stage, DWORD type, DWORD end) {
    return stage < D3D_MAX_TEXTURE_STAGES && type != 0 && type < end;
}

}  // namespace

HRESULT DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* pMatrix) {
    D3DMATRIX* slot = TransformSlot(state_, type);
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    // Setting what is already there changes nothing the backend must redo.
    if (std::memcmp(slot, pMatrix, sizeof *slot) != 0) {
        *slot = *pMatrix;
        TransformChanged(type);
    }
    // Reported for each accepted call, even when the value was already there, while
    // TransformChanged above is for new values. The other setters below follow the same pattern of
    // a specific hook and a general one.
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* pMatrix) {
    D3DMATRIX* slot = TransformSlot(state_, type);
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    *pMatrix = *slot;
    return D3D_OK;
}

HRESULT DeviceBase::SetViewport(const D3DVIEWPORT9* v) {
    // The viewport must lie wholly within the back buffer. The sums are made in 64 bits so that a
    // huge X cannot wrap, and the depth tests are written so that a NaN fails them.
    if (!v || v->Width == 0 || v->Height == 0 ||
        static_cast<uint64_t>(v->X) + v->Width > pp_.BackBufferWidth ||
        static_cast<uint64_t>(v->Y) + v->Height > pp_.BackBufferHeight ||
        !(v->MinZ >= 0.0f && v->MinZ <= 1.0f) || !(v->MaxZ >= 0.0f && v->MaxZ <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    if (std::memcmp(&state_.viewport, v, sizeof *v) != 0) {
        state_.viewport = *v;
        // A viewport has no hook of its own. It is announced as a change of projection, so a
        // backend must derive again from the viewport whatever it derives again for that.
        TransformChanged(D3DTS_PROJECTION);
    }
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetViewport(D3DVIEWPORT9* pViewport) {
    if (!pViewport) return D3DERR_INVALIDCALL;
    *pViewport = state_.viewport;
    return D3D_OK;
}

HRESULT DeviceBase::SetMaterial(const D3DMATERIAL9* pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    if (std::memcmp(&state_.material, pMaterial, sizeof *pMaterial) != 0) {
        state_.material = *pMaterial;
        MaterialChanged();
    }
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetMaterial(D3DMATERIAL9* pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    *pMaterial = state_.material;
    return D3D_OK;
}

HRESULT DeviceBase::SetLight(DWORD index, const D3DLIGHT9* pLight) {
    // The range test refuses a negative number and a NaN alike.
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL ||
        !(pLight->Range >= 0.0f)) {
        return D3DERR_INVALIDCALL;
    }
    auto it = lights_.find(index);
    // Compared before the new light is stored, or it would be compared with itself. A light set
    // for the first time counts as changed.
    const bool same = it != lights_.end() && std::memcmp(&it->second, pLight, sizeof *pLight) == 0;
    lights_[index] = *pLight;
    // Lights of any index are kept in lights_, but the state that draws and tests see has room for
    // the first eight.
    if (index < 8) {
        state_.lights[index] = *pLight;
        state_.lightSet[index] = true;
    }
    if (!same) LightingChanged();
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetLight(DWORD index, D3DLIGHT9* pLight) {
    auto it = lights_.find(index);
    if (!pLight || it == lights_.end()) return D3DERR_INVALIDCALL;
    *pLight = it->second;
    return D3D_OK;
}

HRESULT DeviceBase::LightEnable(DWORD index, BOOL enable) {
    if (lights_.find(index) == lights_.end()) {
        // Enabling a light never set gives Direct3D's default light.
        D3DLIGHT9 l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        l.Direction = {0.0f, 0.0f, 1.0f};
        // Going through SetLight puts the default light into both places and tells the backend,
        // just as if the game had set it.
        SetLight(index, &l);
    }
    // Has to be worked out before the set is altered below. Any nonzero `enable` counts as on.
    const bool changed = (enabledLights_.count(index) != 0) != (enable != FALSE);
    if (enable)
        enabledLights_.insert(index);
    else
        enabledLights_.erase(index);
    if (index < 8) state_.lightEnabled[index] = enable ? TRUE : FALSE;
    if (changed) LightingChanged();
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetLightEnable(DWORD index, BOOL* pEnable) {
    if (!pEnable || lights_.find(index) == lights_.end()) return D3DERR_INVALIDCALL;
    *pEnable = enabledLights_.count(index) ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (static_cast<DWORD>(state) >= D3DRS_MAX_STATE) return D3DERR_INVALIDCALL;
    // A state that a test made to fail keeps its old value and the backend hears nothing of the
    // call.
    if (TestHooks().failedStates.count(state)) return D3DERR_INVALIDCALL;
    if (state_.renderStates[state] != value) {
        state_.renderStates[state] = value;
        RenderStateChanged(state);
    }
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) {
    if (static_cast<DWORD>(state) >= D3DRS_MAX_STATE || !pValue) return D3DERR_INVALIDCALL;
    *pValue = state_.renderStates[state];
    return D3D_OK;
}

HRESULT DeviceBase::SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) {
    if (stage >= D3D_MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
    if (pTexture) {
        // Null clears the stage; anything else must be a texture of this same device.
        auto* t = dynamic_cast<Texture*>(pTexture);
        if (!t || t->Owner() != this) return D3DERR_INVALIDCALL;
    }
    // Binding the texture that is already there touches no references and does not trouble the
    // backend.
    if (state_.textures[stage] != pTexture) {
        Rebind(state_.textures[stage], pTexture);
        TextureChanged(stage);
    }
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) {
    if (stage >= D3D_MAX_TEXTURE_STAGES || !ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = state_.textures[stage];
    // The caller gets a reference of its own and must release it. An empty stage succeeds with
    // null.
    if (*ppTexture) (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD value) {
    if (!StageStateKnown(stage, type, D3DTSS_MAX_STATE)) return D3DERR_INVALIDCALL;
    if (state_.stageStates[stage][type] != value) {
        state_.stageStates[stage][type] = value;
        StageChanged(stage);
    }
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD* pValue) {
    if (!StageStateKnown(stage, type, D3DTSS_MAX_STATE) || !pValue) return D3DERR_INVALIDCALL;
    *pValue = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT DeviceBase::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (!StageStateKnown(sampler, type, D3DSAMP_MAX_STATE)) return D3DERR_INVALIDCALL;
    if (state_.samplerStates[sampler][type] != value) {
        state_.samplerStates[sampler][type] = value;
        // Filters and addressing are reported as a change of that stage's texture, so one hook
        // covers both the texture and how it is sampled.
        TextureChanged(sampler);
    }
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) {
    if (!StageStateKnown(sampler, type, D3DSAMP_MAX_STATE) || !pValue) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = state_.samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT DeviceBase::SetFVF(DWORD fvf) {
    // A format of 0 is accepted as "none", but ParseFvf finds no position in it, so draws are
    // refused until a real one is set.
    if (fvf != 0 && !ParseFvf(fvf).valid) return D3DERR_INVALIDCALL;
    state_.fvf = fvf;
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetFVF(DWORD* pFVF) {
    if (!pFVF) return D3DERR_INVALIDCALL;
    *pFVF = state_.fvf;
    return D3D_OK;
}

HRESULT DeviceBase::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData,
                                    UINT offsetInBytes, UINT stride) {
    if (streamNumber != 0) return D3DERR_INVALIDCALL;
    if (pStreamData) {
        // The buffer must be this device's and the offset must fall within it. The stride is not
        // judged here: the draws compare it with the vertex size, since the format may be set
        // later.
        auto* vb = dynamic_cast<VertexBuffer*>(pStreamData);
        if (!vb || vb->Owner() != this || offsetInBytes >= vb->Length()) {
            return D3DERR_INVALIDCALL;
        }
    }
    Rebind(state_.stream0, pStreamData);
    // Without a buffer, offset and stride go back to 0 whatever was passed.
    state_.streamOffset = pStreamData ? offsetInBytes : 0;
    state_.streamStride = pStreamData ? stride : 0;
    StateChanged();
    return D3D_OK;
}

HRESULT DeviceBase::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
    if (pIndexData) {
        auto* ib = dynamic_cast<IndexBuffer*>(pIndexData);
        if (!ib || ib->Owner() != this) return D3DERR_INVALIDCALL;
    }
    Rebind(state_.indices, pIndexData);
    StateChanged();
    return D3D_OK;
}

// ---------------------------------------------------------------- draws
VertexBox BoxAround(const uint8_t* vertices, UINT stride, UINT count) {
    // Takes the first three floats of each vertex as its position, which ParseFvf's layouts
    // guarantee. They are copied out because the caller's vertices need not be aligned.
    VertexBox box;
    for (UINT i = 0; i < count; i++) {
        float p[3];
        std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
        // A NaN or an infinity could hide from the box, or put every corner
        // outside: such a run is drawn whatever it holds.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return VertexBox{};
        for (int a = 0; a < 3; a++) {
            box.min[a] = i == 0 ? p[a] : std::min(box.min[a], p[a]);
            box.max[a] = i == 0 ? p[a] : std::max(box.max[a], p[a]);
        }
    }
    // An empty run has no box, so OutsideClipVolume will not report it as outside.
    box.finite = count > 0;
    return box;
}

// Tells whether everything within the box surely misses the view: all eight corners must lie
// beyond one and the same plane. With the identity matrix and no side margin, x from 2 to 3 is
// outside, but x from 0.5 to 3 has four corners within that plane and is kept. A box may also be
// kept although it is not visible; such a draw merely costs time.
bool OutsideClipVolume(const VertexBox& box, const D3DMATRIX& m, float sideMargin) {
    if (!box.finite) return false;
    // Counts, for each plane, the corners beyond it: x > w, x < -w, y > w,
    // y < -w, z > w, z < 0. Margins, as parts of w, keep what rounding
    // could bring back in on the near side of each plane.
    int beyond[6] = {};
    for (int corner = 0; corner < 8; corner++) {
        // The three bits of the corner number choose the low or high end on x, y and z: corner 5
        // is high x, low y, high z.
        const float x = (corner & 1) ? box.max[0] : box.min[0];
        const float y = (corner & 2) ? box.max[1] : box.min[1];
        const float z = (corner & 4) ? box.max[2] : box.min[2];
        float c[4];
        // The corner as a row vector, with 1 as its fourth part, times the matrix. The corners are
        // compared in clip space without dividing by w, which may be zero or negative.
        for (int j = 0; j < 4; j++) c[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        const float w = c[3];
        // The fixed part keeps some margin when w is near zero and the share of w vanishes.
        const float side = sideMargin * std::fabs(w) + 1e-6f;
        const float depth = 1e-4f * std::fabs(w) + 1e-6f;
        beyond[0] += c[0] > w + side;
        beyond[1] += c[0] < -w - side;
        beyond[2] += c[1] > w + side;
        beyond[3] += c[1] < -w - side;
        beyond[4] += c[2] > w + depth;
        beyond[5] += c[2] < -depth;
    }
    for (int n : beyond)
        if (n == 8) return true;
    return false;
}

void IndexRange(const void* indices, bool index32, UINT count, UINT* pMin, UINT* pMax) {
    // Starting from the far ends makes the first index set both values.
    UINT lo = std::numeric_limits<UINT>::max(), hi = 0;
    if (index32) {
        const auto* p = static_cast<const uint32_t*>(indices);
        for (UINT i = 0; i < count; i++) lo = std::min(lo, p[i]), hi = std::max(hi, p[i]);
    } else {
        const auto* p = static_cast<const uint16_t*>(indices);
        for (UINT i = 0; i < count; i++) {
            lo = std::min<UINT>(lo, p[i]);
            hi = std::max<UINT>(hi, p[i]);
        }
    }
    *pMin = lo;
    *pMax = hi;
}

namespace {

// Whether vertices up to `last` of a stream lie inside its buffer.
bool VerticesInside(uint64_t offset, uint64_t last, UINT stride, UINT size, UINT length) {
    // The last vertex needs its own bytes but not a full stride after it: with stride 32, size 24
    // and last vertex 3, the end is 96 + 24 = 120, so a 120-byte buffer is enough. The parameters
    // that multiply are 64 bits wide, so the product does not wrap.
    return offset + last * stride + size <= length;
}

// Every kind of draw names at least one primitive of a known type, and no
// more than the caps allow.
bool DrawableCount(UINT primitiveCount, UINT vertexCount) {
    // The vertex count was worked out before this test and may have wrapped for an absurd
    // primitive count, but such a count is refused here. Up to the limit, even 3 * n fits easily.
    // A vertex count of 0 means an unknown primitive type.
    return primitiveCount != 0 && primitiveCount <= 0xFFFFF && vertexCount != 0;
}

// What every kind of draw tells the backend.
DrawCall NewDraw(D3D9DrawKind kind, D3DPRIMITIVETYPE type, UINT primitiveCount,
                 UINT vertexCount, const FvfLayout& layout, const uint8_t* vertices,
                 UINT stride) {
    // All members start at zero, so a draw from the caller's memory leaves the buffer pointers
    // null and the backend can tell it from a draw out of buffers.
    DrawCall c{};
    c.kind = kind;
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.vertexCount = vertexCount;
    c.layout = layout;
    c.vertices = vertices;
    c.stride = stride;
    return c;
}

}  // namespace

HRESULT DeviceBase::IssueDraw(DrawCall& call) {
    HRESULT hr;
    // The draws ask the test door after checking their arguments, so a draw refused for its
    // arguments does not use up an injected failure. The other calls ask it first.
    if (Injected(D3D9Call::Draw, &hr)) return hr;
    return DoDraw(call);
}

HRESULT DeviceBase::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                  UINT primitiveCount) {
    const UINT n = VerticesForPrimitives(type, primitiveCount);
    auto* vb = dynamic_cast<VertexBuffer*>(state_.stream0);
    const FvfLayout layout = ParseFvf(state_.fvf);
    // The order of these tests counts: the last one uses vb and n - 1, so a missing buffer and an
    // n of 0 must have been ruled out before it. For a strip of 2 triangles from vertex 10, n is 4
    // and the last vertex is 13.
    if (!inScene_ || !DrawableCount(primitiveCount, n) || !vb || !layout.valid ||
        state_.streamStride < layout.size ||
        !VerticesInside(state_.streamOffset, static_cast<uint64_t>(startVertex) + n - 1,
                        state_.streamStride, layout.size, vb->Length())) {
        return D3DERR_INVALIDCALL;
    }
    // The vertex pointer stands at the stream's start and not at startVertex, which goes along
    // separately in firstVertex.
    DrawCall c = NewDraw(D3D9DrawKind::Primitive, type, primitiveCount, n, layout,
                         vb->Data() + state_.streamOffset, state_.streamStride);
    c.vertexBuffer = vb;
    c.vertexOffset = state_.streamOffset;
    c.firstVertex = startVertex;
    c.startVertex = startVertex;
    return IssueDraw(c);
}

HRESULT DeviceBase::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                         UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) {
    const UINT n = VerticesForPrimitives(type, primitiveCount);
    auto* vb = dynamic_cast<VertexBuffer*>(state_.stream0);
    auto* ib = dynamic_cast<IndexBuffer*>(state_.indices);
    const FvfLayout layout = ParseFvf(state_.fvf);
    if (!inScene_ || !DrawableCount(primitiveCount, n) || !vb || !ib || !layout.valid ||
        state_.streamStride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    const bool index32 = ib->Format() == D3DFMT_INDEX32;
    const UINT indexSize = index32 ? 4 : 2;
    // The division drops a last incomplete index, so a 7-byte buffer of 16-bit indices holds 3.
    if (static_cast<uint64_t>(startIndex) + n > ib->Length() / indexSize) {
        return D3DERR_INVALIDCALL;
    }
    const uint8_t* indices = ib->Data() + static_cast<size_t>(startIndex) * indexSize;
    UINT lo, hi;
    // The true range is taken from the indices themselves. The caller's minVertexIndex and
    // numVertices are passed on with the draw but not relied on for the bounds.
    ib->Range(startIndex, n, &lo, &hi);
    // Every vertex an index reaches must lie inside the stream.
    const int64_t first = static_cast<int64_t>(baseVertexIndex) + lo;
    const int64_t last = static_cast<int64_t>(baseVertexIndex) + hi;
    // A negative first vertex has to be refused before `last` is made unsigned. With base 100 and
    // indices 0 to 50, the draw reaches vertices 100 to 150.
    if (first < 0 || !VerticesInside(state_.streamOffset, static_cast<uint64_t>(last),
                                     state_.streamStride, layout.size, vb->Length())) {
        return D3DERR_INVALIDCALL;
    }
    // The vertex pointer depends on the base, below.
    DrawCall c = NewDraw(D3D9DrawKind::IndexedPrimitive, type, primitiveCount, n, layout,
                         nullptr, state_.streamStride);
    c.index32 = index32;
    c.baseVertexIndex = baseVertexIndex;
    c.minVertexIndex = minVertexIndex;
    c.numVertices = numVertices;
    c.startIndex = startIndex;
    // Declared outside the branch because the draw call may point into it until IssueDraw returns.
    std::vector<uint32_t> rebased;
    c.vertexBuffer = vb;
    // Here the indices stay as they are and the vertex pointer moves on by the base, so the
    // backend can use the index buffer itself. The range lo to hi counts from the moved pointer.
    if (baseVertexIndex >= 0) {
        c.vertexOffset = state_.streamOffset +
                         static_cast<size_t>(baseVertexIndex) * state_.streamStride;
        c.vertices = vb->Data() + c.vertexOffset;
        c.indices = indices;
        c.indexBuffer = ib;
        c.indexOffset = static_cast<size_t>(startIndex) * indexSize;
        c.minIndex = lo;
        c.maxIndex = hi;
    } else {
        // A negative base moves the indices instead of the vertex pointer.
        rebased.resize(n);
        for (UINT i = 0; i < n; i++) {
            const UINT v = index32 ? reinterpret_cast<const uint32_t*>(indices)[i]
                                   : reinterpret_cast<const uint16_t*>(indices)[i];
            // With base -4, indices 4 to 7 become 0 to 3. None can fall below zero, since the
            // lowest was checked above.
            rebased[i] = static_cast<uint32_t>(static_cast<int64_t>(v) + baseVertexIndex);
        }
        c.vertexOffset = state_.streamOffset;
        c.vertices = vb->Data() + c.vertexOffset;
        c.indices = rebased.data();
        // The moved indices are 32 bits wide whatever the buffer held. The indexBuffer member
        // stays null, because these indices are not in any buffer.
        c.index32 = true;
        c.minIndex = static_cast<UINT>(first);
        c.maxIndex = static_cast<UINT>(last);
    }
    return IssueDraw(c);
}

HRESULT DeviceBase::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                    const void* pVertexStreamZeroData,
                                    UINT vertexStreamZeroStride) {
    const UINT n = VerticesForPrimitives(type, primitiveCount);
    const FvfLayout layout = ParseFvf(state_.fvf);
    if (!inScene_ || !DrawableCount(primitiveCount, n) || !pVertexStreamZeroData ||
        !layout.valid || vertexStreamZeroStride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    DrawCall c = NewDraw(D3D9DrawKind::PrimitiveUP, type, primitiveCount, n, layout,
                         static_cast<const uint8_t*>(pVertexStreamZeroData),
                         vertexStreamZeroStride);
    // The result is kept so that the stream can be cleared whether the draw worked or not. A draw
    // refused for its arguments returns above and leaves the stream alone.
    const HRESULT hr = IssueDraw(c);
    // Drawing from memory leaves stream 0 unset, as Direct3D does.
    SetStreamSource(0, nullptr, 0, 0);
    return hr;
}

HRESULT DeviceBase::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                           UINT numVertices, UINT primitiveCount,
                                           const void* pIndexData, D3DFORMAT indexDataFormat,
                                           const void* pVertexStreamZeroData,
                                           UINT vertexStreamZeroStride) {
    const UINT n = VerticesForPrimitives(type, primitiveCount);
    const FvfLayout layout = ParseFvf(state_.fvf);
    if (!inScene_ || !DrawableCount(primitiveCount, n) || !pIndexData ||
        !pVertexStreamZeroData || numVertices == 0 || !layout.valid ||
        vertexStreamZeroStride < layout.size ||
        (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    const bool index32 = indexDataFormat == D3DFMT_INDEX32;
    UINT lo, hi;
    // The caller's memory has no change count to go by, so the indices are scanned for each draw.
    IndexRange(pIndexData, index32, n, &lo, &hi);
    // The caller's vertices are only those it named; an index beyond them
    // would read memory that is not the caller's.
    if (lo < minVertexIndex || static_cast<uint64_t>(hi) >= static_cast<uint64_t>(minVertexIndex) +
                                                                numVertices) {
        return D3DERR_INVALIDCALL;
    }
    // The pointer stands for vertex 0, even if minVertexIndex is higher. With a minimum of 10 and
    // 4 vertices, only indices 10 to 13 are accepted, and the memory before vertex 10 is not
    // reached by them.
    DrawCall c = NewDraw(D3D9DrawKind::IndexedPrimitiveUP, type, primitiveCount, n, layout,
                         static_cast<const uint8_t*>(pVertexStreamZeroData),
                         vertexStreamZeroStride);
    c.indices = pIndexData;
    c.index32 = index32;
    c.minIndex = lo;
    c.maxIndex = hi;
    c.minVertexIndex = minVertexIndex;
    c.numVertices = numVertices;
    const HRESULT hr = IssueDraw(c);
    // An indexed draw from memory leaves both the stream and the indices unset, so the game must
    // bind them again before drawing from buffers.
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    return hr;
}

// ---------------------------------------------------------------- Direct3D object
HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) {
    if (adapter != D3DADAPTER_DEFAULT || !pMode) return D3DERR_INVALIDCALL;
    // The null backend, or a failed question to the real display, gives a fixed 1024x768 mode, so
    // callers get a usable answer without a screen.
    if (!null_ && GlDisplayMode(pMode)) return D3D_OK;
    *pMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) {
    if (adapter != D3DADAPTER_DEFAULT || !pCaps) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCommonCaps(pCaps);
    // The common caps are filled first and the OpenGL side then adjusts them; the null backend
    // reports them unchanged.
    if (!null_) GlCaps(pCaps);
    return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow,
                                DWORD behaviorFlags, D3DPRESENT_PARAMETERS* pp,
                                IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || !pp) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;  // exactly one kind of vertex processing
    }
    // The device window wins over the focus window when both are given.
    HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : hFocusWindow;
    if (!window || !IsWindow(window)) return D3DERR_INVALIDCALL;
    // The choices below are made in a copy, so a refused call leaves the caller's parameters as
    // they were.
    D3DPRESENT_PARAMETERS p = *pp;
    // An unknown format means "as the desktop" and is open to windowed devices only; a full-screen
    // device has to name one and fails the next check otherwise.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN && p.Windowed) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    if (p.BackBufferCount > 3 || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p.SwapEffect > D3DSWAPEFFECT_COPY || p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        return D3DERR_INVALIDCALL;
    }
    if (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat != D3DFMT_D16 &&
        p.AutoDepthStencilFormat != D3DFMT_D24S8 && p.AutoDepthStencilFormat != D3DFMT_D24X8 &&
        p.AutoDepthStencilFormat != D3DFMT_D32) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD interval = p.PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE) {
        return D3DERR_INVALIDCALL;
    }
    if (!p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)) {
        return D3DERR_INVALIDCALL;
    }
    if (p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)) {
        // A windowed device takes its window's size.
        UINT w = 640, h = 480;
        WindowSize(window, &w, &h);
        // Only a size left at 0 is filled in, so 800x0 keeps its width of 800. The 640x480 above
        // stands in case WindowSize leaves its arguments unchanged.
        if (p.BackBufferWidth == 0) p.BackBufferWidth = w;
        if (p.BackBufferHeight == 0) p.BackBufferHeight = h;
    }
    // Tested after the window's size was filled in, so the limit holds for sizes from either
    // source.
    if (p.BackBufferWidth > 8192 || p.BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;

    using platform::testing::CreateDeviceFailure;
    const CreateDeviceFailure failure = TestHooks().createFailure;
    // A test's failure comes after all the argument checks, so a bad call still gives
    // D3DERR_INVALIDCALL. The hardware setting lets software and mixed processing through, which
    // is what a program falling back from hardware needs to meet.
    if (failure == CreateDeviceFailure::All ||
        (failure == CreateDeviceFailure::HardwareVertexProcessing &&
         vp == D3DCREATE_HARDWARE_VERTEXPROCESSING)) {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT hr = null_ ? CreateNullDevice(this, p, window, behaviorFlags, ppDevice)
                       : CreateGlDevice(this, p, window, behaviorFlags, ppDevice);
    if (SUCCEEDED(hr)) *pp = p;  // sizes chosen for a windowed device go back to the caller
    return hr;
}

}  // namespace platform::d3d9

// ---------------------------------------------------------------- entry point and test door
using platform::d3d9::TestHooks;

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // The hooks are read when the object is made: an existing object keeps its backend when
    // UseNullDevice is called later.
    if (sdkVersion != D3D_SDK_VERSION || TestHooks().failCreate9) return nullptr;
    return new platform::d3d9::Direct3D9(TestHooks().useNull);
}

namespace platform::testing {

void ResetD3D9() {
    auto& h = TestHooks();
    h.useNull = false;
    h.failCreate9 = false;
    h.createFailure = CreateDeviceFailure::None;
    for (auto& c : h.calls) c = {};
    h.failedStates.clear();
    h.clipGlToOnePixel = false;
    h.keepPresentedFrames = true;
    h.glDrawsLeftOut = 0;
    // The record is replaced in place, so a reference obtained from NullDeviceRecord stays valid
    // and shows the emptied record.
    h.record = D3D9NullRecord{};
    // Resources that still live from before were counted in the record just thrown away; the new
    // generation keeps their destructors from lowering the fresh counts.
    h.generation++;
}

void UseNullDevice(bool on) { TestHooks().useNull = on; }
void FailDirect3DCreate9(bool on) { TestHooks().failCreate9 = on; }
void FailCreateDevice(CreateDeviceFailure mode) { TestHooks().createFailure = mode; }

void FailD3D9Calls(D3D9Call call, unsigned count, HRESULT result) {
    // Replaces an earlier request for the same call and does not add to it; a count of 0 withdraws
    // it.
    TestHooks().calls[static_cast<size_t>(call)] = {count, result};
}

// States add up over several calls, and each goes on failing until the reset, unlike the counted
// failures above.
void FailRenderState(D3DRENDERSTATETYPE state) { TestHooks().failedStates.insert(state); }

void ClipGlToOnePixel(bool on) { TestHooks().clipGlToOnePixel = on; }
void KeepPresentedFrames(bool on) { TestHooks().keepPresentedFrames = on; }
unsigned GlDrawsLeftOut() { return TestHooks().glDrawsLeftOut; }

// The reference is to the live record, so what it shows changes with later device calls; a test
// that wants to compare before and after must copy it.
const D3D9NullRecord& NullDeviceRecord() { return TestHooks().record; }

}  // namespace platform::testing
