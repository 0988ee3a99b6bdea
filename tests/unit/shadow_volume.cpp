// CShadowVolume: the silhouette edges it keeps, the volume it extrudes from
// them, the darkening quad, and the stencil states of its passes, on the
// null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "render/ShadowVolume.h"
#include "shell/DirectXManager.h"
#include "support/directx_manager.h"
#include "support/near.h"
#include "support/null_device.h"

using namespace platform::testing;

namespace {

// A mesh held in plain arrays, in the layout the shadow reads: position and
// normal (24 bytes) and 16-bit indices. It counts its locks.
class FakeMesh : public ID3DXMesh {
public:
    struct Vertex {
        D3DXVECTOR3 position;
        D3DXVECTOR3 normal;
    };

    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT DrawSubset(DWORD) override { return D3D_OK; }
    DWORD GetNumFaces() override { return static_cast<DWORD>(indices.size() / 3); }
    DWORD GetNumVertices() override { return static_cast<DWORD>(vertices.size()); }
    DWORD GetFVF() override { return D3DFVF_XYZ | D3DFVF_NORMAL; }
    DWORD GetNumBytesPerVertex() override { return bytesPerVertex; }
    DWORD GetOptions() override { return options; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_FAIL; }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9**) override { return E_FAIL; }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9**) override { return E_FAIL; }
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* ppData) override {
        lockFlags.push_back(flags);
        if (failVertexLock) return D3DERR_INVALIDCALL;
        ++vertexLocks;
        *ppData = vertices.data();
        return D3D_OK;
    }
    HRESULT UnlockVertexBuffer() override {
        --vertexLocks;
        return D3D_OK;
    }
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* ppData) override {
        lockFlags.push_back(flags);
        if (failIndexLock) return D3DERR_INVALIDCALL;
        ++indexLocks;
        *ppData = indices.data();
        return D3D_OK;
    }
    HRESULT UnlockIndexBuffer() override {
        --indexLocks;
        return D3D_OK;
    }

    WORD Add(const D3DXVECTOR3& p) {
        vertices.push_back({p, D3DXVECTOR3(0, 0, 0)});
        return static_cast<WORD>(vertices.size() - 1);
    }
    void Face(WORD a, WORD b, WORD c) { indices.insert(indices.end(), {a, b, c}); }
    const D3DXVECTOR3& P(WORD i) const { return vertices[i].position; }

    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
    DWORD bytesPerVertex = 24;
    DWORD options = D3DXMESH_MANAGED;
    bool failVertexLock = false;
    bool failIndexLock = false;
    int vertexLocks = 0;  // locks not yet undone
    int indexLocks = 0;
    std::vector<DWORD> lockFlags;
    ULONG references = 1;
};
static_assert(sizeof(FakeMesh::Vertex) == 24, "position and normal");

// The triangle (0, 0, 0), (0, 1, 0), (1, 0, 0), whose face normal as the
// shadow computes it, (P2 - P1) x (P1 - P0), is (0, 0, 1).
void OneTriangle(FakeMesh* pMesh) {
    const WORD a = pMesh->Add({0, 0, 0}), b = pMesh->Add({0, 1, 0}), c = pMesh->Add({1, 0, 0});
    pMesh->Face(a, b, c);
}

// A closed unit cube on the origin with shared corners, each face wound so
// that its normal as the shadow computes it points out of the cube.
void Cube(FakeMesh* pMesh) {
    for (int i = 0; i < 8; ++i)
        pMesh->Add({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Each side as four corners around it.
    const WORD quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                              {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        const WORD tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : tris) {
            const D3DXVECTOR3 &p0 = pMesh->P(t[0]), &p1 = pMesh->P(t[1]), &p2 = pMesh->P(t[2]);
            const D3DXVECTOR3 e1 = p2 - p1, e2 = p1 - p0;
            D3DXVECTOR3 n;
            D3DXVec3Cross(&n, &e1, &e2);
            const D3DXVECTOR3 centre = (p0 + p1 + p2) / 3.0f;
            if (D3DXVec3Dot(&n, &centre) >= 0)
                pMesh->Face(t[0], t[1], t[2]);
            else
                pMesh->Face(t[0], t[2], t[1]);
        }
    }
}

using testsupport::Near;

// ---------------------------------------------------------------- edges
struct ToggleCase {
    const char* name;
    std::vector<std::pair<WORD, WORD>> toggles;
    std::vector<std::pair<WORD, WORD>> expected;
};

const ToggleCase TOGGLE_CASES[] = {
    {"a triangle's three edges", {{1, 2}, {2, 3}, {3, 1}}, {{1, 2}, {2, 3}, {3, 1}}},
    {"met the other way round it goes", {{1, 2}, {2, 1}}, {}},
    {"met the same way round it goes too", {{1, 2}, {1, 2}}, {}},
    {"met a third time it comes back", {{1, 2}, {2, 1}, {1, 2}}, {{1, 2}}},
    {"from the middle the last one moves in", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {3, 2}},
     {{1, 2}, {4, 5}, {3, 4}}},
    {"from the front", {{1, 2}, {2, 3}, {3, 4}, {2, 1}}, {{3, 4}, {2, 3}}},
    {"from the end", {{1, 2}, {2, 3}, {3, 2}}, {{1, 2}}},
    {"two lit faces sharing an edge", {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {1, 3}, {3, 2}},
     {{0, 1}, {2, 0}, {1, 3}, {3, 2}}},
};

TEST(ShadowVolume, ToggleEdgeKeepsTheListPacked) {
    for (const ToggleCase& c : TOGGLE_CASES) {
        auto volume = std::make_unique<CShadowVolume>();
        std::vector<WORD> edges(2 * c.toggles.size() + 2, 0xBEEF);
        DWORD count = 0;
        for (const auto& e : c.toggles) volume->ToggleEdge(edges.data(), &count, e.first, e.second);
        ASSERT_EQ(count, c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(edges[2 * i], c.expected[i].first) << c.name << " edge " << i;
            EXPECT_EQ(edges[2 * i + 1], c.expected[i].second) << c.name << " edge " << i;
        }
        // Nothing is written past the list.
        EXPECT_EQ(edges.back(), 0xBEEF) << c.name;
    }
}

// ---------------------------------------------------------------- the volume
TEST(ShadowVolume, ANewVolumeIsEmpty) {
    auto volume = std::make_unique<CShadowVolume>();
    EXPECT_EQ(volume->dwVertexCount, 0u);
    volume->dwVertexCount = 12;
    volume->Clear();
    EXPECT_EQ(volume->dwVertexCount, 0u);
}

// One lit triangle leaves its three edges, each extruded into two triangles
// (A, B, A') and (B, B', A') reaching ten light lengths away from the light.
TEST(ShadowVolume, ALitTriangleGivesThreeEdgesOfSixVertices) {
    FakeMesh mesh;
    OneTriangle(&mesh);
    auto volume = std::make_unique<CShadowVolume>();
    ASSERT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 2)), S_OK);
    ASSERT_EQ(volume->dwVertexCount, 18u);
    const D3DXVECTOR3 away(0, 0, 20);
    const WORD edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int e = 0; e < 3; ++e) {
        const D3DXVECTOR3 a = mesh.P(edges[e][0]), b = mesh.P(edges[e][1]);
        const D3DXVECTOR3 expected[6] = {a, b, a - away, b, b - away, a - away};
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(Near(volume->volumeVertices[6 * e + k], expected[k]))
                << "edge " << e << " vertex " << k;
    }
    EXPECT_EQ(mesh.vertexLocks, 0);
    EXPECT_EQ(mesh.indexLocks, 0);
    EXPECT_EQ(mesh.lockFlags, (std::vector<DWORD>{0, 0}));
}

TEST(ShadowVolume, ATriangleIsLitWhenItFacesTheLightOrIsEdgeOn) {
    const struct {
        D3DXVECTOR3 light;
        DWORD vertices;
    } cases[] = {
        {{0, 0, 1}, 18},    // facing it
        {{1, 1, 0}, 18},    // edge-on counts as lit
        {{0, 0, 0}, 18},    // no light at all: every face is lit
        {{0, 0, -1}, 0},    // turned away
        {{3, -2, -0.5f}, 0},
    };
    for (const auto& c : cases) {
        FakeMesh mesh;
        OneTriangle(&mesh);
        auto volume = std::make_unique<CShadowVolume>();
        EXPECT_EQ(volume->ExtrudeSilhouette(&mesh, c.light), S_OK);
        EXPECT_EQ(volume->dwVertexCount, c.vertices)
            << c.light.x << ", " << c.light.y << ", " << c.light.z;
    }
}

// On a closed mesh only the boundary between lit and unlit faces is left.
TEST(ShadowVolume, AClosedMeshKeepsOnlyItsSilhouette) {
    const struct {
        const char* name;
        D3DXVECTOR3 light;
        DWORD edges;
        float extrudedY;  // where every extruded vertex lies, when it is one height
    } cases[] = {
        // Every face lit: every edge is met twice and goes.
        {"zero light", {0, 0, 0}, 0, NAN},
        // The top and the four edge-on sides are lit: the bottom square is left.
        {"from above", {0, 1, 0}, 4, -10.5f},
        {"from below", {0, -2, 0}, 4, 20.5f},
        // Three faces lit, three not: a hexagon.
        {"from a corner", {1, 1, 1}, 6, NAN},
    };
    for (const auto& c : cases) {
        FakeMesh mesh;
        Cube(&mesh);
        auto volume = std::make_unique<CShadowVolume>();
        ASSERT_EQ(volume->ExtrudeSilhouette(&mesh, c.light), S_OK) << c.name;
        ASSERT_EQ(volume->dwVertexCount, 6 * c.edges) << c.name;
        for (DWORD i = 0; i < volume->dwVertexCount; i += 6) {
            const D3DXVECTOR3* v = &volume->volumeVertices[i];
            // A' and B' lie ten light lengths behind A and B.
            EXPECT_TRUE(Near(v[2], v[0] - c.light * 10.0f)) << c.name;
            EXPECT_TRUE(Near(v[4], v[1] - c.light * 10.0f)) << c.name;
            EXPECT_EQ(v[3], v[1]) << c.name;
            EXPECT_EQ(v[5], v[2]) << c.name;
            if (!std::isnan(c.extrudedY)) {
                EXPECT_EQ(v[0].y, c.light.y > 0 ? -0.5f : 0.5f) << c.name;
                EXPECT_FLOAT_EQ(v[2].y, c.extrudedY) << c.name;
            }
        }
    }
}

// Another extrusion adds to what the volume holds until it is cleared.
TEST(ShadowVolume, ExtrusionsAddUpUntilCleared) {
    FakeMesh mesh;
    OneTriangle(&mesh);
    auto volume = std::make_unique<CShadowVolume>();
    volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1));
    volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(volume->dwVertexCount, 36u);
    volume->Clear();
    volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(volume->dwVertexCount, 18u);
}

// 1779 separate lit triangles leave 5337 edges; only 5333 whole edges fit
// in 32000 vertices, and the rest are left out without writing past them.
TEST(ShadowVolume, TheVolumeNeverGrowsPastItsCapacity) {
    FakeMesh mesh;
    for (int i = 0; i < 1779; ++i) {
        const float x = static_cast<float>(i);
        const WORD a = mesh.Add({x, 0, 0}), b = mesh.Add({x, 1, 0}), c = mesh.Add({x + 1, 0, 0});
        mesh.Face(a, b, c);
    }
    auto volume = std::make_unique<CShadowVolume>();
    ASSERT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1)), S_OK);
    EXPECT_EQ(volume->dwVertexCount, 31998u);
    // The last edge kept is edge 5332, the second edge of triangle 1777.
    EXPECT_EQ(volume->volumeVertices[31992], mesh.P(3 * 1777 + 1));
    EXPECT_EQ(volume->volumeVertices[31993], mesh.P(3 * 1777 + 2));
    // A full volume takes nothing more.
    FakeMesh one;
    OneTriangle(&one);
    EXPECT_EQ(volume->ExtrudeSilhouette(&one, D3DXVECTOR3(0, 0, 1)), S_OK);
    EXPECT_EQ(volume->dwVertexCount, 31998u);
    EXPECT_EQ(one.vertexLocks, 0);
    EXPECT_EQ(one.indexLocks, 0);
}

// Meshes the shadow cannot read are refused before anything is read, and a
// face that names a vertex the mesh does not have is passed over.
TEST(ShadowVolume, MeshesItCannotReadAreRefused) {
    auto volume = std::make_unique<CShadowVolume>();
    {
        FakeMesh mesh;
        OneTriangle(&mesh);
        mesh.options |= D3DXMESH_32BIT;
        EXPECT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1)), D3DERR_INVALIDCALL);
        EXPECT_TRUE(mesh.lockFlags.empty());
    }
    {
        FakeMesh mesh;
        OneTriangle(&mesh);
        mesh.bytesPerVertex = 32;  // a texture coordinate as well
        EXPECT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1)), D3DERR_INVALIDCALL);
        EXPECT_TRUE(mesh.lockFlags.empty());
    }
    EXPECT_EQ(volume->ExtrudeSilhouette(nullptr, D3DXVECTOR3(0, 0, 1)), D3DERR_INVALIDCALL);
    for (bool vertexFails : {true, false}) {
        FakeMesh mesh;
        OneTriangle(&mesh);
        mesh.failVertexLock = vertexFails;
        mesh.failIndexLock = !vertexFails;
        EXPECT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1)), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh.vertexLocks, 0);
        EXPECT_EQ(mesh.indexLocks, 0);
    }
    EXPECT_EQ(volume->dwVertexCount, 0u);
    {
        FakeMesh mesh;
        OneTriangle(&mesh);
        mesh.Face(0, 1, 7);  // there is no vertex 7
        EXPECT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1)), S_OK);
        EXPECT_EQ(volume->dwVertexCount, 18u);
    }
}

// ---------------------------------------------------------------- on the device
class ShadowVolumeDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessNullDevice();
        HWND hWnd = testsupport::CreateTestWindow("ShadowVolumeTest", "Treadmoor");
        ASSERT_NE(hWnd, nullptr);
        pManager = CDirectXManager::GetInstance();
        ASSERT_TRUE(pManager->Init(hWnd));
        pDevice = pManager->pDevice;
        g_bHasTwoSidedStencil = false;
        g_bShowVolumeWireframe = false;
        volume = std::make_unique<CShadowVolume>();
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    }

    void TearDown() override {
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        if (g_pShadowQuadVB) g_pShadowQuadVB->Release();
        g_pShadowQuadVB = nullptr;
        g_bHasTwoSidedStencil = false;
        g_bShowVolumeWireframe = false;
        testsupport::ReleaseManager(pManager);
        testsupport::ExpectNothingLeftAlive();
        ResetD3D9();
        ResetWin32();
    }

    static const std::vector<D3D9DrawRecord>& Draws() { return NullDeviceRecord().frameDraws; }
    static DWORD Now(D3DRENDERSTATETYPE state) { return NullDeviceRecord().state.renderStates[state]; }

    CDirectXManager* pManager = nullptr;
    IDirect3DDevice9* pDevice = nullptr;
    std::unique_ptr<CShadowVolume> volume;
};

struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

void ExpectStates(const D3D9DrawRecord& draw, const std::vector<StateValue>& expected,
                  const char* what) {
    for (const StateValue& s : expected)
        EXPECT_EQ(draw.state.renderStates[s.state], s.value) << what << ": render state " << s.state;
}

TEST_F(ShadowVolumeDeviceTest, TheQuadCoversTheBackBufferInHalfTransparentBlack) {
    ASSERT_EQ(volume->CreateShadowQuad(pDevice), D3D_OK);
    // The null device counts both sides in one pass.
    EXPECT_TRUE(g_bHasTwoSidedStencil);
    ASSERT_NE(g_pShadowQuadVB, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(g_pShadowQuadVB->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 80u);
    EXPECT_EQ(desc.Usage, (DWORD)D3DUSAGE_WRITEONLY);
    EXPECT_EQ(desc.FVF, (DWORD)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    ShadowQuadVertex* pQuad = nullptr;
    ASSERT_EQ(g_pShadowQuadVB->Lock(0, 0, reinterpret_cast<void**>(&pQuad), D3DLOCK_READONLY),
              D3D_OK);
    const D3DXVECTOR4 corners[4] = {{0, 768, 0, 1}, {0, 0, 0, 1}, {1024, 768, 0, 1}, {1024, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pQuad[i].p, corners[i]) << i;
        EXPECT_EQ(pQuad[i].colour, 0x7F000000u) << i;
    }
    g_pShadowQuadVB->Unlock();
    // Made again, the first quad is not left behind.
    ASSERT_EQ(volume->CreateShadowQuad(pDevice), D3D_OK);
    EXPECT_EQ(NullDeviceRecord().liveVertexBuffers, 1u);
}

TEST_F(ShadowVolumeDeviceTest, ABufferThatCannotBeMadeOrLockedIsTheResult) {
    FailD3D9Calls(D3D9Call::CreateVertexBuffer, 1, E_OUTOFMEMORY);
    EXPECT_EQ(volume->CreateShadowQuad(pDevice), E_OUTOFMEMORY);
    EXPECT_EQ(g_pShadowQuadVB, nullptr);
    FailD3D9Calls(D3D9Call::Lock);
    EXPECT_EQ(volume->CreateShadowQuad(pDevice), D3DERR_INVALIDCALL);
}

TEST_F(ShadowVolumeDeviceTest, WithoutDirect3DBothSidesAreNotCountedInOnePass) {
    IDirect3D9* pD3D = pManager->pD3D;
    pManager->pD3D = nullptr;
    EXPECT_EQ(volume->CreateShadowQuad(pDevice), D3D_OK);
    pManager->pD3D = pD3D;
    EXPECT_FALSE(g_bHasTwoSidedStencil);
}

// The marking passes write only the stencil count: one two-sided pass, or a
// pass for the front faces and one for the back faces; then every state
// they changed is put back.
TEST_F(ShadowVolumeDeviceTest, MarkStencilCountsTheVolumeAndRestoresTheStates) {
    FakeMesh mesh;
    OneTriangle(&mesh);
    const std::vector<StateValue> counting = {
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_STENCILENABLE, TRUE},
        {D3DRS_SHADEMODE, D3DSHADE_FLAT},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILREF, 1},
        {D3DRS_STENCILMASK, 0xffffffff},
        {D3DRS_STENCILWRITEMASK, 0xffffffff},
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ZERO},
        {D3DRS_DESTBLEND, D3DBLEND_ONE},
    };
    const struct {
        bool twoSided;
        std::vector<std::vector<StateValue>> passes;
    } cases[] = {
        {true,
         {{{D3DRS_STENCILPASS, D3DSTENCILOP_INCR},
           {D3DRS_TWOSIDEDSTENCILMODE, TRUE},
           {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
           {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
           {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
           {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR},
           {D3DRS_CULLMODE, D3DCULL_NONE}}}},
        {false,
         {{{D3DRS_STENCILPASS, D3DSTENCILOP_INCR},
           {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
           {D3DRS_CULLMODE, D3DCULL_CCW}},  // the device's own culling
          {{D3DRS_STENCILPASS, D3DSTENCILOP_DECR},
           {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
           {D3DRS_CULLMODE, D3DCULL_CW}}}},
    };
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 5, 6, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twoSided ? "two-sided" : "two passes");
        g_bHasTwoSidedStencil = c.twoSided;
        volume->Clear();
        ASSERT_EQ(volume->ExtrudeSilhouette(&mesh, D3DXVECTOR3(0, 0, 1)), S_OK);
        const size_t before = Draws().size();
        volume->MarkStencil(pDevice, world);
        ASSERT_EQ(Draws().size(), before + c.passes.size());
        for (size_t p = 0; p < c.passes.size(); ++p) {
            const D3D9DrawRecord& d = Draws()[before + p];
            EXPECT_EQ(d.kind, D3D9DrawKind::PrimitiveUP);
            EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
            EXPECT_EQ(d.primitiveCount, 6u);
            EXPECT_EQ(d.stride, 12u);
            EXPECT_EQ(d.state.fvf, (DWORD)D3DFVF_XYZ);
            EXPECT_EQ(0, std::memcmp(&d.state.world, &world, sizeof world));
            ASSERT_EQ(d.vertexData.size(), 18 * sizeof(D3DXVECTOR3));
            EXPECT_EQ(0, std::memcmp(d.vertexData.data(), volume->volumeVertices,
                                     d.vertexData.size()));
            ExpectStates(d, counting, "counting");
            ExpectStates(d, c.passes[p], "pass");
        }
        EXPECT_EQ(Now(D3DRS_SHADEMODE), (DWORD)D3DSHADE_GOURAUD);
        EXPECT_EQ(Now(D3DRS_CULLMODE), (DWORD)D3DCULL_CCW);
        EXPECT_EQ(Now(D3DRS_ZWRITEENABLE), (DWORD)TRUE);
        EXPECT_EQ(Now(D3DRS_STENCILENABLE), (DWORD)FALSE);
        EXPECT_EQ(Now(D3DRS_ALPHABLENDENABLE), (DWORD)FALSE);
        EXPECT_EQ(Now(D3DRS_TWOSIDEDSTENCILMODE), (DWORD)FALSE);
    }
}

// The quad is drawn only where the count is at least one, blending its
// black by its alpha; depth is off for it and back on afterwards.
TEST_F(ShadowVolumeDeviceTest, DarkenShadowBlendsTheQuadWhereTheCountIsSet) {
    ASSERT_EQ(volume->CreateShadowQuad(pDevice), D3D_OK);
    volume->DarkenShadow(pDevice);
    ASSERT_EQ(Draws().size(), 1u);
    const D3D9DrawRecord& d = Draws()[0];
    EXPECT_EQ(d.kind, D3D9DrawKind::Primitive);
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d.startVertex, 0u);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.state.stream0, g_pShadowQuadVB);
    EXPECT_EQ(d.state.streamOffset, 0u);
    EXPECT_EQ(d.state.streamStride, 20u);
    EXPECT_EQ(d.state.fvf, (DWORD)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    ExpectStates(d,
                 {{D3DRS_ZENABLE, FALSE},
                  {D3DRS_STENCILENABLE, TRUE},
                  {D3DRS_ALPHABLENDENABLE, TRUE},
                  {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                  {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                  {D3DRS_STENCILREF, 1},
                  {D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL},
                  {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP}},
                 "darkening");
    const DWORD* stage = d.state.stageStates[0];
    EXPECT_EQ(stage[D3DTSS_COLORARG1], (DWORD)D3DTA_TEXTURE);
    EXPECT_EQ(stage[D3DTSS_COLORARG2], (DWORD)D3DTA_DIFFUSE);
    EXPECT_EQ(stage[D3DTSS_COLOROP], (DWORD)D3DTOP_MODULATE);
    EXPECT_EQ(stage[D3DTSS_ALPHAARG1], (DWORD)D3DTA_TEXTURE);
    EXPECT_EQ(stage[D3DTSS_ALPHAARG2], (DWORD)D3DTA_DIFFUSE);
    EXPECT_EQ(stage[D3DTSS_ALPHAOP], (DWORD)D3DTOP_MODULATE);
    EXPECT_EQ(Now(D3DRS_ZENABLE), (DWORD)TRUE);
    EXPECT_EQ(Now(D3DRS_STENCILENABLE), (DWORD)FALSE);
    EXPECT_EQ(Now(D3DRS_ALPHABLENDENABLE), (DWORD)FALSE);
}

// The light of the device manager is taken into the mesh's space as a
// direction (a quarter turn about y, the translation ignored), and the
// volume is drawn with the mesh's world matrix, then darkened.
TEST_F(ShadowVolumeDeviceTest, CastShadowExtrudesAlongTheLightInTheMeshsSpace) {
    ASSERT_EQ(volume->CreateShadowQuad(pDevice), D3D_OK);
    // Facing +x as the shadow computes it.
    FakeMesh mesh;
    const WORD a = mesh.Add({0, 0, 0}), b = mesh.Add({0, 0, 1}), c = mesh.Add({0, 1, 0});
    mesh.Face(a, b, c);
    D3DXMATRIX turn, move, world;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2.0f);
    D3DXMatrixTranslation(&move, 100, 0, 0);
    D3DXMatrixMultiply(&world, &turn, &move);
    const D3DVECTOR saved = pManager->d3dLight.Position;
    pManager->d3dLight.Position = D3DXVECTOR3(0, 0, -2);  // (2, 0, 0) in the mesh's space

    for (bool wireframe : {false, true}) {
        SCOPED_TRACE(wireframe ? "wireframe" : "solid");
        g_bShowVolumeWireframe = wireframe;
        g_bHasTwoSidedStencil = true;
        const size_t before = Draws().size();
        volume->dwVertexCount = 99;  // cleared first
        volume->CastShadow(pDevice, world, &mesh);
        ASSERT_EQ(volume->dwVertexCount, 18u);
        EXPECT_TRUE(Near(volume->volumeVertices[2], D3DXVECTOR3(-20, 0, 0)));
        EXPECT_TRUE(Near(volume->volumeVertices[4], D3DXVECTOR3(-20, 0, 1)));
        const size_t volumeDraws = wireframe ? 2 : 1;
        ASSERT_EQ(Draws().size(), before + volumeDraws + 1);
        for (size_t i = 0; i < volumeDraws; ++i) {
            const D3D9DrawRecord& d = Draws()[before + i];
            EXPECT_EQ(d.kind, D3D9DrawKind::PrimitiveUP);
            EXPECT_EQ(0, std::memcmp(&d.state.world, &world, sizeof world));
        }
        if (wireframe) {
            EXPECT_EQ(Draws()[before].state.renderStates[D3DRS_FILLMODE], (DWORD)D3DFILL_WIREFRAME);
            // The wireframe look is drawn before any stencil counting.
            EXPECT_EQ(Draws()[before].state.renderStates[D3DRS_STENCILENABLE], (DWORD)FALSE);
        }
        EXPECT_EQ(Draws()[before + volumeDraws - 1].state.renderStates[D3DRS_FILLMODE],
                  (DWORD)D3DFILL_SOLID);
        EXPECT_EQ(Draws().back().kind, D3D9DrawKind::Primitive);
        EXPECT_EQ(Draws().back().state.stream0, g_pShadowQuadVB);
        EXPECT_EQ(Now(D3DRS_FILLMODE), (DWORD)D3DFILL_SOLID);
    }
    pManager->d3dLight.Position = saved;
    EXPECT_EQ(mesh.vertexLocks, 0);
    EXPECT_EQ(mesh.indexLocks, 0);
}

// The game's own light is directional, so its position is zero: every face
// of a closed mesh is lit and there is no volume, but the darkening pass
// still runs over a stencil count of nothing.
TEST_F(ShadowVolumeDeviceTest, TheGamesLightCastsNoVolume) {
    ASSERT_EQ(volume->CreateShadowQuad(pDevice), D3D_OK);
    EXPECT_EQ(pManager->d3dLight.Position.x, 0.0f);
    EXPECT_EQ(pManager->d3dLight.Position.y, 0.0f);
    EXPECT_EQ(pManager->d3dLight.Position.z, 0.0f);
    FakeMesh mesh;
    Cube(&mesh);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    volume->CastShadow(pDevice, world, &mesh);
    EXPECT_EQ(volume->dwVertexCount, 0u);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].kind, D3D9DrawKind::Primitive);
}

}  // namespace
