// The written .X meshes, read back with a small parser of our own: well
// formed, wound as Direct3D draws them, textures present, and sized so that
// the world fits together at the game's positions and scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// In Direct3D's left-handed axes this points out of the side from which the triangle looks
// clockwise, if a and b are its edges from the first corner. For the corners (0,0,0), (0,0,1),
// (1,0,0) the edges are (0,0,1) and (1,0,0), and the result is (0,1,0): the face looks up.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct XMaterial {
  std::string name;
  double emissive = 0;  // sum of the emissive colour's channels
  // Stays empty when the material names no texture.
  std::string texture;
};

// Three lists run in parallel, one entry per triangle: faces indexes positions, normalFaces
// indexes normals, and faceMaterials indexes materials. Parse fills them without checking that
// sizes or indices agree; the well-formedness test does that.
struct XMesh {
  std::string header;
  std::vector<V3> positions;
  std::vector<std::array<uint32_t, 3>> faces;
  std::vector<V3> normals;
  std::vector<std::array<uint32_t, 3>> normalFaces;
  size_t texCoords = 0;
  // The count the file declares, kept apart from the materials actually read so that the two can
  // be compared.
  size_t materialCount = 0;
  std::vector<uint32_t> faceMaterials;
  std::vector<XMaterial> materials;
  // Starts inside out, so the first position sets both corners of the box.
  V3 min{1e30, 1e30, 1e30}, max{-1e30, -1e30, -1e30};
};

// Splits the text into words, numbers, strings and braces; the separators
// ';' and ',' only end tokens, since every list here starts with its count.
class Tokens {
 public:
  explicit Tokens(const std::string& text) {
    std::string current;
    auto flush = [&] {
      if (!current.empty()) tokens_.push_back(current);
      current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      // A quoted string becomes one token with its quotes kept, so separators or braces inside it
      // don't split it. Parse takes the quotes off texture names.
      if (c == '"') {
        flush();
        size_t end = text.find('"', i + 1);
        tokens_.push_back(text.substr(i, end - i + 1));
        i = end;
      } else if (c == '{' || c == '}') {
        flush();
        // A brace is a token of its own even when it touches a word, so "Mesh{" gives "Mesh" and
        // "{".
        tokens_.push_back(std::string(1, c));
      } else if (c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
        flush();
      } else {
        current += c;
      }
    }
    // Saves a last word that no separator follows.
    flush();
  }
  bool Done() const { return at_ >= tokens_.size(); }
  // The checked access throws at the end of the list, so a file that breaks off early raises an
  // exception here, as it does in Next.
  const std::string& Peek() const { return tokens_.at(at_); }
  std::string Next() { return tokens_.at(at_++); }
  double Number() { return std::stod(Next()); }
  uint32_t Index() { return static_cast<uint32_t>(std::stoul(Next())); }
  void Expect(const std::string& what) {
    std::string got = Next();
    if (got != what) throw std::runtime_error("expected " + what + ", got " + got);
  }

 private:
  std::vector<std::string> tokens_;
  size_t at_ = 0;
};

// Reads a count, then a corner count and three indices per face. "2; 3;0,1,2;, 3;0,2,3;;" arrives
// as the tokens 2, 3 0 1 2, 3 0 2 3 and gives {0,1,2} and {0,2,3}.
std::vector<std::array<uint32_t, 3>> ReadFaces(Tokens& t) {
  std::vector<std::array<uint32_t, 3>> faces(t.Index());
  for (auto& f : faces) {
    if (t.Index() != 3) throw std::runtime_error("only triangles are written");
    // A braced list is evaluated from left to right, so the three calls take the corners in file
    // order. Winding depends on that order; as arguments of an ordinary function call they would
    // have no fixed order.
    f = {t.Index(), t.Index(), t.Index()};
  }
  return faces;
}

std::vector<V3> ReadVectors(Tokens& t) {
  std::vector<V3> out(t.Index());
  for (V3& v : out) v = {t.Number(), t.Number(), t.Number()};
  return out;
}

// Reads the header line, then one Mesh with its positions and faces, then its inner blocks in
// whatever order they come. Anything unexpected throws. A file that can't be opened gives an empty
// text, and the first Expect then throws as well.
XMesh Parse(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  XMesh mesh;
  // The header is cut off as a whole line before splitting, because its words don't follow the
  // grammar of the blocks.
  mesh.header = text.substr(0, text.find('\n'));
  Tokens t(text.substr(text.find('\n') + 1));
  t.Expect("Mesh");
  if (t.Peek() != "{") t.Next();  // the mesh's name
  t.Expect("{");
  mesh.positions = ReadVectors(t);
  mesh.faces = ReadFaces(t);
  while (t.Peek() != "}") {
    std::string block = t.Next();
    t.Expect("{");
    if (block == "MeshNormals") {
      mesh.normals = ReadVectors(t);
      mesh.normalFaces = ReadFaces(t);
    } else if (block == "MeshTextureCoords") {
      mesh.texCoords = t.Index();
      // Two numbers per vertex are read only to move past them; the tests need just the count.
      for (size_t i = 0; i < mesh.texCoords * 2; ++i) t.Number();
    } else if (block == "MeshMaterialList") {
      mesh.materialCount = t.Index();
      // The second number in the list is the count of faces, and one material index per face
      // follows it.
      mesh.faceMaterials.resize(t.Index());
      for (uint32_t& m : mesh.faceMaterials) m = t.Index();
      while (t.Peek() != "}") {
        t.Expect("Material");
        XMaterial material;
        material.name = t.Next();
        t.Expect("{");
        for (int i = 0; i < 4 + 1 + 3; ++i) t.Number();  // face colour, power, specular
        // Adds up the three channels, so the sum is zero exactly for a material that doesn't glow,
        // given that no channel is negative.
        for (int i = 0; i < 3; ++i) material.emissive += t.Number();
        // Runs zero times for a material without a texture. Another kind of entry in a material
        // makes Expect throw.
        while (t.Peek() != "}") {
          t.Expect("TextureFilename");
          t.Expect("{");
          std::string quoted = t.Next();
          material.texture = quoted.substr(1, quoted.size() - 2);
          t.Expect("}");
        }
        t.Expect("}");
        mesh.materials.push_back(material);
      }
    } else {
      throw std::runtime_error("unexpected block " + block);
    }
    t.Expect("}");
  }
  t.Expect("}");
  // The closing brace of the mesh must be the last token, so a second mesh or stray text is
  // refused.
  if (!t.Done()) throw std::runtime_error("text after the mesh");
  for (const V3& p : mesh.positions) {
    mesh.min = {std::min(mesh.min.x, p.x), std::min(mesh.min.y, p.y), std::min(mesh.min.z, p.z)};
    mesh.max = {std::max(mesh.max.x, p.x), std::max(mesh.max.y, p.y), std::max(mesh.max.z, p.z)};
  }
  return mesh;
}

fs::path RunFile(const std::string& name) { return fs::path(TREADMOOR_RUN_DIR) / name; }

// Parses each file once per process and keeps the result. Adding a mesh can move the stored ones,
// so a returned reference is good only until a call with a new name; the missile man test is done
// with the tower before it asks for the man. A parse that throws stores nothing.
const XMesh& Mesh(const std::string& name) {
  static std::vector<std::pair<std::string, XMesh>> cache;
  for (const auto& entry : cache)
    if (entry.first == name) return entry.second;
  cache.emplace_back(name, Parse(RunFile(name)));
  return cache.back().second;
}

// The enclosed volume, by the divergence theorem: positive when the faces'
// front sides (Direct3D's clockwise order) look outwards.
double SignedVolume(const XMesh& m) {
  // Each triangle forms a tetrahedron with the origin, of volume a . (b x c) / 6, and the parts
  // outside the mesh cancel out. The upward face (0,1,0), (0,1,1), (1,1,0) adds 1/6. The tests use
  // only the sign of the sum.
  double volume = 0;
  for (const auto& f : m.faces)
    volume += Dot(m.positions[f[0]], Cross(m.positions[f[1]], m.positions[f[2]])) / 6.0;
  return volume;
}

// The height of the highest upward-facing triangle straight below (x, z).
double SurfaceBelow(const XMesh& m, double x, double z) {
  // This value comes back when no triangle covers the point, and it lies far outside the tolerance
  // of the test that calls this.
  double best = -1e30;
  for (const auto& f : m.faces) {
    V3 a = m.positions[f[0]], b = m.positions[f[1]], c = m.positions[f[2]];
    V3 n = Cross(b - a, c - a);
    // Drops faces that look down or stand upright, and also keeps the division by n.y below away
    // from zero.
    if (n.y <= 1e-9) continue;
    // Tells on which side of the edge p to q the point lies, seen from above. The point is inside
    // the triangle when the three signs agree; a zero means it lies on an edge, which counts as
    // inside.
    auto edge = [&](V3 p, V3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    double e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    if (!((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))) continue;
    // Solves the triangle's plane for y. With a at the origin and n = (-1, 1, 0), the point x = 2
    // gives y = 0 - (-2) / 1 = 2.
    double y = a.y - (n.x * (x - a.x) + n.z * (z - a.z)) / n.y;
    best = std::max(best, y);
  }
  return best;
}

struct MeshCase {
  const char* file;
  // Turns round the expected sign of the enclosed volume.
  bool seenFromInside;
};

// GoogleTest finds this by argument lookup and prints the file name for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.file; }

class EveryMesh : public ::testing::TestWithParam<MeshCase> {};

}  // namespace

TEST_P(EveryMesh, IsAWellFormedTextMeshWithNormalsCoordinatesAndMaterials) {
  const XMesh* m = nullptr;
  // A parse error becomes a failure that names this case. The pointer is declared outside because
  // the macro puts the assignment in a scope of its own.
  ASSERT_NO_THROW(m = &Mesh(GetParam().file));
  EXPECT_EQ(m->header, "xof 0303txt 0032");
  ASSERT_FALSE(m->faces.empty());
  for (const auto& f : m->faces)
    for (uint32_t i : f) ASSERT_LT(i, m->positions.size());
  ASSERT_EQ(m->normalFaces.size(), m->faces.size());
  for (const auto& f : m->normalFaces)
    for (uint32_t i : f) ASSERT_LT(i, m->normals.size());
  // Texture coordinates go with positions one to one, unlike normals, which have an index list of
  // their own.
  EXPECT_EQ(m->texCoords, m->positions.size());
  ASSERT_EQ(m->faceMaterials.size(), m->faces.size());
  ASSERT_EQ(m->materials.size(), m->materialCount);
  ASSERT_GE(m->materialCount, 1u);
  for (uint32_t i : m->faceMaterials) EXPECT_LT(i, m->materialCount);
}

TEST_P(EveryMesh, NamesOnlyTexturesThatExist) {
  for (const XMaterial& material : Mesh(GetParam().file).materials) {
    if (material.texture.empty()) continue;
    SCOPED_TRACE(material.texture);
    EXPECT_TRUE(fs::exists(RunFile(material.texture)));  // relative to the working folder
  }
}

TEST_P(EveryMesh, FacesTheWayDirect3DDrawsIt) {
  const XMesh& m = Mesh(GetParam().file);
  // Every triangle's clockwise side agrees with its normals...
  size_t disagreeing = 0;
  for (size_t i = 0; i < m.faces.size(); ++i) {
    const auto& f = m.faces[i];
    V3 geometric = Cross(m.positions[f[1]] - m.positions[f[0]], m.positions[f[2]] - m.positions[f[0]]);
    const auto& nf = m.normalFaces[i];
    // The sum of the three corner normals points the same way as their average, and only the
    // direction matters for the sign below.
    V3 normal = m.normals[nf[0]] + m.normals[nf[1]] + m.normals[nf[2]];
    // A triangle without area has a zero cross product and so counts as disagreeing too. Counting
    // gives one failure per mesh instead of one per triangle.
    if (Dot(geometric, normal) <= 0) ++disagreeing;
  }
  EXPECT_EQ(disagreeing, 0u);
  // ...and the surface is seen from outside (the sky from inside).
  double volume = SignedVolume(m);
  if (GetParam().seenFromInside) {
    EXPECT_LT(volume, 0);
  } else {
    EXPECT_GT(volume, 0);
  }
}

// Each test above runs once for each of these meshes. A new mesh gets those checks only when it is
// added here, and the sky is the one case seen from inside.
INSTANTIATE_TEST_SUITE_P(Assets, EveryMesh,
                         ::testing::Values(MeshCase{"tankBody.X", false}, MeshCase{"tank_tower.X", false},
                                           MeshCase{"AItank_tower.X", false}, MeshCase{"tank_canon.X", false},
                                           MeshCase{"missileman.X", false}, MeshCase{"Launcher.X", false},
                                           MeshCase{"wall.X", false}, MeshCase{"tower.X", false},
                                           MeshCase{"flag.X", false}, MeshCase{"lobby_skybox.x", true},
                                           MeshCase{"models/Bullet.X", false},
                                           MeshCase{"models/missile.X", false}));

TEST(AssetMeshes, TheHullHasTheTanksSizesCentredOnItsOrigin) {
  const XMesh& hull = Mesh("tankBody.X");
  const struct {
    const char* axis;
    double size, min, max;
  } axes[] = {{"x (width)", 9.48, hull.min.x, hull.max.x},
              {"y (height)", 4.22, hull.min.y, hull.max.y},
              {"z (length)", 10.4, hull.min.z, hull.max.z}};
  for (const auto& a : axes) {
    SCOPED_TRACE(a.axis);
    // The tolerance is one percent of the size, so the width of 9.48 may be off by 0.0948. In the
    // next check max + min is twice the centre's offset, so the centre itself may be off by half
    // as much.
    EXPECT_NEAR(a.max - a.min, a.size, a.size * 0.01);
    // The tanks rest their centre half a hull height above the ground.
    EXPECT_NEAR(a.max + a.min, 0.0, a.size * 0.01);
  }
}

TEST(AssetMeshes, TheHullsNoseIsAtPlusZ) {
  // Its lamps are the only glowing faces, and they look ahead.
  const XMesh& hull = Mesh("tankBody.X");
  size_t lampFaces = 0;
  for (size_t i = 0; i < hull.faces.size(); ++i) {
    if (hull.materials[hull.faceMaterials[i]].emissive <= 0) continue;
    ++lampFaces;
    // The hull is 10.4 long and centred, so its nose is near z = 5.2 and 3.0 is well into the
    // front half.
    for (uint32_t v : hull.faces[i]) EXPECT_GT(hull.positions[v].z, 3.0);
  }
  // Without this the test would pass on a hull with no lamps, since the loop would have nothing to
  // check.
  EXPECT_GT(lampFaces, 0u);
}

TEST(AssetMeshes, GunsAndLauncherPointAlongZToTheirMuzzles) {
  const struct {
    const char* file;
    double muzzle;  // where the game starts its projectiles along z
  } cases[] = {{"tank_canon.X", 8.5}, {"Launcher.X", 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const XMesh& m = Mesh(c.file);
    EXPECT_NEAR(m.max.z, c.muzzle, 0.01);  // the enemies take the muzzle from the box
    // The front must reach at least a quarter further than the back, which catches a model built
    // backwards: with the muzzle at 8.5, the rear end must stay above z = -6.8.
    EXPECT_GT(m.max.z, 1.25 * -m.min.z);
    EXPECT_GT(m.max.z - m.min.z, 4 * (m.max.x - m.min.x));
  }
}

TEST(AssetMeshes, ProjectilesFlyNoseFirst) {
  for (const char* file : {"models/Bullet.X", "models/missile.X"}) {
    SCOPED_TRACE(file);
    const XMesh& m = Mesh(file);
    EXPECT_GT(m.max.z - m.min.z, 1.5 * (m.max.x - m.min.x));
    // The nose tapers to a point at +z.
    double widthAtNose = 0;
    // Takes the largest distance from the z axis among the points in the last 0.05 units, so the
    // limit below is on a radius.
    for (const V3& p : m.positions)
      if (p.z > m.max.z - 0.05) widthAtNose = std::max(widthAtNose, std::hypot(p.x, p.y));
    EXPECT_LT(widthAtNose, 0.1);
  }
}

TEST(AssetMeshes, MissileMenStandOnTheTowersTops) {
  // Towers at (+-285, 50, +-285), men at (+-270, 107, +-270): 15 units in
  // from each tower's axis towards the centre.
  const XMesh& tower = Mesh("tower.X");
  const double towerY = 50, manY = 107;
  for (double sx : {-1.0, 1.0})
    for (double sz : {-1.0, 1.0}) {
      SCOPED_TRACE(::testing::Message() << "corner " << sx << ", " << sz);
      // The surface is asked for in the tower's own coordinates: for the corner at +285 the man at
      // 270 is at -15. The tower is placed at 50, so the surface there must be at 57, give or take
      // 0.5.
      EXPECT_NEAR(SurfaceBelow(tower, -15 * sx, -15 * sz) + towerY, manY, 0.5);
    }
  // Limits how far a parapet or roof may rise above the level the men stand on.
  EXPECT_NEAR(tower.max.y + towerY, manY, 2.0);
  // The tower reaches down below the low ground by the wall.
  EXPECT_LT(tower.min.y + towerY, 0.0);
  const XMesh& man = Mesh("missileman.X");
  EXPECT_NEAR(man.min.y, 0.0, 0.05);  // his feet are his origin
  EXPECT_GT(man.max.y, 2.7);          // tall enough to carry the launcher at 2.7
  EXPECT_LT(man.max.y, 4.5);
}

TEST(AssetMeshes, FlagsReachDownToTheGround) {
  const XMesh& flag = Mesh("flag.X");  // raised 6 above the ground
  // With the origin 6 above the ground, a lowest point at -6 or below leaves no gap under the
  // pole.
  EXPECT_LE(flag.min.y, -6.0);
  EXPECT_GT(flag.max.y, 8.0);
}

TEST(AssetMeshes, TheWallEnclosesTheTerrainAndStandsAboveItsEdge) {
  const XMesh& wall = Mesh("wall.X");
  // Taking the larger of |x| and |z| tests against a square and not a circle: (313, 20) passes,
  // while a point with both below 313 would stand inside the arena.
  for (const V3& p : wall.positions) ASSERT_GE(std::max(std::fabs(p.x), std::fabs(p.z)), 313.0);
  for (double extent : {wall.max.x, -wall.min.x, wall.max.z, -wall.min.z}) EXPECT_GE(extent, 315.0);
  std::ifstream in(RunFile("textures/terrainTEX/map.raw"), std::ios::binary);
  std::vector<unsigned char> map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One byte for each of 64 x 64 heights. The loop below indexes up to 63 * 64 + 63 = 4095, so the
  // size has to be right first.
  ASSERT_EQ(map.size(), 4096u);
  int highestAtEdge = 0;
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 64; ++col)
      if (std::min({row, col, 63 - row, 63 - col}) < 2) highestAtEdge = std::max(highestAtEdge, map[row * 64 + col] / 2);
  EXPECT_NEAR(wall.min.y - 40, -40, 0.01);                // placed at (0, -40, 0)
  // The wall's top, lowered by the same 40 units, must clear the highest edge by more than 20.
  EXPECT_GT(wall.max.y - 40, highestAtEdge + 20.0);
}

TEST(AssetMeshes, TheSkyStaysWithinTheFarPlaneFromAnywhereInTheArena) {
  const XMesh& sky = Mesh("lobby_skybox.x");
  const double scale = 150, farPlane = 1500;
  const V3 centre{0, 40, 0};
  // The sky's bounding box stands in for the mesh. The greatest distance between two boxes is
  // between two of their corners, so trying corners against corners covers the points between them
  // as well.
  std::vector<V3> corners;
  for (double x : {sky.min.x, sky.max.x})
    for (double y : {sky.min.y, sky.max.y})
      for (double z : {sky.min.z, sky.max.z}) corners.push_back(V3{x * scale, y * scale, z * scale} + centre);
  // The eye goes no further than the wall and a little above the highest hills.
  for (double x : {-330.0, 330.0})
    for (double y : {-40.0, 0.0, 170.0})
      for (double z : {-330.0, 330.0})
        for (const V3& c : corners) {
          V3 d = c - V3{x, y, z};
          EXPECT_LT(std::sqrt(Dot(d, d)), farPlane);
        }
  // ...and the sky surrounds all of it.
  EXPECT_GT(sky.max.x * scale, 400);
  EXPECT_LT(sky.min.x * scale, -400);
  EXPECT_GT(sky.max.z * scale, 400);
  EXPECT_LT(sky.min.z * scale, -400);
  // Heights include the shift of the centre: the sky's top must be above (300 - 40) / 150, about
  // 1.73 in mesh units, and its bottom below (-100 - 40) / 150, about -0.93.
  EXPECT_GT(sky.max.y * scale + centre.y, 300);
  EXPECT_LT(sky.min.y * scale + centre.y, -100);
}

TEST(AssetMeshes, ModelsAreMoreThanBoxes) {
  for (const char* file : {"tankBody.X", "tank_tower.X", "AItank_tower.X", "tank_canon.X",
                           "missileman.X", "Launcher.X", "wall.X", "tower.X", "flag.X",
                           "models/Bullet.X", "models/missile.X"}) {
    SCOPED_TRACE(file);
    // A plain box takes 12 triangles, so this asks for more than five boxes' worth. The sky isn't
    // in the list.
    EXPECT_GT(Mesh(file).faces.size(), 60u);
    EXPECT_GE(Mesh(file).materialCount, 2u);
  }
}
