// CXMesh on the null device: materials and textures per subset, what Draw
// sets and draws, failed loads, and what the destructor gives back; and
// ReleaseIfSet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "d3dx9_image_test_files.h"
#include "render/ReleaseIfSet.h"
#include "render/XMesh.h"
#include "support/null_device.h"
#include "xfile_test_writer.h"

using platform::testing::MessageBoxes;
using xtest::Encoding;

namespace {

// Three triangles, one per material: a texture that exists in the working
// folder, one that exists only beside the mesh, and none.
std::string ThreeMaterialMesh() {
    xtest::Writer w(Encoding::Text);
    // Five corners, in x, y, z triples, are shared by the three triangles.
    w.Open("Mesh").Ints({5}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 2, 0});
    // The face count comes first, then each face as its corner count and its indices: 3 faces, of
    // which the first is "3, 0 2 1".
    w.Ints({3, 3, 0, 2, 1, 3, 1, 2, 3, 3, 2, 3, 4});
    // Three materials, then three faces, then one material index per face: face 0 takes material
    // 0, face 1 takes 1 and face 2 takes 2. Each subset is therefore exactly one triangle, which
    // the draw test counts on.
    w.Open("MeshMaterialList").Ints({3, 3, 0, 1, 2});
    // The numbers are the diffuse colour with alpha, the power, the specular colour and the
    // emissive colour. The three diffuse colours differ so that a mixed-up subset shows.
    w.Open("Material").Floats({1, 0, 0, 1}).Floats({5}).Floats({1, 1, 1}).Floats({0, 0, 0});
    w.Open("TextureFilename").String("skin.bmp").Close().Close();
    w.Open("Material").Floats({0, 1, 0, 1}).Floats({5}).Floats({1, 1, 1}).Floats({0, 0, 0});
    w.Open("TextureFilename").String("beside.bmp").Close().Close();
    // One Close is enough here, as no TextureFilename was opened inside this material.
    w.Open("Material").Floats({0, 0, 1, 0.5}).Floats({5}).Floats({1, 1, 1}).Floats({0, 0, 0}).Close();
    w.Close().Close();
    return xtest::Finish(Encoding::Text, w.Body());
}

// Runs each test with the fixture's folder as the working folder, so that relative mesh and
// texture names resolve to the files the test has written.
class XMeshTest : public testsupport::NullDeviceTest {
protected:
    void SetUp() override {
        testsupport::NullDeviceTest::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // The working folder belongs to the whole process, so a later test would otherwise start
        // in this one's folder. A failed expectation does not return, so the base class is still
        // torn down.
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
        testsupport::NullDeviceTest::TearDown();
    }
    // The device holds what was last bound; let it go before counting.
    void Unbind() {
        pDevice->SetTexture(0, nullptr);
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);
    }
    std::string oldDir;
};

TEST_F(XMeshTest, LoadKeepsAMaterialAndATexturePerSubset) {
    // The mesh lies one level below the working folder, which lets the test tell a lookup from the
    // working folder from one beside the mesh.
    Write("models/thing.X", ThreeMaterialMesh());
    Write("skin.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    Write("models/beside.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    CXMesh mesh;
    ASSERT_TRUE(mesh.Load(pDevice, "./models/thing.X"));
    EXPECT_TRUE(MessageBoxes().empty());
    ASSERT_NE(mesh.pD3DXMesh, nullptr);
    EXPECT_EQ(mesh.dwNumMaterials, 3u);
    ASSERT_EQ(mesh.vecMaterials.size(), 3u);
    ASSERT_EQ(mesh.vecTextures.size(), 3u);
    // Texture names are looked up from the working folder, as the file stores them.
    EXPECT_NE(mesh.vecTextures[0], nullptr);
    // beside.bmp exists, but only in models/. A texture that is not found leaves a null entry and
    // does not fail the load, so the list stays in step with the materials.
    EXPECT_EQ(mesh.vecTextures[1], nullptr);
    EXPECT_EQ(mesh.vecTextures[2], nullptr);
    EXPECT_EQ(Record().liveTextures, 1u);
    // The file has no ambient colour; each subset takes its diffuse one.
    const float diffuse[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    // The colours are compared byte for byte, which works because 0, 0.5 and 1 have exact float
    // values.
    for (int i = 0; i < 3; ++i) {
        const D3DMATERIAL9& m = mesh.vecMaterials[i];
        EXPECT_EQ(0, std::memcmp(&m.Diffuse, diffuse[i], sizeof diffuse[i])) << i;
        EXPECT_EQ(0, std::memcmp(&m.Ambient, &m.Diffuse, sizeof m.Diffuse)) << i;
        EXPECT_FLOAT_EQ(m.Power, 5.0f);
    }
}

TEST_F(XMeshTest, DrawSetsEachSubsetsMaterialAndTextureAndNothingElse) {
    Write("thing.X", ThreeMaterialMesh());
    Write("skin.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    CXMesh mesh;
    ASSERT_TRUE(mesh.Load(pDevice, "thing.X"));
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 4, 5);
    // Set before Draw and looked for in every recorded draw: placing the mesh is the caller's job,
    // and Draw must leave the transform as it finds it.
    pDevice->SetTransform(D3DTS_WORLD, &world);
    size_t before = Record().frameDraws.size();
    mesh.Draw(pDevice);
    ASSERT_EQ(Record().frameDraws.size(), before + 3);
    for (size_t i = 0; i < 3; ++i) {
        const auto& d = Record().frameDraws[before + i];
        EXPECT_EQ(d.primitiveCount, 1u);
        // One triangle takes three indices, so the subsets start at 0, 3 and 6.
        EXPECT_EQ(d.startIndex, i * 3);
        EXPECT_EQ(0, std::memcmp(&d.state.material, &mesh.vecMaterials[i], sizeof(D3DMATERIAL9))) << i;
        // Only subset 0 has a texture here. The other two must bind null, or the skin would carry
        // over from the draw before.
        EXPECT_EQ(d.state.textures[0], mesh.vecTextures[i]) << i;
        EXPECT_EQ(0, std::memcmp(&d.state.world, &world, sizeof world));
    }
}

TEST_F(XMeshTest, AFileThatDoesNotLoadShowsTheBoxAndLeavesTheMeshEmpty) {
    // The first 120 characters keep the file header but cut the data short, so this file can be
    // opened and fails later than missing.X, which does not exist at all.
    Write("broken.X", ThreeMaterialMesh().substr(0, 120));
    for (const char* file : {"missing.X", "broken.X"}) {
        // The boxes add up over both rounds, so each round counts from where it began.
        size_t boxes = MessageBoxes().size();
        // Made on the heap so that the destructor also runs, inside the loop, on an object whose
        // load has failed.
        CXMesh* pMesh = new CXMesh;
        EXPECT_FALSE(pMesh->Load(pDevice, file)) << file;
        ASSERT_EQ(MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(MessageBoxes().back().text, std::string("X mesh loading FAILED: ") + file);
        EXPECT_EQ(MessageBoxes().back().caption, "Error");
        EXPECT_EQ(MessageBoxes().back().owner, nullptr);
        EXPECT_EQ(MessageBoxes().back().type, UINT(MB_OK));
        EXPECT_EQ(pMesh->pD3DXMesh, nullptr);
        EXPECT_EQ(pMesh->dwNumMaterials, 0u);
        EXPECT_TRUE(pMesh->vecMaterials.empty());
        EXPECT_TRUE(pMesh->vecTextures.empty());
        size_t before = Record().frameDraws.size();
        pMesh->Draw(pDevice);
        EXPECT_EQ(Record().frameDraws.size(), before);
        delete pMesh;
    }
    CXMesh never;
    never.Draw(pDevice);  // never loaded: draws nothing, touches no mesh
    EXPECT_EQ(Record().DrawCount(), 0u);
}

TEST_F(XMeshTest, AMeshWithoutMaterialsLoadsButDrawsNothing) {
    // Three corners and one face, with no MeshMaterialList.
    Write("bare.X", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    CXMesh mesh;
    ASSERT_TRUE(mesh.Load(pDevice, "bare.X"));
    EXPECT_NE(mesh.pD3DXMesh, nullptr);
    EXPECT_EQ(mesh.dwNumMaterials, 0u);
    EXPECT_TRUE(mesh.vecMaterials.empty());
    EXPECT_TRUE(mesh.vecTextures.empty());
    // The mesh pointer is set, but without a material there is no subset for Draw to go through.
    mesh.Draw(pDevice);
    EXPECT_EQ(Record().DrawCount(), 0u);
}

TEST_F(XMeshTest, DestroyingTheMeshGivesBackItsMeshAndTextures) {
    Write("thing.X", ThreeMaterialMesh());
    Write("skin.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    // With both pictures in the working folder two textures load, where the first test got one.
    Write("beside.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    CXMesh* pMesh = new CXMesh;
    ASSERT_TRUE(pMesh->Load(pDevice, "thing.X"));
    pMesh->Draw(pDevice);
    EXPECT_EQ(Record().liveTextures, 2u);
    // Draw leaves the mesh's buffers bound, and the device's own references would keep them alive
    // past the delete.
    Unbind();
    delete pMesh;
    EXPECT_EQ(Record().liveTextures, 0u);
    EXPECT_EQ(Record().liveVertexBuffers, 0u);
    EXPECT_EQ(Record().liveIndexBuffers, 0u);
}

// One triangle with one white material and its own texture.
std::string OneMaterialMesh() {
    xtest::Writer w(Encoding::Text);
    w.Open("Mesh").Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Ints({1, 3, 0, 1, 2});
    w.Open("MeshMaterialList").Ints({1, 1, 0});
    // Power 9 and a white diffuse differ from every material of the other mesh, so an entry left
    // from an earlier load would show.
    w.Open("Material").Floats({1, 1, 1, 1}).Floats({9}).Floats({0, 0, 0}).Floats({0, 0, 0});
    w.Open("TextureFilename").String("other.bmp").Close().Close();
    w.Close().Close();
    return xtest::Finish(Encoding::Text, w.Body());
}

// Loading into a mesh that holds another gives the old one back first: the
// new file's subsets are drawn with the new file's materials alone, and a
// reload that fails leaves the object empty, not holding the old lists.
TEST_F(XMeshTest, ASecondLoadReplacesTheFirstMeshAndAFailedOneEmptiesIt) {
    Write("thing.X", ThreeMaterialMesh());
    Write("single.X", OneMaterialMesh());
    Write("skin.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    Write("other.bmp", imgtest::Bmp24(imgtest::Pattern(4, 4)));
    CXMesh mesh;
    ASSERT_TRUE(mesh.Load(pDevice, "thing.X"));
    ASSERT_EQ(Record().liveTextures, 1u);
    // The counts with one mesh loaded are the measure for the reload: if the old mesh were still
    // held, they would be higher afterwards.
    const size_t vertexBuffers = Record().liveVertexBuffers;
    const size_t indexBuffers = Record().liveIndexBuffers;

    ASSERT_TRUE(mesh.Load(pDevice, "single.X"));
    EXPECT_EQ(mesh.dwNumMaterials, 1u);
    ASSERT_EQ(mesh.vecMaterials.size(), 1u);
    ASSERT_EQ(mesh.vecTextures.size(), 1u);
    EXPECT_NE(mesh.vecTextures[0], nullptr);
    EXPECT_FLOAT_EQ(mesh.vecMaterials[0].Power, 9.0f);
    // The first mesh's material 0 is red with green at 0, so a 1 here can only come from the new
    // file.
    EXPECT_FLOAT_EQ(mesh.vecMaterials[0].Diffuse.g, 1.0f);
    // Only the new mesh and its one texture are held.
    EXPECT_EQ(Record().liveTextures, 1u);
    EXPECT_EQ(Record().liveVertexBuffers, vertexBuffers);
    EXPECT_EQ(Record().liveIndexBuffers, indexBuffers);
    size_t before = Record().frameDraws.size();
    mesh.Draw(pDevice);
    ASSERT_EQ(Record().frameDraws.size(), before + 1);
    EXPECT_EQ(0, std::memcmp(&Record().frameDraws.back().state.material, &mesh.vecMaterials[0],
                             sizeof(D3DMATERIAL9)));
    EXPECT_EQ(Record().frameDraws.back().state.textures[0], mesh.vecTextures[0]);

    // The draw above left the new mesh and its texture bound; without this the counts below could
    // not reach zero.
    Unbind();
    EXPECT_FALSE(mesh.Load(pDevice, "missing.X"));
    EXPECT_EQ(mesh.pD3DXMesh, nullptr);
    EXPECT_EQ(mesh.dwNumMaterials, 0u);
    EXPECT_TRUE(mesh.vecMaterials.empty());
    EXPECT_TRUE(mesh.vecTextures.empty());
    // The failed load has already given back what the object held, without waiting for the
    // destructor.
    EXPECT_EQ(Record().liveTextures, 0u);
    EXPECT_EQ(Record().liveVertexBuffers, 0u);
    EXPECT_EQ(Record().liveIndexBuffers, 0u);
    before = Record().frameDraws.size();
    mesh.Draw(pDevice);
    EXPECT_EQ(Record().frameDraws.size(), before);
}

// ---------------------------------------------------------------- ReleaseIfSet

struct CountingUnknown : IUnknown {
    int releases = 0;
    ULONG AddRef() override { return 1; }
    // Only counts and never deletes, so the object can live on the stack. The result is the number
    // of calls so far, not the references left.
    ULONG Release() override { return ULONG(++releases); }
};

TEST(ReleaseIfSet, ReleasesOnlyASetPointerAndLeavesItAlone) {
    CountingUnknown thing;
    CountingUnknown* p = &thing;
    ReleaseIfSet(p);
    EXPECT_EQ(thing.releases, 1);
    // The pointer is not set to null, so a caller that keeps it has to clear it; a second call
    // would release again.
    EXPECT_EQ(p, &thing);
    CountingUnknown* none = nullptr;
    ReleaseIfSet(none);  // nothing to call
    // A null pointer of another interface type must compile and be skipped as well.
    ID3DXMesh* noMesh = nullptr;
    ReleaseIfSet(noMesh);
    EXPECT_EQ(thing.releases, 1);
}

}  // namespace
