// Builds low-poly meshes from closed primitives and writes them as DirectX
// .X files in the text encoding.
//
// Winding: Direct3D is left-handed and draws clockwise triangles as front
// faces (the device culls counter-clockwise ones). With the usual cross
// product, a triangle (a, b, c) is clockwise seen from the side that
// Cross(b - a, c - a) points to. Every primitive here is given the normal it
// should face and orders its triangles to match, so outer surfaces face out;
// a mesh seen from inside (the sky) is built with InsideOut.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Vec.h"

namespace assets {

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Material {
  std::string name;
  Rgba diffuse;
  float power = 8.0f;
  Vec3 specular{0.1f, 0.1f, 0.1f};
  Vec3 emissive{0, 0, 0};
  std::string texture;  // empty: none; otherwise the path the game opens
};

struct Vertex {
  Vec3 position;
  Vec3 normal;
  float u = 0, v = 0;
};

struct Triangle {
  uint32_t a = 0, b = 0, c = 0;
  uint32_t material = 0;
};

struct Bounds {
  Vec3 min{1e30f, 1e30f, 1e30f};
  Vec3 max{-1e30f, -1e30f, -1e30f};
  Vec3 Size() const { return max - min; }
};

class MeshBuilder {
 public:
  uint32_t AddMaterial(const Material& material);

  // A flat triangle facing `facing`; its vertices are reordered if needed.
  void Triangle3(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& facing,
                 Vec2 t0, Vec2 t1, Vec2 t2, uint32_t material);
  // A flat quad p0 p1 p2 p3 (in order round its edge) facing `facing`.
  void Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& facing,
            Vec2 t0, Vec2 t1, Vec2 t2, Vec2 t3, uint32_t material);

  // Axis-aligned box. texScale > 0: world units per texture repeat, mapped
  // on each face's plane; texScale <= 0: each face shows the whole texture.
  void Box(const Vec3& min, const Vec3& max, uint32_t material, float texScale = 0);

  // A prism: the convex polygon `outline` (counted in the plane of axes u, v)
  // swept along axis w from w0 to w1. The axes must form a rotation.
  void Prism(const std::vector<Vec2>& outline, const Vec3& u, const Vec3& v, const Vec3& w,
             float w0, float w1, uint32_t material, float texScale);

  // A loft between two convex outlines of the same vertex count in planes of
  // constant y: `bottom` at y0 and `top` at y1 (points are x, z).
  void Loft(const std::vector<Vec2>& bottom, float y0, const std::vector<Vec2>& top, float y1,
            uint32_t material, float texScale, bool capBottom = true, bool capTop = true);

  // A round (or pointed, with a radius of 0) section along `axis` through
  // `centre`, from distance a0 with radius r0 to a1 with radius r1; smooth
  // sides, flat caps.
  void Cone(const Vec3& centre, const Vec3& axis, float a0, float r0, float a1, float r1,
            int segments, uint32_t material, bool caps = true);
  void Cylinder(const Vec3& centre, const Vec3& axis, float a0, float a1, float radius,
                int segments, uint32_t material, bool caps = true) {
    Cone(centre, axis, a0, radius, a1, radius, segments, material, caps);
  }

  // A low-poly sphere (or an upper dome with `dome`), smooth shaded.
  void Sphere(const Vec3& centre, float radius, int slices, int stacks, uint32_t material,
              bool dome = false);

  // Appends another builder's geometry rotated by `rotation` and moved by
  // `offset`; its materials are looked up by name and added when missing.
  void Append(const MeshBuilder& part, const Mat3& rotation, const Vec3& offset);

  // Turns every triangle to face the other way and flips the normals.
  void InsideOut();

  Bounds ComputeBounds() const;
  const std::vector<Vertex>& Vertices() const { return vertices_; }
  const std::vector<Triangle>& Triangles() const { return triangles_; }
  const std::vector<Material>& Materials() const { return materials_; }

  // Writes "xof 0303txt 0032" with one Mesh holding MeshNormals,
  // MeshTextureCoords and a MeshMaterialList of Material objects.
  void WriteX(std::ostream& out, const std::string& meshName) const;

 private:
  uint32_t AddVertex(const Vec3& p, const Vec3& n, Vec2 t);
  void AddOriented(uint32_t a, uint32_t b, uint32_t c, const Vec3& facing, uint32_t material);

  std::vector<Vertex> vertices_;
  std::vector<Triangle> triangles_;
  std::vector<Material> materials_;
};

}  // namespace assets
