// D3DX meshes on the null device: D3DXLoadMeshFromXA's buffers, subsets and
// materials, failures that leave nothing behind, the box mesh and the
// bounding-box helper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "support/null_device.h"
#include "xfile_test_writer.h"

using platform::testing::D3D9Call;
using platform::testing::D3D9DrawKind;
using platform::testing::FailD3D9Calls;
using xtest::Encoding;

namespace {

// Checks mesh loading and box creation against a null device that records what it is asked to do,
// so results are read from the returned interfaces, the locked buffers and the recorded draws.
// Input files come from the xtest writer, are put on disk with the fixture's Write and are then
// loaded by path. Where buffers are counted, the mesh is released first, then the device's
// bindings are dropped, and only then must the live counts be zero. This struct mirrors the loaded
// cube's 32-byte vertex, so a locked buffer can be read field by field.
struct PosNormalUv {
    float p[3], n[3], uv[2];
};

class D3DXMeshTest : public testsupport::NullDeviceTest {
protected:
    // The device keeps the buffers a draw bound until others are bound.
    void ExpectNothingLive() {
        // Without these two calls, buffers bound by the last DrawSubset would still count as live
        // after their mesh was released.
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);
        EXPECT_EQ(Record().liveVertexBuffers, 0u);
        EXPECT_EQ(Record().liveIndexBuffers, 0u);
    }
};

TEST_F(D3DXMeshTest, LoadedCubeHasBuffersSubsetsAndMaterials) {
    // The compressed binary form sends the load through both decompression and token reading.
    std::string path = Write("cube.x", xtest::CubeFile(Encoding::BinaryZip));
    ID3DXBuffer* pMaterials = nullptr;
    ID3DXBuffer* pEffects = reinterpret_cast<ID3DXBuffer*>(this);  // must come back null
    // The cube file cannot yield 99, so the 2 checked further down must have been written by the
    // load.
    DWORD count = 99;
    ID3DXMesh* pMesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, &pMaterials, &pEffects, &count,
                                 &pMesh),
              D3D_OK);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pEffects, nullptr);
    // Each of the cube's 8 corners belongs to three faces with different normals, so it is split
    // into three vertices: 8 * 3 = 24. The 6 quads become two triangles each, which gives the 12
    // faces.
    EXPECT_EQ(pMesh->GetNumVertices(), 24u);
    EXPECT_EQ(pMesh->GetNumFaces(), 12u);
    EXPECT_EQ(pMesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    // Position 12 bytes, normal 12 and one texture pair 8 make 32, the size of PosNormalUv.
    EXPECT_EQ(pMesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(pMesh->GetOptions() & D3DXMESH_32BIT, 0u);

    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(pMesh->GetVertexBuffer(&vb), D3D_OK);
    D3DVERTEXBUFFER_DESC vd;
    vb->GetDesc(&vd);
    EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(vd.Size, 24u * 32);
    // GetVertexBuffer hands out a reference of its own. Keeping it would hold the buffer alive
    // past the mesh and fail the count at the end.
    vb->Release();
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(pMesh->GetIndexBuffer(&ib), D3D_OK);
    D3DINDEXBUFFER_DESC id;
    ib->GetDesc(&id);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    EXPECT_EQ(id.Size, 12u * 3 * 2);
    ib->Release();

    // Every vertex's normal is one of the six axes, and it is unit length.
    void* pv = nullptr;
    ASSERT_EQ(pMesh->LockVertexBuffer(0, &pv), D3D_OK);
    const auto* v = static_cast<const PosNormalUv*>(pv);
    for (int i = 0; i < 24; ++i) {
        // This is the squared length. A unit vector's square is also 1, so no root is needed.
        float len = v[i].n[0] * v[i].n[0] + v[i].n[1] * v[i].n[1] + v[i].n[2] * v[i].n[2];
        EXPECT_FLOAT_EQ(len, 1.0f) << i;
        // The file's corners are all at -1 or 1 and its frame matrix is the identity, so loading
        // must leave every component at distance 1 from zero.
        for (int a = 0; a < 3; ++a) EXPECT_EQ(std::fabs(v[i].p[a]), 1.0f);
    }
    ASSERT_EQ(pMesh->UnlockVertexBuffer(), D3D_OK);
    void* pi = nullptr;
    ASSERT_EQ(pMesh->LockIndexBuffer(D3DLOCK_READONLY, &pi), D3D_OK);
    // 36 is 12 faces of three corners. The 16-bit cast relies on the D3DFMT_INDEX16 format checked
    // above.
    for (int i = 0; i < 36; ++i) EXPECT_LT(static_cast<const uint16_t*>(pi)[i], 24u);
    ASSERT_EQ(pMesh->UnlockIndexBuffer(), D3D_OK);

    ASSERT_EQ(count, 2u);
    ASSERT_NE(pMaterials, nullptr);
    auto* mats = static_cast<D3DXMATERIAL*>(pMaterials->GetBufferPointer());
    // A lower bound, not an exact size, because the texture name is stored in the same buffer as
    // the two structures.
    ASSERT_GE(pMaterials->GetBufferSize(), 2 * sizeof(D3DXMATERIAL));
    EXPECT_FLOAT_EQ(mats[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(mats[0].MatD3D.Power, 8.0f);
    EXPECT_FLOAT_EQ(mats[0].MatD3D.Specular.g, 0.5f);
    EXPECT_FLOAT_EQ(mats[0].MatD3D.Ambient.r, 0.0f);  // the file has no ambient colour
    ASSERT_NE(mats[0].pTextureFilename, nullptr);
    EXPECT_STREQ(mats[0].pTextureFilename, "red.bmp");
    // The name lives inside the buffer.
    const char* base = static_cast<const char*>(pMaterials->GetBufferPointer());
    EXPECT_GE(mats[0].pTextureFilename, base);
    EXPECT_LT(mats[0].pTextureFilename, base + pMaterials->GetBufferSize());
    // A material without a texture is told apart by a null name, not by an empty string.
    EXPECT_EQ(mats[1].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(mats[1].MatD3D.Diffuse.b, 1.0f);

    // Each subset is one indexed draw of its six faces.
    for (DWORD s = 0; s < 2; ++s) {
        unsigned before = Record().DrawCount();
        ASSERT_EQ(pMesh->DrawSubset(s), D3D_OK);
        ASSERT_EQ(Record().DrawCount(), before + 1);
        const auto& d = Record().frameDraws.back();
        EXPECT_EQ(d.kind, D3D9DrawKind::IndexedPrimitive);
        EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(d.primitiveCount, 6u);
        // The file alternates its materials quad by quad, yet each subset is one run of indices,
        // so the faces must have been regrouped by material. Three quads make 6 triangles or 18
        // indices, so subset 0 starts at 0 and subset 1 at 18.
        EXPECT_EQ(d.startIndex, s * 18);
        EXPECT_EQ(d.stride, 32u);
        EXPECT_EQ(d.state.fvf, pMesh->GetFVF());
        EXPECT_LE(d.minVertexIndex + d.numVertices, 24u);
    }
    unsigned before = Record().DrawCount();
    EXPECT_EQ(pMesh->DrawSubset(2), D3D_OK);  // no such subset: nothing drawn
    EXPECT_EQ(Record().DrawCount(), before);

    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(pMesh->GetDevice(&dev), D3D_OK);
    EXPECT_EQ(dev, pDevice);
    dev->Release();
    pMaterials->Release();
    // A count of zero here also shows that the buffers and the device fetched above left no
    // reference on the mesh.
    EXPECT_EQ(pMesh->Release(), 0u);
    ExpectNothingLive();
}

TEST_F(D3DXMeshTest, AFileWithoutMaterialsGivesNoBufferAndOneSubset) {
    std::string path = Write("plain.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    ID3DXBuffer* pMaterials = reinterpret_cast<ID3DXBuffer*>(this);
    DWORD count = 7;
    ID3DXMesh* pMesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, &pMaterials, nullptr, &count, &pMesh),
              D3D_OK);
    // No materials are reported, yet subset 0 below still draws the triangle. A caller that loops
    // up to this count would draw nothing.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pMaterials, nullptr);
    EXPECT_EQ(pMesh->GetFVF(), DWORD(D3DFVF_XYZ));
    EXPECT_EQ(pMesh->DrawSubset(0), D3D_OK);
    EXPECT_EQ(Record().frameDraws.back().primitiveCount, 1u);
    pMesh->Release();
}

TEST_F(D3DXMeshTest, FailuresHandNothingOutAndLeaveNothingBehind) {
    std::string good = Write("good.x", xtest::CubeFile(Encoding::Text));
    // The first 300 characters end inside the cube's corner list, after four of the eight corners.
    // The header is still valid, so the load has to fail while reading the mesh.
    std::string bad = Write("bad.x", xtest::CubeFile(Encoding::Text).substr(0, 300));
    struct Case {
        const char* name;
        std::string file;
        D3D9Call inject;
        // When this is false, inject is ignored; the first two rows name Lock there only to fill
        // the field.
        bool injectOn;
        HRESULT expected;
    } cases[] = {
        {"Missing", (dir / "none.x").string(), D3D9Call::Lock, false, D3DERR_NOTAVAILABLE},
        {"Malformed", bad, D3D9Call::Lock, false, D3DXERR_INVALIDDATA},
        {"VertexBufferRefused", good, D3D9Call::CreateVertexBuffer, true, D3DERR_OUTOFVIDEOMEMORY},
        {"IndexBufferRefused", good, D3D9Call::CreateIndexBuffer, true, D3DERR_OUTOFVIDEOMEMORY},
        {"LockRefused", good, D3D9Call::Lock, true, D3DERR_OUTOFVIDEOMEMORY},
    };
    for (const Case& c : cases) {
        if (c.injectOn) FailD3D9Calls(c.inject, 1, D3DERR_OUTOFVIDEOMEMORY);
        // The out pointers start as non-null junk that is never followed, so the null checks below
        // prove that the failing call cleared them.
        ID3DXBuffer* pAdjacency = reinterpret_cast<ID3DXBuffer*>(this);
        ID3DXBuffer* pMaterials = reinterpret_cast<ID3DXBuffer*>(this);
        ID3DXMesh* pMesh = reinterpret_cast<ID3DXMesh*>(this);
        DWORD count = 5;
        EXPECT_EQ(D3DXLoadMeshFromXA(c.file.c_str(), D3DXMESH_MANAGED, pDevice, &pAdjacency, &pMaterials, nullptr,
                                     &count, &pMesh),
                  c.expected)
            << c.name;
        EXPECT_EQ(pMesh, nullptr) << c.name;
        EXPECT_EQ(pMaterials, nullptr) << c.name;
        EXPECT_EQ(pAdjacency, nullptr) << c.name;
        // This matters most for LockRefused: a lock needs a buffer to exist, so the loader already
        // holds something it must give back.
        ExpectNothingLive();
    }
    ID3DXMesh* pMesh = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromXA(good.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, &pMesh),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadMeshFromXA(nullptr, 0, pDevice, nullptr, nullptr, nullptr, nullptr, &pMesh), D3DERR_INVALIDCALL);
}

TEST_F(D3DXMeshTest, BoxHasTwentyFourVerticesTwelveClockwiseFacesAndItsSize) {
    ID3DXMesh* pBox = nullptr;
    ID3DXBuffer* pAdjacency = nullptr;
    // Three different sizes, so swapped axes would show. The box is centred on the origin, which
    // puts its sides at 1, 2 and 3 along x, y and z.
    ASSERT_EQ(D3DXCreateBox(pDevice, 2.0f, 4.0f, 6.0f, &pBox, &pAdjacency), D3D_OK);
    EXPECT_EQ(pBox->GetNumVertices(), 24u);
    EXPECT_EQ(pBox->GetNumFaces(), 12u);
    EXPECT_EQ(pBox->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(pBox->GetNumBytesPerVertex(), 24u);
    struct PN {
        float p[3], n[3];
    };
    void* pv = nullptr;
    void* pi = nullptr;
    ASSERT_EQ(pBox->LockVertexBuffer(0, &pv), D3D_OK);
    ASSERT_EQ(pBox->LockIndexBuffer(0, &pi), D3D_OK);
    const PN* v = static_cast<const PN*>(pv);
    const uint16_t* idx = static_cast<const uint16_t*>(pi);
    D3DXVECTOR3 lo, hi;
    // The position comes first in each vertex, so the locked pointer with a stride of 24 bytes can
    // be read as a row of positions.
    ASSERT_EQ(D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(pv), 24, 24, &lo, &hi), D3D_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(hi, D3DXVECTOR3(1, 2, 3));
    int perAxis[3][2] = {};
    for (int f = 0; f < 12; ++f) {
        const PN &a = v[idx[f * 3]], &b = v[idx[f * 3 + 1]], &c = v[idx[f * 3 + 2]];
        float u[3], w[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = b.p[k] - a.p[k];
            w[k] = c.p[k] - a.p[k];
        }
        // Cross product of the edges a-b and a-c. For example, corners (-1,-2,-3), (-1,2,-3),
        // (1,2,-3) give edges (0,4,0) and (2,4,0) and the product (0,0,-8), which points out of
        // the -z side.
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // Clockwise from outside: the cross product points out, along the
        // normal every corner of the face carries.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.n[k], b.n[k]);
            EXPECT_EQ(a.n[k], c.n[k]);
            // Only the signs are compared, since the product's length is twice the triangle's area
            // and not 1.
            EXPECT_EQ(n[k] > 0, a.n[k] > 0) << "face " << f;
            EXPECT_EQ(n[k] < 0, a.n[k] < 0) << "face " << f;
            if (a.n[k] != 0) {
                // The second index is 0 for a side facing the negative way and 1 for the positive
                // one.
                ++perAxis[k][a.n[k] > 0];
                EXPECT_EQ(a.p[k], a.n[k] * (k + 1));  // on its side of the box
            }
        }
    }
    // Two opposite sides of two triangles each make four faces per axis.
    for (auto& axis : perAxis) EXPECT_EQ(axis[0] + axis[1], 4);
    pBox->UnlockIndexBuffer();
    pBox->UnlockVertexBuffer();
    // A closed box: every edge has a neighbour across it, and back again.
    ASSERT_NE(pAdjacency, nullptr);
    ASSERT_EQ(pAdjacency->GetBufferSize(), 12u * 3 * 4);
    const DWORD* adj = static_cast<const DWORD*>(pAdjacency->GetBufferPointer());
    for (int f = 0; f < 12; ++f)
        for (int e = 0; e < 3; ++e) {
            // The face across edge e of face f. D3DX marks an edge without a neighbour with
            // 0xFFFFFFFF, so the range check fails on any open edge.
            DWORD g = adj[f * 3 + e];
            ASSERT_LT(g, 12u);
            EXPECT_TRUE(adj[g * 3] == DWORD(f) || adj[g * 3 + 1] == DWORD(f) || adj[g * 3 + 2] == DWORD(f));
        }
    pAdjacency->Release();
    EXPECT_EQ(pBox->DrawSubset(0), D3D_OK);
    EXPECT_EQ(Record().frameDraws.back().primitiveCount, 12u);
    pBox->Release();

    // NAN needs its own case: every ordered comparison with it is false, so a plain test for a
    // negative size would let it through.
    for (float bad : {-1.0f, NAN, INFINITY}) {
        ID3DXMesh* p = reinterpret_cast<ID3DXMesh*>(this);
        EXPECT_EQ(D3DXCreateBox(pDevice, 1, bad, 1, &p, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(p, nullptr);
    }
    ExpectNothingLive();
}

TEST(D3DXMeshHelpers, BoundingBoxFollowsTheStride) {
    // Positions every 20 bytes, with junk between them that must be skipped.
    float data[15] = {1, 5, -2, 99, 99, -3, 0, 4, 99, 99, 2, -1, 0, 99, 99};
    D3DXVECTOR3 lo, hi;
    // Five floats make the stride of 20. The filler 99 is larger than any real coordinate, so a
    // wrong step would show up in hi.
    ASSERT_EQ(D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(data), 3, 20, &lo, &hi), D3D_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-3, -1, -2));
    EXPECT_EQ(hi, D3DXVECTOR3(2, 5, 4));
    // No vertices is an error, not an empty box.
    EXPECT_EQ(D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(data), 0, 20, &lo, &hi), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 3, 20, &lo, &hi), D3DERR_INVALIDCALL);
}

TEST(D3DXMeshHelpers, VertexSizes) {
    // Sizes add up by part: position 12, or 16 with RHW, normal 12, point size and each colour 4,
    // each default texture pair 8. The sixth row is 12 + 4 + 4 + 16 = 36.
    struct {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE, 20},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2, 36},
        {D3DFVF_XYZ | D3DFVF_TEX1 | (1u << 16), 24},  // one set of three coordinates
    };
    for (auto c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

TEST_F(D3DXMeshTest, BigMeshesGetWideIndices) {
    // A strip of 70,000 vertices cannot be indexed in 16 bits.
    xtest::Writer w(Encoding::Binary);
    std::vector<double> v;
    // The list opens with the face count: a strip of 70,000 vertices has 70,000 - 2 triangles.
    std::vector<uint32_t> f = {69998};
    for (uint32_t i = 0; i < 70000; ++i) v.insert(v.end(), {double(i), double(i % 2), 0});
    for (uint32_t i = 0; i + 2 < 70000; ++i) f.insert(f.end(), {3, i, i + 1, i + 2});
    w.Open("Mesh").Ints({70000}).Floats(v).Ints(f).Close();
    std::string path = Write("big.x", xtest::Finish(Encoding::Binary, w.Body()));
    ID3DXMesh* pMesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, nullptr, nullptr, nullptr, &pMesh),
              D3D_OK);
    EXPECT_NE(pMesh->GetOptions() & D3DXMESH_32BIT, 0u);
    void* pi = nullptr;
    ASSERT_EQ(pMesh->LockIndexBuffer(0, &pi), D3D_OK);
    // The last face is 69997 and its third corner is 69997 + 2 = 69999. Cut to 16 bits it would
    // read 4463.
    EXPECT_EQ(static_cast<const uint32_t*>(pi)[69997 * 3 + 2], 69999u);
    pMesh->UnlockIndexBuffer();
    pMesh->Release();
}

}  // namespace
