// Builds one merged triangle mesh from the data objects of an .X document.
#include "xfile_mesh.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <unordered_map>

namespace xfile {
namespace {

// Turns the Frame and Mesh objects of a parsed document into one indexed triangle list with its
// materials. Builder first indexes object names, then walks the frames, multiplying their matrices
// on the way down. ReadMesh checks each mesh, splits vertices that need several normals, cuts
// polygons into triangles and moves the result into world space as a Part. Merge then joins the
// Parts, shifts their vertex and material numbers and sorts the triangles by material. Failures
// travel up as false with a reason, and the public functions then leave an empty mesh.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Returns false so a caller can report and leave in one statement. A null error pointer simply
// drops the reason.
bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

// Ignores case for ASCII letters only and does not depend on the locale; the lengths must agree,
// so a prefix does not match.
bool SameName(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Row-major 4x4, applied to row vectors as Direct3D does.
using Matrix = std::array<float, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// With row vectors the product applies a first and then b, so the order of the arguments matters.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

// Reads the flattened numbers of one data object in order.
class Cursor {
public:
    // Keeps a reference to the numbers and copies nothing, so the object read from must outlive
    // the cursor.
    explicit Cursor(const std::vector<double>& v) : v_(v) {}
    size_t Left() const { return v_.size() - pos_; }

    // A count or an index: a whole number that fits a DWORD.
    bool Dword(uint32_t& out) {
        if (pos_ >= v_.size()) return false;
        double d = v_[pos_];
        // Written as a negated range test so that NaN fails too. It must come before the cast,
        // because converting a double outside the range of uint32_t is undefined.
        if (!(d >= 0 && d <= 4294967295.0)) return false;
        uint32_t u = uint32_t(d);
        // Rejects fractions: 3.5 becomes 3, which no longer equals the source. On any failure
        // neither the position nor out has changed.
        if (double(u) != d) return false;
        out = u;
        ++pos_;
        return true;
    }
    bool Float(float& out) {
        if (pos_ >= v_.size()) return false;
        double d = v_[pos_++];
        // Casting a double beyond the float range is undefined, so such values become infinities
        // first. A NaN fails both tests and passes through the cast as NaN.
        if (d > FLT_MAX)
            out = INFINITY;
        else if (d < -FLT_MAX)
            out = -INFINITY;
        else
            out = float(d);
        return true;
    }
    bool Floats(float* out, size_t n) {
        // All or nothing: with too few numbers left, nothing is read, and the Float calls below
        // cannot fail.
        if (Left() < n) return false;
        for (size_t i = 0; i < n; ++i) Float(out[i]);
        return true;
    }

private:
    const std::vector<double>& v_;
    size_t pos_ = 0;
};

using NameIndex = std::unordered_map<std::string, const Object*>;

void IndexNames(const Object& o, NameIndex& index) {
    // emplace keeps the first object when a name occurs twice, and a parent is entered before its
    // children. The index stores plain pointers, so the document must stay alive and unchanged
    // while it is in use.
    if (!o.name.empty()) index.emplace(o.name, &o);
    for (const Child& c : o.children)
        if (c.object) IndexNames(*c.object, index);
}

const Object* FirstChild(const Object& o, const char* type) {
    // Looks at direct children that are objects in place; references are passed over, and a second
    // child of the same type is ignored.
    for (const Child& c : o.children)
        if (c.object && SameName(c.object->type, type)) return c.object.get();
    return nullptr;
}

// One Mesh object, placed in the world, before merging.
struct Part {
    std::vector<float> positions, normals, texcoords;
    std::vector<uint32_t> indices;      // three per triangle
    std::vector<uint32_t> triMaterial;  // per triangle, into `materials`
    std::vector<Material> materials;
};

bool ReadMaterial(const Object& o, Material& m, std::string* error) {
    Cursor c(o.numbers);
    // The order is fixed by the file: four diffuse values, the power, three specular and three
    // emissive, eleven numbers in all.
    if (!c.Floats(m.diffuse, 4) || !c.Float(m.power) || !c.Floats(m.specular, 3) ||
        !c.Floats(m.emissive, 3))
        return Fail(error, "material shorter than its colours");
    if (const Object* tex = FirstChild(o, "TextureFilename")) {
        if (tex->strings.empty()) return Fail(error, "texture file name without a string");
        m.hasTexture = true;
        m.texture = tex->strings.front();
    }
    return true;
}

bool ReadMaterialList(const Object& list, uint32_t faceCount, const NameIndex& names,
                      std::vector<uint32_t>& faceMaterial, std::vector<Material>& materials,
                      std::string* error) {
    Cursor c(list.numbers);
    uint32_t count, listed;
    if (!c.Dword(count) || !c.Dword(listed)) return Fail(error, "material list without its counts");
    // Each listed face takes one number, so this bounds the loop before a bad count can make it
    // long.
    if (listed > c.Left()) return Fail(error, "material list longer than its data");
    faceMaterial.assign(faceCount, 0);
    uint32_t last = 0;
    for (uint32_t f = 0; f < listed; ++f) {
        uint32_t m;
        if (!c.Dword(m) || m >= count) return Fail(error, "face material out of range");
        // Entries beyond the mesh's faces are still read and range-checked, but not stored.
        if (f < faceCount) faceMaterial[f] = m;
        last = m;
    }
    // Files may list fewer faces than the mesh has: the rest keep the last.
    for (uint32_t f = listed; f < faceCount; ++f) faceMaterial[f] = last;
    // Any listed index would have failed against a count of 0, so nothing was listed here.
    // Clearing the faces makes the mesh look like one without a material list.
    if (count == 0) {
        if (faceCount > 0 && listed == 0) faceMaterial.clear();
        return true;
    }
    for (const Child& ch : list.children) {
        // Children after the declared number of materials are not looked at, so surplus ones cause
        // no error.
        if (materials.size() == count) break;
        const Object* mat = ch.object.get();
        if (!mat) {
            auto it = names.find(ch.reference);
            if (it == names.end()) return Fail(error, "reference to an unknown material");
            mat = it->second;
        }
        if (!SameName(mat->type, "Material")) {
            // A child of another type written in place is skipped, but a reference in this list
            // has to lead to a material.
            if (!ch.object) return Fail(error, "material reference names another kind of object");
            continue;
        }
        Material m;
        if (!ReadMaterial(*mat, m, error)) return false;
        materials.push_back(std::move(m));
    }
    if (materials.size() < count) return Fail(error, "material list declares more materials than it holds");
    return true;
}

void TransformPart(Part& part, const Matrix& m) {
    // An exact comparison: an untransformed mesh keeps its numbers bit for bit, and its normals
    // keep the length they had in the file. Any other matrix brings normals to unit length.
    if (m == kIdentity) return;
    for (size_t i = 0; i + 2 < part.positions.size(); i += 3) {
        float x = part.positions[i], y = part.positions[i + 1], z = part.positions[i + 2];
        float tx = x * m[0] + y * m[4] + z * m[8] + m[12];
        float ty = x * m[1] + y * m[5] + z * m[9] + m[13];
        float tz = x * m[2] + y * m[6] + z * m[10] + m[14];
        float tw = x * m[3] + y * m[7] + z * m[11] + m[15];
        // Divides by w only where the matrix makes it differ from 1. A w of 0 has no finite point,
        // so the coordinates stay undivided.
        if (tw != 0 && tw != 1) {
            tx /= tw;
            ty /= tw;
            tz /= tw;
        }
        part.positions[i] = tx;
        part.positions[i + 1] = ty;
        part.positions[i + 2] = tz;
    }
    if (part.normals.empty()) return;
    // Normals go through the inverse transpose of the 3x3 part, so that
    // scaled frames keep them perpendicular to their faces.
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], k = m[10];
    // The inverse transpose is the cofactor matrix divided by the determinant. Normals are brought
    // to unit length afterwards, so only the determinant's sign matters and the division is left
    // out. Scaling x by 2 gives cofactors 1, 2, 2 on the diagonal: the normal (1, 1, 0) becomes
    // (1, 2, 0), then about (0.447, 0.894, 0).
    float cof[9] = {e * k - f * h, f * g - d * k, d * h - e * g,
                    c * h - b * k, a * k - c * g, b * g - a * h,
                    b * f - c * e, c * d - a * f, a * e - b * d};
    float det = a * cof[0] + b * cof[1] + c * cof[2];
    float n3[9];
    // A mirroring matrix has a negative determinant, and without the sign its normals would come
    // out reversed. A flattening matrix has no inverse, so the normals then go through the plain
    // 3x3 part.
    if (det != 0) {
        float s = det > 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 9; ++i) n3[i] = cof[i] * s;
    } else {
        float plain[9] = {a, b, c, d, e, f, g, h, k};
        std::copy(plain, plain + 9, n3);
    }
    for (size_t i = 0; i + 2 < part.normals.size(); i += 3) {
        float x = part.normals[i], y = part.normals[i + 1], z = part.normals[i + 2];
        float tx = x * n3[0] + y * n3[3] + z * n3[6];
        float ty = x * n3[1] + y * n3[4] + z * n3[7];
        float tz = x * n3[2] + y * n3[5] + z * n3[8];
        float len = std::sqrt(tx * tx + ty * ty + tz * tz);
        // A zero normal, such as that of a vertex no face uses, stays zero instead of turning into
        // NaN.
        if (len > 0) {
            tx /= len;
            ty /= len;
            tz /= len;
        }
        part.normals[i] = tx;
        part.normals[i + 1] = ty;
        part.normals[i + 2] = tz;
    }
}

bool ReadMesh(const Object& mesh, const Matrix& world, const NameIndex& names, Part& part,
              std::string* error) {
    Cursor c(mesh.numbers);
    uint32_t vertexCount;
    if (!c.Dword(vertexCount)) return Fail(error, "mesh without a vertex count");
    // Dividing what is left, rather than multiplying the count by 3, cannot overflow, and it
    // limits the allocation to what the data can fill. The other counts are checked the same way.
    if (vertexCount > c.Left() / 3) return Fail(error, "vertex count beyond the data");
    std::vector<float> positions(size_t(vertexCount) * 3);
    c.Floats(positions.data(), positions.size());

    uint32_t faceCount;
    if (!c.Dword(faceCount)) return Fail(error, "mesh without a face count");
    // The smallest face takes four numbers, its corner count and three indices.
    if (faceCount > c.Left() / 4) return Fail(error, "face count beyond the data");
    // One entry more than there are faces, so the size of face f is faceStart[f + 1] -
    // faceStart[f], for the last face too.
    std::vector<uint32_t> faceStart(size_t(faceCount) + 1);
    std::vector<uint32_t> corners;
    corners.reserve(size_t(faceCount) * 3);
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t n;
        if (!c.Dword(n)) return Fail(error, "face without its index count");
        // Later code relies on this: the triangle total, corners minus twice the faces, would
        // otherwise wrap below zero.
        if (n < 3) return Fail(error, "face with fewer than three corners");
        if (n > c.Left()) return Fail(error, "face longer than the data");
        faceStart[f] = uint32_t(corners.size());
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t v;
            if (!c.Dword(v) || v >= vertexCount) return Fail(error, "face index out of range");
            corners.push_back(v);
        }
    }
    faceStart[faceCount] = uint32_t(corners.size());

    // Normals are indexed per face corner; a vertex that meets two
    // different normals is split so each copy carries one.
    std::vector<float> normalList;
    // Runs parallel to corners: entry k is the normal for corner k. That is why the face and
    // corner counts of both lists must agree exactly.
    std::vector<uint32_t> normalCorner;
    if (const Object* mn = FirstChild(mesh, "MeshNormals")) {
        Cursor cn(mn->numbers);
        uint32_t normalCount, faceNormalCount;
        if (!cn.Dword(normalCount)) return Fail(error, "normals without a count");
        if (normalCount > cn.Left() / 3) return Fail(error, "normal count beyond the data");
        normalList.resize(size_t(normalCount) * 3);
        cn.Floats(normalList.data(), normalList.size());
        if (!cn.Dword(faceNormalCount) || faceNormalCount != faceCount)
            return Fail(error, "normal faces do not match the mesh faces");
        normalCorner.reserve(corners.size());
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t n;
            if (!cn.Dword(n) || n != faceStart[f + 1] - faceStart[f])
                return Fail(error, "normal face size differs from the mesh face");
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t q;
                if (!cn.Dword(q) || q >= normalCount) return Fail(error, "normal index out of range");
                normalCorner.push_back(q);
            }
        }
    }

    std::vector<float> uvList;
    if (const Object* tc = FirstChild(mesh, "MeshTextureCoords")) {
        Cursor ct(tc->numbers);
        uint32_t count;
        if (!ct.Dword(count)) return Fail(error, "texture coordinates without a count");
        if (count > ct.Left() / 2) return Fail(error, "texture coordinate count beyond the data");
        if (count < vertexCount) return Fail(error, "fewer texture coordinates than vertices");
        // Takes one pair per vertex; surplus coordinates in the file are left unread.
        uvList.resize(size_t(vertexCount) * 2);
        ct.Floats(uvList.data(), uvList.size());
    }

    std::vector<uint32_t> faceMaterial;
    if (const Object* ml = FirstChild(mesh, "MeshMaterialList")) {
        if (!ReadMaterialList(*ml, faceCount, names, faceMaterial, part.materials, error)) return false;
    }

    // Vertices: the file's own first, then the splits.
    std::vector<uint32_t> remapped(corners.size());
    std::vector<uint32_t> splitSource, splitNormal;
    if (!normalCorner.empty()) {
        std::vector<uint32_t> assigned(vertexCount, kNone);
        std::unordered_map<uint64_t, uint32_t> splits;
        for (size_t k = 0; k < corners.size(); ++k) {
            uint32_t p = corners[k], q = normalCorner[k];
            // The first normal met at a vertex claims the original, so a vertex whose corners
            // agree is not duplicated.
            if (assigned[p] == kNone) assigned[p] = q;
            if (assigned[p] == q) {
                remapped[k] = p;
                continue;
            }
            // Position and normal index together form the key, so corners that share both share
            // one copy. In a mesh of 4 vertices where vertex 2 first has normal 5, a corner with
            // normal 7 makes vertex 4, and a later corner with 2 and 7 reuses it.
            uint64_t key = (uint64_t(p) << 32) | q;
            auto [it, added] = splits.emplace(key, uint32_t(vertexCount + splitSource.size()));
            if (added) {
                splitSource.push_back(p);
                splitNormal.push_back(q);
            }
            remapped[k] = it->second;
        }
        size_t total = size_t(vertexCount) + splitSource.size();
        part.normals.assign(total * 3, 0.0f);
        // Vertices that no face uses have no normal assigned and keep the zeros set above.
        for (uint32_t v = 0; v < vertexCount; ++v)
            if (assigned[v] != kNone)
                std::copy_n(&normalList[size_t(assigned[v]) * 3], 3, &part.normals[size_t(v) * 3]);
        for (size_t s = 0; s < splitNormal.size(); ++s)
            std::copy_n(&normalList[size_t(splitNormal[s]) * 3], 3, &part.normals[(vertexCount + s) * 3]);
    } else {
        remapped = corners;
    }
    part.positions = std::move(positions);
    part.positions.reserve(part.positions.size() + splitSource.size() * 3);
    // Copies are appended in the order of splitSource, which makes their places match the numbers
    // given out while splitting. Texture coordinates follow the same order below.
    for (uint32_t src : splitSource)
        for (int i = 0; i < 3; ++i) part.positions.push_back(part.positions[size_t(src) * 3 + i]);
    if (!uvList.empty()) {
        part.texcoords = std::move(uvList);
        for (uint32_t src : splitSource)
            for (int i = 0; i < 2; ++i) part.texcoords.push_back(part.texcoords[size_t(src) * 2 + i]);
    }

    // Polygons become fans around their first corner.
    part.indices.reserve((corners.size() - 2 * size_t(faceCount)) * 3);
    part.triMaterial.reserve(corners.size() - 2 * size_t(faceCount));
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t s = faceStart[f], n = faceStart[f + 1] - s;
        uint32_t mat = faceMaterial.empty() ? 0 : faceMaterial[f];
        // A quad gives corners 0, 1, 2 and then 0, 2, 3, keeping the winding of the file. A fan
        // fits convex polygons.
        for (uint32_t i = 1; i + 1 < n; ++i) {
            part.indices.push_back(remapped[s]);
            part.indices.push_back(remapped[s + i]);
            part.indices.push_back(remapped[s + i + 1]);
            part.triMaterial.push_back(mat);
        }
    }
    // Comes after the splitting, so the copied vertices are moved along with the originals.
    TransformPart(part, world);
    return true;
}

class Builder {
public:
    Builder(const Document& doc, std::string* error) : doc_(doc), error_(error) {
        // All names are indexed before any mesh is read, so a material reference may point to an
        // object that stands later in the file.
        for (const auto& o : doc.objects) IndexNames(*o, names_);
    }

    bool Run(MeshData& out) {
        for (const auto& o : doc_.objects) {
            if (SameName(o->type, "Frame")) {
                if (!WalkFrame(*o, kIdentity)) return false;
            } else if (SameName(o->type, "Mesh")) {
                if (!AddMesh(*o, kIdentity)) return false;
            }
        }
        if (parts_.empty()) return Fail(error_, "no mesh in the file");
        return Merge(out);
    }

private:
    const Document& doc_;
    std::string* error_;
    NameIndex names_;
    std::vector<Part> parts_;

    bool AddMesh(const Object& o, const Matrix& world) {
        Part part;
        if (!ReadMesh(o, world, names_, part, error_)) return false;
        // The Part is stored only after it was read completely; a mesh that fails ends the whole
        // run.
        parts_.push_back(std::move(part));
        return true;
    }

    // Frame transforms are relative to the parent frame; with row vectors
    // the world matrix is local times parent.
    bool WalkFrame(const Object& frame, const Matrix& parent) {
        // A frame without a matrix of its own keeps the identity and so takes over its parent's
        // placement.
        Matrix local = kIdentity;
        if (const Object* t = FirstChild(frame, "FrameTransformMatrix")) {
            Cursor c(t->numbers);
            if (!c.Floats(local.data(), 16)) return Fail(error_, "frame matrix shorter than 16 numbers");
        }
        Matrix world = Multiply(local, parent);
        for (const Child& ch : frame.children) {
            // References to frames or meshes are not followed; only objects written in place are
            // placed in the world.
            if (!ch.object) continue;
            if (SameName(ch.object->type, "Frame")) {
                if (!WalkFrame(*ch.object, world)) return false;
            } else if (SameName(ch.object->type, "Mesh")) {
                if (!AddMesh(*ch.object, world)) return false;
            }
        }
        return true;
    }

    bool Merge(MeshData& out) {
        bool normals = false, uvs = false, materials = false;
        size_t vertices = 0, triangles = 0;
        for (const Part& p : parts_) {
            // Looks over all the Parts first, because one mesh with normals, texture coordinates
            // or materials obliges the others to supply filler for them.
            normals |= !p.normals.empty();
            uvs |= !p.texcoords.empty();
            materials |= !p.materials.empty();
            vertices += p.positions.size() / 3;
            triangles += p.triMaterial.size();
        }
        if (triangles == 0) return Fail(error_, "mesh without faces");
        // Keeps each vertex number below kNone and within 32 bits, so the casts of the base below
        // lose nothing.
        if (vertices >= kNone) return Fail(error_, "too many vertices");

        out = MeshData{};
        out.positions.reserve(vertices * 3);
        if (normals) out.normals.reserve(vertices * 3);
        if (uvs) out.texcoords.reserve(vertices * 2);
        std::vector<uint32_t> indices;
        std::vector<uint32_t> attributes;
        indices.reserve(triangles * 3);
        attributes.reserve(triangles);
        for (Part& p : parts_) {
            uint32_t base = uint32_t(out.positions.size() / 3);
            size_t count = p.positions.size() / 3;
            out.positions.insert(out.positions.end(), p.positions.begin(), p.positions.end());
            if (normals) {
                // Zeros fill the gap, so entry v of each array still belongs to vertex v of the
                // merged mesh.
                if (p.normals.empty())
                    out.normals.resize(out.normals.size() + count * 3, 0.0f);
                else
                    out.normals.insert(out.normals.end(), p.normals.begin(), p.normals.end());
            }
            if (uvs) {
                if (p.texcoords.empty())
                    out.texcoords.resize(out.texcoords.size() + count * 2, 0.0f);
                else
                    out.texcoords.insert(out.texcoords.end(), p.texcoords.begin(), p.texcoords.end());
            }
            // Taken before this Part's materials are added, so its local material 0 lands on the
            // first of them. With two materials already merged, local 1 becomes 3.
            uint32_t materialBase = uint32_t(out.materials.size());
            if (p.materials.empty() && materials) {
                // A mesh without materials beside meshes with them gets a
                // plain grey one of its own, so every subset has a material.
                Material grey;
                grey.diffuse[0] = grey.diffuse[1] = grey.diffuse[2] = 0.5f;
                grey.diffuse[3] = 1.0f;
                out.materials.push_back(grey);
                for (size_t t = 0; t < p.triMaterial.size(); ++t) p.triMaterial[t] = 0;
            } else {
                for (Material& m : p.materials) out.materials.push_back(std::move(m));
            }
            for (uint32_t i : p.indices) indices.push_back(base + i);
            for (uint32_t m : p.triMaterial) attributes.push_back(materialBase + m);
            // Frees the Part as soon as it is copied, which keeps the peak memory lower for large
            // files.
            p = Part{};
        }

        // Group triangles by material, keeping file order within a group, so
        // that subset i is one run of faces.
        size_t groups = std::max<size_t>(out.materials.size(), 1);
        std::vector<size_t> start(groups + 1, 0);
        // A counting sort: counts go one place up, so that after summing start[g] is the first
        // slot of group g. Attributes 1, 0, 1 give start 0, 1, 3.
        for (uint32_t a : attributes) ++start[a + 1];
        for (size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
        out.indices.resize(indices.size());
        out.attributes.resize(attributes.size());
        for (size_t t = 0; t < attributes.size(); ++t) {
            // Moving the start on after each use keeps the file order within a group. For
            // attributes 1, 0, 1 the triangles go to slots 1, 0 and 2.
            size_t dst = start[attributes[t]]++;
            out.attributes[dst] = attributes[t];
            std::copy_n(&indices[t * 3], 3, &out.indices[dst * 3]);
        }
        return true;
    }
};

}  // namespace

bool BuildMesh(const Document& doc, MeshData& mesh, std::string* error) {
    Builder builder(doc, error);
    if (!builder.Run(mesh)) {
        // Whatever the mesh held before the call is dropped on failure too, so a caller does not
        // go on with an old or half-built mesh.
        mesh = MeshData{};
        return false;
    }
    return true;
}

bool LoadMesh(const uint8_t* data, size_t size, MeshData& mesh, std::string* error) {
    Document doc;
    // The reader gets the same error pointer, so the reason may come from parsing or from
    // building; both leave the mesh empty.
    if (!ReadDocument(data, size, doc, error)) {
        mesh = MeshData{};
        return false;
    }
    return BuildMesh(doc, mesh, error);
}

}  // namespace xfile
