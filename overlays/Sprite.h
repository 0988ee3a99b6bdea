// CSprite: one textured rectangle drawn in screen space through a D3DX
// sprite: a source rectangle of its texture, scaled, rotated about a centre
// and moved to a position in back-buffer pixels, modulated by a colour.
//
// The texture is either loaded by the sprite itself from a file (it can
// then be loaded again with another colour key) or handed over from
// elsewhere and shared; either way the sprite holds one reference to it.
#pragma once

#include "platform/d3dx9.h"

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    HRESULT CreateFromFile(IDirect3DDevice9* pDevice, const char* pszFile);
    HRESULT CreateFromTexture(IDirect3DDevice9* pDevice, IDirect3DTexture9* pNewTexture);
    // dwUnused stands where the colour key stands among the members; it is
    // not stored.
    HRESULT Create(IDirect3DDevice9* pDevice, const char* pszFile, RECT rNewSource,
                   float fNewRotation, D3DXVECTOR2 vNewRotationCentre, D3DXVECTOR2 vNewScaling,
                   D3DXVECTOR2 vNewTranslation, DWORD dwUnused, D3DCOLOR dwNewColour);
    HRESULT Create(IDirect3DDevice9* pDevice, IDirect3DTexture9* pNewTexture, RECT rNewSource,
                   float fNewRotation, D3DXVECTOR2 vNewRotationCentre, D3DXVECTOR2 vNewScaling,
                   D3DXVECTOR2 vNewTranslation, DWORD dwUnused, D3DCOLOR dwNewColour);
    // Without a texture only the key is kept; a texture of the sprite's own
    // is loaded again with it; a shared texture cannot be keyed.
    HRESULT SetColourKey(IDirect3DDevice9* pDevice, D3DCOLOR dwKey);
    // Neither argument is drawn with (the sprite object has its device);
    // both must be set.
    HRESULT Render(IDirect3DDevice9* pDevice, IDirect3DSurface9* pBackBuffer);
    // Lets go of the texture and the D3DX sprite (which holds the device).
    void Release();

    void GetSourceRect(RECT& rOut);
    void SetSourceRect(RECT rNewSource);
    void GetRotation(float& fOut);
    void SetRotation(float fNewRotation);
    void GetRotationCentre(D3DXVECTOR2& vOut);
    void SetRotationCentre(D3DXVECTOR2 vNewCentre);
    void GetScaling(D3DXVECTOR2& vOut);
    void SetScaling(D3DXVECTOR2 vNewScaling);
    void GetTranslation(D3DXVECTOR2& vOut);
    void SetTranslation(D3DXVECTOR2 vNewTranslation);
    void GetColour(D3DCOLOR& dwOut);
    void SetColour(D3DCOLOR dwNewColour);
    void GetColourKey(D3DCOLOR& dwOut);

    IDirect3DTexture9* pTexture;
    ID3DXSprite* pSprite;
    // In texels; all four 0 draws the whole texture.
    RECT rSource;
    BOOL bOwnsTexture;
    char* pszTextureFile;
    float fRotation;
    D3DXVECTOR2 vRotationCentre;
    D3DXVECTOR2 vScaling;
    D3DXVECTOR2 vTranslation;
    D3DCOLOR dwColourKey;
    D3DCOLOR dwColour;
};

// Loads pszFile into *ppTexture as a sprite loads its own picture, keyed with
// dwKey, letting go of what *ppTexture held first. Without a device, or when
// the file will not load, *ppTexture is left null and the result is E_FAIL.
HRESULT LoadSpriteTexture(IDirect3DDevice9* pDevice, const char* pszFile, D3DCOLOR dwKey,
                          IDirect3DTexture9** ppTexture);

// Sets the sprite up on a shared texture: its source rectangle, the key it
// would be loaded with, then the texture itself.
void SetUpKeyedSprite(CSprite& sprite, IDirect3DDevice9* pDevice, RECT rSource, D3DCOLOR dwKey,
                      IDirect3DTexture9* pTexture);
