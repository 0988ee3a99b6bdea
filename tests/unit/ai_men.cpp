// The missile man on the null device: loading his mesh, turning to face the
// target, the range states, and the world matrix and box his Render builds.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy_scene_test.h"
#include "entities/AIMen.h"

namespace pt = platform::testing;
using enemytest::MatrixNear;
using enemytest::PI;
using enemytest::VectorNear;

namespace {

class AIMenTest : public enemytest::SceneTest {};

TEST_F(AIMenTest, ANewManIsIdleWithFullHealth) {
    CAIMen man;
    EXPECT_EQ(man.GetState(), AI_MEN_IDLE);
    EXPECT_EQ(man.nHealth, FULL_HEALTH);
    EXPECT_EQ(man.pBoundingBox, nullptr);
    EXPECT_TRUE(man.bActive);
}

TEST_F(AIMenTest, LoadReadsTheMissileManAndMeasuresHisBox) {
    UseRunFolder();
    CAIMen man;
    man.SetScale(2.0f);
    ASSERT_TRUE(man.Load(pDevice));
    EXPECT_TRUE(pt::MessageBoxes().empty());
    ASSERT_NE(man.pMesh, nullptr);
    EXPECT_NE(man.pMesh->pD3DXMesh, nullptr);
    ASSERT_NE(man.pBoundingBox, nullptr);
    // The box is measured from the mesh at the man's scale.
    CAIMen unscaled;
    unscaled.SetScale(1.0f);
    ASSERT_TRUE(unscaled.Load(pDevice));
    EXPECT_TRUE(VectorNear(man.pBoundingBox->aabb.vLocalMax, unscaled.pBoundingBox->aabb.vLocalMax * 2.0f));
    EXPECT_TRUE(VectorNear(man.pBoundingBox->aabb.vLocalMin, unscaled.pBoundingBox->aabb.vLocalMin * 2.0f));
    EXPECT_GT(man.pBoundingBox->aabb.vLocalMax.y, man.pBoundingBox->aabb.vLocalMin.y);
}

TEST_F(AIMenTest, AMissingMeshFailsTheLoadAfterItsMessageAndBuildsNoBox) {
    UseScratchFolder();
    CAIMen man;
    man.SetScale(1.0f);
    EXPECT_FALSE(man.Load(pDevice));
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "X mesh loading FAILED: missileman.X");
    EXPECT_EQ(man.pBoundingBox, nullptr);
    // Nothing to copy out: the caller gets an empty box, which meets nothing.
    AABB box;
    box.fScale = 7.0f;
    box.vWorldMin = D3DXVECTOR3(-5, -5, -5);
    box.vWorldMax = D3DXVECTOR3(5, 5, 5);
    man.GetBoundingBox(box);
    EXPECT_EQ(box.fScale, 1.0f);
    EXPECT_GT(box.vWorldMin.x, box.vWorldMax.x);
}

// ---------------------------------------------------------------- facing

struct FacingCase {
    const char* name;
    D3DXVECTOR3 vToTarget;  // from the man
    float fYaw;
};

class AIMenFacingTest : public AIMenTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(AIMenFacingTest, TurnsToTheHeadingOfTheTarget) {
    const FacingCase& c = GetParam();
    CAIMen man;
    const D3DXVECTOR3 vHome(270.0f, 107.0f, -270.0f);
    man.SetPosition(vHome);
    man.Update(0.02f, vHome + c.vToTarget);
    EXPECT_NEAR(man.fYaw, c.fYaw, 1e-5f);
    // A man stands where the game put him.
    EXPECT_EQ(man.vPosition, vHome);
    // Drawn, his nose (+z) points along the horizontal line to the target.
    man.SetScale(1.0f);
    man.Render(pDevice);
    D3DXVECTOR3 vFlat(c.vToTarget.x, 0.0f, c.vToTarget.z);
    D3DXVec3Normalize(&vFlat, &vFlat);
    EXPECT_TRUE(VectorNear(enemytest::Row(man.matWorld, 2), vFlat));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, AIMenFacingTest,
    ::testing::Values(FacingCase{"AlongPlusZ", {0, 0, 40}, 0.0f}, FacingCase{"AlongPlusX", {40, 0, 0}, PI / 2},
                      FacingCase{"AlongMinusX", {-40, 0, 0}, -PI / 2},
                      FacingCase{"AlongMinusZ", {0, 0, -40}, PI},
                      FacingCase{"AheadRightAndBelow", {30, -100, 30}, PI / 4},
                      FacingCase{"BehindLeft", {-30, 5, -30}, -3 * PI / 4}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- range

TEST_F(AIMenTest, RangeStateFollowsTheThreeDimensionalDistance) {
    struct Step {
        D3DXVECTOR3 vToTarget;
        int nState;  // after the Update
    };
    const Step steps[] = {
        {{0, 0, 400}, AI_MEN_IDLE},
        {{0, 0, 300.0f}, AI_MEN_IN_RANGE},     // exactly in range
        {{300.0f, 0, 0}, AI_MEN_IN_RANGE},     // stays at the limit
        {{0, 0, -100}, AI_MEN_IN_RANGE},
        {{0, 0, 300.01f}, AI_MEN_IDLE},        // just beyond
        {{250, -200, 0}, AI_MEN_IDLE},         // 250 across but 320 away
        {{180, -240, 0}, AI_MEN_IN_RANGE},     // exactly 300 along a slant
        {{250, -200, 0}, AI_MEN_IDLE},
    };
    CAIMen man;
    const D3DXVECTOR3 vHome(-270.0f, 107.0f, 270.0f);
    man.SetPosition(vHome);
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        man.Update(0.02f, vHome + steps[i].vToTarget);
        EXPECT_EQ(man.GetState(), steps[i].nState) << "step " << i;
        EXPECT_NEAR(man.fTargetDistance, D3DXVec3Length(&steps[i].vToTarget), 1e-3f) << "step " << i;
    }
    // Nothing he does touches his health: one hit takes him out instead.
    EXPECT_EQ(man.nHealth, FULL_HEALTH);
}

TEST_F(AIMenTest, AnInactiveManStillTurnsAndChangesState) {
    CAIMen man;
    man.SetPosition(D3DXVECTOR3(270, 107, 270));
    man.bActive = false;
    man.Update(0.02f, D3DXVECTOR3(270 + 100, 107, 270));
    EXPECT_EQ(man.GetState(), AI_MEN_IN_RANGE);
    EXPECT_NEAR(man.fYaw, PI / 2, 1e-5f);
}

TEST(AIMenState, AStateOutsideTheTwoIsLeftAlone) {
    EXPECT_EQ(NextAIMenState(7, 10.0f), 7);
    EXPECT_EQ(NextAIMenState(-1, 1000.0f), -1);
}

// ---------------------------------------------------------------- drawing

TEST_F(AIMenTest, RenderDrawsHimScaledTurnedAndPlacedWithHisBoxAroundHim) {
    UseRunFolder();
    CAIMen man;
    man.SetScale(1.5f);
    ASSERT_TRUE(man.Load(pDevice));
    const D3DXVECTOR3 vHome(270.0f, 107.0f, 270.0f);
    man.SetPosition(vHome);
    man.Update(0.02f, vHome + D3DXVECTOR3(-50, 0, 0));  // faces -x
    size_t before = Record().frameDraws.size();
    man.Render(pDevice);

    D3DXMATRIX expected = enemytest::Scaling(1.5f) * enemytest::RotationY(-PI / 2) *
                          enemytest::Translation(vHome.x, vHome.y, vHome.z);
    EXPECT_TRUE(MatrixNear(man.matWorld, expected));
    ASSERT_EQ(Record().frameDraws.size(), before + man.pMesh->dwNumMaterials);
    EXPECT_GT(man.pMesh->dwNumMaterials, 0u);
    EXPECT_TRUE(MatrixNear(D3DXMATRIX(Record().frameDraws.back().state.world), man.matWorld, 0.0f));

    // The collision rules see the box where he stands: turned a quarter, his
    // local z becomes world -x, and x becomes +z. The box was measured at his
    // scale, so it is carried without scaling it again.
    AABB box;
    man.GetBoundingBox(box);
    const D3DXVECTOR3 vMin = box.vLocalMin, vMax = box.vLocalMax;
    EXPECT_TRUE(VectorNear(box.vWorldMin, vHome + D3DXVECTOR3(-vMax.z, vMin.y, vMin.x), 1e-3f));
    EXPECT_TRUE(VectorNear(box.vWorldMax, vHome + D3DXVECTOR3(-vMin.z, vMax.y, vMax.x), 1e-3f));
}

TEST_F(AIMenTest, DeletingThroughTheBaseFreesTheMeshAndTheBox) {
    UseRunFolder();
    unsigned buffersBefore = Record().liveVertexBuffers;
    CGameObject* pObject = new CAIMen;
    static_cast<CAIMen*>(pObject)->SetScale(1.0f);
    ASSERT_TRUE(pObject->Load(pDevice));
    EXPECT_GT(Record().liveVertexBuffers, buffersBefore);
    delete pObject;
    EXPECT_EQ(Record().liveVertexBuffers, buffersBefore);
}

}  // namespace
