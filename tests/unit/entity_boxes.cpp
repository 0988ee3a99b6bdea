// Every scene object that has no collision box (never loaded, or its mesh
// failed to load) hands out an empty box, whatever the caller's record held
// before, so that it meets nothing in the collision rules.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/EnemyTankCanon.h"
#include "entities/EnemyTankTower.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "entities/PlayerTankTower.h"
#include "entities/SkyBox.h"
#include "entities/StaticMesh.h"
#include "render/BoundingBox.h"

namespace {

template <typename T>
void BoxOf(AABB& out) {
    T object;
    object.GetBoundingBox(out);
}

struct BoxlessCase {
    const char* name;
    std::function<void(AABB&)> fnGetBox;
};

TEST(EntityBoxes, WithoutABoxEveryObjectHandsOutAnEmptyOne) {
    const BoxlessCase cases[] = {
        {"EnemyTank", BoxOf<CEnemyTank>},         {"EnemyTankTower", BoxOf<CEnemyTankTower>},
        {"EnemyTankCanon", BoxOf<CEnemyTankCanon>}, {"AIMen", BoxOf<CAIMen>},
        {"AIMenLauncher", BoxOf<CAIMenLauncher>}, {"PlayerTank", BoxOf<CPlayerTank>},
        {"PlayerTankTower", BoxOf<CPlayerTankTower>}, {"PlayerTankCanon", BoxOf<CPlayerTankCanon>},
        {"Bullet", BoxOf<CBullet>},               {"StaticMesh", BoxOf<CStaticMesh>},
        {"SkyBox", BoxOf<CSkyBox>},
    };
    for (const BoxlessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's record still holds the box of the object it asked before.
        AABB box;
        box.vLocalMin = box.vWorldMin = D3DXVECTOR3(-50, -50, -50);
        box.vLocalMax = box.vWorldMax = D3DXVECTOR3(50, 50, 50);
        box.fScale = 7.0f;
        c.fnGetBox(box);
        EXPECT_EQ(box.vWorldMin, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
        EXPECT_EQ(box.vWorldMax, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
        EXPECT_EQ(box.vLocalMin, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
        EXPECT_EQ(box.vLocalMax, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
        EXPECT_EQ(box.fScale, 1.0f);
        AABB around;
        around.vWorldMin = D3DXVECTOR3(-1e30f, -1e30f, -1e30f);
        around.vWorldMax = D3DXVECTOR3(1e30f, 1e30f, 1e30f);
        EXPECT_FALSE(BoxesOverlap(&box, &around));
        EXPECT_FALSE(BoxesOverlap(&around, &box));
    }
}

}  // namespace
