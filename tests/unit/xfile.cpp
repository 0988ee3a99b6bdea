// The .X reader and mesh builder, without a device: real files from other
// tools, the same mesh in every encoding, and malformed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../platform/src/xfile_mesh.h"
#include "xfile_test_writer.h"

using xtest::Encoding;

namespace {

// The macro must expand to something a std::string can be built from. The fixtures are looked up
// in the x subfolder beneath it.
std::string SharedX(const std::string& name) { return std::string(TREADMOOR_SHARED_FIXTURES) + "/x/" + name; }

// Returns false and leaves out untouched when the file can't be opened, which callers turn into a
// skipped test. Binary mode keeps line-end translation from altering compressed and binary files.
// An empty file counts as read.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// The length is passed along with the pointer because binary files hold zero bytes, which would
// end a C string early. The error pointer may be left null when a test checks just the result.
bool Load(const std::string& bytes, xfile::MeshData& mesh, std::string* error = nullptr) {
    return xfile::LoadMesh(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mesh, error);
}

// Starts inside out, so the first vertex replaces both ends on each axis. A mesh without vertices
// keeps the infinities, which then fail a comparison with finite limits.
struct Box {
    float min[3] = {INFINITY, INFINITY, INFINITY};
    float max[3] = {-INFINITY, -INFINITY, -INFINITY};
};

Box Bounds(const xfile::MeshData& m) {
    Box b;
    // Positions are a flat x, y, z list, so i steps over whole vertices and i + k picks the axis.
    for (size_t i = 0; i < m.positions.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            b.min[k] = std::min(b.min[k], m.positions[i + k]);
            b.max[k] = std::max(b.max[k], m.positions[i + k]);
        }
    return b;
}

// ---------------------------------------------------------------- files from other tools

struct FixtureCase {
    const char* file;
    // Counts as they stand after loading, not as written in the file: corners with differing
    // normals are split and polygons are cut into triangles, so a plain cube is 24 vertices and 12
    // faces.
    size_t vertices;
    size_t faces;
    size_t materials;
    // Must hold at least as many entries as materials says, because the test indexes it up to that
    // count.
    std::vector<std::string> textures;  // one per material, "" for none
    float min[3];
    float max[3];
};

// GoogleTest finds this overload through the namespace of FixtureCase, so the two must stay
// together. Without it a failing case would be printed as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class XFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(XFixtures, LoadsToTheExpectedMesh) {
    const FixtureCase& c = GetParam();
    std::string bytes;
    // A checkout without the shared files reports a skip, not a failure. The macro also returns,
    // so nothing below works on an empty buffer.
    if (!ReadFile(SharedX(c.file), bytes)) GTEST_SKIP() << "shared fixtures not present";
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(bytes, mesh, &error)) << error;
    EXPECT_EQ(mesh.VertexCount(), c.vertices);
    EXPECT_EQ(mesh.FaceCount(), c.faces);
    // Has to stop the test on a mismatch, since the loop below indexes the loaded materials up to
    // the expected count.
    ASSERT_EQ(mesh.materials.size(), c.materials);
    for (size_t i = 0; i < c.materials; ++i) {
        // The flag and the name are checked separately: a material without a texture must have the
        // flag off and an empty name.
        EXPECT_EQ(mesh.materials[i].hasTexture, !c.textures[i].empty()) << i;
        EXPECT_EQ(mesh.materials[i].texture, c.textures[i]) << i;
    }
    Box b = Bounds(mesh);
    for (int k = 0; k < 3; ++k) {
        // The extents in the table are written to six decimals, so an exact comparison would fail
        // on rounding alone.
        EXPECT_NEAR(b.min[k], c.min[k], 1e-5) << "axis " << k;
        EXPECT_NEAR(b.max[k], c.max[k], 1e-5) << "axis " << k;
    }
    ASSERT_EQ(mesh.indices.size(), mesh.FaceCount() * 3);
    // An index equal to the vertex count is already one past the end, hence the strict comparison.
    for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.VertexCount());
    // Attributes hold one material number per triangle and must never fall, so each material's
    // triangles form one unbroken run. Starting at 1 lets the loop look back one entry and makes
    // an empty list pass.
    for (size_t t = 1; t < mesh.attributes.size(); ++t) ASSERT_LE(mesh.attributes[t - 1], mesh.attributes[t]);
}

// Four backslashes in the source are two in the string, so the expected texture names contain
// doubled separators. A loader that folded each pair into one would fail the comparison.
const std::string kKw = "C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\";

INSTANTIATE_TEST_SUITE_P(
    Corpus, XFixtures,
    ::testing::Values(
        FixtureCase{"test_cube_text.x", 24, 12, 1, {""}, {-1, -1, -1}, {1, 1, 1}},
        FixtureCase{"test_cube_binary.x", 24, 12, 1, {""}, {-1, -1, -1}, {1, 1, 1}},
        FixtureCase{"test_cube_compressed.x", 24, 12, 1, {""}, {-1, -1, -1}, {1, 1, 1}},
        // The frame lifts the box by its half height: it ends up centred.
        FixtureCase{"kwxport_test_cubewithvcolors.x", 24, 12, 3,
                    {kKw + "bottom.tga", kKw + "top.tga", kKw + "updown.tga"},
                    {-0.492126f, -0.492126f, -0.492126f}, {0.492126f, 0.492126f, 0.492126f}},
        FixtureCase{"test.x", 24, 12, 1, {".\\\\test.png"}, {-0.820374f, -0.680440f, -0.820374f},
                    {0.820374f, 0.960307f, 0.820374f}},
        // Skinning is not read, so skin weights past the vertex list are harmless.
        FixtureCase{"malformed_skinweights_oob.x", 24, 12, 1, {""}, {-1, -1, -1}, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
        // Test names may hold just letters, digits and underscores, so test.x becomes test_x. Two
        // files that differ in punctuation alone would end up with the same name, which GoogleTest
        // rejects.
        std::string s = info.param.file;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// Compares floats exactly, so it suits meshes built from the same numbers. Text rounded to six
// decimals against stored floats needs a tolerance instead.
void ExpectSameMesh(const xfile::MeshData& a, const xfile::MeshData& b) {
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.texcoords, b.texcoords);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.attributes, b.attributes);
    // A failed ASSERT leaves this helper but not the test that called it. It is here to keep the
    // loop from reading past the shorter list.
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        // A byte comparison is stricter than == on floats: 0.0 and -0.0 would count as different.
        EXPECT_EQ(0, std::memcmp(a.materials[i].diffuse, b.materials[i].diffuse, sizeof a.materials[i].diffuse));
        EXPECT_EQ(a.materials[i].power, b.materials[i].power);
        EXPECT_EQ(a.materials[i].texture, b.materials[i].texture);
    }
}

TEST(XFile, TheSharedCubeIsTheSameInTextBinaryAndCompressedForm) {
    std::string text, binary, packed;
    // Reading stops at the first file that is missing, and the whole comparison is skipped then,
    // since it needs all three.
    if (!ReadFile(SharedX("test_cube_text.x"), text) || !ReadFile(SharedX("test_cube_binary.x"), binary) ||
        !ReadFile(SharedX("test_cube_compressed.x"), packed))
        GTEST_SKIP() << "shared fixtures not present";
    xfile::MeshData a, b, c;
    ASSERT_TRUE(Load(text, a));
    ASSERT_TRUE(Load(binary, b));
    ASSERT_TRUE(Load(packed, c));
    // The text file prints six decimals, the binary one stores floats.
    ASSERT_EQ(a.positions.size(), b.positions.size());
    // Rounding to six decimals moves a value by at most 0.0000005, which fits within this
    // tolerance.
    for (size_t i = 0; i < a.positions.size(); ++i) EXPECT_NEAR(a.positions[i], b.positions[i], 1e-6);
    EXPECT_EQ(a.indices, b.indices);
    // The binary and compressed forms are held to exact equality, unlike the text form above. Text
    // is thus tied to the compressed file through the binary one.
    ExpectSameMesh(b, c);
}

// ---------------------------------------------------------------- our own cube in every encoding

class XEncodings : public ::testing::TestWithParam<Encoding> {};

TEST_P(XEncodings, CubeLoadsWithSplitNormalsSortedSubsetsAndMaterials) {
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(xtest::CubeFile(GetParam()), mesh, &error)) << error;
    // Eight corners each meet three face normals: 24 vertices; six quads: 12 triangles.
    ASSERT_EQ(mesh.VertexCount(), 24u);
    // The counts are asserted, not expected, because the loops below use 12 triangles and 24
    // vertices as fixed limits when indexing.
    ASSERT_EQ(mesh.FaceCount(), 12u);
    ASSERT_EQ(mesh.normals.size(), 24u * 3);
    ASSERT_EQ(mesh.texcoords.size(), 24u * 2);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].texture, "red.bmp");
    EXPECT_TRUE(mesh.materials[0].hasTexture);
    EXPECT_FLOAT_EQ(mesh.materials[0].diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(mesh.materials[0].power, 8.0f);
    EXPECT_FLOAT_EQ(mesh.materials[0].specular[1], 0.5f);
    EXPECT_FALSE(mesh.materials[1].hasTexture);
    EXPECT_FLOAT_EQ(mesh.materials[1].diffuse[2], 1.0f);
    // Faces alternate materials in the file; subsets come out as two runs of six.
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    // Red holds the -z, -x and -y faces, in file order; every triangle is
    // clockwise from outside and its vertices carry the face normal.
    const float expected[12][3] = {{0, 0, -1}, {0, 0, -1}, {-1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, -1, 0},
                                   {0, 0, 1},  {0, 0, 1},  {1, 0, 0},  {1, 0, 0},  {0, 1, 0},  {0, 1, 0}};
    for (size_t t = 0; t < 12; ++t) {
        const float* p[3];
        for (int k = 0; k < 3; ++k) {
            uint32_t v = mesh.indices[t * 3 + k];
            p[k] = &mesh.positions[v * 3];
            // Normals are looked up through the index list, not by triangle order, so this also
            // proves that each corner points at the right copy of a split vertex.
            for (int a = 0; a < 3; ++a) EXPECT_EQ(mesh.normals[v * 3 + a], expected[t][a]) << "triangle " << t;
        }
        // The two edges leave the triangle's first corner; their cross product gives the side it
        // faces. For corners (-1,-1,-1), (-1,1,-1), (1,1,-1) the edges are (0,2,0) and (2,2,0),
        // and n is (0,0,-4), which points out of the -z face.
        float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        float w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // Compares where the components are positive, not their values, since the length of n is
        // twice the triangle's area and not 1.
        for (int a = 0; a < 3; ++a) EXPECT_EQ(n[a] > 0, expected[t][a] > 0) << "triangle " << t;
    }
    // Splitting a vertex keeps its texture coordinate.
    for (size_t v = 0; v < 24; ++v) {
        const float* p = &mesh.positions[v * 3];
        // The expected u is 1 on the +x side, and v runs downwards: the corner at x = 1, y = -1
        // must have (1, 1), and the one above it (1, 0).
        EXPECT_EQ(mesh.texcoords[v * 2], p[0] > 0 ? 1.0f : 0.0f);
        EXPECT_EQ(mesh.texcoords[v * 2 + 1], p[1] > 0 ? 0.0f : 1.0f);
    }
}

TEST_P(XEncodings, EveryEncodingGivesTheTextMesh) {
    xfile::MeshData text, other;
    // The text form is the reference. When the parameter is Text too, the test still shows that
    // two loads of the same bytes agree exactly.
    ASSERT_TRUE(Load(xtest::CubeFile(Encoding::Text), text));
    ASSERT_TRUE(Load(xtest::CubeFile(GetParam()), other));
    ExpectSameMesh(text, other);
}

// An encoding is tested only if it is listed here. The truncation suite further down keeps its own
// list, so a new encoding has to be added to both.
INSTANTIATE_TEST_SUITE_P(All, XEncodings,
                         ::testing::Values(Encoding::Text, Encoding::Binary, Encoding::Binary64, Encoding::TextZip,
                                           Encoding::BinaryZip),
                         [](const ::testing::TestParamInfo<Encoding>& info) { return xtest::EncodingName(info.param); });

TEST(XFile, CompressedBlocksReachBackIntoTheBlockBefore) {
    // A long repetitive body split into small blocks: each block's deflate
    // stream refers to text that only the previous block holds.
    xtest::Writer w(Encoding::Text);
    w.Open("Mesh");
    std::vector<double> v;
    // The face list begins with its own count; each face then adds four integers, the corner count
    // 3 and three indices.
    std::vector<uint32_t> f = {3000};
    for (uint32_t i = 0; i < 3000; ++i) {
        // The coordinates repeat after 21 vertices, the least common multiple of 7 and 3, which
        // gives the compressor long matches to refer back to.
        v.insert(v.end(), {double(i % 7), 0.5, double(i % 3)});
    }
    // The modulo keeps the last faces within the vertex list: face 2999 uses vertices 2999, 0 and
    // 1.
    for (uint32_t i = 0; i < 3000; ++i) f.insert(f.end(), {3, i, (i + 1) % 3000, (i + 2) % 3000});
    // The order is that of the Mesh template: vertex count, coordinates, then faces with their
    // count in front.
    w.Ints({3000}).Floats(v).Ints(f).Close();
    std::string body = w.Body();
    // The 16-byte header stays uncompressed and names the packed text format; the body follows in
    // blocks of 4096 bytes.
    std::string file = "xof 0303tzip0032" + xtest::Compress(body, 4096);
    // Guards the test itself. If the body fitted into one block, the load would succeed without a
    // single reference across a block boundary.
    ASSERT_GT(body.size(), 4096u * 4);
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(file, mesh, &error)) << error;
    EXPECT_EQ(mesh.FaceCount(), 3000u);
    EXPECT_TRUE(mesh.materials.empty());
}

// A compressed file may unpack to 64 MB at most. A good cube followed by
// blanks to one byte past that is refused, though each block is sound and
// the file is small; the same cube with blanks up to the limit still loads.
TEST(XFile, CompressedFilesUnpackToAtMost64MB) {
    // 64 << 20 is 67,108,864 bytes. The limit is met by the body alone here, without the header.
    const size_t kLimit = size_t(64) << 20;
    // Drops the cube's own 16-byte header, because the packed file gets a new one and the blocks
    // hold just what follows it.
    const std::string cube = xtest::CubeFile(Encoding::Text).substr(16);
    struct Case {
        const char* name;
        size_t unpacked;
        bool loads;
    } cases[] = {
        {"UpToTheLimit", kLimit, true},
        {"OneByteBeyond", kLimit + 1, false},
    };
    for (const Case& c : cases) {
        // The blanks come after a complete cube, so the two cases differ in unpacked length and
        // nothing else. The subtraction needs the cube to be smaller than the limit.
        std::string file = "xof 0303tzip0032" + xtest::Compress(cube + std::string(c.unpacked - cube.size(), ' '));
        // At the limit this allows about 134 KB, so a check on the size of the file itself could
        // not explain the refusal.
        ASSERT_LT(file.size(), c.unpacked / 500) << c.name;
        xfile::MeshData mesh;
        std::string error;
        EXPECT_EQ(Load(file, mesh, &error), c.loads) << c.name << ": " << error;
        if (c.loads) {
            EXPECT_EQ(mesh.FaceCount(), 12u) << c.name;
        }
    }
}

// ---------------------------------------------------------------- hierarchy, merging, polygons

TEST(XFile, FrameTransformsConcatenateDownTheHierarchyAsRowVectors) {
    // Parent moves by +10 on x, child doubles its size. Row vectors apply
    // the child first: (1,0,0) -> (2,0,0) -> (12,0,0). The other order
    // would give 22.
    std::string file = R"(xof 0303txt 0032
Frame Parent {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame Child {
    FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    Mesh {
      3; 1;0;0;, 0;1;0;, 0;0;1;;
      1; 3;0,1,2;;
      MeshNormals { 1; 1;1;0;; 1; 3;0,0,0;; }
    }
  }
}
)";
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(file, mesh, &error)) << error;
    ASSERT_EQ(mesh.VertexCount(), 3u);
    EXPECT_FLOAT_EQ(mesh.positions[0], 12);
    // The second vertex (0,1,0) lands on (10,1,0) and the third (0,0,1) on (10,0,1): the stretch
    // leaves their zero x alone and the parent's shift still applies.
    EXPECT_FLOAT_EQ(mesh.positions[3], 10);
    EXPECT_FLOAT_EQ(mesh.positions[4], 1);
    EXPECT_FLOAT_EQ(mesh.positions[8], 1);
    // The normal follows the inverse transpose: x shrinks under the x
    // stretch, then it is made unit length again.
    float n[3] = {mesh.normals[0], mesh.normals[1], mesh.normals[2]};
    // The inverse transpose halves x, so (1,1,0) becomes (0.5,1,0) with length sqrt(1.25), giving
    // about (0.447, 0.894, 0). Using the position matrix instead would swap the two values.
    EXPECT_NEAR(n[0], 0.5f / std::sqrt(1.25f), 1e-6);
    EXPECT_NEAR(n[1], 1.0f / std::sqrt(1.25f), 1e-6);
    EXPECT_NEAR(n[2], 0, 1e-6);
}

TEST(XFile, MeshesMergeAndAMeshWithoutMaterialsGetsOneOfItsOwn) {
    std::string file = R"(xof 0303txt 0032
Mesh First {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3;0,1,2;;
}
Mesh Second {
  4; 0;0;5;, 1;0;5;, 1;1;5;, 0;1;5;;
  1; 4;0,1,2,3;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(file, mesh, &error)) << error;
    // Three and four vertices are simply added up. Vertices are not shared between meshes.
    EXPECT_EQ(mesh.VertexCount(), 7u);
    ASSERT_EQ(mesh.FaceCount(), 3u);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_FLOAT_EQ(mesh.materials[0].diffuse[0], 0.5f);  // the stand-in for the first mesh
    EXPECT_FLOAT_EQ(mesh.materials[1].diffuse[0], 1.0f);
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{0, 1, 1}));
    // The quad of the second mesh is a fan around its first corner, moved
    // past the first mesh's three vertices.
    EXPECT_EQ(std::vector<uint32_t>(mesh.indices.begin() + 3, mesh.indices.end()),
              (std::vector<uint32_t>{3, 4, 5, 3, 5, 6}));
    // Neither mesh supplies normals or texture coordinates, and the arrays stay empty instead of
    // being filled with zeros.
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.texcoords.empty());
}

TEST(XFile, ShortMaterialListsRepeatTheirLastEntryAndNamesMatchInAnyCase) {
    // The list declares two materials but a single face entry, 1, for two faces, so the second
    // face has to take it over. Template names are in lower or mixed case, and both comment styles
    // stand before the mesh.
    std::string file = R"(xof 0303txt 0032
// a comment
# another
mesh {
  5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;;
  2; 5;0,1,2,3,4;, 3;0,2,4;;
  meshmateriallist {
    2; 1; 1;;
    material A { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; TextureFileName { "a.tga"; } }
    Material B { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; }
  }
}
)";
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(file, mesh, &error)) << error;
    EXPECT_EQ(mesh.FaceCount(), 4u);  // pentagon: three triangles, then one
    // The numbers are per triangle, not per polygon: the pentagon's entry is copied to its three
    // triangles, and the second face adds the fourth.
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 2, 4}));
    // Material A is used by no face and still keeps its place; dropping it would shift the number
    // of B.
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].texture, "a.tga");
}

TEST(XFile, TextNumbersInEveryWrittenForm) {
    // Covers exponents in both cases, a missing digit before or after the point, explicit signs,
    // and more digits than a float can hold. 123456789012345678 does not fit a 32-bit integer
    // either, yet is a valid coordinate.
    std::string file = R"(xof 0303txt 0032
Mesh {
  3; 1e1;-.5;+2;, 1.5E-2;0.1234567890123456;-0.000000;, 123456789012345678;-0.492126;7.;;
  1; 3;0,1,2;;
}
)";
    xfile::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(file, mesh, &error)) << error;
    const float want[9] = {10, -0.5f, 2, 0.015f, 0.12345679f, 0, 1.2345679e17f, -0.492126f, 7};
    // Equality is exact on purpose: each text must give the same float as the matching C++
    // literal, so a parser that gathers small rounding errors digit by digit can fail here.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mesh.positions[i], want[i]) << i;
    // 0 and -0 compare equal, so the loop above can't tell whether the sign of -0.000000 survived.
    EXPECT_TRUE(std::signbit(mesh.positions[5]));
}

// ---------------------------------------------------------------- malformed input

struct Corruption {
    const char* name;
    const char* from;  // text replaced in the good text cube (first match)
    const char* to;
};

// Shows the case name in failure messages; like the overload for fixtures, it must share a
// namespace with its type.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class XCorruptText : public ::testing::TestWithParam<Corruption> {};

TEST_P(XCorruptText, FailsCleanly) {
    std::string file = xtest::CubeFile(Encoding::Text);
    const Corruption& c = GetParam();
    size_t at = file.find(c.from);
    // The table relies on the exact text the cube writer produces. If that layout changes, this
    // stops the case instead of letting it load an undamaged cube.
    ASSERT_NE(at, std::string::npos) << c.from;
    file.replace(at, std::strlen(c.from), c.to);
    xfile::MeshData mesh;
    std::string error;
    EXPECT_FALSE(Load(file, mesh, &error));
    EXPECT_FALSE(error.empty());
    // A failed load must not hand back a half-built mesh, even when the damage lies in the
    // materials, after positions and faces have been read.
    EXPECT_EQ(mesh.VertexCount(), 0u);
    EXPECT_EQ(mesh.FaceCount(), 0u);
}

// Several cases sit exactly one past a limit: vertex index 8 with eight vertices, normal index 6
// with six normals, material index 2 with two materials. The huge counts matter because 4294967295
// times three coordinates wraps in 32 bits. Since the first match is replaced, each search text
// must be long enough to hit the intended list.
INSTANTIATE_TEST_SUITE_P(
    Table, XCorruptText,
    ::testing::Values(
        Corruption{"WrongMagic", "xof ", "xif "},
        Corruption{"UnknownFormat", "txt ", "txz "},
        Corruption{"UnknownVersion", "0303", "0201"},
        Corruption{"UnknownFloatSize", "0032", "0016"},
        Corruption{"HugeVertexCount", "8;\n-1", "4294967295;\n-1"},
        Corruption{"NegativeVertexCount", "8;\n-1", "-8;\n-1"},
        Corruption{"FractionalCount", "8;\n-1", "7.5;\n-1"},
        Corruption{"VertexCountOneTooMany", "8;\n-1", "9;\n-1"},
        Corruption{"FaceCountBeyondData", "6,4,0,2,3,1", "7,4,0,2,3,1"},
        Corruption{"HugeFaceCount", "6,4,0,2,3,1", "4000000000,4,0,2,3,1"},
        Corruption{"FaceIndexOutOfRange", "6,4,0,2,3,1", "6,4,0,2,3,8"},
        Corruption{"DegenerateFace", "6,4,0,2,3,1,4,", "6,2,0,2,3,3,4,"},
        Corruption{"NormalIndexOutOfRange", "6,4,4,4,4,4,4,5", "6,4,4,4,4,6,4,5"},
        Corruption{"NormalFacesDoNotMatch", "6,4,4,4,4,4,4,5", "5,4,4,4,4,4,4,5"},
        Corruption{"NormalCountBeyondData", "MeshNormals {\n6;", "MeshNormals {\n60;"},
        Corruption{"TooFewTextureCoords", "MeshTextureCoords {\n8;", "MeshTextureCoords {\n7;"},
        Corruption{"MaterialIndexOutOfRange", "2,6,0,1,0,1,0,1", "2,6,0,1,0,2,0,1"},
        Corruption{"MoreMaterialsDeclaredThanHeld", "2,6,0,1,0,1,0,1", "3,6,0,1,0,1,0,1"},
        Corruption{"UnknownMaterialReference", "{ Red }", "{ Green }"},
        Corruption{"ShortMaterial", "0;0;1;1;;\n4;;\n0;0;0;;\n0;0;0;;", "0;0;1;1;;"},
        Corruption{"ShortFrameMatrix", "0;0;0;1;;\n}", "0;1;;\n}"},
        Corruption{"UnterminatedString", "\"red.bmp\"", "\"red.bmp"},
        Corruption{"UnbalancedBraces", "Mesh Cube {", "Mesh Cube { {"},
        Corruption{"BareWord", "Mesh Cube {\n8;", "Mesh Cube {\nstray;8;"},
        Corruption{"NoMeshAtAll", "Mesh Cube", "Thing Cube"}),
    [](const ::testing::TestParamInfo<Corruption>& info) { return std::string(info.param.name); });

class XTruncated : public ::testing::TestWithParam<Encoding> {};

TEST_P(XTruncated, EveryShorterFileFailsCleanly) {
    std::string file = xtest::CubeFile(GetParam());
    // Trailing blanks of a text file are not part of its content.
    while (!file.empty() && isspace(static_cast<unsigned char>(file.back()))) file.pop_back();
    // Runs from the empty file to one byte short of the whole, which is left out because it would
    // load.
    for (size_t n = 0; n < file.size(); ++n) {
        // Each prefix is a string of its own, so the loader can't reach the missing bytes through
        // the original buffer.
        std::string cut = file.substr(0, n);
        xfile::MeshData mesh;
        EXPECT_FALSE(Load(cut, mesh)) << "length " << n << " of " << file.size();
    }
}

INSTANTIATE_TEST_SUITE_P(All, XTruncated,
                         ::testing::Values(Encoding::Text, Encoding::Binary, Encoding::Binary64, Encoding::TextZip,
                                           Encoding::BinaryZip),
                         [](const ::testing::TestParamInfo<Encoding>& info) { return xtest::EncodingName(info.param); });

// Overwrites four bytes in place, lowest byte first, so 0x7FFFFFFF is stored as ff ff ff 7f. The
// caller must make sure that at + 3 lies within the string.
void PutDword(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
}

TEST(XFile, MalformedBinaryAndCompressedFilesFailCleanly) {
    struct Case {
        const char* name;
        std::string file;
    };
    std::vector<Case> cases;
    // Most cases damage a copy of a good file in one spot, so the failure can be put down to that
    // spot.
    std::string bin = xtest::CubeFile(Encoding::Binary);
    {
        // The first integer list (the vertex count) claims four billion entries.
        std::string s = bin;
        // The length 10 is given because the pattern contains zero bytes; as a plain C string it
        // would end after its first byte. The list's count follows the two token bytes, hence at +
        // 2 below.
        size_t at = s.find(std::string("\x06\x00\x01\x00\x00\x00\x08\x00\x00\x00", 10));
        PutDword(s, at + 2, 0xFFFFFFFFu);
        cases.push_back({"HugeIntegerList", s});
    }
    {
        std::string s = bin;
        size_t at = s.find("Cube");
        // A name is stored as a four-byte length followed by its characters, so the length starts
        // four bytes before the text that was found.
        PutDword(s, at - 4, 0x7FFFFFFFu);  // a name longer than the file
        cases.push_back({"HugeName", s});
    }
    {
        std::string s = bin;
        // Offset 16 is the first byte after the header, where the first token begins.
        s[16] = char(0x77);  // no such token
        cases.push_back({"UnknownToken", s});
    }
    std::string zip = xtest::CubeFile(Encoding::BinaryZip);
    {
        std::string s = zip;
        // In a packed file the header takes 16 bytes, the total size four and the block's two
        // sizes two each, which puts the block signature at 24.
        s[24] = 'X';
        cases.push_back({"BadBlockSignature", s});
    }
    {
        std::string s = zip;
        // These bytes lie behind the first block's signature. XOR with a non-zero value changes
        // each one, whatever it was.
        for (size_t i = 40; i < 60 && i < s.size(); ++i) s[i] = char(s[i] ^ 0x5a);
        cases.push_back({"CorruptDeflateData", s});
    }
    {
        std::string s = zip;
        PutDword(s, 16, uint32_t(bin.size() + 100));  // more than the blocks hold
        cases.push_back({"TotalBeyondBlocks", s});
    }
    {
        std::string s = zip;
        // Adding the 16 header bytes to this value in 32 bits gives 0, so a size check made after
        // such an addition would let it through.
        PutDword(s, 16, 0xFFFFFFF0u);
        cases.push_back({"HugeTotal", s});
    }
    {
        std::string s = zip;
        // Subtracting the 16-byte header from 8 without a check would wrap to a huge unsigned
        // length.
        PutDword(s, 16, 8);
        cases.push_back({"TotalSmallerThanHeader", s});
    }
    {
        std::string s = zip;
        // The size is stored low byte first, so the two bytes read as 0x7fff, or 32767.
        s[22] = char(0xff);
        s[23] = char(0x7f);  // compressed size past the end of the file
        cases.push_back({"PackedSizeBeyondFile", s});
    }
    {
        std::string nest = "xof 0303txt 0032";
        // The frames are never closed, so the file is invalid at any depth. What the case adds is
        // that the loader must return an error and not run out of stack on 10000 levels.
        for (int i = 0; i < 10000; ++i) nest += "Frame {";
        cases.push_back({"DeepNesting", nest});
    }
    {
        std::string nest = "xof 0303bin 0032";
        // The literal is split before F because F is a hex digit and would otherwise be taken into
        // the \x00 escape. The nine bytes are a two-byte token, the length 1, the name and another
        // two-byte token.
        for (int i = 0; i < 10000; ++i) nest += std::string("\x01\x00\x01\x00\x00\x00" "F" "\x0a\x00", 9);
        cases.push_back({"DeepBinaryNesting", nest});
    }
    // A valid header with nothing behind it holds no mesh, which counts as a failure and not as an
    // empty mesh.
    cases.push_back({"HeaderOnly", "xof 0303txt 0032"});
    cases.push_back({"Empty", ""});
    for (const Case& c : cases) {
        xfile::MeshData mesh;
        std::string error;
        // EXPECT with the case name lets the remaining cases run after a failure. The mesh and
        // error are new for each case, so a message left by an earlier one can't satisfy the check
        // below.
        EXPECT_FALSE(Load(c.file, mesh, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
