// The scene object base: what a new object holds, and how deleting it
// through the base tears down the derived object and what it owns; and every
// scene class of the player's side through the base: loading its file, the
// failed load, and the world box after a draw.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entities/Bullet.h"
#include "entities/GameObject.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "entities/PlayerTankTower.h"
#include "entities/SkyBox.h"
#include "entities/StaticMesh.h"
#include "player_entities_fixture.h"

namespace {

// A scene object that writes its name into a log when it is destroyed, and
// checks that its base is still whole while its own destructor runs.
class CProbe : public CGameObject {
public:
    CProbe(std::string strName, std::vector<std::string>* pLog) : strName(std::move(strName)), pLog(pLog) {}
    ~CProbe() override {
        pLog->push_back(strName + (strKind.empty() ? "" : ":" + strKind));
    }
    bool Load(IDirect3DDevice9*) override { return true; }
    void Render(IDirect3DDevice9*) override {}

    std::string strName;
    std::vector<std::string>* pLog;
};

TEST(GameObject, ANewObjectIsActiveWithNoKindAtTheOriginAndOwnsNothing) {
    std::vector<std::string> log;
    CProbe probe("probe", &log);
    EXPECT_TRUE(probe.bActive);
    EXPECT_TRUE(probe.strKind.empty());
    EXPECT_EQ(probe.pOwnedObject, nullptr);
    EXPECT_EQ(probe.vPosition, D3DXVECTOR3(0, 0, 0));
}

TEST(GameObject, DeletingThroughTheBaseRunsTheDerivedDestructorThenFreesWhatItOwns) {
    std::vector<std::string> log;
    CGameObject* pObject = new CProbe("outer", &log);
    pObject->strKind = "Flags";
    CProbe* pOwned = new CProbe("owned", &log);
    // Ownership chains: what the owned object owns goes with it.
    pOwned->pOwnedObject = new CProbe("innermost", &log);
    pObject->pOwnedObject = pOwned;

    delete pObject;
    // The derived part goes first, while the kind is still there to read.
    EXPECT_EQ(log, (std::vector<std::string>{"outer:Flags", "owned", "innermost"}));
}

TEST(GameObject, AnObjectThatOwnsNothingIsDeletedAlone) {
    std::vector<std::string> log;
    CGameObject* pObject = new CProbe("alone", &log);
    delete pObject;
    EXPECT_EQ(log, std::vector<std::string>{"alone"});
}

}  // namespace

// ---------------------------------------------------------------- every scene class through the base
namespace {

using enttest::VecNear;
using platform::testing::MessageBoxes;

// One scene class as the game sets it up: made with its file and scale,
// then placed after Load.
struct SceneClass {
    const char* name;
    const char* file;  // what Load reads from the working folder
    std::function<CGameObject*(float fScale)> make;
    std::function<void(CGameObject*, D3DXVECTOR3)> place;
    std::function<CXMesh*(CGameObject*)> mesh;
    std::function<CBoundingBox*(CGameObject*)> box;
    bool bWorldBox;  // Render carries the box into the world
};

template <typename T>
CXMesh* MeshOf(CGameObject* p) { return static_cast<T*>(p)->pMesh; }
template <typename T>
CBoundingBox* BoxOf(CGameObject* p) { return static_cast<T*>(p)->pBoundingBox; }

const SceneClass kSceneClasses[] = {
    {"Shell", "./models/Bullet.X",
     [](float s) {
         CBullet* p = new CBullet;
         p->SetMeshFile("./models/Bullet.X");
         p->SetParentMatrix(enttest::Identity());
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CBullet*>(p)->SetPosition(v); }, MeshOf<CBullet>,
     BoxOf<CBullet>, true},
    {"Missile", "./models/missile.X",
     [](float s) {
         CBullet* p = new CBullet;
         p->SetMeshFile("./models/missile.X");
         p->SetParentMatrix(enttest::Identity());
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CBullet*>(p)->SetPosition(v); }, MeshOf<CBullet>,
     BoxOf<CBullet>, true},
    {"SkyBox", "lobby_skybox.x",
     [](float s) {
         CSkyBox* p = new CSkyBox;
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CSkyBox*>(p)->SetPosition(v); }, MeshOf<CSkyBox>,
     BoxOf<CSkyBox>, true},
    {"Wall", "wall.X",
     [](float s) {
         CStaticMesh* p = new CStaticMesh;
         p->SetMeshFile("wall.X");
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CStaticMesh*>(p)->SetPosition(v); }, MeshOf<CStaticMesh>,
     BoxOf<CStaticMesh>, true},
    {"Tower", "tower.X",
     [](float s) {
         CStaticMesh* p = new CStaticMesh;
         p->SetMeshFile("tower.X");
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CStaticMesh*>(p)->SetPosition(v); }, MeshOf<CStaticMesh>,
     BoxOf<CStaticMesh>, true},
    {"Flag", "flag.X",
     [](float s) {
         CStaticMesh* p = new CStaticMesh;
         p->SetMeshFile("flag.X");
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CStaticMesh*>(p)->SetPosition(v); }, MeshOf<CStaticMesh>,
     BoxOf<CStaticMesh>, true},
    {"PlayerHull", "tankBody.X",
     [](float s) {
         CPlayerTank* p = new CPlayerTank;
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CPlayerTank*>(p)->SetPosition(v); }, MeshOf<CPlayerTank>,
     BoxOf<CPlayerTank>, true},
    {"PlayerTurret", "tank_tower.X",
     [](float s) {
         CPlayerTankTower* p = new CPlayerTankTower;
         p->SetMeshFile("tank_tower.X");
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CPlayerTankTower*>(p)->SetOffset(v); },
     MeshOf<CPlayerTankTower>, BoxOf<CPlayerTankTower>, false},
    {"PlayerGun", "tank_canon.X",
     [](float s) {
         CPlayerTankCanon* p = new CPlayerTankCanon;
         p->SetMeshFile("tank_canon.X");
         p->SetScale(s);
         return static_cast<CGameObject*>(p);
     },
     [](CGameObject* p, D3DXVECTOR3 v) { static_cast<CPlayerTankCanon*>(p)->SetOffset(v); },
     MeshOf<CPlayerTankCanon>, BoxOf<CPlayerTankCanon>, false},
};

class SceneClassTest : public enttest::EntityTest, public ::testing::WithParamInterface<SceneClass> {};

TEST_P(SceneClassTest, LoadBuildsTheMeshAndTheScaledBoxOfItsFile) {
    const SceneClass& c = GetParam();
    const float fScale = 2.5f;
    std::unique_ptr<CGameObject> pObject(c.make(fScale));
    ASSERT_TRUE(pObject->Load(pDevice));
    EXPECT_TRUE(MessageBoxes().empty());
    CXMesh* pMesh = c.mesh(pObject.get());
    CBoundingBox* pBox = c.box(pObject.get());
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(pMesh->pD3DXMesh, nullptr);
    ASSERT_NE(pBox, nullptr);

    // The same file measured on its own, then scaled.
    CXMesh reference;
    ASSERT_TRUE(reference.Load(pDevice, c.file));
    EXPECT_EQ(reference.pD3DXMesh->GetNumVertices(), pMesh->pD3DXMesh->GetNumVertices());
    AABB raw;
    ASSERT_TRUE(CBoundingBox().ComputeLocalBox(reference.pD3DXMesh, &raw));
    EXPECT_TRUE(VecNear(pBox->aabb.vLocalMin, raw.vLocalMin * fScale, 1e-4f));
    EXPECT_TRUE(VecNear(pBox->aabb.vLocalMax, raw.vLocalMax * fScale, 1e-4f));
    EXPECT_FLOAT_EQ(pBox->aabb.fScale, fScale);
    // Not drawn yet: the world box meets nothing.
    EXPECT_EQ(pBox->aabb.vWorldMin.x, FLT_MAX);
    EXPECT_EQ(pBox->aabb.vWorldMax.x, -FLT_MAX);
}

TEST_P(SceneClassTest, AMissingFileShowsTheMeshBoxAndLoadFailsWithoutACollisionBox) {
    const SceneClass& c = GetParam();
    UseEmptyFolder();
    std::unique_ptr<CGameObject> pObject(c.make(1.0f));
    EXPECT_FALSE(pObject->Load(pDevice));
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, std::string("X mesh loading FAILED: ") + c.file);
    EXPECT_EQ(c.box(pObject.get()), nullptr);
    // Drawing what could not be loaded draws nothing and does not fail.
    size_t before = Record().frameDraws.size();
    pObject->Render(pDevice);
    EXPECT_EQ(Record().frameDraws.size(), before);
}

TEST_P(SceneClassTest, AfterADrawTheWorldBoxIsTheScaledBoxMovedToThePlaceOrStaysEmpty) {
    const SceneClass& c = GetParam();
    // The box is measured scaled; the draw scales the model about its own
    // origin; the world box has to match the drawn model, scaled once.
    std::unique_ptr<CGameObject> pObject(c.make(2.0f));
    ASSERT_TRUE(pObject->Load(pDevice));
    const D3DXVECTOR3 vAt(12.0f, -3.0f, 40.0f);
    c.place(pObject.get(), vAt);
    size_t before = Record().frameDraws.size();
    pObject->Render(pDevice);
    CXMesh* pMesh = c.mesh(pObject.get());
    ASSERT_EQ(Record().frameDraws.size(), before + pMesh->vecMaterials.size());
    ASSERT_GT(pMesh->vecMaterials.size(), 0u);
    // Unrotated: the object is drawn scaled, then moved to its place.
    const D3DMATRIX& world = Record().frameDraws.back().state.world;
    EXPECT_TRUE(enttest::MatrixNear(world, enttest::Scaling(2.0f) * enttest::Translation(vAt.x, vAt.y, vAt.z), 1e-5f));

    const AABB& box = c.box(pObject.get())->aabb;
    if (c.bWorldBox) {
        EXPECT_TRUE(VecNear(box.vWorldMin, box.vLocalMin + vAt, 1e-4f));
        EXPECT_TRUE(VecNear(box.vWorldMax, box.vLocalMax + vAt, 1e-4f));
    } else {
        EXPECT_EQ(box.vWorldMin, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
        EXPECT_EQ(box.vWorldMax, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    }
}

INSTANTIATE_TEST_SUITE_P(Every, SceneClassTest, ::testing::ValuesIn(kSceneClasses),
                         [](const ::testing::TestParamInfo<SceneClass>& info) { return info.param.name; });

}  // namespace
