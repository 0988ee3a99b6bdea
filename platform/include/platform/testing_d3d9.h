// Test door of the Direct3D 9 stand-in: choose the null device, make device
// creation or single calls fail, read what the null device was asked to do,
// and read back the last frame the OpenGL device presented.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9.h"

namespace platform::testing {

// Puts every Direct3D hook back to normal (the OpenGL backend, nothing made
// to fail) and forgets the null device's record. Call it at the start of
// each test that uses the device.
void ResetD3D9();

// Direct3DCreate9 calls made while this is on hand out the null backend:
// same interfaces, nothing drawn, every call remembered. It works with
// headless windows.
void UseNullDevice(bool on);

// Direct3DCreate9 returns null while this is on.
void FailDirect3DCreate9(bool on);

// Which IDirect3D9::CreateDevice calls fail (with D3DERR_NOTAVAILABLE).
enum class CreateDeviceFailure {
    None,
    HardwareVertexProcessing,  // refused with D3DCREATE_HARDWARE_VERTEXPROCESSING only
    All,                       // refused whatever the vertex processing
};
void FailCreateDevice(CreateDeviceFailure mode);

// Single device calls that a test can make fail, on either backend.
enum class D3D9Call {
    CreateTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateOffscreenPlainSurface,
    GetBackBuffer,
    Lock,      // vertex and index buffer locks
    LockRect,  // surface and texture locks
    Draw,      // any of the four draw calls
    Clear,
    BeginScene,
    Present,
    StretchRect,
    UpdateSurface,
};
// The next `count` calls of that kind fail with `result` and do nothing else.
void FailD3D9Calls(D3D9Call call, unsigned count = 1, HRESULT result = D3DERR_INVALIDCALL);
// SetRenderState for this state fails with D3DERR_INVALIDCALL, leaving the
// state as it was, until ResetD3D9.
void FailRenderState(D3DRENDERSTATETYPE state);

// ---------------------------------------------------------------- the null device's record
// The device state at one moment. Pointers identify objects only: no
// reference is held, so compare them but do not call through them once the
// test may have released the object.
struct D3D9State {
    DWORD renderStates[D3DRS_MAX_STATE];
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3DTSS_MAX_STATE];
    DWORD samplerStates[D3D_MAX_TEXTURE_STAGES][D3DSAMP_MAX_STATE];
    IDirect3DBaseTexture9* textures[D3D_MAX_TEXTURE_STAGES];
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATRIX textureTransforms[D3D_MAX_TEXTURE_STAGES];
    D3DMATERIAL9 material;
    // Lights 0 to 7 (the only ones the game sets).
    D3DLIGHT9 lights[8];
    bool lightSet[8];
    BOOL lightEnabled[8];
    D3DVIEWPORT9 viewport;
    DWORD fvf;
    IDirect3DVertexBuffer9* stream0;
    UINT streamOffset;
    UINT streamStride;
    IDirect3DIndexBuffer9* indices;
};

enum class D3D9DrawKind {
    Primitive = 0,
    IndexedPrimitive = 1,
    PrimitiveUP = 2,
    IndexedPrimitiveUP = 3,
};

struct D3D9DrawRecord {
    D3D9DrawKind kind;
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    UINT startVertex;       // DrawPrimitive
    INT baseVertexIndex;    // DrawIndexedPrimitive
    UINT minVertexIndex;    // the indexed draws
    UINT numVertices;       // the indexed draws
    UINT startIndex;        // DrawIndexedPrimitive
    UINT stride;            // of the vertices drawn
    D3D9State state;        // as it stood when the draw was made
    // For the two UP draws, a copy of the caller's vertices (for the indexed
    // one, vertices minVertexIndex onwards, numVertices of them) and indices
    // widened to 32 bits, since the caller's memory is gone afterwards.
    std::vector<uint8_t> vertexData;
    std::vector<uint32_t> indexData;
};

struct D3D9ClearRecord {
    DWORD rectCount;
    DWORD flags;
    D3DCOLOR colour;
    float z;
    DWORD stencil;
};

// A StretchRect or UpdateSurface that succeeded; rectangles resolved (a null
// rectangle is the whole surface).
struct D3D9CopyRecord {
    bool stretch;  // StretchRect, else UpdateSurface
    IDirect3DSurface9* source;
    RECT sourceRect;
    IDirect3DSurface9* dest;
    RECT destRect;
    D3DTEXTUREFILTERTYPE filter;  // StretchRect only
    bool toBackBuffer;
};

struct D3D9NullRecord {
    unsigned devicesCreated = 0;
    unsigned liveDevices = 0;
    // The last device created: how it was asked for.
    D3DPRESENT_PARAMETERS presentParameters = {};
    DWORD behaviorFlags = 0;
    HWND focusWindow = nullptr;

    unsigned scenesBegun = 0;
    unsigned scenesEnded = 0;
    unsigned presents = 0;
    unsigned draws[4] = {};       // successful draws by D3D9DrawKind
    unsigned primitives[4] = {};  // primitives drawn by D3D9DrawKind
    std::vector<D3D9ClearRecord> clears;  // every successful Clear since the reset
    std::vector<D3D9CopyRecord> copies;   // every successful StretchRect and UpdateSurface
    // Draws since the last Present, and those of the frame that Present showed.
    std::vector<D3D9DrawRecord> frameDraws;
    std::vector<D3D9DrawRecord> lastFrameDraws;
    // The last device's state as it stands now (or stood when it was released).
    D3D9State state = {};

    // Resources of null devices not yet freed.
    unsigned liveTextures = 0;
    unsigned liveSurfaces = 0;  // off-screen plain surfaces
    unsigned liveVertexBuffers = 0;
    unsigned liveIndexBuffers = 0;

    unsigned DrawCount() const { return draws[0] + draws[1] + draws[2] + draws[3]; }
    unsigned PrimitiveCount() const {
        return primitives[0] + primitives[1] + primitives[2] + primitives[3];
    }
};

const D3D9NullRecord& NullDeviceRecord();

// ---------------------------------------------------------------- the OpenGL device
// The last frame the OpenGL device presented, as RGB bytes of its back
// buffer (1024x768 for the game), top row first. False when no OpenGL device
// exists, it has presented nothing yet, or it drew the frame straight into
// the window while presented frames were not kept. A frame drawn into a
// larger window comes scaled back down to the back buffer's size.
bool ReadPresentedFrame(std::vector<uint8_t>* pRgb, UINT* pWidth = nullptr,
                        UINT* pHeight = nullptr);
// The whole window as the OpenGL device last presented it, bars and all, in
// the window's size: false unless presented frames were kept.
bool ReadPresentedWindow(std::vector<uint8_t>* pRgb, UINT* pWidth = nullptr,
                         UINT* pHeight = nullptr);
// Whether the OpenGL device keeps a copy of each frame it presents straight
// from the window, for ReadPresentedFrame. Off in a program that never
// resets the hooks (the game pays for no copy); ResetD3D9 turns it on.
void KeepPresentedFrames(bool on);
// How many offscreen surfaces the latest OpenGL device holds a texture of
// (made by copying them to the back buffer); 0 when there is no such device.
unsigned LiveSurfaceCopies();

// While on, the OpenGL device's clears and draws reach only the top-left
// pixel of the back buffer: a frame's cost without the fill, for benchmarks.
void ClipGlToOnePixel(bool on);

// Draws the OpenGL device left out since the reset because nothing of them
// could reach the view (wholly beyond one side of the clip volume).
unsigned GlDrawsLeftOut();

}  // namespace platform::testing
