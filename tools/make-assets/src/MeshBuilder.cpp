/*
 * Collects primitives into one list of vertices, one of triangles and one of materials, and writes
 * them out as .X text. Flat surfaces go through Quad and Triangle3, which give each face its own
 * vertices and normal; the curved sides of Cone and Sphere add vertices with smooth normals
 * themselves. Both ways end in AddOriented, which drops slivers and picks the winding from a
 * facing direction. Append and InsideOut work on the stored lists directly. Entries are added but
 * not removed, so an index from AddMaterial or AddVertex stays valid, though just for the builder
 * that gave it.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace assets {

namespace {

// Axes of a face seen from outside: right and up on the picture laid on it.
void FaceAxes(const Vec3& normal, Vec3& right, Vec3& up) {
  // Works like a camera in front of the face. A normal of (0, 0, -1) gives forward +z, right +x
  // and up +y; a top face, (0, 1, 0), gives right +x and up +z.
  Vec3 n = Normalized(normal);
  // World up is no use for a face that is nearly level, because its cross product with forward
  // shrinks to nothing; z takes its place there.
  Vec3 guessUp = std::fabs(n.y) > 0.9f ? Vec3{0, 0, n.y > 0 ? 1.0f : -1.0f} : Vec3{0, 1, 0};
  Vec3 forward = -n;  // the viewer looks against the normal
  right = Normalized(Cross(guessUp, forward));
  up = Cross(forward, right);
}

// Measures from the world origin, not from a corner of the face, so the pattern runs on unbroken
// across coplanar faces with the same scale. The up part is negated because v grows downwards on a
// Direct3D texture. With a scale of 3, a distance of 6 is two repeats.
Vec2 PlanarUv(const Vec3& p, const Vec3& right, const Vec3& up, float scale) {
  return {Dot(p, right) / scale, -Dot(p, up) / scale};
}

// Gives two unit vectors at right angles to the axis and to each other, from which Cone draws its
// circles. For the z axis they are x and y. The helper changes for an axis close to y, where the
// cross product would vanish.
void Basis(const Vec3& axis, Vec3& p, Vec3& q) {
  Vec3 a = Normalized(axis);
  Vec3 helper = std::fabs(a.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  p = Normalized(Cross(helper, a));
  q = Cross(a, p);
}

// The mean of the corners, not the centre of area. For a convex outline it lies inside, which is
// enough to tell outwards from inwards. An empty outline would divide by zero, so callers check
// the size first.
void Centroid(const std::vector<Vec2>& outline, float& cx, float& cy) {
  cx = cy = 0;
  for (const Vec2& pt : outline) {
    cx += pt.x;
    cy += pt.y;
  }
  cx /= static_cast<float>(outline.size());
  cy /= static_cast<float>(outline.size());
}

std::string Num(float value) {
  // Values that would print as zero are made exactly zero. Otherwise -0.0000001 would print as
  // "-0.000000", and WriteX, which compares text, would keep two vertices apart that are the same.
  if (std::fabs(value) < 5e-7f) value = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
  return buffer;
}

}  // namespace

// The name alone decides whether a material is already there: the first one added under a name
// wins, and other colours given later under that name are ignored.
uint32_t MeshBuilder::AddMaterial(const Material& material) {
  for (uint32_t i = 0; i < materials_.size(); ++i)
    if (materials_[i].name == material.name) return i;
  materials_.push_back(material);
  return static_cast<uint32_t>(materials_.size() - 1);
}

// Normals come in at any length, such as raw cross products, and are brought to unit length here.
uint32_t MeshBuilder::AddVertex(const Vec3& p, const Vec3& n, Vec2 t) {
  vertices_.push_back({p, Normalized(n), t.x, t.y});
  return static_cast<uint32_t>(vertices_.size() - 1);
}

// Stores the triangle with the winding that faces `facing`; just the sign of the dot product
// counts, so `facing` need not be of unit length. Corners (0,0,0), (1,0,0), (0,1,0) have the cross
// product (0,0,1); facing (0,0,-1) they are stored as a, c, b. The vertices of a dropped triangle
// stay in the list, where WriteX passes over them.
void MeshBuilder::AddOriented(uint32_t a, uint32_t b, uint32_t c, const Vec3& facing,
                              uint32_t material) {
  const Vec3& pa = vertices_[a].position;
  Vec3 e1 = vertices_[b].position - pa, e2 = vertices_[c].position - pa;
  Vec3 n = Cross(e1, e2);
  // Degenerate (also once written with six decimals): nothing to draw.
  if (Length(n) <= 1e-5f * (Dot(e1, e1) + Dot(e2, e2)) || Length(n) < 1e-9f) return;
  if (Dot(n, facing) < 0) std::swap(b, c);
  triangles_.push_back({a, b, c, material});
}

void MeshBuilder::Triangle3(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& facing,
                            Vec2 t0, Vec2 t1, Vec2 t2, uint32_t material) {
  // The normal is turned by the same test that AddOriented uses for the winding, so lighting and
  // culling agree about the front.
  Vec3 n = Cross(p1 - p0, p2 - p0);
  if (Dot(n, facing) < 0) n = -n;
  uint32_t a = AddVertex(p0, n, t0), b = AddVertex(p1, n, t1), c = AddVertex(p2, n, t2);
  AddOriented(a, b, c, facing, material);
}

void MeshBuilder::Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                       const Vec3& facing, Vec2 t0, Vec2 t1, Vec2 t2, Vec2 t3,
                       uint32_t material) {
  // The cross product of the diagonals still gives a normal when two neighbouring corners
  // coincide, where a cross product of two edges could be zero. One of the two triangles is then
  // flat and AddOriented drops it.
  Vec3 n = Cross(p2 - p0, p3 - p1);
  if (Dot(n, facing) < 0) n = -n;
  uint32_t a = AddVertex(p0, n, t0), b = AddVertex(p1, n, t1);
  uint32_t c = AddVertex(p2, n, t2), d = AddVertex(p3, n, t3);
  AddOriented(a, b, c, facing, material);
  AddOriented(a, c, d, facing, material);
}

// Expects mn below mx on each axis: the normals in the table are fixed, so swapped corners would
// make faces look inwards. The corners need only go round the edge in order, as Quad settles the
// winding.
void MeshBuilder::Box(const Vec3& mn, const Vec3& mx, uint32_t material, float texScale) {
  struct Face {
    Vec3 normal;
    Vec3 corners[4];
  };
  const Face faces[6] = {
      {{1, 0, 0}, {{mx.x, mn.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mx.x, mn.y, mx.z}}},
      {{-1, 0, 0}, {{mn.x, mn.y, mn.z}, {mn.x, mn.y, mx.z}, {mn.x, mx.y, mx.z}, {mn.x, mx.y, mn.z}}},
      {{0, 1, 0}, {{mn.x, mx.y, mn.z}, {mn.x, mx.y, mx.z}, {mx.x, mx.y, mx.z}, {mx.x, mx.y, mn.z}}},
      {{0, -1, 0}, {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z}}},
      {{0, 0, 1}, {{mn.x, mn.y, mx.z}, {mx.x, mn.y, mx.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}}},
      {{0, 0, -1}, {{mn.x, mn.y, mn.z}, {mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mn.y, mn.z}}},
  };
  for (const Face& face : faces) {
    Vec3 right, up;
    FaceAxes(face.normal, right, up);
    Vec2 uv[4];
    if (texScale > 0) {
      for (int i = 0; i < 4; ++i) uv[i] = PlanarUv(face.corners[i], right, up, texScale);
    } else {
      // Finds the extent of the face along its own right and up axes, then stretches the picture
      // over it: the left edge gets u 0 and the top edge v 0. The 1e-6 floor avoids a division by
      // zero when the box has no thickness.
      float r0 = 1e30f, r1 = -1e30f, u0 = 1e30f, u1 = -1e30f;
      for (const Vec3& c : face.corners) {
        r0 = std::min(r0, Dot(c, right));
        r1 = std::max(r1, Dot(c, right));
        u0 = std::min(u0, Dot(c, up));
        u1 = std::max(u1, Dot(c, up));
      }
      for (int i = 0; i < 4; ++i) {
        uv[i] = {(Dot(face.corners[i], right) - r0) / std::max(r1 - r0, 1e-6f),
                 (u1 - Dot(face.corners[i], up)) / std::max(u1 - u0, 1e-6f)};
      }
    }
    Quad(face.corners[0], face.corners[1], face.corners[2], face.corners[3], face.normal, uv[0],
         uv[1], uv[2], uv[3], material);
  }
}

void MeshBuilder::Prism(const std::vector<Vec2>& outline, const Vec3& u, const Vec3& v,
                        const Vec3& w, float w0, float w1, uint32_t material, float texScale) {
  // Fewer than three corners enclose nothing, so nothing is added. texScale is divided by
  // throughout and must not be zero; unlike Box, there is no whole-picture mode here.
  if (outline.size() < 3) return;
  float cx, cy;
  Centroid(outline, cx, cy);
  auto point = [&](const Vec2& pt, float depth) { return u * pt.x + v * pt.y + w * depth; };
  float perimeter = 0;
  const size_t n = outline.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2& a = outline[i];
    const Vec2& b = outline[(i + 1) % n];
    float ex = b.x - a.x, ey = b.y - a.y;
    float len = std::sqrt(ex * ex + ey * ey);
    // The edge turned by a quarter points either outwards or inwards, depending on which way round
    // the outline runs. Comparing it with the line from the centre to the middle of the edge
    // settles it: for a square from -1 to 1, the edge from (1, 1) to (1, -1) gives (-2, 0), which
    // is flipped to (2, 0). Outlines may therefore run either way.
    float ox = ey, oy = -ex;
    if (ox * ((a.x + b.x) * 0.5f - cx) + oy * ((a.y + b.y) * 0.5f - cy) < 0) {
      ox = -ox;
      oy = -oy;
    }
    Vec3 facing = u * ox + v * oy;
    // u carries on from one side to the next, so the texture wraps round the prism; where the last
    // side meets the first it matches only if the perimeter is a whole number of repeats.
    float s0 = perimeter / texScale, s1 = (perimeter + len) / texScale;
    Quad(point(a, w0), point(b, w0), point(b, w1), point(a, w1), facing, {s0, w0 / texScale},
         {s1, w0 / texScale}, {s1, w1 / texScale}, {s0, w1 / texScale}, material);
    perimeter += len;
  }
  for (int cap = 0; cap < 2; ++cap) {
    float depth = cap == 0 ? w0 : w1;
    // The cap at w0 faces against w and the one at w1 along it, so w0 has to be the smaller for
    // both to face outwards.
    Vec3 facing = cap == 0 ? -w : w;
    // A fan from corner 0, which needs a convex outline; six corners make four triangles.
    for (size_t i = 1; i + 1 < n; ++i) {
      const Vec2& a = outline[0];
      const Vec2& b = outline[i];
      const Vec2& c = outline[i + 1];
      Triangle3(point(a, depth), point(b, depth), point(c, depth), facing,
                {a.x / texScale, a.y / texScale}, {b.x / texScale, b.y / texScale},
                {c.x / texScale, c.y / texScale}, material);
    }
  }
}

void MeshBuilder::Loft(const std::vector<Vec2>& bottom, float y0, const std::vector<Vec2>& top,
                       float y1, uint32_t material, float texScale, bool capBottom, bool capTop) {
  const size_t n = bottom.size();
  // Corner i of the bottom is joined to corner i of the top, so unequal counts add nothing. Both
  // outlines have to start at matching corners and run the same way.
  if (n < 3 || top.size() != n) return;
  float cx, cz;
  Centroid(bottom, cx, cz);
  float perimeter = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    Vec3 b0{bottom[i].x, y0, bottom[i].y}, b1{bottom[j].x, y0, bottom[j].y};
    Vec3 t0{top[i].x, y1, top[i].y}, t1{top[j].x, y1, top[j].y};
    // Points from the centre of the bottom to the middle of this side, with the height left out.
    // The slope does not matter because just the sign is used, but the top should lie roughly over
    // the bottom.
    Vec3 facing{(bottom[i].x + bottom[j].x + top[i].x + top[j].x) * 0.25f - cx, 0,
                (bottom[i].y + bottom[j].y + top[i].y + top[j].y) * 0.25f - cz};
    // u is measured along the bottom edge and reused at the top, so the texture narrows with a
    // tapering loft instead of shearing.
    float len = Length(b1 - b0);
    float s0 = perimeter / texScale, s1 = (perimeter + len) / texScale;
    Quad(b0, b1, t1, t0, facing, {s0, -y0 / texScale}, {s1, -y0 / texScale},
         {s1, -y1 / texScale}, {s0, -y1 / texScale}, material);
    perimeter += len;
  }
  auto cap = [&](const std::vector<Vec2>& ring, float y, const Vec3& facing) {
    for (size_t i = 1; i + 1 < n; ++i) {
      Triangle3({ring[0].x, y, ring[0].y}, {ring[i].x, y, ring[i].y},
                {ring[i + 1].x, y, ring[i + 1].y}, facing,
                {ring[0].x / texScale, ring[0].y / texScale},
                {ring[i].x / texScale, ring[i].y / texScale},
                {ring[i + 1].x / texScale, ring[i + 1].y / texScale}, material);
    }
  };
  if (capBottom) cap(bottom, y0, {0, -1, 0});
  if (capTop) cap(top, y1, {0, 1, 0});
}

void MeshBuilder::Cone(const Vec3& centre, const Vec3& axisIn, float a0, float r0, float a1,
                       float r1, int segments, uint32_t material, bool caps) {
  // The ends may come in either order. They are sorted because the cap at a0 faces against the
  // axis and the one at a1 along it, and the side normals need a positive a1 - a0.
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(r0, r1);
  }
  Vec3 axis = Normalized(axisIn), p, q;
  Basis(axis, p, q);
  Vec3 base = centre + axis * a0, tip = centre + axis * a1;
  // Needs at least three segments; with two, d0 and d1 are opposite and `facing` has no direction.
  for (int i = 0; i < segments; ++i) {
    float th0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    float th1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    Vec3 d0 = p * std::cos(th0) + q * std::sin(th0);
    Vec3 d1 = p * std::cos(th1) + q * std::sin(th1);
    // At right angles to the slanting side: a cone of height 1 from radius 1 to 0 gets d0 + axis,
    // leaning 45 degrees, and a cylinder gets d0 alone. Neighbouring segments compute the same
    // normal at their shared edge, which makes the side look smooth.
    Vec3 n0 = d0 * (a1 - a0) + axis * (r0 - r1);
    Vec3 n1 = d1 * (a1 - a0) + axis * (r0 - r1);
    Vec3 facing = Normalized(d0 + d1);
    float u0 = static_cast<float>(i) / static_cast<float>(segments);
    float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    // The last segment ends at u = 1 in the place where the first began at u = 0. Separate
    // vertices keep the texture from running backwards across that seam.
    uint32_t b0 = AddVertex(base + d0 * r0, n0, {u0, 1});
    uint32_t b1 = AddVertex(base + d1 * r0, n1, {u1, 1});
    uint32_t t0 = AddVertex(tip + d0 * r1, n0, {u0, 0});
    uint32_t t1 = AddVertex(tip + d1 * r1, n1, {u1, 0});
    // At a pointed end two corners meet, so one triangle of the pair, and the cap there, would
    // have no area.
    if (r1 > 1e-6f) AddOriented(b0, t1, t0, facing, material);
    if (r0 > 1e-6f) AddOriented(b0, b1, t1, facing, material);
    if (caps && r0 > 1e-6f) {
      Triangle3(base, base + d0 * r0, base + d1 * r0, -axis, {0.5f, 0.5f},
                {0.5f + 0.5f * std::cos(th0), 0.5f + 0.5f * std::sin(th0)},
                {0.5f + 0.5f * std::cos(th1), 0.5f + 0.5f * std::sin(th1)}, material);
    }
    if (caps && r1 > 1e-6f) {
      Triangle3(tip, tip + d0 * r1, tip + d1 * r1, axis, {0.5f, 0.5f},
                {0.5f + 0.5f * std::cos(th0), 0.5f + 0.5f * std::sin(th0)},
                {0.5f + 0.5f * std::cos(th1), 0.5f + 0.5f * std::sin(th1)}, material);
    }
  }
}

void MeshBuilder::Sphere(const Vec3& centre, float radius, int slices, int stacks,
                         uint32_t material, bool dome) {
  // A dome stops at the equator and is closed by the flat disc added at the end.
  float lastPolar = dome ? kPi * 0.5f : kPi;
  auto dir = [&](float polar, float azimuth) {
    if (polar <= 0) return Vec3{0, 1, 0};           // the poles exactly, so that the
    if (polar >= kPi * 0.999f) return Vec3{0, -1, 0};  // triangles there close up
    return Vec3{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                std::sin(polar) * std::sin(azimuth)};
  };
  for (int s = 0; s < stacks; ++s) {
    float pa = lastPolar * static_cast<float>(s) / static_cast<float>(stacks);
    float pb = lastPolar * static_cast<float>(s + 1) / static_cast<float>(stacks);
    for (int i = 0; i < slices; ++i) {
      float aa = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
      float ab = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(slices);
      Vec3 d00 = dir(pa, aa), d01 = dir(pa, ab), d10 = dir(pb, aa), d11 = dir(pb, ab);
      Vec3 facing = Normalized(d00 + d01 + d10 + d11);
      float u0 = static_cast<float>(i) / static_cast<float>(slices);
      float u1 = static_cast<float>(i + 1) / static_cast<float>(slices);
      float v0 = static_cast<float>(s) / static_cast<float>(stacks);
      float v1 = static_cast<float>(s + 1) / static_cast<float>(stacks);
      // The direction from the centre serves as the normal too, which gives smooth shading. In the
      // top row a and b coincide, and in the bottom row of a full sphere c and d do; AddOriented
      // drops the flat triangle, so 10 slices and 6 stacks leave 100 triangles.
      uint32_t a = AddVertex(centre + d00 * radius, d00, {u0, v0});
      uint32_t b = AddVertex(centre + d01 * radius, d01, {u1, v0});
      uint32_t c = AddVertex(centre + d10 * radius, d10, {u0, v1});
      uint32_t d = AddVertex(centre + d11 * radius, d11, {u1, v1});
      AddOriented(a, b, d, facing, material);
      AddOriented(a, d, c, facing, material);
    }
  }
  if (dome) {
    for (int i = 0; i < slices; ++i) {
      float aa = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
      float ab = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(slices);
      Triangle3(centre, centre + dir(lastPolar, aa) * radius, centre + dir(lastPolar, ab) * radius,
                {0, -1, 0}, {0.5f, 0.5f}, {0.5f + 0.5f * std::cos(aa), 0.5f + 0.5f * std::sin(aa)},
                {0.5f + 0.5f * std::cos(ab), 0.5f + 0.5f * std::sin(ab)}, material);
    }
  }
}

// `part` must be another builder, since its lists are read while these grow. Triangles are copied
// with their winding as it is, so `rotation` has to be a true rotation: a mirroring matrix would
// turn the part inside out.
void MeshBuilder::Append(const MeshBuilder& part, const Mat3& rotation, const Vec3& offset) {
  std::vector<uint32_t> materialMap;
  // Translates the part's material numbers into this builder's: if its material 0 is number 2
  // here, materialMap[0] is 2.
  for (const Material& m : part.materials_) materialMap.push_back(AddMaterial(m));
  uint32_t first = static_cast<uint32_t>(vertices_.size());
  for (const Vertex& v : part.vertices_)
    vertices_.push_back({rotation.Apply(v.position) + offset, rotation.Apply(v.normal), v.u, v.v});
  for (const Triangle& t : part.triangles_)
    triangles_.push_back({t.a + first, t.b + first, t.c + first, materialMap[t.material]});
}

void MeshBuilder::InsideOut() {
  // Winding and normals change together: the first decides which side is drawn, the second how it
  // is lit.
  for (Triangle& t : triangles_) std::swap(t.b, t.c);
  for (Vertex& v : vertices_) v.normal = -v.normal;
}

// Counts vertices that no triangle uses as well. An empty mesh returns the starting values, with
// min above max.
Bounds MeshBuilder::ComputeBounds() const {
  Bounds b;
  for (const Vertex& v : vertices_) {
    b.min = {std::min(b.min.x, v.position.x), std::min(b.min.y, v.position.y),
             std::min(b.min.z, v.position.z)};
    b.max = {std::max(b.max.x, v.position.x), std::max(b.max.y, v.position.y),
             std::max(b.max.z, v.position.z)};
  }
  return b;
}

void MeshBuilder::WriteX(std::ostream& out, const std::string& meshName) const {
  // Corners that read back the same (position, normal and texture
  // coordinates as written) are one vertex, and a vertex no triangle uses
  // is not written: the game transforms and lights each vertex once per
  // draw, and the primitives give most corners several faces.
  struct Written {
    std::string position, normal, texcoords;
  };
  std::vector<Written> written;
  std::unordered_map<std::string, uint32_t> index;
  // A copy, because welding renumbers the corners and the method leaves the builder as it was.
  std::vector<Triangle> triangles = triangles_;
  auto weld = [&](uint32_t& corner) {
    const Vertex& v = vertices_[corner];
    Written w{Num(v.position.x) + ";" + Num(v.position.y) + ";" + Num(v.position.z),
              Num(v.normal.x) + ";" + Num(v.normal.y) + ";" + Num(v.normal.z), Num(v.u) + ";" + Num(v.v)};
    // emplace keeps an entry already there, so `it` leads to the first vertex with this text, and
    // new ones are numbered in order of first use. The side of a 10-segment cylinder shrinks from
    // 40 vertices to 22: eleven per ring, as the seam has two values of u.
    auto [it, added] = index.emplace(w.position + "|" + w.normal + "|" + w.texcoords,
                                     static_cast<uint32_t>(written.size()));
    if (added) written.push_back(std::move(w));
    corner = it->second;
  };
  for (Triangle& t : triangles) weld(t.a), weld(t.b), weld(t.c);

  const size_t nv = written.size(), nt = triangles.size();
  // The first semicolon closes the last number of an entry; the comma or second semicolon then
  // separates entries or ends the list.
  auto sep = [](size_t i, size_t n) { return i + 1 < n ? ";," : ";;"; };
  auto faces = [&](const char* indent) {
    out << indent << nt << ";\n";
    for (size_t i = 0; i < nt; ++i) {
      const Triangle& t = triangles[i];
      out << indent << "3;" << t.a << "," << t.b << "," << t.c << sep(i, nt) << "\n";
    }
  };
  out << "xof 0303txt 0032\n\n";
  out << "Mesh " << meshName << " {\n " << nv << ";\n";
  for (size_t i = 0; i < nv; ++i) out << " " << written[i].position << sep(i, nv) << "\n";
  faces(" ");

  out << "\n MeshNormals {\n  " << nv << ";\n";
  for (size_t i = 0; i < nv; ++i) out << "  " << written[i].normal << sep(i, nv) << "\n";
  // Normals are written one per vertex, so their faces repeat the indices of the mesh itself.
  faces("  ");
  out << " }\n";

  out << "\n MeshTextureCoords {\n  " << nv << ";\n";
  for (size_t i = 0; i < nv; ++i) out << "  " << written[i].texcoords << sep(i, nv) << "\n";
  out << " }\n";

  // Number of materials, number of faces, then one material index per face. The Material objects
  // must follow in the order of materials_, since the indices count through them.
  out << "\n MeshMaterialList {\n  " << materials_.size() << ";\n  " << nt << ";\n";
  for (size_t i = 0; i < nt; ++i)
    out << "  " << triangles[i].material << (i + 1 < nt ? ",\n" : ";\n");
  for (const Material& m : materials_) {
    out << "\n  Material " << m.name << " {\n";
    out << "   " << Num(m.diffuse.r) << ";" << Num(m.diffuse.g) << ";" << Num(m.diffuse.b) << ";"
        << Num(m.diffuse.a) << ";;\n";
    out << "   " << Num(m.power) << ";\n";
    out << "   " << Num(m.specular.x) << ";" << Num(m.specular.y) << ";" << Num(m.specular.z)
        << ";;\n";
    out << "   " << Num(m.emissive.x) << ";" << Num(m.emissive.y) << ";" << Num(m.emissive.z)
        << ";;\n";
    if (!m.texture.empty()) out << "   TextureFilename {\n    \"" << m.texture << "\";\n   }\n";
    out << "  }\n";
  }
  out << " }\n}\n";
}

}  // namespace assets
