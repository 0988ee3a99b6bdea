// The OpenGL backend of the Direct3D 9 stand-in: a GL 2.1 compatibility
// context from SDL2, the fixed-function pipeline set up to behave as
// Direct3D's. A window at least the back buffer's size is drawn into
// directly, the picture scaled up to fill it with black bars where its shape
// differs. A smaller window, or one without a 24-bit depth and 8-bit stencil
// buffer (and alpha, when the back buffer has it), gets the frame drawn in a
// framebuffer object that Present scales into it. Present blacks out the
// bars and swaps; then the picture surfaces not shown in that frame let
// their textures and pixels go (the memory handed back to the system when
// much went), and the next frame's target is chosen.
//
// State is applied lazily: Set* calls only mark what changed, and each draw
// brings OpenGL up to date. Buffers written once live in GL buffer objects,
// uploaded when their last lock ends; dynamic ones are drawn from client
// arrays. A draw from a buffer written once whose vertices lie wholly beyond
// one plane of the clip volume is left out. Copies onto the back buffer are
// drawn as textured quads: a blit would make llvmpipe finish the frame.
// The Windows types come first: they name APIENTRY as the GL headers accept.
#include "d3d9_core.h"
#include "input_state.h"
#include "x11_desktop.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::d3d9 {

namespace {

// OpenGL entry points beyond 1.1, loaded from the context.
typedef void(APIENTRYP ClientActiveTextureProc)(GLenum texture);
typedef void(APIENTRYP MultiTexCoord4fProc)(GLenum target, GLfloat s, GLfloat t, GLfloat r,
                                            GLfloat q);

struct GlFunctions {
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    ClientActiveTextureProc ClientActiveTexture = nullptr;
    MultiTexCoord4fProc MultiTexCoord4f = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements = nullptr;
    PFNGLPOINTPARAMETERFPROC PointParameterf = nullptr;
    PFNGLPOINTPARAMETERFVPROC PointParameterfv = nullptr;
    PFNGLSTENCILOPSEPARATEPROC StencilOpSeparate = nullptr;
    PFNGLSTENCILFUNCSEPARATEPROC StencilFuncSeparate = nullptr;
    PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;

    template <class F>
    static void Load(F& f, const char* name) {
        f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    }

    bool LoadAll() {
        Load(ActiveTexture, "glActiveTexture");
        Load(ClientActiveTexture, "glClientActiveTexture");
        Load(MultiTexCoord4f, "glMultiTexCoord4f");
        Load(DrawRangeElements, "glDrawRangeElements");
        Load(PointParameterf, "glPointParameterf");
        Load(PointParameterfv, "glPointParameterfv");
        Load(StencilOpSeparate, "glStencilOpSeparate");
        Load(StencilFuncSeparate, "glStencilFuncSeparate");
        Load(BlendEquation, "glBlendEquation");
        Load(ProvokingVertex, "glProvokingVertex");
        Load(GenFramebuffers, "glGenFramebuffers");
        Load(DeleteFramebuffers, "glDeleteFramebuffers");
        Load(BindFramebuffer, "glBindFramebuffer");
        Load(FramebufferTexture2D, "glFramebufferTexture2D");
        Load(FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        Load(CheckFramebufferStatus, "glCheckFramebufferStatus");
        Load(GenRenderbuffers, "glGenRenderbuffers");
        Load(DeleteRenderbuffers, "glDeleteRenderbuffers");
        Load(BindRenderbuffer, "glBindRenderbuffer");
        Load(RenderbufferStorage, "glRenderbufferStorage");
        Load(BlitFramebuffer, "glBlitFramebuffer");
        Load(GenBuffers, "glGenBuffers");
        Load(DeleteBuffers, "glDeleteBuffers");
        Load(BindBuffer, "glBindBuffer");
        Load(BufferData, "glBufferData");
        Load(BufferSubData, "glBufferSubData");
        // Two-sided stencil, the provoking vertex and blend equations are
        // optional; the rest the backend cannot do without.
        return ActiveTexture && ClientActiveTexture && MultiTexCoord4f && DrawRangeElements &&
               PointParameterf && PointParameterfv && GenFramebuffers && DeleteFramebuffers &&
               BindFramebuffer && FramebufferTexture2D && FramebufferRenderbuffer &&
               CheckFramebufferStatus && GenRenderbuffers && DeleteRenderbuffers &&
               BindRenderbuffer && RenderbufferStorage && BlitFramebuffer && GenBuffers &&
               DeleteBuffers && BindBuffer && BufferData && BufferSubData;
    }
};

// Caps learnt from the first context, for IDirect3D9::GetDeviceCaps.
struct LearntCaps {
    bool known = false;
    D3DCAPS9 caps{};
};
LearntCaps& Learnt() {
    static LearntCaps c;
    return c;
}

class GlDevice;
GlDevice* g_pLatestDevice = nullptr;

// ---------------------------------------------------------------- conversions
GLenum CompareFunc(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum BlendFactor(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;  // D3DBLEND_SRCALPHASAT
        default: return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op) {
    switch (op) {
        case 2: return GL_FUNC_SUBTRACT;          // D3DBLENDOP_SUBTRACT
        case 3: return GL_FUNC_REVERSE_SUBTRACT;  // D3DBLENDOP_REVSUBTRACT
        case 4: return GL_MIN;
        case 5: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

GLenum StencilOp(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return GL_ZERO;
        case D3DSTENCILOP_REPLACE: return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT: return GL_INCR;
        case D3DSTENCILOP_DECRSAT: return GL_DECR;
        case D3DSTENCILOP_INVERT: return GL_INVERT;
        case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
    switch (t) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLES;
    }
}

GLenum WrapMode(DWORD a) {
    switch (a) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

void ColourToFloats(D3DCOLOR c, GLfloat out[4]) {
    out[0] = ((c >> 16) & 0xff) / 255.0f;
    out[1] = ((c >> 8) & 0xff) / 255.0f;
    out[2] = (c & 0xff) / 255.0f;
    out[3] = ((c >> 24) & 0xff) / 255.0f;
}

void ValueToFloats(const D3DCOLORVALUE& c, GLfloat out[4]) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

struct TextureFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

TextureFormat GlFormat(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        // No alpha in the texture, so it reads as opaque.
        case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
        case D3DFMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
        case D3DFMT_R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case D3DFMT_A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        case D3DFMT_L8: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    }
}

// Groups of render states that are applied together.
enum Dirty : uint32_t {
    kRaster = 1u << 0,   // cull, fill, shade, depth, colour writes
    kBlend = 1u << 1,    // blending and alpha test
    kFog = 1u << 2,
    kLighting = 1u << 3,  // lighting switches, ambient, colour material
    kLights = 1u << 4,    // light positions (need the view matrix)
    kStencil = 1u << 5,
    kPoints = 1u << 6,
    kStages = 1u << 7,
    kTransforms = 1u << 8,
    kViewport = 1u << 9,
    kMaterial = 1u << 10,
    kProjection = 1u << 11,
    kAll = 0xFFF,
};

uint32_t GroupOf(D3DRENDERSTATETYPE s) {
    switch (s) {
        case D3DRS_CULLMODE:
        case D3DRS_FILLMODE:
        case D3DRS_SHADEMODE:
        case D3DRS_ZENABLE:
        case D3DRS_ZFUNC:
        case D3DRS_ZWRITEENABLE:
        case D3DRS_COLORWRITEENABLE:
            return kRaster;
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC:
            return kBlend;
        case D3DRS_FOGENABLE:
        case D3DRS_FOGCOLOR:
        case D3DRS_FOGTABLEMODE:
        case D3DRS_FOGVERTEXMODE:
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY:
            return kFog;
        case D3DRS_LIGHTING:
        case D3DRS_AMBIENT:
        case D3DRS_COLORVERTEX:
        case D3DRS_NORMALIZENORMALS:
        case D3DRS_SPECULARENABLE:
        case D3DRS_LOCALVIEWER:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE:
            return kLighting;
        case D3DRS_STENCILENABLE:
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK:
        case D3DRS_TWOSIDEDSTENCILMODE:
        case D3DRS_CCW_STENCILFAIL:
        case D3DRS_CCW_STENCILZFAIL:
        case D3DRS_CCW_STENCILPASS:
        case D3DRS_CCW_STENCILFUNC:
            return kStencil;
        case D3DRS_POINTSIZE:
        case D3DRS_POINTSIZE_MIN:
        case D3DRS_POINTSIZE_MAX:
        case D3DRS_POINTSPRITEENABLE:
        case D3DRS_POINTSCALEENABLE:
        case D3DRS_POINTSCALE_A:
        case D3DRS_POINTSCALE_B:
        case D3DRS_POINTSCALE_C:
            return kPoints;
        case D3DRS_TEXTUREFACTOR:
            return kStages;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- the device
class GlDevice final : public DeviceBase {
public:
    GlDevice(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window, SDL_Window* sdl)
        : DeviceBase(d3d, pp, window), sdl_(sdl) {}

    // Makes the context, the back buffers and the textures the device needs.
    HRESULT Init();

    bool ReadPresented(std::vector<uint8_t>* pRgb, UINT* pWidth, UINT* pHeight);
    bool ReadPresentedWindow(std::vector<uint8_t>* pRgb, UINT* pWidth, UINT* pHeight);
    unsigned SurfaceCopies() const { return static_cast<unsigned>(surfaceCopies_.size()); }

protected:
    ~GlDevice() override {
        if (g_pLatestDevice == this) g_pLatestDevice = nullptr;
    }

    void Shutdown() override;
    void FillCaps(D3DCAPS9* pCaps) override;
    HRESULT DoClear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z,
                    DWORD stencil) override;
    HRESULT DoPresent() override;
    HRESULT DoDraw(const DrawCall& call) override;
    bool LeftOut(const DrawCall& call);
    HRESULT DoCopyToBackBuffer(Surface* pSource, const RECT& sourceRect, const RECT& destRect,
                               D3DTEXTUREFILTERTYPE filter) override;
    void TextureFreed(Texture* pTexture) override;
    bool ReadBackLevel(Texture* pTexture, UINT level, uint8_t* pDst) override;
    void SurfaceFreed(Surface* pSurface) override;
    void BufferUnlocked(Buffer* pBuffer) override;
    void BufferFreed(Buffer* pBuffer) override;

    void RenderStateChanged(D3DRENDERSTATETYPE s) override {
        dirty_ |= GroupOf(s);
        // The specular switch also decides the lights' and material's specular colours.
        if (s == D3DRS_SPECULARENABLE) dirty_ |= kLights | kMaterial;
    }
    void TransformChanged(D3DTRANSFORMSTATETYPE t) override {
        if (t == D3DTS_WORLD || t == D3DTS_VIEW || t == D3DTS_PROJECTION) clipMatrixKnown_ = false;
        if (t == D3DTS_WORLD || t == D3DTS_VIEW) dirty_ |= kTransforms;
        if (t == D3DTS_VIEW) dirty_ |= kLights;
        // Also sent for viewport changes, which scale the points too.
        if (t == D3DTS_PROJECTION) dirty_ |= kProjection | kViewport | kPoints;
    }
    void LightingChanged() override { dirty_ |= kLights; }
    void MaterialChanged() override { dirty_ |= kMaterial; }
    void StageChanged(DWORD) override { dirty_ |= kStages; }
    void TextureChanged(DWORD) override { dirty_ |= kStages; }

private:
    struct BackBuffer {
        GLuint fbo = 0;
        GLuint colour = 0;
        GLuint depthStencil = 0;
    };

    // The window may have gone before the device (the game destroys its
    // window first); then nothing touches OpenGL any more.
    bool Alive() const {
        return context_ && platform::detail::SdlWindowOf(window_) == sdl_ && sdl_;
    }
    bool MakeCurrent();
    void TakeDesktop();
    bool CreateBackBuffer(BackBuffer* pBuffer);
    void BindBackBuffer();
    bool MakeBackBuffers();
    bool ChooseTarget();
    void KeepPresented(int windowWidth, int windowHeight);
    void LetUnshownCopiesGo();
    // A framebuffer's pixels as RGB bytes, top row first.
    bool ReadPixels(GLuint fbo, UINT width, UINT height, std::vector<uint8_t>* pRgb, UINT* pWidth,
                    UINT* pHeight);
    GLuint Framebuffer(int buffer) const { return buffer == kWindow ? 0 : buffers_[buffer].fbo; }
    UINT Width() const { return pp_.BackBufferWidth; }
    bool BackBufferHasAlpha() const { return pp_.BackBufferFormat == D3DFMT_A8R8G8B8; }
    UINT Height() const { return pp_.BackBufferHeight; }

    // A rectangle in OpenGL's pixels, counted from the bottom left.
    struct GlRect {
        GLint x = 0, y = 0;
        GLsizei w = 0, h = 0;
    };
    void DrawCopy(GLuint texture, const GlRect& d, bool linear);
    GlRect PictureIn(int windowWidth, int windowHeight) const;
    GlRect Place(LONG left, LONG top, LONG right, LONG bottom) const;
    // How many of the target's pixels a back-buffer pixel is wide.
    float Scale() const { return static_cast<float>(place_.h) / static_cast<float>(Height()); }

    void ApplyState(const DrawCall& c);
    void ApplyRaster();
    void ApplyBlend();
    void ApplyFog(bool rhw);
    void ApplyLighting(const DrawCall& c, bool rhw);
    void ApplyMaterial();
    void ApplyLights();
    void ApplyStencil();
    void ApplyPoints();
    void ApplyStages();
    void ApplyTransforms(bool rhw);
    void ApplyViewport();
    void BindTexture(DWORD stage, Texture* pTexture);
    void Upload(Texture* pTexture);
    void SetVertexArrays(const DrawCall& c, uintptr_t base);
    void BindBuffer(GLenum target, GLuint name);
    void DeleteTexture(uint32_t* pName);
    static bool Drawable(const Buffer* b) {
        return b && b->backendName && !b->Locked() && b->staleBegin == b->staleEnd;
    }
    void SetClientState(GLenum array, bool on, bool* pCurrent);
    void ClipToOnePixel();
    void ActiveUnit(int unit);
    void ClientUnit(int unit);

    SDL_Window* sdl_;
    SDL_GLContext context_ = nullptr;
    GlFunctions gl_;
    D3DCAPS9 caps_{};
    bool bgraColours_ = false;
    GLint textureUnits_ = 1;

    // The frame is drawn into one of two framebuffer objects, or into the
    // window itself when it is at least the back buffer's size and has its
    // formats.
    static constexpr int kWindow = 2;
    BackBuffer buffers_[2];
    bool buffersMade_ = false;
    bool windowUsable_ = false;  // the window's framebuffer has the depth, stencil and alpha needed
    int current_ = 0;     // the buffer drawn into
    int presented_ = -1;  // the buffer last shown, or -1
    // Where the back buffer lies in what the frame is drawn into: all of a
    // framebuffer object, or the picture's place in the window.
    GlRect place_;
    int windowWidth_ = 0, windowHeight_ = 0;  // the window's size when the frame began
    // A copy of the whole window as last presented, kept for the tests.
    GLuint windowCopyFbo_ = 0;
    GLuint windowCopyColour_ = 0;
    int windowCopyWidth_ = 0, windowCopyHeight_ = 0;
    bool windowCopied_ = false;
    GLuint copyTexture_ = 0;
    // The offscreen surfaces that have a texture of their own, each with
    // whether it was copied to the back buffer in the frame being drawn.
    std::map<Surface*, bool> surfaceCopies_;
    GLuint whiteTexture_ = 0;
    std::vector<uint8_t> scratch_;

    uint32_t dirty_ = kAll;
    int lastRhw_ = -1;
    bool scissorOn_ = false;
    // Client arrays currently enabled.
    bool normalArray_ = false;
    bool colourArray_ = false;
    bool texArray_[D3D_MAX_TEXTURE_STAGES] = {};
    int enabledUnits_ = 0;
    GLuint boundTexture_[D3D_MAX_TEXTURE_STAGES] = {};
    int lightsOn_ = 0;
    int activeUnit_ = 0;
    GLuint arrayBuffer_ = 0;    // the buffer objects bound for vertices and indices
    GLuint elementBuffer_ = 0;
    int clientUnit_ = 0;
    // What each unit's combiner was last given, to give it again only when it changes.
    struct Combiner {
        bool valid = false;
        std::array<DWORD, 6> ops{};  // colour op and arguments, alpha op and arguments
        D3DCOLOR factor = 0;
        bool sprites = false;
        bool operator==(const Combiner& o) const {
            return valid == o.valid && ops == o.ops && factor == o.factor && sprites == o.sprites;
        }
    };
    Combiner combiner_[D3D_MAX_TEXTURE_STAGES];
    // Each part of the material as OpenGL holds it (diffuse, ambient,
    // emission, specular, shininess), to give it only what changed.
    struct MaterialPart {
        bool known = false;
        GLfloat v[4] = {};
    };
    MaterialPart material_[5];
    GLenum colourTracked_ = 0;  // what GL_COLOR_MATERIAL has the vertex colours stand in for
    int lastColours_ = -1;
    bool tookDesktop_ = false;
    SDL_Rect windowed_{};  // where the window was before it took the desktop
    std::vector<uint8_t> colourScratch_;
    D3DMATRIX clipMatrix_{};  // world, view and projection in one
    bool clipMatrixKnown_ = false;
};

// A full-screen device takes the desktop as it is, never switching the
// display's mode. The window first covers the desktop by itself, borderless,
// so that it fills the screen also where no window manager honours the
// full-screen request (a bare X server, as under Xvfb). There, with no
// window manager at all, the request is left out: it would change nothing
// on the screen, and SDL waits a tenth of a second for an answer that never
// comes.
void GlDevice::TakeDesktop() {
    SDL_ShowWindow(sdl_);
    const int display = std::max(SDL_GetWindowDisplayIndex(sdl_), 0);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
    SDL_GetWindowPosition(sdl_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(sdl_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(sdl_, SDL_FALSE);
    SDL_SetWindowPosition(sdl_, bounds.x, bounds.y);
    SDL_SetWindowSize(sdl_, bounds.w, bounds.h);
    if (!platform::detail::NoWindowManager(sdl_)) SDL_SetWindowFullscreen(sdl_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    tookDesktop_ = true;
}

bool GlDevice::MakeCurrent() {
    if (!Alive()) return false;
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(sdl_, context_);
    return true;
}

bool GlDevice::CreateBackBuffer(BackBuffer* b) {
    gl_.GenFramebuffers(1, &b->fbo);
    glGenTextures(1, &b->colour);
    glBindTexture(GL_TEXTURE_2D, b->colour);
    // Four bytes a pixel draw fastest; an X8R8G8B8 back buffer keeps its
    // alpha at 1 instead (cleared to 1, never written), as blending expects.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(Width()),
                 static_cast<GLsizei>(Height()), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.GenRenderbuffers(1, &b->depthStencil);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, b->depthStencil);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(Width()),
                            static_cast<GLsizei>(Height()));
    gl_.BindFramebuffer(GL_FRAMEBUFFER, b->fbo);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b->colour, 0);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                b->depthStencil);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                b->depthStencil);
    const bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindTexture(GL_TEXTURE_2D, 0);
    return ok;
}

void GlDevice::BindBackBuffer() { gl_.BindFramebuffer(GL_FRAMEBUFFER, Framebuffer(current_)); }

// The two framebuffer objects, made when a frame first needs them; they
// start black, as a new device's back buffer does.
bool GlDevice::MakeBackBuffers() {
    if (buffersMade_) return true;
    for (auto& b : buffers_) {
        if (!CreateBackBuffer(&b)) return false;
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    scissorOn_ = false;
    // Making them bound textures to the unit in force, and left none there.
    boundTexture_[activeUnit_] = 0;
    dirty_ |= kRaster | kStencil | kStages;
    buffersMade_ = true;
    return true;
}

// The picture keeps its shape: scaled to fill the window one way, with
// black bars the other.
GlDevice::GlRect GlDevice::PictureIn(int ww, int wh) const {
    const double scale = std::min(static_cast<double>(ww) / Width(),
                                  static_cast<double>(wh) / Height());
    GlRect r;
    r.w = static_cast<GLsizei>(Width() * scale + 0.5);
    r.h = static_cast<GLsizei>(Height() * scale + 0.5);
    r.x = (ww - r.w) / 2;
    r.y = (wh - r.h) / 2;
    return r;
}

// A back-buffer rectangle (y down) where it lies in the target. Every edge
// is rounded on its own, so that rectangles side by side stay side by side.
GlDevice::GlRect GlDevice::Place(LONG left, LONG top, LONG right, LONG bottom) const {
    const double sx = static_cast<double>(place_.w) / Width();
    const double sy = static_cast<double>(place_.h) / Height();
    const LONG H = static_cast<LONG>(Height());
    const GLint x0 = place_.x + static_cast<GLint>(std::lround(left * sx));
    const GLint x1 = place_.x + static_cast<GLint>(std::lround(right * sx));
    const GLint y0 = place_.y + static_cast<GLint>(std::lround((H - bottom) * sy));
    const GLint y1 = place_.y + static_cast<GLint>(std::lround((H - top) * sy));
    return {x0, y0, x1 - x0, y1 - y0};
}

// What the next frame is drawn into. A window at least the back buffer's
// size takes it straight, scaled up; in a smaller one the picture would lose
// detail that a read-back or a copy of it needs, so a framebuffer object of
// the back buffer's size takes it. False when that is needed and fails.
bool GlDevice::ChooseTarget() {
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(sdl_, &ww, &wh);
    const GlRect picture = PictureIn(ww, wh);
    const bool big = picture.w >= static_cast<GLsizei>(Width()) &&
                     picture.h >= static_cast<GLsizei>(Height());
    bool ok = true;
    GlRect place = picture;
    if (!windowUsable_ || !big) {
        ok = MakeBackBuffers();
        if (ok) {
            // The frame shown stays readable while the next is drawn into the
            // other; a discarding swap effect allows either to be the back buffer.
            current_ = presented_ == 0 ? 1 : 0;
            place = {0, 0, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height())};
        } else {
            current_ = kWindow;  // no memory for them: the window as it is beats nothing
        }
    } else {
        current_ = kWindow;
    }
    windowWidth_ = ww, windowHeight_ = wh;
    if (place.x != place_.x || place.y != place_.y || place.w != place_.w || place.h != place_.h) {
        place_ = place;
        // Viewports, point sizes and line widths are in the target's pixels.
        dirty_ |= kViewport | kPoints;
        glLineWidth(std::max(1.0f, std::round(Scale())));
    }
    return ok;
}

HRESULT GlDevice::Init() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's own framebuffer gets what the back buffer has, so that a
    // window of the back buffer's size can be drawn into directly.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, BackBufferHasAlpha() ? 8 : 0);
    if (!pp_.Windowed) TakeDesktop();
    context_ = SDL_GL_CreateContext(sdl_);
    if (!context_) {
        // Without depth or stencil in the window the framebuffer objects do all.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        context_ = SDL_GL_CreateContext(sdl_);
    }
    if (!context_) {
        SDL_Log("OpenGL context: %s", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(sdl_, context_);
    if (!gl_.LoadAll()) return D3DERR_NOTAVAILABLE;
    // The presentation interval: one frame per refresh unless asked for none.
    SDL_GL_SetSwapInterval(pp_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version) std::sscanf(version, "%d.%d", &major, &minor);
    bgraColours_ = (ext && std::strstr(ext, "GL_ARB_vertex_array_bgra")) ||
                   major > 3 || (major == 3 && minor >= 2);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits_);
    textureUnits_ = std::clamp(textureUnits_, 1, D3D_MAX_TEXTURE_STAGES);

    FillCommonCaps(&caps_);
    GLfloat pointRange[2] = {1.0f, 64.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
    caps_.MaxPointSize = std::min(pointRange[1], 256.0f);
    GLint maxTexture = 4096;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    caps_.MaxTextureWidth = caps_.MaxTextureHeight =
        static_cast<DWORD>(std::min(maxTexture, 8192));
    caps_.MaxSimultaneousTextures = caps_.MaxTextureBlendStages = textureUnits_;
    if (!gl_.StencilOpSeparate || !gl_.StencilFuncSeparate) {
        caps_.StencilCaps &= ~static_cast<DWORD>(D3DSTENCILCAPS_TWOSIDED);
    }
    Learnt().caps = caps_;
    Learnt().known = true;

    GLint depthBits = 0, stencilBits = 0, alphaBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    windowUsable_ = depthBits == 24 && stencilBits == 8 && (!BackBufferHasAlpha() || alphaBits == 8);
    glGenTextures(1, &copyTexture_);
    glGenTextures(1, &whiteTexture_);
    const uint32_t white = 0xFFFFFFFF;
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Fixed settings: Direct3D's clockwise front faces, its first-vertex flat
    // shading, rows of any length.
    glFrontFace(GL_CW);
    if (gl_.ProvokingVertex) gl_.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    gl_.PointParameterf(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
    // The back buffer starts black, as a new device's would.
    if (!ChooseTarget()) return D3DERR_NOTAVAILABLE;
    if (current_ == kWindow) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    BindBackBuffer();
    dirty_ = kAll;
    g_pLatestDevice = this;
    return D3D_OK;
}

void GlDevice::Shutdown() {
    // Bound textures are released here and tell the device while it can
    // still delete their names.
    DeviceBase::Shutdown();
    if (MakeCurrent()) {
        for (auto& b : buffers_) {
            if (!buffersMade_) break;
            gl_.DeleteFramebuffers(1, &b.fbo);
            glDeleteTextures(1, &b.colour);
            gl_.DeleteRenderbuffers(1, &b.depthStencil);
        }
        glDeleteTextures(1, &copyTexture_);
        gl_.DeleteFramebuffers(1, &windowCopyFbo_);
        gl_.DeleteRenderbuffers(1, &windowCopyColour_);
        glDeleteTextures(1, &whiteTexture_);
    }
    if (context_) {
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (tookDesktop_ && platform::detail::SdlWindowOf(window_) == sdl_ && sdl_) {
        SDL_SetWindowFullscreen(sdl_, 0);
        SDL_SetWindowBordered(sdl_, SDL_TRUE);
        SDL_SetWindowSize(sdl_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(sdl_, windowed_.x, windowed_.y);
    }
    if (g_pLatestDevice == this) g_pLatestDevice = nullptr;
}

void GlDevice::FillCaps(D3DCAPS9* pCaps) { *pCaps = caps_; }

void GlDevice::DeleteTexture(uint32_t* pName) {
    if (*pName && MakeCurrent()) {
        const GLuint name = *pName;
        glDeleteTextures(1, &name);
        for (auto& b : boundTexture_) {
            if (b == name) b = 0;
        }
    }
    *pName = 0;
}

void GlDevice::SurfaceFreed(Surface* s) {
    surfaceCopies_.erase(s);
    DeleteTexture(&s->backendName);
}

void GlDevice::BindBuffer(GLenum target, GLuint name) {
    GLuint& bound = target == GL_ARRAY_BUFFER ? arrayBuffer_ : elementBuffer_;
    if (bound == name) return;
    gl_.BindBuffer(target, name);
    bound = name;
}

// A buffer written once goes to OpenGL when its last lock ends, only the
// bytes locked since it last went.
void GlDevice::BufferUnlocked(Buffer* b) {
    if (!MakeCurrent() || b->staleBegin == b->staleEnd) return;
    if (!b->backendName) {
        GLuint name = 0;
        gl_.GenBuffers(1, &name);
        b->backendName = name;
        BindBuffer(GL_ARRAY_BUFFER, name);
        gl_.BufferData(GL_ARRAY_BUFFER, b->Length(), b->Data(), GL_STATIC_DRAW);
    } else {
        BindBuffer(GL_ARRAY_BUFFER, b->backendName);
        gl_.BufferSubData(GL_ARRAY_BUFFER, b->staleBegin, b->staleEnd - b->staleBegin,
                          b->Data() + b->staleBegin);
    }
    b->staleBegin = b->staleEnd = 0;
}

void GlDevice::BufferFreed(Buffer* b) {
    if (b->backendName && MakeCurrent()) {
        const GLuint name = b->backendName;
        gl_.DeleteBuffers(1, &name);
        if (arrayBuffer_ == name) arrayBuffer_ = 0;
        if (elementBuffer_ == name) elementBuffer_ = 0;
    }
    b->backendName = 0;
}

void GlDevice::TextureFreed(Texture* t) { DeleteTexture(&t->backendName); }

// ---------------------------------------------------------------- clear and present
HRESULT GlDevice::DoClear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color,
                          float z, DWORD stencil) {
    if (!MakeCurrent()) return D3D_OK;
    BindBackBuffer();
    // A clear writes whatever the write masks say.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    dirty_ |= kRaster | kStencil;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        GLfloat c[4];
        ColourToFloats(color, c);
        glClearColor(c[0], c[1], c[2], BackBufferHasAlpha() ? c[3] : 1.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
        // A depth format without stencil never shows the stencil bits that
        // OpenGL keeps beside the depth: clearing both at once is the quick
        // clear, where depth alone would have to keep them.
        if (!HasStencil()) {
            glClearStencil(0);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Only the viewport is cleared, and of it only the rectangles given.
    const D3DVIEWPORT9& v = state_.viewport;
    const LONG vx0 = static_cast<LONG>(v.X), vy0 = static_cast<LONG>(v.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(v.Width), vy1 = vy0 + static_cast<LONG>(v.Height);
    auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0), y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
        if (TestHooks().clipGlToOnePixel) x1 = std::min<LONG>(x1, 1), y1 = std::min<LONG>(y1, 1);
        if (x0 >= x1 || y0 >= y1) return;
        // The whole back buffer needs no scissor; in a window that clears
        // the bars too, which Present makes black again.
        const bool whole = x0 == 0 && y0 == 0 && x1 == static_cast<LONG>(Width()) &&
                           y1 == static_cast<LONG>(Height());
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            const GlRect r = Place(x0, y0, x1, y1);
            glScissor(r.x, r.y, r.w, r.h);
        }
        glClear(mask);
    };
    if (count == 0) {
        clearRect(vx0, vy0, vx1, vy1);
    } else {
        for (DWORD i = 0; i < count; i++) {
            clearRect(pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2);
        }
    }
    glDisable(GL_SCISSOR_TEST);
    scissorOn_ = false;
    return D3D_OK;
}

HRESULT GlDevice::DoPresent() {
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    glDisable(GL_SCISSOR_TEST);
    scissorOn_ = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    dirty_ |= kRaster;
    const int ww = windowWidth_, wh = windowHeight_;
    if (current_ != kWindow) {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, buffers_[current_].fbo);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const GlRect d = PictureIn(ww, wh);
        if (d.w != ww || d.h != wh) glClear(GL_COLOR_BUFFER_BIT);
        const bool same = d.w == static_cast<GLsizei>(Width()) &&
                          d.h == static_cast<GLsizei>(Height());
        gl_.BlitFramebuffer(0, 0, static_cast<GLint>(Width()), static_cast<GLint>(Height()), d.x,
                            d.y, d.x + d.w, d.y + d.h, GL_COLOR_BUFFER_BIT,
                            same ? GL_NEAREST : GL_LINEAR);
    } else {
        // The bars beside the picture are black, whatever the frame's clears
        // and the points and lines at its edges left there.
        const GlRect& p = place_;
        const GlRect bars[4] = {{0, 0, p.x, wh},
                                {p.x + p.w, 0, ww - p.x - p.w, wh},
                                {p.x, 0, p.w, p.y},
                                {p.x, p.y + p.h, p.w, wh - p.y - p.h}};
        for (const GlRect& b : bars) {
            if (b.w <= 0 || b.h <= 0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.x, b.y, b.w, b.h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    presented_ = current_;
    if (TestHooks().keepPresentedFrames) KeepPresented(ww, wh);
    SDL_GL_SwapWindow(sdl_);
    LetUnshownCopiesGo();
    ChooseTarget();
    BindBackBuffer();
    return D3D_OK;
}

// What the window's swap shows cannot be read back; when the tests ask for
// the frames they get copies: the whole window, and the picture in it at the
// back buffer's size (scaled back down when it was drawn larger).
void GlDevice::KeepPresented(int ww, int wh) {
    if (!windowCopyFbo_) {
        gl_.GenFramebuffers(1, &windowCopyFbo_);
        gl_.GenRenderbuffers(1, &windowCopyColour_);
    }
    if (ww != windowCopyWidth_ || wh != windowCopyHeight_) {
        gl_.BindRenderbuffer(GL_RENDERBUFFER, windowCopyColour_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, ww, wh);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, windowCopyFbo_);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                    windowCopyColour_);
        windowCopyWidth_ = ww, windowCopyHeight_ = wh;
    }
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, windowCopyFbo_);
    gl_.BlitFramebuffer(0, 0, ww, wh, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    windowCopied_ = true;
    if (current_ == kWindow && MakeBackBuffers()) {
        const GlRect& p = place_;
        const bool same = p.w == static_cast<GLsizei>(Width()) &&
                          p.h == static_cast<GLsizei>(Height());
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, buffers_[0].fbo);
        gl_.BlitFramebuffer(p.x, p.y, p.x + p.w, p.y + p.h, 0, 0, static_cast<GLint>(Width()),
                            static_cast<GLint>(Height()), GL_COLOR_BUFFER_BIT,
                            same ? GL_NEAREST : GL_LINEAR);
        presented_ = 0;
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A picture screen is shown for a while and then not again for long (the
// menu's, once play starts), yet its texture would hold a whole screen's
// worth. A surface left out of the frame just shown that can make its
// pixels again exactly lets the texture go, and its pixels too; the next
// copy of it makes both again, as on first use. A surface copied every
// frame keeps its texture, and one whose pixels were changed in place keeps
// it for good: nothing else could give them back.
void GlDevice::LetUnshownCopiesGo() {
    size_t freed = 0;
    for (auto it = surfaceCopies_.begin(); it != surfaceCopies_.end();) {
        Surface* s = it->first;
        if (it->second || !s->Remakeable()) {
            it->second = false;
            ++it;
            continue;
        }
        const RECT& r = s->backendRect;
        freed += static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top) * 4;
        DeleteTexture(&s->backendName);
        s->backendChanges = 0;
        s->backendRect = RECT{};
        s->LetPixelsGo();
        it = surfaceCopies_.erase(it);
    }
#ifdef __GLIBC__
    // What a whole screen's texture and the loading before it freed stays
    // with the allocator until it is handed back; walking the heap for it
    // is worth it only now and then, when that much went.
    constexpr size_t kTrimBytes = 1 << 20;
    if (freed >= kTrimBytes) malloc_trim(0);
#endif
}

bool GlDevice::ReadPresented(std::vector<uint8_t>* pRgb, UINT* pWidth, UINT* pHeight) {
    if (presented_ < 0 || presented_ == kWindow || !MakeCurrent() || !pRgb) return false;
    return ReadPixels(buffers_[presented_].fbo, Width(), Height(), pRgb, pWidth, pHeight);
}

bool GlDevice::ReadPresentedWindow(std::vector<uint8_t>* pRgb, UINT* pWidth, UINT* pHeight) {
    if (!windowCopied_ || !MakeCurrent() || !pRgb) return false;
    return ReadPixels(windowCopyFbo_, static_cast<UINT>(windowCopyWidth_),
                      static_cast<UINT>(windowCopyHeight_), pRgb, pWidth, pHeight);
}

bool GlDevice::ReadPixels(GLuint fbo, UINT w, UINT h, std::vector<uint8_t>* pRgb, UINT* pWidth,
                          UINT* pHeight) {
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGB, GL_UNSIGNED_BYTE,
                 rows.data());
    BindBackBuffer();
    // OpenGL reads bottom-up; the picture is handed out top row first.
    pRgb->resize(rows.size());
    const size_t stride = static_cast<size_t>(w) * 3;
    for (UINT y = 0; y < h; y++) {
        std::memcpy(pRgb->data() + y * stride, rows.data() + (h - 1 - y) * stride, stride);
    }
    if (pWidth) *pWidth = w;
    if (pHeight) *pHeight = h;
    return true;
}

constexpr size_t kKeptScratchBytes = 256 * 1024;

HRESULT GlDevice::DoCopyToBackBuffer(Surface* src, const RECT& sr, const RECT& dr,
                                     D3DTEXTUREFILTERTYPE filter) {
    if (!MakeCurrent()) return D3D_OK;
    const LONG w = sr.right - sr.left, h = sr.bottom - sr.top;
    // An offscreen surface keeps its own texture of the part last copied,
    // converted and uploaded again only once the surface has changed (or
    // the texture went while the surface was not shown: LetUnshownCopiesGo).
    const bool keep = src->Kind() == SurfaceKind::Offscreen;
    GLuint texture = copyTexture_;
    if (keep) {
        if (!src->backendName) {
            GLuint name = 0;
            glGenTextures(1, &name);
            src->backendName = name;
            src->backendChanges = 0;
        }
        texture = src->backendName;
        surfaceCopies_[src] = true;
    }
    const bool current = keep && src->backendChanges == src->Changes() &&
                         std::memcmp(&src->backendRect, &sr, sizeof sr) == 0;
    ActiveUnit(0);
    glBindTexture(GL_TEXTURE_2D, texture);
    boundTexture_[0] = texture;
    dirty_ |= kStages;
    if (!current) {
        const UINT bpp = ColourFormat(src->Desc().Format)->bytesPerPixel;
        scratch_.resize(static_cast<size_t>(w) * h * 4);
        // Rows go in bottom-up, as OpenGL counts them.
        for (LONG y = 0; y < h; y++) {
            const uint8_t* row =
                src->Bits() + static_cast<size_t>(sr.top + y) * src->Pitch() + sr.left * bpp;
            uint8_t* out = scratch_.data() + static_cast<size_t>(h - 1 - y) * w * 4;
            RowToBgra8(src->Desc().Format, row, out, static_cast<UINT>(w));
            if (!BackBufferHasAlpha()) {
                for (LONG x = 0; x < w; x++) out[4 * x + 3] = 255;
            }
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     scratch_.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (keep) {
            src->backendChanges = src->Changes();
            src->backendRect = sr;
            // Copied whole, the texture stands for the pixels until they change.
            if (static_cast<UINT>(w) == src->Desc().Width && static_cast<UINT>(h) == src->Desc().Height)
                src->LetPixelsGo();
        }
        // A whole screen's worth is not kept for the next change.
        if (scratch_.size() > kKeptScratchBytes) std::vector<uint8_t>().swap(scratch_);
    }
    ClipToOnePixel();
    // Scaled into the window, the copy is filtered as the whole picture would be.
    const GlRect d = Place(dr.left, dr.top, dr.right, dr.bottom);
    const bool linear = filter == D3DTEXF_LINEAR || d.w != dr.right - dr.left ||
                        d.h != dr.bottom - dr.top;
    DrawCopy(texture, d, linear);
    return D3D_OK;
}

// A copy onto the frame, drawn as a quad over its place there. A
// framebuffer blit would be the plainer way, but llvmpipe takes it as a
// change of target: it finishes the frame drawn so far, and the main thread
// then waits for its rasterizer before drawing on. The quad samples as the
// blit would (texel for pixel, or linearly between the texels nearest each
// pixel's centre, clamped at the edges). As for a blit, no render state of
// the device's touches the copy; what the quad changes is marked for the
// next draw to give again.
void GlDevice::DrawCopy(GLuint texture, const GlRect& d, bool linear) {
    for (GLenum cap : {GL_LIGHTING, GL_COLOR_MATERIAL, GL_FOG, GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST,
                       GL_STENCIL_TEST, GL_CULL_FACE})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (int unit = enabledUnits_ - 1; unit > 0; unit--) {
        ActiveUnit(unit);
        glDisable(GL_TEXTURE_2D);
    }
    ActiveUnit(0);
    if (enabledUnits_ == 0) glEnable(GL_TEXTURE_2D);
    enabledUnits_ = 1;
    glBindTexture(GL_TEXTURE_2D, texture);
    boundTexture_[0] = texture;
    const GLint sampling = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    combiner_[0].valid = false;
    glViewport(d.x, d.y, d.w, d.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The texture's rows run bottom-up, as the viewport's do.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    dirty_ |= kRaster | kBlend | kFog | kLighting | kStencil | kStages | kViewport | kProjection | kTransforms;
}

// ---------------------------------------------------------------- state
void GlDevice::ApplyRaster() {
    const DWORD* rs = state_.renderStates;
    switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:  // clockwise faces are OpenGL's front faces here
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
    }
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK,
                  fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE && pp_.EnableAutoDepthStencil;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((cw & D3DCOLORWRITEENABLE_RED) != 0, (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
                (cw & D3DCOLORWRITEENABLE_BLUE) != 0,
                (cw & D3DCOLORWRITEENABLE_ALPHA) != 0 && BackBufferHasAlpha());
}

void GlDevice::ApplyBlend() {
    const DWORD* rs = state_.renderStates;
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        if (gl_.BlendEquation) gl_.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    if (rs[D3DRS_ALPHATESTENABLE]) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xff) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

void GlDevice::ApplyFog(bool rhw) {
    const DWORD* rs = state_.renderStates;
    // Pixel (table) fog wins over vertex fog; screen-space vertices are not fogged.
    const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE]
                                                             : rs[D3DRS_FOGVERTEXMODE];
    // Exponential fog of no density leaves every colour as it is: no need
    // to work it out for each pixel.
    const bool noDensity = mode != D3DFOG_LINEAR && FloatFromBits(rs[D3DRS_FOGDENSITY]) == 0.0f;
    if (!rs[D3DRS_FOGENABLE] || mode == D3DFOG_NONE || rhw || noDensity) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, mode == D3DFOG_LINEAR ? GL_LINEAR : mode == D3DFOG_EXP ? GL_EXP : GL_EXP2);
    glFogf(GL_FOG_START, FloatFromBits(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, FloatFromBits(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, FloatFromBits(rs[D3DRS_FOGDENSITY]));
    GLfloat c[4];
    ColourToFloats(rs[D3DRS_FOGCOLOR], c);
    glFogfv(GL_FOG_COLOR, c);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    // Vertex fog is worked out at the vertices, pixel (table) fog per pixel.
    glHint(GL_FOG_HINT, rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? GL_NICEST : GL_FASTEST);
}

void GlDevice::ApplyLighting(const DrawCall& c, bool rhw) {
    const DWORD* rs = state_.renderStates;
    if (!rs[D3DRS_LIGHTING] || rhw) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        colourTracked_ = 0;
        glDisable(GL_NORMALIZE);
        return;
    }
    glEnable(GL_LIGHTING);
    if (rs[D3DRS_NORMALIZENORMALS])
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);
    GLfloat ambient[4];
    ColourToFloats(rs[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    // Specular light is added after texturing, as Direct3D adds it, and only
    // when it is asked for.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                  rs[D3DRS_SPECULARENABLE] ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);

    // Vertex colours stand in for material colours where the sources say
    // so and the vertices have them. OpenGL ignores the material it is
    // given for what the colours stand in for, so the switch comes first.
    const bool vertexColour = rs[D3DRS_COLORVERTEX] && c.layout.diffuse >= 0;
    const bool diffuse = vertexColour && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    const bool ambientFromVertex =
        vertexColour && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    const bool emissive = vertexColour && rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
    GLenum track = 0;
    if (diffuse && ambientFromVertex)
        track = GL_AMBIENT_AND_DIFFUSE;
    else if (diffuse)
        track = GL_DIFFUSE;
    else if (ambientFromVertex)
        track = GL_AMBIENT;
    else if (emissive)
        track = GL_EMISSION;
    if (track) {
        glColorMaterial(GL_FRONT_AND_BACK, track);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    colourTracked_ = track;
    ApplyMaterial();
}

void GlDevice::ApplyMaterial() {
    const D3DMATERIAL9& m = state_.material;
    const bool specular = state_.renderStates[D3DRS_SPECULARENABLE] != 0;
    static const GLenum kParts[5] = {GL_DIFFUSE, GL_AMBIENT, GL_EMISSION, GL_SPECULAR, GL_SHININESS};
    GLfloat want[5][4] = {};
    ValueToFloats(m.Diffuse, want[0]);
    ValueToFloats(m.Ambient, want[1]);
    ValueToFloats(m.Emissive, want[2]);
    if (specular) ValueToFloats(m.Specular, want[3]);
    want[4][0] = std::clamp(m.Power, 0.0f, 128.0f);
    for (int i = 0; i < 5; i++) {
        MaterialPart& part = material_[i];
        // OpenGL ignores what it is given for a part the vertex colours
        // stand in for, and those colours write over it: it is not known
        // again until it is given once they stop.
        const bool tracked = colourTracked_ == kParts[i] ||
                             (colourTracked_ == GL_AMBIENT_AND_DIFFUSE && i < 2);
        if (tracked) {
            part.known = false;
            continue;
        }
        if (part.known && std::memcmp(part.v, want[i], sizeof part.v) == 0) continue;
        std::memcpy(part.v, want[i], sizeof part.v);
        part.known = true;
        if (i == 4)
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, want[4][0]);
        else
            glMaterialfv(GL_FRONT_AND_BACK, kParts[i], want[i]);
    }
}

void GlDevice::ApplyLights() {
    // Direct3D lights live in world space: OpenGL takes their positions
    // through the modelview matrix in force, so that is the view here.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&state_.view.m[0][0]);
    int n = 0;
    for (DWORD index : enabledLights_) {
        if (n >= 8) break;
        const D3DLIGHT9& l = lights_[index];
        const GLenum id = GL_LIGHT0 + n;
        GLfloat v[4];
        ValueToFloats(l.Diffuse, v);
        glLightfv(id, GL_DIFFUSE, v);
        ValueToFloats(l.Ambient, v);
        glLightfv(id, GL_AMBIENT, v);
        const GLfloat none[4] = {0, 0, 0, 0};
        ValueToFloats(l.Specular, v);
        glLightfv(id, GL_SPECULAR, state_.renderStates[D3DRS_SPECULARENABLE] ? v : none);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // OpenGL wants the direction towards the light.
            const GLfloat dir[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(id, GL_POSITION, dir);
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const GLfloat pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(id, GL_POSITION, pos);
            glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                const GLfloat dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, dir);
                glLightf(id, GL_SPOT_CUTOFF,
                         std::clamp(l.Phi * 0.5f * 57.2957795f, 0.0f, 90.0f));
                glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(id);
        n++;
    }
    for (int i = n; i < lightsOn_; i++) glDisable(GL_LIGHT0 + i);
    lightsOn_ = n;
    dirty_ |= kTransforms;  // the modelview now holds the view alone
}

void GlDevice::ApplyStencil() {
    const DWORD* rs = state_.renderStates;
    // A depth format without stencil bits behaves as if the test always passed.
    if (!rs[D3DRS_STENCILENABLE] || !HasStencil()) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
    const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
    glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] && gl_.StencilOpSeparate &&
                          gl_.StencilFuncSeparate;
    if (!twoSided) {
        glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        return;
    }
    // Clockwise faces (OpenGL's front here) take the usual operations,
    // counter-clockwise ones the CCW set.
    gl_.StencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
    gl_.StencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]),
                          StencilOp(rs[D3DRS_STENCILZFAIL]), StencilOp(rs[D3DRS_STENCILPASS]));
    gl_.StencilFuncSeparate(GL_BACK, CompareFunc(rs[D3DRS_CCW_STENCILFUNC]), ref, mask);
    gl_.StencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_CCW_STENCILFAIL]),
                          StencilOp(rs[D3DRS_CCW_STENCILZFAIL]),
                          StencilOp(rs[D3DRS_CCW_STENCILPASS]));
}

void GlDevice::ApplyPoints() {
    const DWORD* rs = state_.renderStates;
    // Sizes are in back-buffer pixels, drawn at the target's scale.
    const float scale = Scale();
    const float size = FloatFromBits(rs[D3DRS_POINTSIZE]) * scale;
    const float lo = std::max(FloatFromBits(rs[D3DRS_POINTSIZE_MIN]), 0.0f) * scale;
    const float hi = std::min(FloatFromBits(rs[D3DRS_POINTSIZE_MAX]), caps_.MaxPointSize) * scale;
    if (rs[D3DRS_POINTSCALEENABLE]) {
        // Direct3D's size is viewportHeight * size * sqrt(1 / (A + B d + C d^2));
        // OpenGL attenuates the size it is given by the same root.
        const GLfloat abc[3] = {FloatFromBits(rs[D3DRS_POINTSCALE_A]),
                                FloatFromBits(rs[D3DRS_POINTSCALE_B]),
                                FloatFromBits(rs[D3DRS_POINTSCALE_C])};
        gl_.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, abc);
        glPointSize(std::max(size * static_cast<float>(state_.viewport.Height), 0.0f));
    } else {
        const GLfloat abc[3] = {1.0f, 0.0f, 0.0f};
        gl_.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, abc);
        glPointSize(std::max(size, 0.0f));
    }
    gl_.PointParameterf(GL_POINT_SIZE_MIN, lo);
    gl_.PointParameterf(GL_POINT_SIZE_MAX, std::max(hi, lo));
    if (rs[D3DRS_POINTSPRITEENABLE])
        glEnable(GL_POINT_SPRITE);
    else
        glDisable(GL_POINT_SPRITE);
    dirty_ |= kStages;  // each unit's coordinate replacement follows the sprite switch
}

void GlDevice::ApplyViewport() {
    const D3DVIEWPORT9& v = state_.viewport;
    const GlRect r = Place(static_cast<LONG>(v.X), static_cast<LONG>(v.Y),
                           static_cast<LONG>(v.X + v.Width), static_cast<LONG>(v.Y + v.Height));
    glViewport(r.x, r.y, r.w, r.h);
    glDepthRange(v.MinZ, v.MaxZ);
}

// Direct3D's pixel centres lie on whole coordinates, OpenGL's on halves, so
// the picture moves by half a pixel. An edge then runs through pixel centres
// exactly where Direct3D's would, and the two break such ties on opposite
// sides vertically (Direct3D takes the top edge, OpenGL counts up from the
// bottom); a sliver of a pixel upwards makes OpenGL choose as Direct3D does.
constexpr float kTieBreak = 1.0f / 64.0f;

// The projection and the modelview are each loaded only when they changed;
// the modelview is the matrix mode in force between draws.
void GlDevice::ApplyTransforms(bool rhw) {
    const D3DVIEWPORT9& v = state_.viewport;
    if (dirty_ & kProjection) {
        glMatrixMode(GL_PROJECTION);
        if (rhw) {
            // Screen positions in pixels, y down, pixel centres on whole
            // numbers as Direct3D has them, depth straight from z.
            GLfloat m[16] = {};
            const float w = static_cast<float>(v.Width), h = static_cast<float>(v.Height);
            m[0] = 2.0f / w;
            m[5] = -2.0f / h;
            m[10] = 2.0f;
            m[12] = 2.0f * (0.5f - static_cast<float>(v.X)) / w - 1.0f;
            m[13] = 1.0f - 2.0f * (0.5f - kTieBreak - static_cast<float>(v.Y)) / h;
            m[14] = -1.0f;
            m[15] = 1.0f;
            glLoadMatrixf(m);
        } else {
            // Row-vector matrices read as column-major are OpenGL's matrices.
            // The fix-up maps Direct3D's depth range 0..1 onto -1..1 and moves
            // the picture by the half pixel between the two conventions of
            // pixel centres.
            D3DMATRIX fix = IdentityMatrix();
            fix._33 = 2.0f;
            fix._43 = -1.0f;
            fix._41 = 1.0f / static_cast<float>(v.Width);
            fix._42 = -(1.0f - 2.0f * kTieBreak) / static_cast<float>(v.Height);
            const D3DMATRIX projection = Multiply(state_.projection, fix);
            glLoadMatrixf(&projection.m[0][0]);
        }
        glMatrixMode(GL_MODELVIEW);
    }
    if (dirty_ & kTransforms) {
        if (rhw) {
            glLoadIdentity();
        } else {
            const D3DMATRIX worldView = Multiply(state_.world, state_.view);
            glLoadMatrixf(&worldView.m[0][0]);
        }
    }
}

// A managed texture written once need not keep its CPU copy beside
// OpenGL's when OpenGL gives back the very same bytes: formats stored as
// they are given, and X8R8G8B8 only while every unused byte is 0xFF, which
// is what reads back for it.
static bool ReadsBackExactly(Texture* t) {
    if (t->Pool() != D3DPOOL_MANAGED || t->Usage() != 0) return false;
    switch (t->Format()) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_R8G8B8:
        case D3DFMT_A8:
        case D3DFMT_L8: return true;
        case D3DFMT_X8R8G8B8:
            for (const Texture::Level& l : t->Levels()) {
                for (size_t i = 3; i < l.pixels.size(); i += 4) {
                    if (l.pixels[i] != 0xFF) return false;
                }
            }
            return true;
        default: return false;
    }
}

bool GlDevice::ReadBackLevel(Texture* t, UINT level, uint8_t* pDst) {
    if (!t->backendName || !MakeCurrent()) return false;
    const TextureFormat f = GlFormat(t->Format());
    glBindTexture(GL_TEXTURE_2D, t->backendName);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, pDst);
    glBindTexture(GL_TEXTURE_2D, boundTexture_[activeUnit_]);
    return true;
}

void GlDevice::Upload(Texture* t) {
    auto& levels = t->Levels();
    const TextureFormat f = GlFormat(t->Format());
    if (!t->backendName) {
        GLuint name = 0;
        glGenTextures(1, &name);
        t->backendName = name;
        t->samplerApplied = false;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        for (size_t i = 0; i < levels.size(); i++) {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal,
                         static_cast<GLsizei>(levels[i].width),
                         static_cast<GLsizei>(levels[i].height), 0, f.format, f.type,
                         t->LevelPixels(static_cast<UINT>(i)));
        }
        if (ReadsBackExactly(t)) t->DropPixels();
    } else {
        glBindTexture(GL_TEXTURE_2D, t->backendName);
        for (size_t i = 0; i < levels.size() && i < 64; i++) {
            if (!(t->dirtyLevels & (1ull << i))) continue;
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0,
                            static_cast<GLsizei>(levels[i].width),
                            static_cast<GLsizei>(levels[i].height), f.format, f.type,
                            t->LevelPixels(static_cast<UINT>(i)));
        }
    }
    t->dirtyLevels = 0;
}

void GlDevice::BindTexture(DWORD stage, Texture* t) {
    if (!t) {
        if (boundTexture_[stage] != whiteTexture_) {
            glBindTexture(GL_TEXTURE_2D, whiteTexture_);
            boundTexture_[stage] = whiteTexture_;
        }
        return;
    }
    if (!t->backendName || t->dirtyLevels) {
        Upload(t);
    } else if (boundTexture_[stage] != t->backendName) {
        glBindTexture(GL_TEXTURE_2D, t->backendName);
    }
    boundTexture_[stage] = t->backendName;
    // Direct3D keeps addressing and filtering per stage, OpenGL per texture.
    const DWORD* ss = state_.samplerStates[stage];
    const std::array<DWORD, 6> want = {ss[D3DSAMP_ADDRESSU], ss[D3DSAMP_ADDRESSV],
                                       ss[D3DSAMP_MAGFILTER], ss[D3DSAMP_MINFILTER],
                                       ss[D3DSAMP_MIPFILTER], ss[D3DSAMP_BORDERCOLOR]};
    if (t->samplerApplied && t->appliedSampler == want) return;
    t->appliedSampler = want;
    t->samplerApplied = true;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(WrapMode(want[0])));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(WrapMode(want[1])));
    const bool magLinear = want[2] != D3DTEXF_POINT && want[2] != D3DTEXF_NONE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    const bool minLinear = want[3] != D3DTEXF_POINT && want[3] != D3DTEXF_NONE;
    const DWORD mip = t->Levels().size() > 1 ? want[4] : static_cast<DWORD>(D3DTEXF_NONE);
    GLint minFilter;
    if (mip == D3DTEXF_NONE)
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mip == D3DTEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    GLfloat border[4];
    ColourToFloats(want[5], border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

namespace {

GLenum ArgSource(DWORD arg, DWORD stage) {
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE: return GL_TEXTURE;
        case D3DTA_TFACTOR: return GL_CONSTANT;
        case D3DTA_CURRENT: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
        default: return GL_PRIMARY_COLOR;  // diffuse, and specular as its stand-in
    }
}

// One argument of a texture stage as a GL_COMBINE source and operand.
void CombineArg(bool alpha, int slot, DWORD arg, DWORD stage) {
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    GLenum operand;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB) + slot,
              static_cast<GLint>(ArgSource(arg, stage)));
    glTexEnvi(GL_TEXTURE_ENV, (alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + slot,
              static_cast<GLint>(operand));
}

void CombineOp(bool alpha, DWORD op, DWORD arg1, DWORD arg2, DWORD stage) {
    GLenum mode = GL_MODULATE;
    GLfloat scale = 1.0f;
    DWORD a = arg1;
    int args = 2;
    DWORD weight = 0;  // where the blends take their alpha from
    switch (op) {
        case D3DTOP_DISABLE:  // alpha only: pass what came before
            mode = GL_REPLACE, a = D3DTA_CURRENT, args = 1;
            break;
        case D3DTOP_SELECTARG1: mode = GL_REPLACE, args = 1; break;
        case D3DTOP_SELECTARG2: mode = GL_REPLACE, a = arg2, args = 1; break;
        case D3DTOP_MODULATE: break;
        case D3DTOP_MODULATE2X: scale = 2.0f; break;
        case D3DTOP_MODULATE4X: scale = 4.0f; break;
        case D3DTOP_ADD: mode = GL_ADD; break;
        case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
        case 9: mode = GL_ADD_SIGNED, scale = 2.0f; break;  // D3DTOP_ADDSIGNED2X
        case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
        case D3DTOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE, weight = D3DTA_DIFFUSE; break;
        case D3DTOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE, weight = D3DTA_TEXTURE; break;
        case 14: mode = GL_INTERPOLATE, weight = D3DTA_TFACTOR; break;  // BLENDFACTORALPHA
        case D3DTOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE, weight = D3DTA_CURRENT; break;
        default: break;
    }
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, static_cast<GLint>(mode));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    CombineArg(alpha, 0, a, stage);
    if (args > 1) CombineArg(alpha, 1, arg2, stage);
    if (mode == GL_INTERPOLATE) {
        // arg1 * alpha + arg2 * (1 - alpha), alpha from the weight's source
        glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB,
                  static_cast<GLint>(ArgSource(weight, stage)));
        glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB, GL_SRC_ALPHA);
    }
}

}  // namespace

void GlDevice::ActiveUnit(int unit) {
    if (unit == activeUnit_) return;
    gl_.ActiveTexture(GL_TEXTURE0 + unit);
    activeUnit_ = unit;
}

void GlDevice::ClientUnit(int unit) {
    if (unit == clientUnit_) return;
    gl_.ClientActiveTexture(GL_TEXTURE0 + unit);
    clientUnit_ = unit;
}

void GlDevice::ApplyStages() {
    const D3DCOLOR factor = state_.renderStates[D3DRS_TEXTUREFACTOR];
    const bool sprites = state_.renderStates[D3DRS_POINTSPRITEENABLE] != 0;
    int units = 0;
    for (DWORD stage = 0; stage < static_cast<DWORD>(textureUnits_); stage++) {
        const DWORD* ts = state_.stageStates[stage];
        // The first disabled colour operation ends the cascade.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        ActiveUnit(static_cast<int>(stage));
        if (static_cast<int>(stage) >= enabledUnits_) glEnable(GL_TEXTURE_2D);
        BindTexture(stage, static_cast<Texture*>(state_.textures[stage]));
        Combiner want;
        want.valid = true;
        want.ops = {ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                    ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
        want.factor = factor;
        want.sprites = sprites;
        units++;
        if (combiner_[stage] == want) continue;
        combiner_[stage] = want;
        GLfloat colour[4];
        ColourToFloats(factor, colour);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        CombineOp(false, want.ops[0], want.ops[1], want.ops[2], stage);
        CombineOp(true, want.ops[3], want.ops[4], want.ops[5], stage);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprites ? GL_TRUE : GL_FALSE);
    }
    for (int i = units; i < enabledUnits_; i++) {
        ActiveUnit(i);
        glDisable(GL_TEXTURE_2D);
    }
    enabledUnits_ = units;
}

void GlDevice::SetClientState(GLenum array, bool on, bool* pCurrent) {
    if (on == *pCurrent) return;
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
    *pCurrent = on;
}

// The vertex arrays from `base`: an address in memory, or an offset in the
// buffer object bound.
void GlDevice::SetVertexArrays(const DrawCall& c, uintptr_t base) {
    const FvfLayout& l = c.layout;
    const GLsizei stride = static_cast<GLsizei>(c.stride);
    auto at = [base](int offset) { return reinterpret_cast<const void*>(base + offset); };
    glVertexPointer(3, GL_FLOAT, stride, at(0));
    SetClientState(GL_NORMAL_ARRAY, l.normal >= 0, &normalArray_);
    if (l.normal >= 0)
        glNormalPointer(GL_FLOAT, stride, at(l.normal));
    else
        glNormal3f(0.0f, 0.0f, 0.0f);  // unlit but for ambient and emissive, as Direct3D
    SetClientState(GL_COLOR_ARRAY, l.diffuse >= 0, &colourArray_);
    if (l.diffuse >= 0) {
        if (bgraColours_) {
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(l.diffuse));
        } else {
            // Reorder the colours of the vertices drawn into R,G,B,A bytes;
            // such vertices are always drawn from memory.
            const uint8_t* v = c.vertices;
            const UINT count = c.indices ? c.maxIndex + 1 : c.firstVertex + c.vertexCount;
            colourScratch_.resize(static_cast<size_t>(count) * 4);
            const UINT first = c.indices ? c.minIndex : c.firstVertex;
            for (UINT i = first; i < count; i++) {
                const uint8_t* p = v + static_cast<size_t>(i) * c.stride + l.diffuse;
                uint8_t* q = colourScratch_.data() + i * 4;
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
            }
            BindBuffer(GL_ARRAY_BUFFER, 0);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colourScratch_.data());
        }
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);  // Direct3D's default diffuse is opaque white
    }
    for (int unit = 0; unit < textureUnits_; unit++) {
        const bool used = unit < enabledUnits_;
        const DWORD set = state_.stageStates[unit][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        const bool present = used && set < l.texCount;
        if (present || texArray_[unit]) ClientUnit(unit);
        SetClientState(GL_TEXTURE_COORD_ARRAY, present, &texArray_[unit]);
        if (present) {
            glTexCoordPointer(l.texSize[set], GL_FLOAT, stride, at(l.texOffset[set]));
        } else if (used) {
            // A coordinate set the vertices lack reads as zero.
            gl_.MultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

// Draws and copies see no scissor, but for the benchmarks' one pixel.
void GlDevice::ClipToOnePixel() {
    const bool clip = TestHooks().clipGlToOnePixel;
    if (clip == scissorOn_) return;
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        const GlRect r = Place(0, 0, 1, 1);
        glScissor(r.x, r.y, r.w, r.h);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    scissorOn_ = clip;
}

void GlDevice::ApplyState(const DrawCall& c) {
    const bool rhw = c.layout.rhw;
    if (lastRhw_ != static_cast<int>(rhw)) {
        dirty_ |= kTransforms | kProjection | kLighting | kFog;
        lastRhw_ = rhw;
    }
    ClipToOnePixel();
    if (dirty_ & kViewport) ApplyViewport();
    if (dirty_ & kRaster) ApplyRaster();
    if (dirty_ & kBlend) ApplyBlend();
    if (dirty_ & kStencil) ApplyStencil();
    if (dirty_ & kPoints) ApplyPoints();
    if (dirty_ & kFog) ApplyFog(rhw);
    // Colour material depends on whether the vertices carry colours.
    const int colours = c.layout.diffuse >= 0;
    if ((dirty_ & kLighting) || colours != lastColours_) {
        ApplyLighting(c, rhw);
        lastColours_ = colours;
    } else if ((dirty_ & kMaterial) && !rhw && state_.renderStates[D3DRS_LIGHTING]) {
        ApplyMaterial();
    }
    if (!rhw && state_.renderStates[D3DRS_LIGHTING] && (dirty_ & kLights)) {
        ApplyLights();
        dirty_ &= ~kLights;
    }
    if (dirty_ & (kTransforms | kProjection)) ApplyTransforms(rhw);
    // A texture locked and changed since it was last drawn needs the stages
    // gone through again, to upload it.
    if (!(dirty_ & kStages)) {
        for (int i = 0; i < enabledUnits_; i++) {
            auto* t = static_cast<Texture*>(state_.textures[i]);
            if (t && (t->dirtyLevels || !t->backendName)) dirty_ |= kStages;
        }
    }
    if (dirty_ & kStages) ApplyStages();
    dirty_ &= kLights;  // everything else is now up to date
}

// Triangles from a buffer written once that lie wholly beyond one side of
// the view would be clipped away to nothing: such a draw is left out before
// OpenGL transforms and lights every vertex of it. Most of the scene's
// meshes are behind or beside the camera at any time.
bool GlDevice::LeftOut(const DrawCall& c) {
    if (c.type != D3DPT_TRIANGLELIST && c.type != D3DPT_TRIANGLESTRIP && c.type != D3DPT_TRIANGLEFAN)
        return false;
    if (c.layout.rhw || !c.vertexBuffer || c.vertexBuffer->Dynamic()) return false;
    const UINT first = c.indices ? c.minIndex : c.firstVertex;
    const UINT count = c.indices ? c.maxIndex - c.minIndex + 1 : c.vertexCount;
    const VertexBox& box =
        c.vertexBuffer->Bounds(c.vertexOffset + static_cast<size_t>(first) * c.stride, c.stride, count);
    if (!clipMatrixKnown_) {
        clipMatrix_ = Multiply(Multiply(state_.world, state_.view), state_.projection);
        clipMatrixKnown_ = true;
    }
    // The picture is moved by half a pixel; a whole pixel's margin covers it.
    const D3DVIEWPORT9& v = state_.viewport;
    const float pixel = 2.0f / static_cast<float>(std::max<DWORD>(1, std::min(v.Width, v.Height)));
    return OutsideClipVolume(box, clipMatrix_, pixel);
}

HRESULT GlDevice::DoDraw(const DrawCall& c) {
    if (!MakeCurrent()) return D3D_OK;
    if (LeftOut(c)) {
        TestHooks().glDrawsLeftOut++;
        return D3D_OK;
    }
    ApplyState(c);
    // Vertices and indices come from their buffer objects where OpenGL has
    // them as they stand; otherwise (dynamic buffers, the UP draws) from
    // memory, which OpenGL streams.
    const bool vertexObject =
        Drawable(c.vertexBuffer) && (c.layout.diffuse < 0 || bgraColours_);
    BindBuffer(GL_ARRAY_BUFFER, vertexObject ? c.vertexBuffer->backendName : 0);
    SetVertexArrays(c, vertexObject ? c.vertexOffset : reinterpret_cast<uintptr_t>(c.vertices));
    const GLenum mode = PrimitiveMode(c.type);
    if (c.indices) {
        const bool indexObject = Drawable(c.indexBuffer);
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexObject ? c.indexBuffer->backendName : 0);
        const void* indices =
            indexObject ? reinterpret_cast<const void*>(c.indexOffset) : c.indices;
        gl_.DrawRangeElements(mode, c.minIndex, c.maxIndex, static_cast<GLsizei>(c.vertexCount),
                              c.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(mode, static_cast<GLint>(c.firstVertex), static_cast<GLsizei>(c.vertexCount));
    }
    return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------- factories
HRESULT CreateGlDevice(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window,
                       DWORD /*behaviorFlags*/, IDirect3DDevice9** ppDevice) {
    SDL_Window* sdl = platform::detail::SdlWindowOf(window);
    if (!sdl) return D3DERR_NOTAVAILABLE;  // a headless window has nothing to draw into
    auto* device = new GlDevice(d3d, pp, window, sdl);
    const HRESULT hr = device->Init();
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *ppDevice = device;
    return D3D_OK;
}

bool GlCaps(D3DCAPS9* pCaps) {
    if (!Learnt().known) return false;
    *pCaps = Learnt().caps;
    return true;
}

bool GlDisplayMode(D3DDISPLAYMODE* pMode) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    pMode->Width = static_cast<UINT>(mode.w);
    pMode->Height = static_cast<UINT>(mode.h);
    pMode->RefreshRate = static_cast<UINT>(mode.refresh_rate);
    pMode->Format = D3DFMT_X8R8G8B8;
    return true;
}

bool WindowSize(HWND window, UINT* pWidth, UINT* pHeight) {
    SDL_Window* sdl = platform::detail::SdlWindowOf(window);
    if (!sdl) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    if (w <= 0 || h <= 0) return false;
    *pWidth = static_cast<UINT>(w);
    *pHeight = static_cast<UINT>(h);
    return true;
}

}  // namespace platform::d3d9

namespace platform::testing {

bool ReadPresentedFrame(std::vector<uint8_t>* pRgb, UINT* pWidth, UINT* pHeight) {
    auto* device = platform::d3d9::g_pLatestDevice;
    return device && device->ReadPresented(pRgb, pWidth, pHeight);
}

bool ReadPresentedWindow(std::vector<uint8_t>* pRgb, UINT* pWidth, UINT* pHeight) {
    auto* device = platform::d3d9::g_pLatestDevice;
    return device && device->ReadPresentedWindow(pRgb, pWidth, pHeight);
}

unsigned LiveSurfaceCopies() {
    auto* device = platform::d3d9::g_pLatestDevice;
    return device ? device->SurfaceCopies() : 0;
}

}  // namespace platform::testing
