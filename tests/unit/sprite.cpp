// CSprite on the null device: its own and shared textures, colour keys, the
// debugger text of each failure, and where Render puts which texels.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "overlays/Sprite.h"
#include "overlays_fixture.h"

namespace {

using namespace ovtest;

class SpriteTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, not this one, so the
        // result has to be checked before going on.
        if (HasFatalFailure()) return;
        // 4 by 2: black, red, green, blue on top; white, black, red, grey below.
        const uint32_t colours[2][4] = {{0x000000, 0xff0000, 0x00ff00, 0x0000ff},
                                        {0xffffff, 0x000000, 0xff0000, 0x808080}};
        // The callback receives column then row, while the table is indexed by row first.
        strPicture = Write("pic.bmp", Bmp24(4, 2, [&](int x, int y) { return colours[y][x]; }));
    }

    // Texel (x, y) of level 0 as ARGB.
    static uint32_t Texel(IDirect3DTexture9* pTex, int x, int y) {
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(pTex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        // EXPECT does not end the function, so a failed lock still gets here. The odd value makes
        // the comparison in the caller fail as well.
        if (!lr.pBits) return 0xdeadbeef;
        uint32_t c;
        // Rows lie Pitch bytes apart, which may be more than the width times 4. Texel (2, 1) is
        // read at Pitch + 8.
        std::memcpy(&c, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        pTex->UnlockRect(0);
        return c;
    }

    // One level in the managed pool. The caller owns the returned reference and has to release it
    // before its test ends.
    IDirect3DTexture9* MakeTexture(UINT w, UINT h) {
        IDirect3DTexture9* pTex = nullptr;
        EXPECT_EQ(pDevice->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex, nullptr),
                  D3D_OK);
        return pTex;
    }

    // Each call takes a reference to the surface. The list keeps it for TearDown, so tests can
    // pass the result straight to Render.
    IDirect3DSurface9* BackBuffer() {
        IDirect3DSurface9* p = g_pDirectXManager->GetBackBuffer();
        EXPECT_NE(p, nullptr);
        backBuffers.push_back(p);
        return p;
    }

    void TearDown() override {
        // The surfaces go back before the base class takes its part of the fixture down.
        for (IDirect3DSurface9* p : backBuffers) p->Release();
        OverlayTest::TearDown();
    }

    std::string strPicture;
    std::vector<IDirect3DSurface9*> backBuffers;
};

TEST_F(SpriteTest, StartsEmptyWithWhiteColourBlackKeyAndUnitScale) {
    CSprite sprite;
    EXPECT_EQ(sprite.pTexture, nullptr);
    EXPECT_EQ(sprite.pSprite, nullptr);
    EXPECT_EQ(sprite.pszTextureFile, nullptr);
    // Ownership is TRUE before there is any texture, which is why a key can be set on an empty
    // sprite.
    EXPECT_EQ(sprite.bOwnsTexture, TRUE);
    RECT r;
    sprite.GetSourceRect(r);
    // The OR is 0 just when all four sides are 0, the value that later means the whole texture.
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    D3DCOLOR c, k;
    sprite.GetColour(c);
    sprite.GetColourKey(k);
    EXPECT_EQ(c, 0xffffffffu);
    EXPECT_EQ(k, 0xff000000u);
    D3DXVECTOR2 s, t, centre;
    float fRot;
    sprite.GetScaling(s);
    sprite.GetTranslation(t);
    sprite.GetRotationCentre(centre);
    sprite.GetRotation(fRot);
    EXPECT_EQ(s, D3DXVECTOR2(1, 1));
    EXPECT_EQ(t, D3DXVECTOR2(0, 0));
    EXPECT_EQ(centre, D3DXVECTOR2(0, 0));
    EXPECT_EQ(fRot, 0.0f);
}

TEST_F(SpriteTest, CreateFromFileLoadsAPowerOfTwoTextureKeyedBlackAndKeepsItsOwnCopyOfTheName) {
    CSprite sprite;
    std::string strName = strPicture;
    ASSERT_EQ(sprite.CreateFromFile(pDevice, strName.c_str()), S_OK);
    ASSERT_NE(sprite.pTexture, nullptr);
    ASSERT_NE(sprite.pSprite, nullptr);
    EXPECT_EQ(sprite.bOwnsTexture, TRUE);
    ASSERT_NE(sprite.pszTextureFile, nullptr);
    EXPECT_NE(sprite.pszTextureFile, strName.c_str());
    // Overwrites the caller's string at the same length. A sprite that had kept the pointer would
    // now read a row of x.
    strName.assign(strName.size(), 'x');
    EXPECT_EQ(std::string(sprite.pszTextureFile), strPicture);

    D3DSURFACE_DESC desc{};
    ASSERT_EQ(sprite.pTexture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    // The texture lives in the default pool as a render target, unlike the managed ones from
    // MakeTexture.
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_GT(sprite.pTexture->GetLevelCount(), 1u) << "a full mip chain";

    // Opaque black is the default key: it turns transparent, the rest stays.
    EXPECT_EQ(Texel(sprite.pTexture, 0, 0) >> 24, 0u);
    // The 24-bit picture holds no alpha, so an unkeyed texel comes out with alpha ff.
    EXPECT_EQ(Texel(sprite.pTexture, 1, 0), 0xffff0000u);
    EXPECT_EQ(pt::DebugOutput(), "");
}

TEST_F(SpriteTest, ANewKeyOnItsOwnTextureLoadsTheSameFileAgain) {
    CSprite sprite;
    ASSERT_EQ(sprite.CreateFromFile(pDevice, strPicture.c_str()), S_OK);
    // Counted with the first texture alive, so an equal count after the reload means one texture
    // came and one went.
    const unsigned textures = Record().liveTextures;

    // The sprite passes its own copy of the name back to its loader.
    ASSERT_EQ(sprite.SetColourKey(pDevice, 0xffff0000), S_OK);
    D3DCOLOR k;
    sprite.GetColourKey(k);
    EXPECT_EQ(k, 0xffff0000u);
    // The name handed to the loader is the sprite's own buffer, so the text must survive the
    // release of the old state during the reload.
    EXPECT_EQ(std::string(sprite.pszTextureFile), strPicture);
    EXPECT_EQ(Record().liveTextures, textures) << "the old texture is let go";
    EXPECT_EQ(Texel(sprite.pTexture, 0, 0), 0xff000000u) << "black is opaque again";
    EXPECT_EQ(Texel(sprite.pTexture, 1, 0) >> 24, 0u) << "red is transparent now";
    // The red texel of the lower row, to show that the key acts on the whole picture and not just
    // on the first match.
    EXPECT_EQ(Texel(sprite.pTexture, 2, 1) >> 24, 0u);
}

TEST_F(SpriteTest, AFileThatCannotBeLoadedIsReportedAndLeavesNoTextureOrSprite) {
    const unsigned base = Record().liveTextures;
    CSprite sprite;
    ASSERT_EQ(sprite.CreateFromFile(pDevice, strPicture.c_str()), S_OK);
    // A BMP usually begins with a 14-byte file header and a 40-byte info header, 54 bytes in all,
    // so cutting at 40 ends the file inside the second header.
    const std::string strBroken = Write("broken.bmp", Bmp24(4, 2, [](int, int) { return 0u; }).substr(0, 40));

    for (const std::string& strFile : {std::string("no such picture.bmp"), strBroken}) {
        // Clears the debugger text of the pass before, since the comparison below expects one
        // message and nothing else.
        pt::ResetWin32();
        pt::CaptureDialogs(true);
        EXPECT_EQ(sprite.CreateFromFile(pDevice, strFile.c_str()), E_FAIL) << strFile;
        EXPECT_EQ(pt::DebugOutput(),
                  "Could not create a texture surface from the following file:\n" + strFile + "\n");
        // In the first pass the sprite still held a loaded picture, so null here shows that a
        // failed load does not bring the old one back.
        EXPECT_EQ(sprite.pTexture, nullptr);
        EXPECT_EQ(sprite.pSprite, nullptr);
    }
    EXPECT_EQ(Record().liveTextures, base) << "the earlier texture was released before the load";
}

TEST_F(SpriteTest, NullArgumentsFailQuietlyAndChangeNothing) {
    IDirect3DTexture9* pTex = MakeTexture(8, 8);
    CSprite sprite;
    ASSERT_EQ(sprite.CreateFromTexture(pDevice, pTex), S_OK);
    ID3DXSprite* pHeld = sprite.pSprite;
    // These values differ from the defaults, so a Create that stored them before checking its
    // arguments would be noticed below.
    const RECT rNew = {1, 2, 3, 4};
    const D3DXVECTOR2 v(5, 6);

    EXPECT_EQ(sprite.CreateFromFile(nullptr, strPicture.c_str()), E_FAIL);
    EXPECT_EQ(sprite.CreateFromTexture(nullptr, pTex), E_FAIL);
    EXPECT_EQ(sprite.CreateFromTexture(pDevice, nullptr), E_FAIL);
    EXPECT_EQ(sprite.Create(nullptr, strPicture.c_str(), rNew, 1.0f, v, v, v, 0, 0xff00ff00), E_FAIL);
    EXPECT_EQ(sprite.Create(nullptr, pTex, rNew, 1.0f, v, v, v, 0, 0xff00ff00), E_FAIL);
    // The cast picks the texture overload; a bare nullptr would fit the file name overload just as
    // well.
    EXPECT_EQ(sprite.Create(pDevice, static_cast<IDirect3DTexture9*>(nullptr), rNew, 1.0f, v, v, v, 0,
                            0xff00ff00),
              E_FAIL);

    EXPECT_EQ(sprite.pTexture, pTex);
    EXPECT_EQ(sprite.pSprite, pHeld);
    RECT r;
    sprite.GetSourceRect(r);
    // The refused calls passed 3 for this side.
    EXPECT_EQ(r.right, 0);
    D3DXVECTOR2 t;
    sprite.GetTranslation(t);
    EXPECT_EQ(t, D3DXVECTOR2(0, 0));
    D3DCOLOR c;
    sprite.GetColour(c);
    EXPECT_EQ(c, 0xffffffffu);
    EXPECT_EQ(pt::DebugOutput(), "");
    pTex->Release();
}

TEST_F(SpriteTest, ASharedTextureGetsOneMoreReferenceWhichTheSpriteGivesBack) {
    const unsigned base = Record().liveTextures;
    IDirect3DTexture9* pTex = MakeTexture(8, 8);
    {
        CSprite sprite;
        // Gives the sprite a texture of its own first, so that the hand-over has something to
        // release.
        ASSERT_EQ(sprite.CreateFromFile(pDevice, strPicture.c_str()), S_OK);
        ASSERT_EQ(sprite.CreateFromTexture(pDevice, pTex), S_OK);
        EXPECT_EQ(sprite.pTexture, pTex);
        EXPECT_EQ(sprite.bOwnsTexture, FALSE);
        EXPECT_EQ(sprite.pszTextureFile, nullptr);
        EXPECT_EQ(Record().liveTextures, base + 1) << "the texture it loaded itself is released";
        // Release returns the count that is left, so an AddRef and Release pair reads it without
        // changing it: 2, 3, then 2 again.
        pTex->AddRef();
        EXPECT_EQ(pTex->Release(), 2u) << "ours and the sprite's";
        // A second hand-over of the same texture holds it once, not twice.
        ASSERT_EQ(sprite.CreateFromTexture(pDevice, pTex), S_OK);
        pTex->AddRef();
        EXPECT_EQ(pTex->Release(), 2u);
    }
    // The sprite's destructor ran at the closing brace, so this is the last reference. A leaked
    // one would give 1 here.
    EXPECT_EQ(pTex->Release(), 0u) << "the sprite released exactly the reference it held";
    EXPECT_EQ(Record().liveTextures, base);
}

TEST_F(SpriteTest, AKeyIsOnlyStoredWithoutATextureAndRefusedOnASharedOne) {
    IDirect3DTexture9* pTex = MakeTexture(8, 8);
    // Taken after MakeTexture, so the count already includes the shared texture.
    const unsigned base = Record().liveTextures;
    CSprite sprite;
    ASSERT_EQ(sprite.SetColourKey(pDevice, 0xff123456), S_OK);
    D3DCOLOR k;
    sprite.GetColourKey(k);
    EXPECT_EQ(k, 0xff123456u);
    EXPECT_EQ(sprite.pTexture, nullptr);
    EXPECT_EQ(Record().liveTextures, base) << "nothing loaded";
    EXPECT_EQ(pt::DebugOutput(), "");

    ASSERT_EQ(sprite.CreateFromTexture(pDevice, pTex), S_OK);
    // A new key is applied by loading the file again, and a shared texture comes with no file
    // name. The key stored earlier must survive the refusal.
    EXPECT_EQ(sprite.SetColourKey(pDevice, 0xffabcdef), E_FAIL);
    EXPECT_EQ(pt::DebugOutput(), "Cannot set a colour key on a texture this class does not own\n");
    sprite.GetColourKey(k);
    EXPECT_EQ(k, 0xff123456u);
    EXPECT_EQ(sprite.pTexture, pTex);
    pTex->Release();
}

TEST_F(SpriteTest, CreateStoresThePlacementButNotTheValueBeforeTheColour) {
    IDirect3DTexture9* pTex = MakeTexture(64, 32);
    CSprite sprite;
    const RECT rSrc = {1, 2, 30, 20};
    // The argument 0x12345678 stands where a key might be expected, but it is dropped:
    // GetColourKey below still returns the default opaque black.
    ASSERT_EQ(sprite.Create(pDevice, pTex, rSrc, 0.5f, D3DXVECTOR2(3, 4), D3DXVECTOR2(2, 3),
                            D3DXVECTOR2(100, 200), 0x12345678, 0x80ff0000),
              S_OK);
    RECT r;
    sprite.GetSourceRect(r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 20);
    float f;
    sprite.GetRotation(f);
    EXPECT_EQ(f, 0.5f);
    D3DXVECTOR2 v;
    sprite.GetRotationCentre(v);
    EXPECT_EQ(v, D3DXVECTOR2(3, 4));
    sprite.GetScaling(v);
    EXPECT_EQ(v, D3DXVECTOR2(2, 3));
    sprite.GetTranslation(v);
    EXPECT_EQ(v, D3DXVECTOR2(100, 200));
    D3DCOLOR c;
    sprite.GetColour(c);
    EXPECT_EQ(c, 0x80ff0000u);
    sprite.GetColourKey(c);
    EXPECT_EQ(c, 0xff000000u);
    EXPECT_EQ(sprite.pTexture, pTex);

    // The file name overload must store the placement as the texture overload does, while the
    // sprite owns what it loaded.
    CSprite fromFile;
    ASSERT_EQ(fromFile.Create(pDevice, strPicture.c_str(), rSrc, 0, D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 1),
                              D3DXVECTOR2(7, 8), 0x12345678, 0xff00ff00),
              S_OK);
    fromFile.GetTranslation(v);
    EXPECT_EQ(v, D3DXVECTOR2(7, 8));
    EXPECT_EQ(fromFile.bOwnsTexture, TRUE);
    pTex->Release();
}

// ---------------------------------------------------------------- drawing
struct PlacementCase {
    // Also becomes the test name, so two rows must still differ once their punctuation has turned
    // into underscores.
    const char* name;
    RECT source;
    D3DXVECTOR2 centre, scaling, translation;
    float rotation;
    D3DCOLOR colour;
    // Expected bounds on the back buffer; for the turned case they are the box around the rotated
    // rectangle.
    float left, top, right, bottom;  // pixels covered
    // Fractions of the 64 by 32 texture, so a column is divided by 64 and a row by 32.
    float u0, v0, u1, v1;
};

// A quarter turn sends (x, y) to (-y, x), so a 10 by 20 source moved to (100, 100) covers 80 to
// 100 across and 100 to 110 down. With centre (5, 5) a 10 by 10 source at (100, 100) covers 95 to
// 105. The 75 pixel bar is wider than the texture, so its u1 is 75 / 64, above 1. The source {0,
// 0, 0, 16} has no width but is still used as given, because all four sides must be 0 to mean the
// whole texture.
const PlacementCase kPlacements[] = {
    {"whole texture, top-left corner on the translation", {0, 0, 0, 0}, {0, 0}, {1, 1}, {10, 20}, 0,
     0xffffffff, 10, 20, 74, 52, 0, 0, 1, 1},
    {"a cell of the sheet, one texel per pixel", {10, 0, 20, 10}, {0, 0}, {1, 1}, {100, 50}, 0,
     0xffffffff, 100, 50, 110, 60, 10 / 64.f, 0, 20 / 64.f, 10 / 32.f},
    {"one non-zero side makes the rectangle count", {0, 0, 0, 16}, {0, 0}, {1, 1}, {5, 5}, 0,
     0xffffffff, 5, 5, 5, 21, 0, 0, 0, 0.5f},
    {"the bar cut to 75 pixels", {0, 0, 75, 20}, {0, 0}, {1, 1}, {412, 30}, 0, 0xffffffff, 412, 30,
     487, 50, 0, 0, 75 / 64.f, 20 / 32.f},
    {"scaled twice about the top-left corner", {0, 0, 10, 10}, {0, 0}, {2, 3}, {0, 0}, 0, 0xffffffff,
     0, 0, 20, 30, 0, 0, 10 / 64.f, 10 / 32.f},
    {"the centre lands on the translation", {0, 0, 10, 10}, {5, 5}, {1, 1}, {100, 100}, 0, 0xffffffff,
     95, 95, 105, 105, 0, 0, 10 / 64.f, 10 / 32.f},
    {"a quarter turn about the top-left corner", {0, 0, 10, 20}, {0, 0}, {1, 1}, {100, 100},
     D3DX_PI / 2, 0xffffffff, 80, 100, 100, 110, 0, 0, 10 / 64.f, 20 / 32.f},
    {"modulated by the colour", {0, 0, 0, 0}, {0, 0}, {1, 1}, {0, 0}, 0, 0x80ff8000, 0, 0, 64, 32, 0,
     0, 1, 1},
};

class SpritePlacement : public SpriteTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SpritePlacement, RenderDrawsTheSourceRectangleWhereTheTransformPutsIt) {
    const PlacementCase& c = GetParam();
    // The size has to match the 64 and 32 that the table divides by.
    IDirect3DTexture9* pTex = MakeTexture(64, 32);
    CSprite sprite;
    ASSERT_EQ(sprite.CreateFromTexture(pDevice, pTex), S_OK);
    sprite.SetSourceRect(c.source);
    sprite.SetRotationCentre(c.centre);
    sprite.SetScaling(c.scaling);
    sprite.SetRotation(c.rotation);
    sprite.SetTranslation(c.translation);
    sprite.SetColour(c.colour);

    const size_t before = Draws();
    ASSERT_EQ(sprite.Render(pDevice, BackBuffer()), S_OK);
    // An ASSERT, because the next line takes the first element of the list of new quads.
    ASSERT_EQ(Draws(), before + 1) << "one Begin, Draw and End of its own";
    const Quad q = QuadsSince(before)[0];
    // Positions get a tolerance, since the rotated case goes through the sine and cosine of a
    // rounded pi / 2.
    EXPECT_NEAR(q.left, c.left, 1e-3);
    EXPECT_NEAR(q.top, c.top, 1e-3);
    EXPECT_NEAR(q.right, c.right, 1e-3);
    EXPECT_NEAR(q.bottom, c.bottom, 1e-3);
    EXPECT_FLOAT_EQ(q.u0, c.u0);
    EXPECT_FLOAT_EQ(q.v0, c.v0);
    EXPECT_FLOAT_EQ(q.u1, c.u1);
    EXPECT_FLOAT_EQ(q.v1, c.v1);
    EXPECT_EQ(q.colour, c.colour);
    EXPECT_EQ(q.pTexture, pTex);
    const auto& state = Record().frameDraws.back().state;
    EXPECT_EQ(state.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE)) << "alpha blended";
    EXPECT_EQ(pt::DebugOutput(), "");
    pTex->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SpritePlacement, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             std::string s = info.param.name;
                             // GoogleTest rejects spaces, commas and hyphens in names. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(SpriteTest, RenderWithoutADeviceABackBufferOrASpriteObjectDrawsNothing) {
    IDirect3DTexture9* pTex = MakeTexture(8, 8);
    // Never given a texture, so its pSprite stays null, and Render must refuse although device and
    // back buffer are valid.
    CSprite never;
    CSprite ready;
    ASSERT_EQ(ready.CreateFromTexture(pDevice, pTex), S_OK);
    const size_t before = Draws();
    EXPECT_EQ(ready.Render(nullptr, BackBuffer()), E_FAIL);
    EXPECT_EQ(ready.Render(pDevice, nullptr), E_FAIL);
    EXPECT_EQ(never.Render(pDevice, BackBuffer()), E_FAIL);
    EXPECT_EQ(Draws(), before);
    // Missing objects count as a quiet failure, unlike a draw that fails, which is reported.
    EXPECT_EQ(pt::DebugOutput(), "");
    pTex->Release();
}

// A D3DX sprite that records what it is asked and can refuse to draw.
class RecordingSprite : public ID3DXSprite {
public:
    // The count is only recorded. Reaching 0 deletes nothing, as the object lives on the test's
    // stack.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetTransform(const D3DXMATRIX* p) override {
        // The names are joined with spaces and End adds none, so a full pass reads "SetTransform
        // Begin Draw End".
        calls += "SetTransform ";
        transform = *p;
        return S_OK;
    }
    HRESULT Begin(DWORD f) override {
        calls += "Begin ";
        flags = f;
        return S_OK;
    }
    HRESULT Draw(IDirect3DTexture9* pTex, const RECT* pSrc, const D3DXVECTOR3* pCentre,
                 const D3DXVECTOR3* pPos, D3DCOLOR c) override {
        calls += "Draw ";
        pDrawn = pTex;
        // Just the presence of the rectangle is noted, since a null pointer is how the whole
        // texture is requested.
        bSource = pSrc != nullptr;
        if (pCentre) centre = *pCentre;
        bPosition = pPos != nullptr;
        colour = c;
        return drawResult;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT End() override {
        calls += "End";
        return S_OK;
    }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

    ULONG refs = 1;
    std::string calls;
    D3DXMATRIX transform;
    DWORD flags = 0;
    IDirect3DTexture9* pDrawn = nullptr;
    bool bSource = false;
    // Starts at values the test does not expect, so that the z of 0 must come from the Draw call.
    D3DXVECTOR3 centre{-1, -1, -1};
    // Starts true, so reading false proves that Draw ran and was given no position.
    bool bPosition = true;
    D3DCOLOR colour = 0;
    HRESULT drawResult = S_OK;
};

TEST_F(SpriteTest, RenderBracketsOneDrawAndEndsEvenWhenTheDrawFails) {
    IDirect3DTexture9* pTex = MakeTexture(8, 8);
    CSprite sprite;
    ASSERT_EQ(sprite.CreateFromTexture(pDevice, pTex), S_OK);
    // The real sprite object must be released here, because the next assignment drops the pointer
    // to it.
    sprite.pSprite->Release();
    RecordingSprite recorder;
    sprite.pSprite = &recorder;
    sprite.SetRotationCentre(D3DXVECTOR2(3, 4));
    sprite.SetTranslation(D3DXVECTOR2(50, 60));

    ASSERT_EQ(sprite.Render(pDevice, BackBuffer()), S_OK);
    EXPECT_EQ(recorder.calls, "SetTransform Begin Draw End");
    EXPECT_EQ(recorder.flags, static_cast<DWORD>(D3DXSPRITE_ALPHABLEND));
    EXPECT_EQ(recorder.pDrawn, pTex);
    EXPECT_FALSE(recorder.bSource) << "a rectangle of zeros is the whole texture";
    EXPECT_FALSE(recorder.bPosition);
    EXPECT_EQ(recorder.centre, D3DXVECTOR3(3, 4, 0));
    EXPECT_EQ(recorder.colour, 0xffffffffu);
    // Translation sits in the fourth row of a Direct3D matrix. Draw gets no position, so the
    // matrix alone carries the 50 and 60, while the centre (3, 4) goes to Draw and is not
    // subtracted here.
    EXPECT_FLOAT_EQ(recorder.transform._41, 50.0f);
    EXPECT_FLOAT_EQ(recorder.transform._42, 60.0f);

    recorder.calls.clear();
    // The second pass must still reach End, or the sprite object would stay between Begin and End.
    // The specific error code comes back to the caller as plain E_FAIL.
    recorder.drawResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(sprite.Render(pDevice, BackBuffer()), E_FAIL);
    EXPECT_EQ(recorder.calls, "SetTransform Begin Draw End");
    EXPECT_EQ(pt::DebugOutput(), "Could not draw the sprite\n");

    // The recorder is declared after the sprite and so is destroyed first. Without this the
    // sprite's destructor would release an object that no longer exists.
    sprite.pSprite = nullptr;
    EXPECT_EQ(recorder.refs, 1u) << "drawing takes no reference";
    pTex->Release();
}

}  // namespace
