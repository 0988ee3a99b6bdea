// The minimap on the null device with the game's pictures: the markers'
// set-up, the picture copied to the top-right corner, where each kind of
// object's marker lands for known world positions, and which are drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "entities/AIMen.h"
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "entities/StaticMesh.h"
#include "game/Game.h"
#include "overlays/MiniMap.h"
#include "overlays_fixture.h"

namespace {

using namespace ovtest;

// The fixture fills the game's globals with pointers to its own tanks, flags and men, then each
// test initialises the minimap, renders a frame and compares the quads and copies that the null
// device recorded. Tests change the world only through those objects and globals, so the drawing
// code runs just as in the game. A marker is recognised by its texture, which works because the
// set-up test proves that no two markers share one. Since the globals point into the fixture,
// TearDown has to empty them before the fixture is destroyed.
class MiniMapTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the rest would run on with no device.
        if (HasFatalFailure()) return;
        g_pPlayerTank = &player;
        g_vecFlags.clear();
        for (CStaticMesh& f : flags) g_vecFlags.push_back(&f);
        for (int i = 0; i < ENEMY_TANK_COUNT; ++i) g_pEnemyTanks[i] = &enemies[i];
        g_vecAIMen.clear();
        for (CAIMen& m : men) g_vecAIMen.push_back(&m);
        // Taken after the base set-up, so that only textures made later by InitialiseMiniMap count
        // as new.
        baseTextures = Record().liveTextures;
    }
    // Runs even when SetUp stopped early. The markers and the bitmap must let go of their device
    // objects before the base class releases the device manager.
    void TearDown() override {
        g_pPlayerTank = nullptr;
        g_vecFlags.clear();
        for (CEnemyTank*& p : g_pEnemyTanks) p = nullptr;
        g_vecAIMen.clear();
        // What the game's shutdown does; then every sprite starts afresh for the next test.
        ReleaseMiniMap();
        ResetSprite(g_playerMarker);
        for (CSprite& s : g_flagMarkers) ResetSprite(s);
        for (CSprite& s : g_enemyTankMarkers) ResetSprite(s);
        for (CSprite& s : g_aiMenMarkers) ResetSprite(s);
        g_mapBitmap.~CBitmap();
        // The bitmap is a global, so a new one is built in the same storage; its destructor at
        // program exit then finds a live object.
        new (&g_mapBitmap) CBitmap();
        EXPECT_EQ(g_pPlayerMarkerTexture, nullptr);
        OverlayTest::TearDown();
        EXPECT_EQ(Record().liveDevices, 0u) << "no marker keeps the device alive";
    }

    // One frame of the minimap: the quads drawn.
    std::vector<Quad> Frame() {
        // Recorded draws pile up over a test, so the count before rendering is what separates this
        // frame's quads from earlier ones.
        const size_t before = Draws();
        RenderMiniMap();
        return QuadsSince(before);
    }

    // GoogleTest builds a new fixture for every test, so positions and active flags changed by one
    // test never reach the next.
    CPlayerTank player;
    CStaticMesh flags[FLAG_COUNT];
    CEnemyTank enemies[ENEMY_TANK_COUNT];
    CAIMen men[AI_MEN_COUNT];
    unsigned baseTextures = 0;
};

TEST_F(MiniMapTest, SetUpGivesEveryMarkerItsOwnKeyedSheetAndItsCell) {
    // Keys left other than black by anything earlier are set again.
    g_dwMapColourKey = 0xff00ff00;
    g_playerMarker.dwColourKey = 0xff00ff00;
    for (CSprite& s : g_flagMarkers) s.dwColourKey = 0xff00ff00;
    for (CSprite& s : g_enemyTankMarkers) s.dwColourKey = 0xff00ff00;
    for (CSprite& s : g_aiMenMarkers) s.dwColourKey = 0xff00ff00;
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    EXPECT_EQ(g_dwMapColourKey, 0xff000000u);
    // The total is a literal and does not follow the count constants: changing the number of
    // flags, tanks or men means changing it too.
    EXPECT_EQ(Record().liveTextures, baseTextures + 15);
    struct Expected {
        CSprite* pMarker;
        IDirect3DTexture9* pTexture;
        RECT cell;
    };
    // The table lists each marker with its 10 by 10 cell of the sheet. RECT's right and bottom are
    // exclusive, so {20, 0, 30, 10} covers columns 20 to 29.
    std::vector<Expected> expected = {{&g_playerMarker, g_pPlayerMarkerTexture, {0, 0, 10, 10}}};
    for (int i = 0; i < FLAG_COUNT; ++i) expected.push_back({&g_flagMarkers[i], g_pFlagMarkerTextures[i], {10, 0, 20, 10}});
    for (int i = 0; i < ENEMY_TANK_COUNT; ++i)
        expected.push_back({&g_enemyTankMarkers[i], g_pEnemyTankMarkerTextures[i], {20, 0, 30, 10}});
    for (int i = 0; i < AI_MEN_COUNT; ++i) expected.push_back({&g_aiMenMarkers[i], g_pAIMenMarkerTextures[i], {0, 10, 10, 20}});
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        // Fatal, because the texture is dereferenced below.
        ASSERT_NE(e.pTexture, nullptr) << i;
        EXPECT_EQ(e.pMarker->pTexture, e.pTexture) << i;
        EXPECT_NE(e.pMarker->pSprite, nullptr) << i;
        EXPECT_EQ(e.pMarker->bOwnsTexture, FALSE);
        EXPECT_EQ(e.pMarker->dwColourKey, 0xff000000u);
        EXPECT_EQ(e.pMarker->rSource.left, e.cell.left) << i;
        EXPECT_EQ(e.pMarker->rSource.top, e.cell.top) << i;
        EXPECT_EQ(e.pMarker->rSource.right, e.cell.right) << i;
        EXPECT_EQ(e.pMarker->rSource.bottom, e.cell.bottom) << i;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(e.pTexture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 32u);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "keyed, so it has alpha";
        // The sheet's black ground became transparent around the shapes,
        // and no pure black stayed opaque.
        const KeyedTexels k = CountKeyedTexels(e.pTexture);
        // CountKeyedTexels gives all zeros if the texture cannot be locked, so these two checks
        // also catch a failed lock, which the check for opaque black alone would let through.
        EXPECT_GT(k.transparent, 0) << i;
        EXPECT_GT(k.opaque, 0) << i;
        EXPECT_EQ(k.opaqueBlack, 0) << i;
        // Comparing with the earlier entries only is enough to cover every pair once.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(e.pTexture, expected[j].pTexture) << "each its own texture";
    }
    EXPECT_EQ(g_mapBitmap.fWidth, 160.0f);
    EXPECT_EQ(g_mapBitmap.fHeight, 160.0f);
    EXPECT_EQ(g_mapBitmap.d3dFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pt::DebugOutput(), "");
}

TEST_F(MiniMapTest, AFrameCopiesThePictureToTheTopRightThenDrawsPlayerFlagsTanksAndMen) {
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    const size_t copies = Record().copies.size();
    const std::vector<Quad> quads = Frame();

    // Fatal, so that back() below is sure to be this frame's copy and not an older one.
    ASSERT_EQ(Record().copies.size(), copies + 1);
    const pt::D3D9CopyRecord& copy = Record().copies.back();
    EXPECT_TRUE(copy.toBackBuffer);
    EXPECT_FALSE(copy.stretch);
    // The left edge is the 1024-pixel screen width less the picture's 160. The bitmap's own
    // destination point must agree with it.
    EXPECT_EQ(copy.destRect.left, 864);
    EXPECT_EQ(copy.destRect.top, 0);
    EXPECT_EQ(copy.destRect.right, 1024);
    EXPECT_EQ(copy.destRect.bottom, 160);
    long x, y;
    g_mapBitmap.GetDestPoint(x, y);
    EXPECT_EQ(x, 864);
    EXPECT_EQ(y, 0);

    ASSERT_EQ(quads.size(), 1u + FLAG_COUNT + ENEMY_TANK_COUNT + AI_MEN_COUNT);
    // One index runs through all four groups, so the checks fix the order between the groups as
    // well as within them. The size check above keeps it in range.
    size_t q = 0;
    EXPECT_EQ(quads[q++].pTexture, g_pPlayerMarkerTexture);
    for (int i = 0; i < FLAG_COUNT; ++i) EXPECT_EQ(quads[q++].pTexture, g_pFlagMarkerTextures[i]);
    for (int i = 0; i < ENEMY_TANK_COUNT; ++i) EXPECT_EQ(quads[q++].pTexture, g_pEnemyTankMarkerTextures[i]);
    for (int i = 0; i < AI_MEN_COUNT; ++i) EXPECT_EQ(quads[q++].pTexture, g_pAIMenMarkerTextures[i]);
}

enum class Kind { Player, Flag, EnemyTank, AIMan };

// Expected corners follow a scale of a quarter pixel per world unit, with x going right and z
// going down the screen, and height ignored. The player and flags are also shifted by half their
// 10 pixels, while tanks and men are not. A flag at (40, 123, -80) gives 944 + 10 - 5 = 949 and 80
// - 20 - 5 = 55; a tank at (-100, 3, 60) gives 944 - 25 = 919 and 80 + 15 = 95.
struct PlacementCase {
    const char* name;
    Kind kind;
    D3DXVECTOR3 world;
    float left, top;  // the marker's top-left corner on the screen
};

// The 160-pixel picture sits at (864, 0), so the world's origin is at (944, 80).
const PlacementCase kPlacements[] = {
    {"the player at the origin is centred on the picture", Kind::Player, {0, 7, 0}, 939, 75},
    {"a flag at the origin is centred on the picture", Kind::Flag, {0, 0, 0}, 939, 75},
    {"an enemy tank at the origin has its corner there", Kind::EnemyTank, {0, 0, 0}, 944, 80},
    {"a missile man at the origin has its corner there", Kind::AIMan, {0, 0, 0}, 944, 80},
    {"a flag 40 right and 80 back, whatever its height", Kind::Flag, {40, 123, -80}, 949, 55},
    {"an enemy tank left and forward", Kind::EnemyTank, {-100, 3, 60}, 919, 95},
    {"a missile man in a corner of the arena", Kind::AIMan, {300, 50, -300}, 1019, 5},
    {"the player between pixels", Kind::Player, {2, 0, 6}, 939.5f, 76.5f},
    {"the player past the picture's edge is not clipped to it", Kind::Player, {400, 0, 0}, 1039, 75},
};

// Uses WithParamInterface because MiniMapTest already derives from ::testing::Test; TestWithParam
// would bring in a second Test base.
class MiniMapPlacement : public MiniMapTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MiniMapPlacement, PutsTheMarkerAtTheMappedPoint) {
    const PlacementCase& c = GetParam();
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    const D3DXVECTOR2* pComputed = nullptr;
    const D3DXVECTOR3* pRead = nullptr;
    // The switch copies the texture pointer's value, so it has to come after InitialiseMiniMap,
    // which creates the textures. The computed marker and the position read are kept as addresses,
    // since Frame fills them in later.
    IDirect3DTexture9* pTexture = nullptr;
    // The cell's left and top in texels, divided by the sheet's 32 below. For a tank, u runs from
    // 20 / 32 = 0.625 to 30 / 32 = 0.9375.
    float u0 = 0, v0 = 0;
    switch (c.kind) {
    case Kind::Player:
        player.SetPosition(c.world);
        pComputed = &g_vPlayerMarker, pRead = &g_vPlayerPosition, pTexture = g_pPlayerMarkerTexture;
        break;
    case Kind::Flag:
        // The flag, tank and man cases use an index other than 0, so a mix-up between entries of a
        // group would show.
        flags[2].SetPosition(c.world);
        pComputed = &g_vFlagMarkers[2], pRead = &g_vFlagPositions[2], pTexture = g_pFlagMarkerTextures[2];
        u0 = 10;
        break;
    case Kind::EnemyTank:
        enemies[3].SetPosition(c.world);
        pComputed = &g_vEnemyTankMarkers[3], pRead = &g_vEnemyTankPositions[3];
        pTexture = g_pEnemyTankMarkerTextures[3];
        u0 = 20;
        break;
    case Kind::AIMan:
        men[1].SetPosition(c.world);
        pComputed = &g_vAIMenMarkers[1], pRead = &g_vAIMenPositions[1], pTexture = g_pAIMenMarkerTextures[1];
        v0 = 10;
        break;
    }

    const std::vector<Quad> quads = Frame();
    // Compared exactly and with its height, because the position is read unchanged; only the
    // mapped point drops y.
    EXPECT_EQ(*pRead, c.world);
    EXPECT_FLOAT_EQ(pComputed->x, c.left);
    EXPECT_FLOAT_EQ(pComputed->y, c.top);
    const Quad* pQuad = nullptr;
    for (const Quad& q : quads)
        if (q.pTexture == pTexture) pQuad = &q;
    ASSERT_NE(pQuad, nullptr);
    EXPECT_FLOAT_EQ(pQuad->left, c.left);
    EXPECT_FLOAT_EQ(pQuad->top, c.top);
    EXPECT_FLOAT_EQ(pQuad->right, c.left + 10);
    EXPECT_FLOAT_EQ(pQuad->bottom, c.top + 10);
    EXPECT_FLOAT_EQ(pQuad->u0, u0 / 32);
    EXPECT_FLOAT_EQ(pQuad->v0, v0 / 32);
    EXPECT_FLOAT_EQ(pQuad->u1, (u0 + 10) / 32);
    EXPECT_FLOAT_EQ(pQuad->v1, (v0 + 10) / 32);
}

INSTANTIATE_TEST_SUITE_P(Cases, MiniMapPlacement, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must stay unique after the replacement. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(MiniMapTest, InactiveObjectsHaveNoMarkerButTheirPositionsAreStillRead) {
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    flags[1].bActive = false;    // taken
    men[3].bActive = false;      // killed
    enemies[4].bActive = false;  // not in this level
    flags[1].SetPosition(D3DXVECTOR3(8, 0, 4));
    men[3].SetPosition(D3DXVECTOR3(-8, 0, 4));
    enemies[4].SetPosition(D3DXVECTOR3(4, 0, -8));
    player.bActive = false;

    auto drawn = [](const std::vector<Quad>& quads, IDirect3DTexture9* p) {
        for (const Quad& q : quads)
            if (q.pTexture == p) return true;
        return false;
    };
    std::vector<Quad> quads = Frame();
    // Three fewer, not four: the player is inactive too, but its marker does not depend on that.
    EXPECT_EQ(quads.size(), 1u + FLAG_COUNT + ENEMY_TANK_COUNT + AI_MEN_COUNT - 3);
    EXPECT_FALSE(drawn(quads, g_pFlagMarkerTextures[1]));
    EXPECT_FALSE(drawn(quads, g_pAIMenMarkerTextures[3]));
    EXPECT_FALSE(drawn(quads, g_pEnemyTankMarkerTextures[4]));
    EXPECT_TRUE(drawn(quads, g_pPlayerMarkerTexture)) << "the player's marker is always drawn";
    EXPECT_EQ(g_vFlagPositions[1], D3DXVECTOR3(8, 0, 4));
    EXPECT_EQ(g_vAIMenPositions[3], D3DXVECTOR3(-8, 0, 4));
    EXPECT_EQ(g_vEnemyTankPositions[4], D3DXVECTOR3(4, 0, -8));
    // The marker's point is worked out even though it is not drawn: 944 + 4 / 4 = 945.
    EXPECT_FLOAT_EQ(g_vEnemyTankMarkers[4].x, 945.0f);

    // Only the flags change back, showing that activity is looked at in each frame and needs no
    // new set-up.
    flags[1].bActive = men[3].bActive = enemies[4].bActive = true;
    quads = Frame();
    EXPECT_EQ(quads.size(), 1u + FLAG_COUNT + ENEMY_TANK_COUNT + AI_MEN_COUNT) << "back when active again";
    EXPECT_TRUE(drawn(quads, g_pFlagMarkerTextures[1]));
}

TEST_F(MiniMapTest, AnotherPictureSizeMovesThePictureAndItsCentre) {
    // 99 by 60: the picture starts at 1024 - 99 and the origin half a pixel off.
    std::filesystem::create_directories(dir / "textures");
    Write("textures/map.bmp", Bmp24(99, 60, [](int, int) { return 0x406020u; }));
    // The pictures are opened relative to the working folder, so both must be in the scratch
    // folder before InitialiseMiniMap runs there.
    std::filesystem::copy_file(std::filesystem::path(TREADMOOR_RUN_DIR) / "mapsprites.bmp", dir / "mapsprites.bmp");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    Frame();
    EXPECT_EQ(Record().copies.back().destRect.left, 925);
    EXPECT_EQ(Record().copies.back().destRect.right, 1024);
    // A tank is used because its corner sits on the mapped point itself, with no half-marker
    // shift: 925 + 99 / 2 = 974.5 across and 60 / 2 = 30 down.
    EXPECT_FLOAT_EQ(g_vEnemyTankMarkers[0].x, 925 + 49.5f);
    EXPECT_FLOAT_EQ(g_vEnemyTankMarkers[0].y, 30.0f);
}

TEST_F(MiniMapTest, WithoutItsPicturesTheMapDrawsNothing) {
    ASSERT_EQ(chdir(dir.c_str()), 0) << "a folder without the game's pictures";
    EXPECT_EQ(InitialiseMiniMap(), E_FAIL);
    // The whole output is compared, so a further message, such as one about the marker sheet,
    // would fail the test.
    EXPECT_EQ(pt::DebugOutput(), "Unable to load the following bitmap using GDI:\n./textures/map.bmp\n");
    EXPECT_EQ(g_pPlayerMarkerTexture, nullptr);
    const size_t copies = Record().copies.size();
    player.SetPosition(D3DXVECTOR3(1, 2, 3));
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(Record().copies.size(), copies);
    EXPECT_EQ(g_vPlayerPosition, D3DXVECTOR3(1, 2, 3)) << "positions are read all the same";
}

TEST_F(MiniMapTest, AMissingPictureWithMarkersStillDrawsNoMarkers) {
    std::filesystem::copy_file(std::filesystem::path(TREADMOOR_RUN_DIR) / "mapsprites.bmp", dir / "mapsprites.bmp");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(InitialiseMiniMap(), E_FAIL);
    // Set-up carries on to the markers after the map picture fails, so the empty frame below comes
    // from the missing map and not from missing sprites.
    EXPECT_NE(g_playerMarker.pSprite, nullptr);
    EXPECT_TRUE(Frame().empty()) << "markers without their map would float in the corner";
}

TEST_F(MiniMapTest, ShorterSceneListsAndMissingTanksAreSkipped) {
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    g_vecFlags.resize(2);
    g_vecAIMen.clear();
    g_pEnemyTanks[1] = nullptr;
    g_pPlayerTank = nullptr;
    const std::vector<Quad> quads = Frame();
    // Two flags and all tanks but the null one remain; neither the player nor the men add a quad.
    EXPECT_EQ(quads.size(), 2u + ENEMY_TANK_COUNT - 1);
}

TEST_F(MiniMapTest, EachFrameGivesBackTheBackBufferItAskedFor) {
    ASSERT_EQ(InitialiseMiniMap(), S_OK);
    IDirect3DSurface9* pBackBuffer = g_pDirectXManager->GetBackBuffer();
    ASSERT_NE(pBackBuffer, nullptr);
    // AddRef returns the count after adding, so subtracting one gives the count before the call,
    // and the Release undoes the probe. One reference kept per frame would show as three more
    // after the loop.
    const ULONG refs = pBackBuffer->AddRef() - 1;
    pBackBuffer->Release();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(pBackBuffer->AddRef() - 1, refs);
    pBackBuffer->Release();
    // The second Release gives back the reference that came with GetBackBuffer; the first only
    // undoes the AddRef in the check.
    pBackBuffer->Release();
}

}  // namespace
