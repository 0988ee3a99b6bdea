// Collision boxes: the overlap and apart tests, world boxes of moved,
// turned, scaled and carried models, boxes measured from meshes, and the
// drawn box.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "render/BoundingBox.h"
#include "support/null_device.h"

using platform::testing::D3D9Call;

namespace {

AABB World(D3DXVECTOR3 lo, D3DXVECTOR3 hi) {
    AABB b;
    b.vWorldMin = lo;
    b.vWorldMax = hi;
    return b;
}

AABB Local(D3DXVECTOR3 lo, D3DXVECTOR3 hi) {
    AABB b;
    b.vLocalMin = lo;
    b.vLocalMax = hi;
    return b;
}

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// ---------------------------------------------------------------- overlap

struct OverlapCase {
    const char* name;
    D3DXVECTOR3 bMin, bMax;  // against the unit box (0,0,0)-(1,1,1)
    bool overlap;
};

TEST(BoxesOverlap, Table) {
    const OverlapCase cases[] = {
        {"Same", {0, 0, 0}, {1, 1, 1}, true},
        {"Inside", {0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}, true},
        {"Around", {-5, -5, -5}, {5, 5, 5}, true},
        {"SharesAFaceOnX", {1, 0, 0}, {2, 1, 1}, true},
        {"SharesAFaceOnY", {0, -1, 0}, {1, 0, 1}, true},
        {"SharesAFaceOnZ", {0.2f, 0.2f, 1}, {0.8f, 0.8f, 3}, true},
        {"SharesAnEdge", {1, 1, 0}, {2, 2, 1}, true},
        {"SharesACorner", {1, 1, 1}, {2, 2, 2}, true},
        {"GapOnX", {1.001f, 0, 0}, {2, 1, 1}, false},
        {"GapOnMinusX", {-2, 0, 0}, {-0.5f, 1, 1}, false},
        {"GapOnY", {0, 3, 0}, {1, 4, 1}, false},
        {"GapOnZ", {-9, -9, 1.5f}, {9, 9, 2}, false},
        {"GapOnMinusZ", {-9, -9, -3}, {9, 9, -0.01f}, false},
        {"CrossingButApartOnY", {-1, 2, -1}, {2, 3, 2}, false},
    };
    AABB unit = World({0, 0, 0}, {1, 1, 1});
    for (const auto& c : cases) {
        AABB other = World(c.bMin, c.bMax);
        EXPECT_EQ(BoxesOverlap(&unit, &other), c.overlap) << c.name;
        EXPECT_EQ(BoxesOverlap(&other, &unit), c.overlap) << c.name << " (reversed)";
    }
}

TEST(BoxesOverlap, AnObjectNotYetDrawnMeetsNothing) {
    AABB fresh, fresh2;
    AABB big = World({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f});
    EXPECT_FALSE(BoxesOverlap(&fresh, &big));
    EXPECT_FALSE(BoxesOverlap(&big, &fresh));
    EXPECT_FALSE(BoxesOverlap(&fresh, &fresh2));
    EXPECT_EQ(fresh.vLocalMin.x, FLT_MAX);
    EXPECT_EQ(fresh.vLocalMax.z, -FLT_MAX);
}

TEST(BoxesApart, TouchingIsNotApartAndOffsetsMoveTheBoxes) {
    struct {
        const char* name;
        D3DXVECTOR3 firstOffset, secondOffset;
        bool apart;
    } cases[] = {
        {"Overlapping", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, false},
        {"TouchingOnX", {0, 0, 0}, {2, 0, 0}, false},
        {"OneUnitApartOnZ", {0, 0, 0}, {0, 0, 3}, true},
        {"FirstMovedAway", {0, -10, 0}, {0, 0, 0}, true},
        {"BothMovedTogether", {100, 0, 0}, {101, 0, 0}, false},
    };
    AABB box = Local({-1, -1, -1}, {1, 1, 1});
    for (const auto& c : cases) {
        EXPECT_EQ(BoxesApart(&box, c.firstOffset, &box, c.secondOffset), c.apart) << c.name;
        // The translated boxes stay in the globals.
        EXPECT_EQ(g_apartBoxA.vLocalMin, box.vLocalMin + c.firstOffset) << c.name;
        EXPECT_EQ(g_apartBoxB.vLocalMax, box.vLocalMax + c.secondOffset) << c.name;
    }
}

// ---------------------------------------------------------------- world boxes

TEST(UpdateWorldBox, MovedTurnedScaledAndCarried) {
    CBoundingBox box;
    D3DXVECTOR3 lo(-1, 0, -2), hi(1, 3, 2);
    D3DXMATRIX m;

    // Scale 1, no turn, at p: the model box moved by p.
    D3DXMatrixTranslation(&m, 10, -5, 7);
    box.UpdateWorldBox(m, lo, hi);
    ExpectVec(box.aabb.vWorldMin, 9, -5, 5);
    ExpectVec(box.aabb.vWorldMax, 11, -2, 9);
    // Corners in their numbering: bit 0 x, bit 1 y, bit 2 z from the maximum.
    ExpectVec(box.vLocalCorners[0], -1, 0, -2);
    ExpectVec(box.vLocalCorners[5], 1, 0, 2);
    ExpectVec(box.vLocalCorners[6], -1, 3, 2);
    ExpectVec(box.vWorldCorners[3], 11, -2, 5);

    // A cube turned 45 degrees about y: x and z extents grow by sqrt 2.
    D3DXMatrixRotationY(&m, D3DX_PI / 4);
    box.UpdateWorldBox(m, D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
    ExpectVec(box.aabb.vWorldMin, -std::sqrt(2.0f), -1, -std::sqrt(2.0f));
    ExpectVec(box.aabb.vWorldMax, std::sqrt(2.0f), 1, std::sqrt(2.0f));

    // Scale, turn, move, and a carrier: the turret on a hull.
    D3DXMATRIX scale, turn, move, hull, hullMove;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);  // +z turns to +x
    D3DXMatrixTranslation(&move, 0, 1, 0);
    D3DXMatrixRotationY(&hull, D3DX_PI);
    D3DXMatrixTranslation(&hullMove, 100, 0, 50);
    D3DXMATRIX carried = scale * turn * move * (hull * hullMove);
    box.UpdateWorldBox(carried, lo, hi);
    // Model x in [-1,1], z in [-2,2]; doubled: x [-2,2], z [-4,4], y [0,6];
    // turned a quarter: x [-4,4], z [-2,2]; lifted by 1; turned a half and
    // moved to (100, 0, 50): x [96,104], z [48,52], y [1,7].
    ExpectVec(box.aabb.vWorldMin, 96, 1, 48, 1e-4f);
    ExpectVec(box.aabb.vWorldMax, 104, 7, 52, 1e-4f);
}

// ---------------------------------------------------------------- boxes from meshes

class BoundingBoxDevice : public testsupport::NullDeviceTest {
protected:
    ID3DXMesh* Model(float w, float h, float d) {
        ID3DXMesh* m = nullptr;
        EXPECT_EQ(D3DXCreateBox(pDevice, w, h, d, &m, nullptr), D3D_OK);
        return m;
    }
};

TEST_F(BoundingBoxDevice, MaterialsComeFromTheColourTable) {
    CBoundingBox box;
    const float colours[5][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int i = 0; i < 5; ++i) {
        const D3DMATERIAL9& m = box.boxMaterials[i];
        for (const D3DCOLORVALUE* c : {&m.Ambient, &m.Diffuse, &m.Specular}) {
            EXPECT_FLOAT_EQ(c->r, colours[i][0]) << i;
            EXPECT_FLOAT_EQ(c->g, colours[i][1]) << i;
            EXPECT_FLOAT_EQ(c->b, colours[i][2]) << i;
            EXPECT_FLOAT_EQ(c->a, 1.0f) << i;
        }
        EXPECT_FLOAT_EQ(m.Emissive.r + m.Emissive.g + m.Emissive.b, 0.0f);
        EXPECT_FLOAT_EQ(m.Emissive.a, 1.0f);
        EXPECT_FLOAT_EQ(m.Power, 2.0f);
    }
    EXPECT_EQ(box.pBoxMesh, nullptr);
}

TEST_F(BoundingBoxDevice, CreateBoxMeasuresAndScalesTheModel) {
    ID3DXMesh* model = Model(2, 4, 6);
    CBoundingBox* pBox = new CBoundingBox;
    ASSERT_EQ(pBox->CreateBox(pDevice, model, 1.5f), D3D_OK);
    EXPECT_FLOAT_EQ(pBox->aabb.fScale, 1.5f);
    ExpectVec(pBox->aabb.vLocalMin, -1.5f, -3, -4.5f);
    ExpectVec(pBox->aabb.vLocalMax, 1.5f, 3, 4.5f);
    // The drawable box is the scaled size, centred on its origin.
    ASSERT_NE(pBox->pBoxMesh, nullptr);
    EXPECT_EQ(pBox->pBoxMesh->GetNumFaces(), 12u);
    AABB drawn;
    ASSERT_TRUE(pBox->ComputeLocalBox(pBox->pBoxMesh, &drawn));
    ExpectVec(drawn.vLocalMin, -1.5f, -3, -4.5f);
    ExpectVec(drawn.vLocalMax, 1.5f, 3, 4.5f);

    // After a draw at p with scale 1 the world box is the model box moved.
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 5, 0, -5);
    pBox->UpdateWorldBox(at, pBox->aabb.vLocalMin, pBox->aabb.vLocalMax);
    ExpectVec(pBox->aabb.vWorldMin, 3.5f, -3, -9.5f);
    ExpectVec(pBox->aabb.vWorldMax, 6.5f, 3, -0.5f);
    model->Release();
    delete pBox;
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    pDevice->SetIndices(nullptr);
    EXPECT_EQ(Record().liveVertexBuffers, 0u);
}

TEST_F(BoundingBoxDevice, AModelThatCannotBeLockedLeavesTheEmptyBoxAndNothingToDraw) {
    ID3DXMesh* model = Model(2, 2, 2);
    CBoundingBox box;
    AABB record;
    platform::testing::FailD3D9Calls(D3D9Call::Lock, 1);
    EXPECT_FALSE(box.ComputeLocalBox(model, &record));
    EXPECT_EQ(record.vLocalMin.x, FLT_MAX);
    EXPECT_EQ(record.vLocalMax.y, -FLT_MAX);
    EXPECT_FALSE(box.ComputeLocalBox(nullptr, &record));

    // The empty extremes, scaled, ask for a box of negative size: refused.
    platform::testing::FailD3D9Calls(D3D9Call::Lock, 1);
    EXPECT_TRUE(FAILED(box.CreateBox(pDevice, model, 2.0f)));
    EXPECT_EQ(box.aabb.vLocalMin.x, FLT_MAX);
    EXPECT_EQ(box.aabb.vLocalMax.x, -FLT_MAX);
    EXPECT_EQ(box.pBoxMesh, nullptr);
    size_t draws = Record().frameDraws.size();
    EXPECT_TRUE(FAILED(box.RenderBox(pDevice)));
    EXPECT_EQ(Record().frameDraws.size(), draws);
    // A scene object whose mesh failed to load has none to measure.
    CBoundingBox none;
    EXPECT_TRUE(FAILED(none.CreateBox(pDevice, nullptr, 1.0f)));
    model->Release();
}

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box that was never measured stays empty through the owner's scale and
// every draw: its corners stay finite and it meets no box, not even one
// around the whole world, nor another empty one.
TEST_F(BoundingBoxDevice, ABoxNeverMeasuredMeetsNothingAtAnyScale) {
    const float scales[] = {1.0f, 0.5f, 1.25f, 2.0f, 10.0f};
    ID3DXMesh* model = Model(2, 2, 2);
    AABB around = World({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f});
    AABB never;
    for (float fScale : scales) {
        SCOPED_TRACE(fScale);
        CBoundingBox box;
        platform::testing::FailD3D9Calls(D3D9Call::Lock, 1);
        box.CreateBox(pDevice, model, fScale);
        EXPECT_FLOAT_EQ(box.aabb.fScale, fScale);
        // Drawn as an owner draws it: scaled, turned and moved.
        D3DXMATRIX scale, turn, move;
        D3DXMatrixScaling(&scale, fScale, fScale, fScale);
        D3DXMatrixRotationYawPitchRoll(&turn, 0.7f, 0.2f, -0.1f);
        D3DXMatrixTranslation(&move, 30, 4, -60);
        box.UpdateWorldBox(scale * turn * move, box.aabb.vLocalMin, box.aabb.vLocalMax);
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(Finite(box.vLocalCorners[i])) << i;
            EXPECT_TRUE(Finite(box.vWorldCorners[i])) << i;
        }
        EXPECT_FALSE(BoxesOverlap(&box.aabb, &around));
        EXPECT_FALSE(BoxesOverlap(&around, &box.aabb));
        EXPECT_FALSE(BoxesOverlap(&box.aabb, &box.aabb));
        EXPECT_FALSE(BoxesOverlap(&box.aabb, &never));
    }
    // Nor does a box whose world corners are not numbers.
    AABB broken = World({NAN, NAN, NAN}, {NAN, NAN, NAN});
    EXPECT_FALSE(BoxesOverlap(&broken, &around));
    EXPECT_FALSE(BoxesOverlap(&around, &broken));
    model->Release();
}

TEST_F(BoundingBoxDevice, RenderBoxDrawsHalfTransparentYellow) {
    ID3DXMesh* model = Model(1, 1, 1);
    CBoundingBox box;
    ASSERT_EQ(box.CreateBox(pDevice, model, 1.0f), D3D_OK);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ASSERT_EQ(box.RenderBox(pDevice), D3D_OK);
    const auto& d = Record().frameDraws.back();
    EXPECT_EQ(d.primitiveCount, 12u);
    EXPECT_FLOAT_EQ(d.state.material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(d.state.material.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(d.state.material.Diffuse.b, 0.0f);
    EXPECT_FLOAT_EQ(d.state.material.Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(d.state.material.Ambient.a, 1.0f);
    EXPECT_EQ(d.state.textures[0], nullptr);
    EXPECT_EQ(d.state.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    EXPECT_EQ(d.state.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d.state.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    // The stored material itself stays opaque.
    EXPECT_FLOAT_EQ(box.boxMaterials[4].Diffuse.a, 1.0f);
    model->Release();
}

}  // namespace
