// The scene object base: what a new object holds, and how deleting it
// through the base tears down the derived object and what it owns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/GameObject.h"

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
