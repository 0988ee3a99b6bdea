// Turns a parsed .X document into one plain triangle mesh: every Mesh in the
// file, placed by its frames' transforms, merged, with per-vertex normals and
// texture coordinates, and triangles grouped by material.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xfile_reader.h"

namespace xfile {

struct Material {
    float diffuse[4] = {0, 0, 0, 0};
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    bool hasTexture = false;
    std::string texture;  // exactly as the file stores it
};

struct MeshData {
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<float> normals;     // x, y, z per vertex; empty when the file has none
    std::vector<float> texcoords;   // u, v per vertex; empty when the file has none
    std::vector<uint32_t> indices;  // three per triangle, triangles sorted by material
    std::vector<uint32_t> attributes;  // material of each triangle, never decreasing
    std::vector<Material> materials;

    size_t VertexCount() const { return positions.size() / 3; }
    size_t FaceCount() const { return attributes.size(); }
};

// False, with a reason, when the document holds no usable mesh or any of its
// meshes is inconsistent (counts beyond the data, indices out of range).
bool BuildMesh(const Document& doc, MeshData& mesh, std::string* error);

// ReadDocument followed by BuildMesh.
bool LoadMesh(const uint8_t* data, size_t size, MeshData& mesh, std::string* error);

}  // namespace xfile
