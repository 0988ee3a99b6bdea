// The slice of Direct3D 9 that Treadmoor calls. Abstract, reference-counted
// interfaces; Direct3DCreate9 hands out the OpenGL backend, or the null
// backend when a test asked for it (see testing.h).
//
// Where this stand-in differs from Direct3D: every texture can be locked,
// default-pool render targets too (the texture loaders fill them so); the
// back buffer cannot be locked; one vertex stream; StretchRect does not read
// the back buffer back. As in Direct3D, draws outside BeginScene/EndScene
// fail, UpdateSurface copies from system memory into the default pool and
// StretchRect from the default pool. Bad arguments fail with
// D3DERR_INVALIDCALL.
#pragma once

#include "platform/win32.h"

// ---------------------------------------------------------------- results
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, 0x876, code)
#define D3D_OK S_OK
// The macro sets the failure bit, facility 0x876 and the code: 2150 is 0x866, so this is
// 0x88760866. With the top bit set the value is negative as an HRESULT, which is what FAILED
// tests.
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// ---------------------------------------------------------------- basic types
typedef DWORD D3DCOLOR;
// Each channel is an integer from 0 to 255 and is masked, not clamped: 256 becomes 0 and 300
// becomes 44. A float fraction such as 0.5f would be cut to 0, so scale first. Alpha lands in the
// top byte: (0x80, 255, 0, 16) gives 0x80FF0010.
#define D3DCOLOR_ARGB(a, r, g, b)                                                     \
    ((D3DCOLOR)((((DWORD)(a) & 0xff) << 24) | (((DWORD)(r) & 0xff) << 16) |          \
                (((DWORD)(g) & 0xff) << 8) | ((DWORD)(b) & 0xff)))
// Only the argument order differs; the packed value still has alpha in the top byte.
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

struct D3DVECTOR {
    float x, y, z;
};

// Channels are fractions, with 1.0 as full intensity, and alpha comes last in memory, so this
// cannot be filled by copying a packed D3DCOLOR.
struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Both views name the same sixteen floats, row by row: _41 is m[3][0]. Direct3D multiplies row
// vectors from the left, so a translation sits in _41, _42 and _43.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// ---------------------------------------------------------------- enumerations
// Each enumeration spans 32 bits, as Direct3D's do, so that any DWORD a
// caller passes is a value of its type.
enum D3DDEVTYPE {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_FORCE_DWORD = 0x7fffffff,
};

enum D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // Format names list channels from the highest bits down. A texel here has the layout of a
    // D3DCOLOR, which on a little-endian machine lies in memory as blue, green, red, alpha.
    D3DFMT_A8R8G8B8 = 21,
    // The top byte is padding without meaning, so code that reads such texels must not take it for
    // alpha.
    D3DFMT_X8R8G8B8 = 22,
    // Two bytes per texel: red in the top five bits, green in the middle six, blue in the low
    // five. Pure red is 0xF800, pure green 0x07E0.
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_L8 = 50,
    D3DFMT_D32 = 71,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_FORCE_DWORD = 0x7fffffff,
};

enum D3DPOOL {
    // Being zero, this is also the pool that a zeroed argument or record selects.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
    D3DPOOL_FORCE_DWORD = 0x7fffffff,
};

enum D3DRESOURCETYPE {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
    D3DRTYPE_FORCE_DWORD = 0x7fffffff,
};

enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_FORCE_DWORD = 0x7fffffff };
enum D3DSWAPEFFECT {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_FORCE_DWORD = 0x7fffffff,
};
enum D3DBACKBUFFER_TYPE {
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_FORCE_DWORD = 0x7fffffff,
};

// Draw calls count primitives, not vertices. For n primitives a line list needs 2n vertices, a
// line strip n + 1, a triangle list 3n, and a triangle strip or fan n + 2. A quad of two triangles
// thus takes 6 vertices as a list but 4 as a strip.
enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    D3DPT_FORCE_DWORD = 0x7fffffff,
};

// The values are sparse, from 2 to 256, so a table indexed by them directly needs 257 slots. The
// matrix of texture stage n is D3DTS_TEXTURE0 + n, stage 3 being 19; the sum is an integer in C++
// and must be cast back to this type.
enum D3DTRANSFORMSTATETYPE {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
    D3DTS_FORCE_DWORD = 0x7fffffff,
};

enum D3DRENDERSTATETYPE {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // The reference is an integer from 0 to 255, not a fraction. A pixel survives the alpha test
    // when its alpha compares true against it under D3DRS_ALPHAFUNC, with the pixel's alpha on the
    // left.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog distances and density are floats handed over as the bits of a DWORD. 10.0f must arrive
    // as 0x41200000; an ordinary conversion to the integer 10 would be read back as a float very
    // close to zero. The point size and point scale states work the same way.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    // This packed colour is what a texture stage reads through D3DTA_TFACTOR.
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    // The four source states take D3DMCS values, and they matter only while both lighting and
    // D3DRS_COLORVERTEX are on.
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    // When on, the size is in world units and shrinks with distance d: viewport height * size /
    // sqrt(A + B*d + C*d*d). With A = B = 0, C = 1, size 1, height 600 and d = 10 a point is 60
    // pixels wide, before the minimum and maximum are applied.
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_POINTSIZE_MAX = 166,
    // Takes the D3DCOLORWRITEENABLE bits: 15 writes all four channels, while 0 leaves the colour
    // target alone and still lets depth and stencil be updated.
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    // With this on, the CCW states below govern counter-clockwise triangles and the plain stencil
    // states the clockwise ones. Culling must be off for both to reach the stencil buffer in one
    // pass, and D3DCAPS9::StencilCaps must have D3DSTENCILCAPS_TWOSIDED.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    D3DRS_FORCE_DWORD = 0x7fffffff,
};
// Render states are numbered below this bound; backends keep one slot each.
#define D3DRS_MAX_STATE 256

enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // Names which texture coordinate set of the vertex the stage reads, so two stages can share
    // one set instead of the vertex carrying it twice.
    D3DTSS_TEXCOORDINDEX = 11,
    // While this is zero the stage's D3DTS_TEXTURE matrix has no effect, even if one has been set.
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_RESULTARG = 28,
    D3DTSS_FORCE_DWORD = 0x7fffffff,
};
// A size for arrays indexed directly by state number; the highest state listed above is 28.
#define D3DTSS_MAX_STATE 33
#define D3D_MAX_TEXTURE_STAGES 8

enum D3DSAMPLERSTATETYPE {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_FORCE_DWORD = 0x7fffffff,
};
#define D3DSAMP_MAX_STATE 14

// A stage combines its two arguments with one of these, separately for colour and alpha, and
// passes the result to the next stage as D3DTA_CURRENT. The first stage whose colour operation is
// D3DTOP_DISABLE ends the chain, so later stages are ignored whatever they hold.
enum D3DTEXTUREOP {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    // The product is doubled and then clamped to 1: 0.5 * 0.5 gives 0.5 instead of 0.25, so a
    // mid-grey argument leaves the other unchanged.
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Adds the arguments and subtracts 0.5, so 0.5 is neutral, and smaller values darken.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_SUBTRACT = 10,
    // The blend operations mix arg1 * a + arg2 * (1 - a) and differ in where a comes from: here
    // the interpolated vertex alpha, below the texture's or the previous stage's.
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_FORCE_DWORD = 0x7fffffff,
};

// Texture-stage arguments
#define D3DTA_SELECTMASK 0x0000000f
// Zero is a real source, so a zeroed argument reads the vertex colour rather than nothing.
#define D3DTA_DIFFUSE 0x00000000
// In stage 0 there is no previous result, and this reads the diffuse colour.
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_TFACTOR 0x00000003
#define D3DTA_SPECULAR 0x00000004
// This and the next are modifiers to be ORed onto a source: D3DTA_TEXTURE | D3DTA_COMPLEMENT is
// 0x12 and means one minus the texel. Masking with D3DTA_SELECTMASK gives the source 2 back.
#define D3DTA_COMPLEMENT 0x00000010
#define D3DTA_ALPHAREPLICATE 0x00000020

// Decides what a coordinate outside 0 to 1 samples. 1.25 becomes 0.25 with wrap, 0.75 with mirror
// and the edge texel with clamp; border gives the sampler's border colour.
enum D3DTEXTUREADDRESS {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_FORCE_DWORD = 0x7fffffff,
};

enum D3DTEXTUREFILTERTYPE {
    // As the mip filter this turns mipmapping off, so that only the largest level is sampled.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FORCE_DWORD = 0x7fffffff,
};

// The pixel written is source * source factor + destination * destination factor. With SRCALPHA
// and INVSRCALPHA, a source of 200 at alpha 0.25 over 100 gives 50 + 75 = 125. Numbering starts at
// 1, so zero is no valid factor.
enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_FORCE_DWORD = 0x7fffffff,
};

enum D3DBLENDOP { D3DBLENDOP_ADD = 1, D3DBLENDOP_FORCE_DWORD = 0x7fffffff };

// The value names the winding that is thrown away, not the one kept, as seen on the screen.
enum D3DCULL {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
    D3DCULL_FORCE_DWORD = 0x7fffffff,
};
enum D3DFILLMODE {
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
    D3DFILL_FORCE_DWORD = 0x7fffffff,
};
enum D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_FORCE_DWORD = 0x7fffffff };
enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_FORCE_DWORD = 0x7fffffff };

// The new value stands on the left: for depth, LESSEQUAL passes a pixel at or nearer than the
// stored one, so geometry redrawn at equal depth still passes. For stencil the left side is the
// reference: with reference 1 over a stored 0, GREATER passes and LESS fails.
enum D3DCMPFUNC {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
    D3DCMP_FORCE_DWORD = 0x7fffffff,
};

enum D3DSTENCILOP {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    // The SAT forms stop at the limits, whereas INCR and DECR wrap: in an 8-bit stencil, 255 stays
    // 255 here but becomes 0 with INCR.
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
    D3DSTENCILOP_FORCE_DWORD = 0x7fffffff,
};

// Linear fog uses the start and end states, the exponential ones only the density. With start 10
// and end 50, a point at 20 keeps (50 - 20) / (50 - 10) = 0.75 of its own colour.
enum D3DFOGMODE {
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
    D3DFOG_FORCE_DWORD = 0x7fffffff,
};

enum D3DLIGHTTYPE {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    D3DLIGHT_FORCE_DWORD = 0x7fffffff,
};

// ---------------------------------------------------------------- flags
#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
// Valid only when the depth buffer has stencil bits; of the formats listed here that is
// D3DFMT_D24S8.
#define D3DCLEAR_STENCIL 0x00000004L

// A device is created with exactly one of these three.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_DEPTHSTENCIL 0x00000002L
#define D3DUSAGE_WRITEONLY 0x00000008L
#define D3DUSAGE_POINTS 0x00000040L
#define D3DUSAGE_DYNAMIC 0x00000200L

#define D3DLOCK_READONLY 0x00000010L
// A promise not to touch vertices or indices that earlier draws may still be reading, so the lock
// need not wait. It suits appending to a dynamic buffer.
#define D3DLOCK_NOOVERWRITE 0x00001000L
// Gives up the old contents, which are undefined afterwards, so everything to be drawn must be
// written again. The usual partner of NOOVERWRITE when an append position wraps to the start.
#define D3DLOCK_DISCARD 0x00002000L

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L
#define D3DPRESENT_RATE_DEFAULT 0x00000000

// Flexible vertex format codes
#define D3DFVF_POSITION_MASK 0x400E
// The bits say which fields a vertex has; their order in memory is fixed: position, normal, point
// size, diffuse, specular, texture coordinates. XYZ | DIFFUSE | TEX1 is 0x142 with a stride of 12
// + 4 + 8 = 24 bytes, and the vertex struct must match it.
#define D3DFVF_XYZ 0x002
// Four floats already in screen space, so the world, view and projection transforms and lighting
// are skipped. It replaces D3DFVF_XYZ and cannot go with a normal.
#define D3DFVF_XYZRHW 0x004
#define D3DFVF_NORMAL 0x010
#define D3DFVF_PSIZE 0x020
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
#define D3DFVF_TEXCOUNT_MASK 0xf00
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000
// These are a count in a bit field, not flags: TEX1 | TEX2 is 0x300, which equals TEX3. Use just
// one of them.
#define D3DFVF_TEX1 0x100
#define D3DFVF_TEX2 0x200
#define D3DFVF_TEX3 0x300
#define D3DFVF_TEX4 0x400
// Size of texture coordinate set n: two floats unless one of these says otherwise.
#define D3DFVF_TEXTUREFORMAT1 3
#define D3DFVF_TEXTUREFORMAT2 0
#define D3DFVF_TEXTUREFORMAT3 1
#define D3DFVF_TEXTUREFORMAT4 2
// Each coordinate set has two bits from bit 16 up, with n counted from 0 to 7. One float for set 0
// is 3 << 16 = 0x30000; three floats for set 1 is 1 << 18 = 0x40000.
#define D3DFVF_TEXCOORDSIZE1(n) (D3DFVF_TEXTUREFORMAT1 << ((n) * 2 + 16))
// The code for two floats is 0, so n drops out and ORing this in changes nothing.
#define D3DFVF_TEXCOORDSIZE2(n) (D3DFVF_TEXTUREFORMAT2)
#define D3DFVF_TEXCOORDSIZE3(n) (D3DFVF_TEXTUREFORMAT3 << ((n) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE4(n) (D3DFVF_TEXTUREFORMAT4 << ((n) * 2 + 16))

// Where lit vertices take their material colours from
enum D3DMATERIALCOLORSOURCE {
    D3DMCS_MATERIAL = 0,
    // The vertex's diffuse colour; D3DMCS_COLOR2 is its specular colour.
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
    D3DMCS_FORCE_DWORD = 0x7fffffff,
};

// D3DRS_COLORWRITEENABLE bits
#define D3DCOLORWRITEENABLE_RED (1L << 0)
#define D3DCOLORWRITEENABLE_GREEN (1L << 1)
#define D3DCOLORWRITEENABLE_BLUE (1L << 2)
#define D3DCOLORWRITEENABLE_ALPHA (1L << 3)

// Capability bits that the game reads
#define D3DFVFCAPS_PSIZE 0x00100000L
#define D3DSTENCILCAPS_TWOSIDED 0x00000100L

// ---------------------------------------------------------------- records
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    // Read only when EnableAutoDepthStencil is set.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
};

// Which fields count depends on Type: a directional light uses Direction but no position, range or
// attenuation, a point light has no direction, and a spot light uses them all, with Falloff, Theta
// and Phi shaping its cone.
struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    // Brightness at distance d is divided by Attenuation0 + Attenuation1 * d + Attenuation2 * d *
    // d. With 1, 0.1 and 0 a light is halved at d = 10. For point and spot lights the three must
    // not all be zero, as a zeroed record would have them.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Full cone angles in radians: inside Theta the light is at full strength, outside Phi there
    // is none, so Theta must not exceed Phi.
    float Theta;
    float Phi;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    // The depth range is normally 0 to 1. A zeroed record leaves MaxZ at 0 and squeezes every
    // depth to the same value.
    float MinZ;
    float MaxZ;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which may exceed width times texel size. Reach row y by
    // stepping y * Pitch bytes from pBits, not by running on from the previous row.
    INT Pitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    // In bytes: 600 bytes of D3DFMT_INDEX16 hold 300 indices, or 100 triangles of a list.
    UINT Size;
};

// ---------------------------------------------------------------- interfaces
struct IDirect3D9;
struct IDirect3DDevice9;

// Reference counting as COM does it: a new object holds one reference, the
// last Release destroys it.
struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and holders have to
    // give up their reference with Release.
    virtual ~IUnknown() = default;
};

struct IDirect3DResource9 : IUnknown {
    // By the COM rule an interface handed out through an argument carries a reference of its own,
    // which the caller must release.
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
    virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    // A null pRect locks the whole surface; otherwise pBits points at the rectangle's top-left
    // texel. Pair each successful lock with UnlockRect before the surface is used for drawing.
    virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9 {
    virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
    // Offset and size are in bytes; 0 for both locks the entire buffer.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

// State set here stays in force until changed, so a draw inherits whatever earlier code left
// behind. A frame runs BeginScene, draws, EndScene, then Present.
struct IDirect3DDevice9 : IUnknown {
    virtual HRESULT GetDirect3D(IDirect3D9** ppD3D9) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;

    // Resources
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** ppTexture,
                                  HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** ppVertexBuffer,
                                       HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** ppIndexBuffer,
                                      HANDLE* pSharedHandle) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DSurface9** ppSurface,
                                                HANDLE* pSharedHandle) = 0;
    virtual HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                  IDirect3DSurface9* pDestinationSurface,
                                  const POINT* pDestPoint) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;
    // The surface handed out carries a reference that the caller releases.
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** ppBackBuffer) = 0;

    // Frame
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // A count of 0 with null pRects clears the whole viewport. Only the buffers named in flags are
    // touched, so color, z and stencil matter just for their own flag.
    virtual HRESULT Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color,
                          float z, DWORD stencil) = 0;
    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect,
                            HWND hDestWindowOverride, const void* pDirtyRegion) = 0;

    // Fixed-function state
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* pLight) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT9* pLight) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* pEnable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) = 0;
    // Null unbinds the stage.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) = 0;
    // Adds a reference to the texture handed out, as Direct3D does.
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD* pValue) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) = 0;

    // Geometry
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT GetFVF(DWORD* pFVF) = 0;
    // The stride is the size of one vertex in bytes and has to agree with the format given to
    // SetFVF.
    virtual HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData,
                                    UINT offsetInBytes, UINT stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                  UINT primitiveCount) = 0;
    // baseVertexIndex is added to each index read, while minVertexIndex and numVertices describe
    // the range before that addition. Indices 0 to 3 with base 100 fetch vertices 100 to 103, with
    // a minimum of 0 and a count of 4.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                         UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) = 0;
    // Vertices come straight from the caller's memory, which may be reused once the call returns.
    // Direct3D leaves stream 0 unset afterwards, so bind the vertex buffer again before the next
    // DrawPrimitive.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                    const void* pVertexStreamZeroData,
                                    UINT vertexStreamZeroStride) = 0;
    // As above, and the index buffer binding is lost too. indexDataFormat tells whether pIndexData
    // holds 16-bit or 32-bit indices.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                           UINT numVertices, UINT primitiveCount,
                                           const void* pIndexData, D3DFORMAT indexDataFormat,
                                           const void* pVertexStreamZeroData,
                                           UINT vertexStreamZeroStride) = 0;
};

struct IDirect3D9 : IUnknown {
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) = 0;
    // The parameters are not const: Direct3D may write back values it chose, such as the
    // back-buffer size when a windowed device asks for 0 by 0.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow,
                                 DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;

// Callers pass D3D_SDK_VERSION. The object returned carries one reference for the caller to
// release.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
