// D3DX 9 fonts and sprites: text and screen-space pictures drawn on the
// device as textured, pre-transformed quads.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3dx9math.h"

// ---------------------------------------------------------------- GDI text constants
// DrawText formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

// Font weights
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00

#define LF_FACESIZE 32

// ---------------------------------------------------------------- sprite flags
#define D3DXSPRITE_DONOTSAVESTATE (1 << 0)
#define D3DXSPRITE_DONOTMODIFY_RENDERSTATE (1 << 1)
#define D3DXSPRITE_OBJECTSPACE (1 << 2)
#define D3DXSPRITE_BILLBOARD (1 << 3)
#define D3DXSPRITE_ALPHABLEND (1 << 4)
#define D3DXSPRITE_SORT_TEXTURE (1 << 5)

// ---------------------------------------------------------------- sprite
// Draws textured rectangles between Begin and End. Without the object-space
// flag positions are back-buffer pixels, transformed by SetTransform.
struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* pTransform) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* pTransform) = 0;
    virtual HRESULT Begin(DWORD flags) = 0;
    // Draws pSrcRect of the texture (all of it when null) with its pCenter
    // point (the top-left corner when null) at pPosition (the origin when
    // null), each texel modulated by colour.
    virtual HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect,
                         const D3DXVECTOR3* pCenter, const D3DXVECTOR3* pPosition,
                         D3DCOLOR colour) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXSprite* LPD3DXSPRITE;

HRESULT D3DXCreateSprite(IDirect3DDevice9* pDevice, LPD3DXSPRITE* ppSprite);

// ---------------------------------------------------------------- font
struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
};

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* pDesc) = 0;
    // Draws count characters of text (all of it up to the terminating zero
    // when count is -1) into pRect with the DT_* format; returns the height
    // of the text drawn in pixels, or 0 on failure. With DT_CALCRECT it only
    // measures, widening pRect to fit. pSprite may be null.
    virtual INT DrawTextA(ID3DXSprite* pSprite, LPCSTR pString, INT count, LPRECT pRect,
                          DWORD format, D3DCOLOR colour) = 0;
    virtual HRESULT PreloadTextA(LPCSTR pString, INT count) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// A face that is not installed falls back to a close one that is. A positive
// height is the character cell height in pixels, a negative one the em height.
HRESULT D3DXCreateFontA(IDirect3DDevice9* pDevice, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR pFaceName,
                        LPD3DXFONT* ppFont);
inline HRESULT D3DXCreateFont(IDirect3DDevice9* pDevice, INT height, UINT width, UINT weight,
                              UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                              DWORD quality, DWORD pitchAndFamily, LPCSTR pFaceName,
                              LPD3DXFONT* ppFont) {
    return D3DXCreateFontA(pDevice, height, width, weight, mipLevels, italic, charSet,
                           outputPrecision, quality, pitchAndFamily, pFaceName, ppFont);
}
