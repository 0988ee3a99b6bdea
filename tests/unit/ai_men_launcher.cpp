// The missile launcher on the null device: loading, the elevation towards the
// target, and the frame it is drawn in: the man's world matrix of the frame
// before, with the elevation measured from where it was last drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemy_scene_test.h"
#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"

namespace pt = platform::testing;
using enemytest::MatrixNear;
using enemytest::PI;
using enemytest::Row;
using enemytest::VectorNear;

namespace {

// The game's offset of the launcher in the man's frame.
const D3DXVECTOR3 LAUNCHER_OFFSET(2.0f, 2.7f, 0.7f);

class LauncherTest : public enemytest::SceneTest {};

TEST_F(LauncherTest, LoadReadsTheLauncherMeshAndBox) {
    UseRunFolder();
    CAIMenLauncher launcher;
    launcher.SetScale(1.0f);
    ASSERT_TRUE(launcher.Load(pDevice));
    EXPECT_TRUE(pt::MessageBoxes().empty());
    ASSERT_NE(launcher.pBoundingBox, nullptr);
    AABB box;
    launcher.GetBoundingBox(box);
    EXPECT_GT(box.vLocalMax.z, box.vLocalMin.z);
    EXPECT_EQ(launcher.fElevation, 0.0f);
}

TEST_F(LauncherTest, AMissingMeshFailsTheLoadAndBuildsNoBox) {
    UseScratchFolder();
    CAIMenLauncher launcher;
    launcher.SetScale(1.0f);
    EXPECT_FALSE(launcher.Load(pDevice));
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "X mesh loading FAILED: Launcher.X");
    EXPECT_EQ(launcher.pBoundingBox, nullptr);
}

// ---------------------------------------------------------------- elevation

struct ElevationCase {
    const char* name;
    D3DXVECTOR3 vFromLauncher;  // target minus launcher
    float fDegrees;
};

class LauncherElevationTest : public LauncherTest, public ::testing::WithParamInterface<ElevationCase> {};

TEST_P(LauncherElevationTest, TiltsByTheArcTangentOfTheDropOverTheDistance) {
    const ElevationCase& c = GetParam();
    const D3DXVECTOR3 vLauncher(272.0f, 109.7f, -269.3f);
    // Where the launcher stood when last drawn is all that counts.
    CAIMenLauncher launcher;
    launcher.SetScale(1.0f);
    D3DXMatrixTranslation(&launcher.matWorld, vLauncher.x, vLauncher.y, vLauncher.z);
    // The man faces the target; where his new frame lies does not enter the aim.
    float fHeading = std::atan2(c.vFromLauncher.x, c.vFromLauncher.z);
    D3DXMATRIX matMan = enemytest::RotationY(fHeading) * enemytest::Translation(-1000, -1000, -1000);
    launcher.Update(LAUNCHER_OFFSET, vLauncher + c.vFromLauncher, matMan);
    EXPECT_NEAR(launcher.fElevation * 180.0f / PI, c.fDegrees, 1e-3f);
    EXPECT_TRUE(VectorNear(launcher.vToTarget, c.vFromLauncher, 1e-3f));

    // Drawn on that man, the launcher's z axis dips below the horizon by the
    // angle, along the man's heading.
    launcher.Render(pDevice);
    D3DXVECTOR3 vAim = Row(launcher.matWorld, 2);
    EXPECT_NEAR(std::asin(-vAim.y) * 180.0f / PI, c.fDegrees, 1e-3f);
    if (c.vFromLauncher.x != 0.0f || c.vFromLauncher.z != 0.0f) {
        EXPECT_NEAR(std::atan2(vAim.x, vAim.z), fHeading, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LauncherElevationTest,
    ::testing::Values(ElevationCase{"Level", {0, 0, 120}, 0.0f},
                      ElevationCase{"LevelToTheSide", {-200, 0, 0}, 0.0f},
                      // 100 down over a full distance of 141.42: less than the 45 of the line.
                      ElevationCase{"HundredBelowAHundredAway", {100, -100, 0}, 35.2644f},
                      ElevationCase{"HundredBelowDiagonally", {-70.7107f, -100, 70.7107f}, 35.2644f},
                      ElevationCase{"Above", {0, 50, 50}, -35.2644f},
                      ElevationCase{"StraightBelow", {0, -80, 0}, 45.0f}),
    [](const ::testing::TestParamInfo<ElevationCase>& info) { return std::string(info.param.name); });

TEST(LauncherAim, ATargetAtTheLauncherKeepsTheTiltItHas) {
    const D3DXVECTOR3 v(1, 2, 3);
    EXPECT_EQ(LauncherElevation(v, v, 0.25f), 0.25f);
    EXPECT_FALSE(std::isnan(LauncherElevation(v, v, 0.0f)));
}

// ---------------------------------------------------------------- the frame it is drawn in

TEST_F(LauncherTest, RenderIsScaleTiltOffsetTimesTheParentAndCarriesNoBox) {
    UseRunFolder();
    CAIMenLauncher launcher;
    launcher.SetScale(1.25f);
    ASSERT_TRUE(launcher.Load(pDevice));
    launcher.SetPosition(D3DXVECTOR3(0, 0, 0));
    AABB before;
    launcher.GetBoundingBox(before);

    D3DXMATRIX matMan = enemytest::RotationY(0.7f) * enemytest::Translation(270, 107, 270);
    launcher.fElevation = 0.3f;
    D3DXMATRIX matDrawnBefore = launcher.matWorld;
    launcher.Update(LAUNCHER_OFFSET, D3DXVECTOR3(0, 0, 0), matMan);
    EXPECT_EQ(launcher.matWorld, matDrawnBefore);  // the parent waits for the draw
    float fElevation = launcher.fElevation;
    size_t draws = Record().frameDraws.size();
    launcher.Render(pDevice);

    D3DXMATRIX expected = enemytest::Scaling(1.25f) * enemytest::RotationX(fElevation) *
                          enemytest::Translation(2.0f, 2.7f, 0.7f) * matMan;
    EXPECT_TRUE(MatrixNear(launcher.matWorld, expected));
    EXPECT_GT(Record().frameDraws.size(), draws);
    EXPECT_EQ(D3DXMATRIX(Record().frameDraws.back().state.world), launcher.matWorld);
    D3DXVECTOR3 vOffset;
    launcher.GetPosition(vOffset);
    EXPECT_EQ(vOffset, LAUNCHER_OFFSET);
    // Never carried into the world: the world box stays as Load left it.
    AABB after;
    launcher.GetBoundingBox(after);
    EXPECT_EQ(after.vWorldMin, before.vWorldMin);
    EXPECT_EQ(after.vWorldMax, before.vWorldMax);
}

// The game's order for one man over several frames of play: the man's
// Update, the launcher's Update with the man's matWorld, then the man's and
// the launcher's Render. The man turns each frame as the target circles him.
TEST_F(LauncherTest, TheLauncherRidesOnTheMansFrameOfTheFrameBefore) {
    UseRunFolder();
    CAIMen man;
    man.SetScale(1.0f);
    ASSERT_TRUE(man.Load(pDevice));
    man.SetPosition(D3DXVECTOR3(270, 107, -270));
    CAIMenLauncher launcher;
    launcher.SetScale(1.0f);
    ASSERT_TRUE(launcher.Load(pDevice));
    launcher.matParent = man.matWorld;  // as the game does at creation
    launcher.SetPosition(D3DXVECTOR3(0, 0, 0));

    std::vector<D3DXMATRIX> manWorlds;
    std::vector<D3DXMATRIX> launcherWorlds;
    // Frame 0 is the get-ready countdown: drawn, not updated.
    man.Render(pDevice);
    launcher.Render(pDevice);
    manWorlds.push_back(man.matWorld);
    launcherWorlds.push_back(launcher.matWorld);
    for (int nFrame = 1; nFrame <= 6; nFrame++) {
        float fAngle = 0.5f * float(nFrame);
        D3DXVECTOR3 vTarget = man.vPosition + D3DXVECTOR3(150 * std::sin(fAngle), -60, 150 * std::cos(fAngle));
        man.Update(0.02f, vTarget);
        D3DXVECTOR3 vDrawnAt = Row(launcherWorlds.back(), 3);
        launcher.Update(LAUNCHER_OFFSET, vTarget, man.matWorld);
        // Aimed from where the last draw put it, not from where it will be.
        EXPECT_NEAR(launcher.fElevation, LauncherElevation(vDrawnAt, vTarget, 0.0f), 1e-6f) << nFrame;
        man.Render(pDevice);
        launcher.Render(pDevice);
        D3DXMATRIX expected = enemytest::RotationX(launcher.fElevation) *
                              enemytest::Translation(2.0f, 2.7f, 0.7f) * manWorlds.back();
        EXPECT_TRUE(MatrixNear(launcher.matWorld, expected)) << nFrame;
        // The man himself faces this frame's target.
        EXPECT_NEAR(man.fYaw, std::atan2(std::sin(fAngle), std::cos(fAngle)), 1e-5f) << nFrame;
        manWorlds.push_back(man.matWorld);
        launcherWorlds.push_back(launcher.matWorld);
    }
    // One frame behind: the launcher's heading is the man's of the frame before.
    D3DXVECTOR3 vLauncherRight = Row(launcherWorlds.back(), 0);
    EXPECT_TRUE(VectorNear(vLauncherRight, Row(manWorlds[manWorlds.size() - 2], 0)));
    EXPECT_FALSE(VectorNear(vLauncherRight, Row(manWorlds.back(), 0)));
    // Above its target, it points down.
    EXPECT_GT(launcher.fElevation, 0.0f);
    EXPECT_LT(Row(launcher.matWorld, 2).y, 0.0f);
}

}  // namespace
