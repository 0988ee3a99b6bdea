// The enemy turret and gun on the null device: loading with the file the game
// sets, the gun's muzzle distance and elevation limits, and the frames they
// are drawn in: the turret one frame behind its hull, the gun two.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemy_scene_test.h"
#include "entities/EnemyTank.h"
#include "entities/EnemyTankCanon.h"
#include "entities/EnemyTankTower.h"

namespace pt = platform::testing;
using enemytest::MatrixNear;
using enemytest::PI;
using enemytest::Row;
using enemytest::Translation;
using enemytest::VectorNear;

namespace {

// The game's offsets: the turret in the hull's frame, the gun in the turret's.
const D3DXVECTOR3 TOWER_OFFSET(0.0f, 2.8f, -2.0f);
const D3DXVECTOR3 CANON_OFFSET(0.0f, 0.0f, 4.0f);

class EnemyPartsTest : public enemytest::SceneTest {};

TEST_F(EnemyPartsTest, BothPartsLoadTheFileTheGameSets) {
    UseRunFolder();
    CEnemyTankTower tower;
    tower.SetScale(1.0f);
    tower.SetMeshFile("AItank_tower.X");
    ASSERT_TRUE(tower.Load(pDevice));
    CEnemyTankCanon canon;
    canon.SetScale(1.0f);
    canon.SetMeshFile("tank_canon.X");
    ASSERT_TRUE(canon.Load(pDevice));
    EXPECT_TRUE(pt::MessageBoxes().empty());
    ASSERT_NE(tower.pBoundingBox, nullptr);
    ASSERT_NE(canon.pBoundingBox, nullptr);
    EXPECT_EQ(tower.strMeshFile, "AItank_tower.X");
    EXPECT_EQ(canon.strMeshFile, "tank_canon.X");
}

TEST_F(EnemyPartsTest, AMissingMeshFailsEitherLoadAndBuildsNoBox) {
    UseScratchFolder();
    CEnemyTankTower tower;
    tower.SetScale(1.0f);
    tower.SetMeshFile("AItank_tower.X");
    EXPECT_FALSE(tower.Load(pDevice));
    EXPECT_EQ(tower.pBoundingBox, nullptr);
    CEnemyTankCanon canon;
    canon.SetScale(1.0f);
    canon.SetMeshFile("tank_canon.X");
    canon.fMuzzleDistance = -3.0f;
    EXPECT_FALSE(canon.Load(pDevice));
    EXPECT_EQ(canon.pBoundingBox, nullptr);
    EXPECT_EQ(canon.fMuzzleDistance, -3.0f);  // no box, no muzzle
    ASSERT_EQ(pt::MessageBoxes().size(), 2u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "X mesh loading FAILED: AItank_tower.X");
    EXPECT_EQ(pt::MessageBoxes()[1].text, "X mesh loading FAILED: tank_canon.X");

    // The mesh Load made can still take a file that exists, without a box.
    UseRunFolder();
    EXPECT_TRUE(tower.LoadMesh(pDevice, "AItank_tower.X"));
    EXPECT_NE(tower.pMesh->pD3DXMesh, nullptr);
    EXPECT_EQ(tower.pBoundingBox, nullptr);
    // Before any Load there is no mesh to load into.
    CEnemyTankCanon bare;
    EXPECT_FALSE(bare.LoadMesh(pDevice, "tank_canon.X"));
    EXPECT_EQ(bare.strMeshFile, "tank_canon.X");
}

TEST_F(EnemyPartsTest, TheMuzzleIsTheFrontOfTheScaledBox) {
    UseRunFolder();
    float fMuzzle[2];
    const float scales[2] = {1.0f, 2.0f};
    for (int i = 0; i < 2; i++) {
        CEnemyTankCanon canon;
        canon.SetScale(scales[i]);
        canon.SetMeshFile("tank_canon.X");
        ASSERT_TRUE(canon.Load(pDevice));
        AABB box;
        canon.GetBoundingBox(box);
        EXPECT_EQ(canon.fMuzzleDistance, box.vLocalMax.z);
        fMuzzle[i] = canon.fMuzzleDistance;
    }
    EXPECT_GT(fMuzzle[0], 1.0f);
    EXPECT_NEAR(fMuzzle[1], 2.0f * fMuzzle[0], 1e-5f);
}

// ---------------------------------------------------------------- elevation

struct ElevationCase {
    const char* name;
    bool bLower;
    bool bRaise;
    int nCalls;
    float fElevation;  // after the calls, from 0
};

class CanonElevationTest : public EnemyPartsTest, public ::testing::WithParamInterface<ElevationCase> {};

TEST_P(CanonElevationTest, StepsADegreeACallWithinItsLimits) {
    const ElevationCase& c = GetParam();
    CEnemyTankCanon canon;
    EXPECT_EQ(canon.fElevation, 0.0f);
    D3DXMATRIX matParent = Translation(1, 2, 3);
    for (int i = 0; i < c.nCalls; i++) canon.Update(0.02f, CANON_OFFSET, c.bLower, c.bRaise, matParent);
    EXPECT_EQ(canon.fElevation, c.fElevation);
    EXPECT_EQ(canon.matParent, matParent);
    D3DXVECTOR3 vOffset;
    canon.GetOffset(vOffset);
    EXPECT_EQ(vOffset, CANON_OFFSET);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CanonElevationTest,
    ::testing::Values(ElevationCase{"LowerToTheLimit", true, false, 12, 12.0f},
                      ElevationCase{"LowerPastTheLimit", true, false, 13, 12.0f},
                      ElevationCase{"LowerLong", true, false, 40, 12.0f},
                      ElevationCase{"RaiseToTheLimit", false, true, 18, -18.0f},
                      ElevationCase{"RaisePastTheLimit", false, true, 19, -18.0f},
                      ElevationCase{"BothTogether", true, true, 5, 0.0f},
                      // What the game passes in every frame of play.
                      ElevationCase{"Neither", false, false, 30, 0.0f}),
    [](const ::testing::TestParamInfo<ElevationCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- drawing

TEST_F(EnemyPartsTest, EachPartIsDrawnAtItsOffsetInItsParentsFrame) {
    UseRunFolder();
    CEnemyTankTower tower;
    tower.SetScale(1.0f);
    tower.SetMeshFile("AItank_tower.X");
    ASSERT_TRUE(tower.Load(pDevice));
    CEnemyTankCanon canon;
    canon.SetScale(1.0f);
    canon.SetMeshFile("tank_canon.X");
    ASSERT_TRUE(canon.Load(pDevice));
    AABB canonBox;
    canon.GetBoundingBox(canonBox);

    // The offset SetOffset gives lasts until the first Update.
    tower.SetOffset(D3DXVECTOR3(9, 9, 9));
    D3DXMATRIX matHull = enemytest::RotationY(PI / 3) * Translation(100, 20, -50);
    tower.Update(0.02f, TOWER_OFFSET, matHull);
    D3DXVECTOR3 vOffset;
    tower.GetOffset(vOffset);
    EXPECT_EQ(vOffset, TOWER_OFFSET);
    tower.Render(pDevice);
    EXPECT_TRUE(MatrixNear(tower.matWorld, Translation(0, 2.8f, -2) * matHull));
    EXPECT_EQ(D3DXMATRIX(Record().frameDraws.back().state.world), tower.matWorld);
    D3DXVECTOR3 vTowerAt;
    tower.GetWorldPosition(vTowerAt);
    EXPECT_EQ(vTowerAt, Row(tower.matWorld, 3));

    canon.Update(0.02f, CANON_OFFSET, true, false, tower.matWorld);  // lowered one degree
    canon.Render(pDevice);
    D3DXMATRIX expected = enemytest::RotationX(1.0f * 0.0174532924f) * Translation(0, 0, 4) * tower.matWorld;
    EXPECT_TRUE(MatrixNear(canon.matWorld, expected));
    EXPECT_EQ(D3DXMATRIX(Record().frameDraws.back().state.world), canon.matWorld);
    // A positive elevation points the barrel down.
    EXPECT_LT(Row(canon.matWorld, 2).y, 0.0f);
    D3DXVECTOR3 vDirection;
    canon.GetDirection(vDirection);
    EXPECT_EQ(vDirection, D3DXVECTOR3(0, 0, 1));

    // Neither part carries its box into the world.
    AABB after;
    canon.GetBoundingBox(after);
    EXPECT_EQ(after.vWorldMin, canonBox.vWorldMin);
    EXPECT_EQ(after.vWorldMax, canonBox.vWorldMax);
}

TEST_F(EnemyPartsTest, ScaleComesBeforeTheOffsetAndTheParent) {
    CEnemyTankTower tower;
    tower.SetScale(2.0f);
    tower.Update(0.02f, TOWER_OFFSET, Translation(5, 0, 0));
    tower.Render(pDevice);
    EXPECT_TRUE(MatrixNear(tower.matWorld, enemytest::Scaling(2.0f) * Translation(0, 2.8f, -2) * Translation(5, 0, 0)));
    CEnemyTankCanon canon;
    canon.SetScale(0.5f);
    canon.Update(0.02f, CANON_OFFSET, false, true, Translation(0, 7, 0));
    canon.Render(pDevice);
    EXPECT_TRUE(MatrixNear(canon.matWorld, enemytest::Scaling(0.5f) * enemytest::RotationX(-0.0174532924f) *
                                               Translation(0, 0, 4) * Translation(0, 7, 0)));
}

// The game's order for one tank over frames of play: the hull's Update and
// SetHeight, the turret's Update with the hull's matWorld, the gun's with the
// turret's, the hull's FollowTerrain; then the hull, turret and gun drawn.
// The target circles the hull, so it turns every frame.
TEST_F(EnemyPartsTest, TheTurretIsDrawnOneFrameBehindTheHullAndTheGunTwo) {
    UseRunFolder();
    MakeTerrain([](float, float) { return 30.0f; });
    CEnemyTank hull;
    hull.SetScale(1.0f);
    ASSERT_TRUE(hull.Load(pDevice));
    hull.SetPosition(D3DXVECTOR3(0, 32.11f, 0));
    CEnemyTankTower tower;
    tower.SetScale(1.0f);
    tower.SetMeshFile("AItank_tower.X");
    ASSERT_TRUE(tower.Load(pDevice));
    tower.SetOffset(TOWER_OFFSET);
    CEnemyTankCanon canon;
    canon.SetScale(1.0f);
    canon.SetMeshFile("tank_canon.X");
    ASSERT_TRUE(canon.Load(pDevice));
    canon.SetOffset(CANON_OFFSET);

    std::vector<D3DXMATRIX> hullWorlds, towerWorlds, canonWorlds;
    auto Draw = [&]() {
        hull.Render(pDevice);
        tower.Render(pDevice);
        canon.Render(pDevice);
        hullWorlds.push_back(hull.matWorld);
        towerWorlds.push_back(tower.matWorld);
        canonWorlds.push_back(canon.matWorld);
    };
    Draw();  // the get-ready countdown draws before any Update
    for (int nFrame = 1; nFrame <= 8; nFrame++) {
        float fAngle = 0.4f * float(nFrame);
        D3DXVECTOR3 vTarget(200 * std::sin(fAngle), 32.11f, 200 * std::cos(fAngle));
        hull.Update(0.02f, vTarget);
        hull.SetHeight(g_pTerrain->getHeight(hull.vPosition.x, hull.vPosition.z) + 2.0f);
        tower.Update(0.02f, TOWER_OFFSET, hull.matWorld);
        canon.Update(0.02f, CANON_OFFSET, false, false, tower.matWorld);
        hull.FollowTerrain();
        Draw();
        SCOPED_TRACE(nFrame);
        size_t k = hullWorlds.size() - 1;
        EXPECT_TRUE(MatrixNear(towerWorlds[k], Translation(0, 2.8f, -2) * hullWorlds[k - 1]));
        EXPECT_TRUE(MatrixNear(canonWorlds[k], Translation(0, 0, 4) * towerWorlds[k - 1]));
        if (k >= 2) {
            // The muzzle: (0, 2.8, 2 + muzzle) in the hull's frame of two frames before.
            D3DXVECTOR3 vMuzzle, vExpected;
            D3DXVECTOR3 vInGun(0, 0, canon.fMuzzleDistance);
            D3DXVECTOR3 vInHull(0, 2.8f, 2.0f + canon.fMuzzleDistance);
            D3DXVec3TransformCoord(&vMuzzle, &vInGun, &canonWorlds[k]);
            D3DXVec3TransformCoord(&vExpected, &vInHull, &hullWorlds[k - 2]);
            EXPECT_TRUE(VectorNear(vMuzzle, vExpected, 1e-3f));
            // The hull has turned since: the gun does not yet point where it does.
            EXPECT_FALSE(VectorNear(Row(canonWorlds[k], 2), Row(hullWorlds[k], 2), 1e-2f));
            EXPECT_TRUE(VectorNear(Row(canonWorlds[k], 2), Row(hullWorlds[k - 2], 2), 1e-4f));
        }
    }
    EXPECT_EQ(canon.fElevation, 0.0f);
}

}  // namespace
