// Any bytes given to the .X reader and mesh builder either fail or give a
// mesh whose indices and materials are all in range.
#include <cstdlib>

#include "xfile_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xfile::MeshData mesh;
    std::string error;
    if (!xfile::LoadMesh(data, size, mesh, &error)) return 0;
    size_t vertices = mesh.VertexCount();
    if (mesh.indices.size() != mesh.FaceCount() * 3) std::abort();
    for (uint32_t i : mesh.indices)
        if (i >= vertices) std::abort();
    size_t groups = mesh.materials.empty() ? 1 : mesh.materials.size();
    for (size_t t = 0; t < mesh.attributes.size(); ++t) {
        if (mesh.attributes[t] >= groups) std::abort();
        if (t > 0 && mesh.attributes[t] < mesh.attributes[t - 1]) std::abort();
    }
    if (!mesh.normals.empty() && mesh.normals.size() != vertices * 3) std::abort();
    if (!mesh.texcoords.empty() && mesh.texcoords.size() != vertices * 2) std::abort();
    return 0;
}
