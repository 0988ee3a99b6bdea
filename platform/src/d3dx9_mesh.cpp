// D3DX meshes on the Direct3D 9 interfaces: the mesh and buffer objects,
// D3DXLoadMeshFromXA on top of the .X reader, the box mesh and the
// bounding-box helper.
#include "platform/d3dx9mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "failed_files.h"
#include "ref_counted.h"
#include "xfile_mesh.h"

namespace {

using platform::HandOut;
using platform::RefCounted;

// A zero-filled block of bytes whose size is fixed at construction. A buffer of no bytes reports a
// null pointer.
class Buffer final : public RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(size_t size) : data_(size) {}
    LPVOID GetBufferPointer() override { return data_.empty() ? nullptr : data_.data(); }
    DWORD GetBufferSize() override { return DWORD(data_.size()); }

private:
    std::vector<uint8_t> data_;
};

// One run in the index buffer, counted in faces, with the vertex range its indices span. A
// faceCount of 0 marks an attribute that no face uses.
struct Subset {
    DWORD faceStart = 0;
    DWORD faceCount = 0;
    DWORD vertexStart = 0;
    DWORD vertexCount = 0;
};

// Takes over the vb and ib references given to the constructor: it adds none and its destructor
// releases both, so the creator must not release them afterwards. The private destructor keeps
// outside code from deleting a mesh directly.
class Mesh final : public platform::DeviceChild<ID3DXMesh> {
public:
    Mesh(IDirect3DDevice9* device, IDirect3DVertexBuffer9* vb, IDirect3DIndexBuffer9* ib, DWORD fvf, DWORD stride,
         DWORD options, DWORD vertices, DWORD faces, std::vector<Subset> subsets)
        : DeviceChild(device), vb_(vb), ib_(ib), fvf_(fvf), stride_(stride), options_(options), vertices_(vertices),
          faces_(faces), subsets_(std::move(subsets)) {}

    HRESULT DrawSubset(DWORD attribId) override {
        // An unknown or empty subset counts as success, so callers can loop over the material
        // count without checking which materials are used.
        if (attribId >= subsets_.size() || subsets_[attribId].faceCount == 0) return D3D_OK;
        const Subset& s = subsets_[attribId];
        m_pDevice->SetFVF(fvf_);
        m_pDevice->SetStreamSource(0, vb_, 0, stride_);
        m_pDevice->SetIndices(ib_);
        // Indices are absolute, hence base vertex 0, and the start is in indices, three per face.
        // Setting the material and texture is left to the caller.
        return m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, s.vertexStart, s.vertexCount,
                                               s.faceStart * 3, s.faceCount);
    }
    DWORD GetNumFaces() override { return faces_; }
    DWORD GetNumVertices() override { return vertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** pp) override { return HandOut(vb_, pp); }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** pp) override { return HandOut(ib_, pp); }
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* pp) override {
        if (!pp) return D3DERR_INVALIDCALL;
        // Offset and size 0 lock the whole buffer.
        return vb_->Lock(0, 0, pp, flags);
    }
    HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* pp) override {
        if (!pp) return D3DERR_INVALIDCALL;
        return ib_->Lock(0, 0, pp, flags);
    }
    HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }

private:
    ~Mesh() override {
        ib_->Release();
        vb_->Release();
    }

    IDirect3DVertexBuffer9* vb_;
    IDirect3DIndexBuffer9* ib_;
    DWORD fvf_, stride_, options_, vertices_, faces_;
    std::vector<Subset> subsets_;
};

// CreateMesh calls this separately with the vertex and the index buffer bits, so the two can live
// in different pools. Managed wins if both bits are set.
D3DPOOL PoolFor(DWORD options, DWORD managed, DWORD systemmem) {
    if (options & managed) return D3DPOOL_MANAGED;
    if (options & systemmem) return D3DPOOL_SYSTEMMEM;
    return D3DPOOL_DEFAULT;
}

template <class T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Builds a device mesh from plain arrays. `attributes` is per face and never
// decreasing; `subsetCount` is at least one past the largest.
HRESULT CreateMesh(IDirect3DDevice9* device, DWORD options, const std::vector<float>& positions,
                   const std::vector<float>& normals, const std::vector<float>& texcoords,
                   const std::vector<uint32_t>& indices, const std::vector<uint32_t>& attributes,
                   size_t subsetCount, ID3DXMesh** ppMesh) {
    size_t vertices = positions.size() / 3;
    // One attribute per face fixes the face count, so indices must hold exactly three entries for
    // each. Non-empty normals need three floats per vertex and texcoords two.
    size_t faces = attributes.size();
    DWORD fvf = D3DFVF_XYZ | (normals.empty() ? 0 : D3DFVF_NORMAL) | (texcoords.empty() ? 0 : D3DFVF_TEX1);
    DWORD stride = D3DXGetFVFVertexSize(fvf);
    // Meshes too big for 16-bit indices get 32-bit ones rather than failing.
    if (vertices > 0xFFFF) options |= D3DXMESH_32BIT;
    // Taken after the option may have been added, so index size, format and copy agree. 65535
    // vertices can still use 16-bit indices, 65536 cannot.
    bool wide = (options & D3DXMESH_32BIT) != 0;
    size_t indexSize = wide ? 4 : 2;
    // The products are widened to 64 bits so that a 32-bit size_t cannot wrap before the test. The
    // limit also keeps the UINT casts below lossless: at 32 bytes a vertex it allows 67108863
    // vertices.
    if (vertices == 0 || faces == 0 || uint64_t(vertices) * stride > 0x7fffffff ||
        uint64_t(faces) * 3 * indexSize > 0x7fffffff)
        return D3DXERR_INVALIDDATA;

    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    HRESULT hr = device->CreateVertexBuffer(UINT(vertices * stride), 0, fvf,
                                            PoolFor(options, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM), &vb, nullptr);
    if (FAILED(hr) || !vb) return FAILED(hr) ? hr : E_FAIL;
    hr = device->CreateIndexBuffer(UINT(faces * 3 * indexSize), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                   PoolFor(options, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM), &ib, nullptr);
    if (FAILED(hr) || !ib) {
        vb->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }

    void* data = nullptr;
    hr = vb->Lock(0, 0, &data, 0);
    if (SUCCEEDED(hr) && data) {
        // Interleaves the arrays in the order an FVF prescribes: position, normal, texture
        // coordinates. With all three a vertex takes 12 + 12 + 8 = 32 bytes, which must match the
        // stride.
        float* out = static_cast<float*>(data);
        for (size_t v = 0; v < vertices; ++v) {
            std::memcpy(out, &positions[v * 3], 12);
            out += 3;
            if (!normals.empty()) {
                std::memcpy(out, &normals[v * 3], 12);
                out += 3;
            }
            if (!texcoords.empty()) {
                std::memcpy(out, &texcoords[v * 2], 8);
                out += 2;
            }
        }
        vb->Unlock();
    } else {
        hr = FAILED(hr) ? hr : E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        data = nullptr;
        hr = ib->Lock(0, 0, &data, 0);
        if (SUCCEEDED(hr) && data) {
            if (wide) {
                std::memcpy(data, indices.data(), indices.size() * 4);
            } else {
                uint16_t* out = static_cast<uint16_t*>(data);
                for (size_t i = 0; i < indices.size(); ++i) out[i] = uint16_t(indices[i]);
            }
            ib->Unlock();
        } else {
            hr = FAILED(hr) ? hr : E_FAIL;
        }
    }
    // Up to here this function owns both buffers and must release them itself; after this the Mesh
    // takes them over.
    if (FAILED(hr)) {
        ib->Release();
        vb->Release();
        return hr;
    }

    // The attribute table: each subset's run of faces and the range of
    // vertices they use.
    std::vector<Subset> subsets(subsetCount);
    // Tells a subset's first face from later ones; the default vertexStart of 0 would otherwise
    // win the min below.
    std::vector<bool> seen(subsetCount, false);
    for (size_t f = 0; f < faces; ++f) {
        Subset& s = subsets[attributes[f]];
        DWORD lo = indices[f * 3], hi = lo;
        for (int k = 1; k < 3; ++k) {
            lo = std::min<DWORD>(lo, indices[f * 3 + k]);
            hi = std::max<DWORD>(hi, indices[f * 3 + k]);
        }
        if (!seen[attributes[f]]) {
            seen[attributes[f]] = true;
            // The start is stored once and then only the count grows, which describes the right
            // faces only because equal attributes are adjacent.
            s.faceStart = DWORD(f);
            s.vertexStart = lo;
            s.vertexCount = hi - lo + 1;
        } else {
            // The end is computed before vertexStart moves, since it needs the old start. For
            // faces (4, 5, 6) and (2, 5, 7), start 4 and count 3 become end max(7, 8) = 8, start 2
            // and count 6.
            DWORD end = std::max(s.vertexStart + s.vertexCount, hi + 1);
            s.vertexStart = std::min(s.vertexStart, lo);
            s.vertexCount = end - s.vertexStart;
        }
        ++s.faceCount;
    }
    *ppMesh = new Mesh(device, vb, ib, fvf, stride, options, DWORD(vertices), DWORD(faces), std::move(subsets));
    return D3D_OK;
}

// Neighbours across each edge of each face (0xFFFFFFFF where none), with
// vertices at the same position counted as one point.
ID3DXBuffer* MakeAdjacency(const std::vector<float>& positions, const std::vector<uint32_t>& indices) {
    size_t faces = indices.size() / 3;
    // Positions are compared by their bits with no tolerance, so 0.0 and -0.0 are different
    // points. This keeps equality in step with the hash, which also works on the bits.
    struct Key {
        uint32_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u); }
    };
    std::unordered_map<Key, uint32_t, KeyHash> points;
    std::vector<uint32_t> rep(positions.size() / 3);
    for (size_t v = 0; v < rep.size(); ++v) {
        Key k;
        std::memcpy(&k.x, &positions[v * 3], 4);
        std::memcpy(&k.y, &positions[v * 3 + 1], 4);
        std::memcpy(&k.z, &positions[v * 3 + 2], 4);
        // emplace keeps an existing entry, so a vertex maps to the first one found at its
        // position.
        rep[v] = points.emplace(k, uint32_t(v)).first->second;
    }
    std::unordered_map<uint64_t, uint32_t> edges;
    for (size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            uint64_t a = rep[indices[f * 3 + e]], b = rep[indices[f * 3 + (e + 1) % 3]];
            // The key is the directed edge, start point in the high half. If a second face runs
            // the same edge the same way, the first keeps it.
            edges.emplace((a << 32) | b, uint32_t(f));
        }
    auto* buffer = new Buffer(faces * 3 * sizeof(DWORD));
    DWORD* out = static_cast<DWORD*>(buffer->GetBufferPointer());
    for (size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            uint64_t a = rep[indices[f * 3 + e]], b = rep[indices[f * 3 + (e + 1) % 3]];
            // Neighbours with matching winding run their shared edge in opposite directions, so
            // the reverse edge is looked up. Faces (0, 1, 2) and (2, 1, 3) share 1 to 2 and 2 to
            // 1: entry 1 becomes face 1, entry 3 face 0.
            auto it = edges.find((b << 32) | a);
            // A face with two corners at one point can find itself; that counts as no neighbour.
            out[f * 3 + e] = (it != edges.end() && it->second != f) ? it->second : 0xFFFFFFFFu;
        }
    return buffer;
}

// The texture names follow the records in the same buffer and pTextureFilename points at them, so
// they live exactly as long as the buffer. Two materials, one with texture a.bmp, take two records
// plus 6 bytes.
ID3DXBuffer* MakeMaterials(const std::vector<xfile::Material>& materials) {
    size_t size = materials.size() * sizeof(D3DXMATERIAL);
    for (const auto& m : materials)
        if (m.hasTexture) size += m.texture.size() + 1;
    auto* buffer = new Buffer(size);
    auto* records = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
    char* names = reinterpret_cast<char*>(records + materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        const xfile::Material& m = materials[i];
        D3DMATERIAL9& d = records[i].MatD3D;
        d.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
        d.Ambient = {0, 0, 0, 0};  // .X materials have no ambient colour
        d.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
        d.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
        d.Power = m.power;
        records[i].pTextureFilename = nullptr;
        if (m.hasTexture) {
            // Copies the terminator too, matching the + 1 in the size pass; both passes must test
            // hasTexture alike or the names would overrun the buffer.
            std::memcpy(names, m.texture.c_str(), m.texture.size() + 1);
            records[i].pTextureFilename = names;
            names += m.texture.size() + 1;
        }
    }
    return buffer;
}

// Appends the file to out and gives up beyond 1 GiB. On false, out may hold part of the file; an
// empty file returns true with nothing added, which the caller tells apart.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& out) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        if (out.size() + n > (size_t(1) << 30)) return false;
        out.insert(out.end(), buf, buf + n);
    }
    return !std::ferror(f.get());
}

}  // namespace

HRESULT D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD options, IDirect3DDevice9* pDevice, ID3DXBuffer** ppAdjacency,
                           ID3DXBuffer** ppMaterials, ID3DXBuffer** ppEffectInstances, DWORD* pNumMaterials,
                           ID3DXMesh** ppMesh) {
    // Cleared before the argument check, so a failed call leaves null in these outputs.
    // pNumMaterials is written only on success, and effect instances are not produced at all.
    if (ppAdjacency) *ppAdjacency = nullptr;
    if (ppMaterials) *ppMaterials = nullptr;
    if (ppEffectInstances) *ppEffectInstances = nullptr;
    if (ppMesh) *ppMesh = nullptr;
    if (!pFilename || !pDevice || !ppMesh) return D3DERR_INVALIDCALL;

    std::vector<uint8_t> bytes;
    const bool bRead = ReadFileBytes(pFilename, bytes);
    if (!bRead || bytes.empty()) {
        platform::detail::ReportFailedFile(pFilename, "cannot be read");
        return bRead ? D3DXERR_INVALIDDATA : D3DERR_NOTAVAILABLE;  // an empty file holds no mesh
    }
    xfile::MeshData data;
    std::string error;
    if (!xfile::LoadMesh(bytes.data(), bytes.size(), data, &error)) {
        platform::detail::ReportFailedFile(pFilename, error.empty() ? "not a .X mesh" : "not a .X mesh: " + error);
        return D3DXERR_INVALIDDATA;
    }
    bytes = {};

    ID3DXMesh* mesh = nullptr;
    // At least one subset is requested, so a file without materials can still be drawn as
    // attribute 0. The other outputs are made only after this succeeds, so a failure leaves no
    // buffers to release.
    HRESULT hr = CreateMesh(pDevice, options, data.positions, data.normals, data.texcoords, data.indices,
                            data.attributes, std::max<size_t>(data.materials.size(), 1), &mesh);
    if (FAILED(hr)) return hr;
    if (ppAdjacency) *ppAdjacency = MakeAdjacency(data.positions, data.indices);
    if (ppMaterials && !data.materials.empty()) *ppMaterials = MakeMaterials(data.materials);
    if (pNumMaterials) *pNumMaterials = DWORD(data.materials.size());
    *ppMesh = mesh;
    return D3D_OK;
}

// Adds up the bytes of the parts the FVF names: XYZ, a normal and one two-float texture set give
// 12 + 12 + 8 = 32. An unlisted position type adds 0.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case 0x006: size = 16; break;  // XYZ and one blend weight
    case 0x008: size = 20; break;
    case 0x00a: size = 24; break;
    case 0x00c: size = 28; break;
    case 0x00e: size = 32; break;
    case 0x4002: size = 16; break;  // XYZW
    default: break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but only eight sets have format bits; i = 8 would shift a
    // 32-bit value by 32.
    for (DWORD i = 0; i < sets && i < 8; ++i) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const UINT kFloats[4] = {2, 3, 4, 1};
        size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

HRESULT D3DXCreateBox(IDirect3DDevice9* pDevice, FLOAT width, FLOAT height, FLOAT depth, ID3DXMesh** ppMesh,
                      ID3DXBuffer** ppAdjacency) {
    if (ppMesh) *ppMesh = nullptr;
    if (ppAdjacency) *ppAdjacency = nullptr;
    // Written as !(x >= 0) so that NaN is refused along with negative sizes; zero is allowed.
    if (!pDevice || !ppMesh || !(width >= 0) || !(height >= 0) || !(depth >= 0) || std::isinf(width) ||
        std::isinf(height) || std::isinf(depth))
        return D3DERR_INVALIDCALL;
    const float h[3] = {width / 2, height / 2, depth / 2};
    // Each face: its normal axis and sign, and the two axes spanning it,
    // swapped on the positive faces so the corners always run clockwise
    // seen from outside.
    std::vector<float> positions, normals;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            if (sign > 0) std::swap(u, v);
            // Each side gets four vertices of its own, 24 in all, since a corner shared by three
            // sides would need three normals.
            uint32_t base = uint32_t(positions.size() / 3);
            const int corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& c : corners) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = sign * h[axis];
                p[u] = c[0] * h[u];
                p[v] = c[1] * h[v];
                n[axis] = float(sign);
                positions.insert(positions.end(), p, p + 3);
                normals.insert(normals.end(), n, n + 3);
            }
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    std::vector<uint32_t> attributes(indices.size() / 3, 0);
    HRESULT hr = CreateMesh(pDevice, D3DXMESH_MANAGED, positions, normals, {}, indices, attributes, 1, ppMesh);
    if (FAILED(hr)) return hr;
    // As corners are duplicated, neighbours across the box's edges are found only because
    // MakeAdjacency matches vertices by position.
    if (ppAdjacency) *ppAdjacency = MakeAdjacency(positions, indices);
    return D3D_OK;
}

// stride is in bytes, and the position must come first in each vertex. It is copied out with
// memcpy, so the stride need not keep the floats aligned.
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD count, DWORD stride, D3DXVECTOR3* pMin,
                               D3DXVECTOR3* pMax) {
    if (!pFirstPosition || !pMin || !pMax || count == 0) return D3DERR_INVALIDCALL;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pFirstPosition);
    float v[3];
    std::memcpy(v, p, 12);
    D3DXVECTOR3 lo(v[0], v[1], v[2]), hi = lo;
    // The first point seeds both corners, which is why a count of 0 is refused. Stepping before
    // reading keeps p from moving past the last vertex.
    for (DWORD i = 1; i < count; ++i) {
        p += stride;
        std::memcpy(v, p, 12);
        lo.x = std::min(lo.x, v[0]);
        lo.y = std::min(lo.y, v[1]);
        lo.z = std::min(lo.z, v[2]);
        hi.x = std::max(hi.x, v[0]);
        hi.y = std::max(hi.y, v[1]);
        hi.z = std::max(hi.z, v[2]);
    }
    *pMin = lo;
    *pMax = hi;
    return D3D_OK;
}
