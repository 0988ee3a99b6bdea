// The null Direct3D 9 device: draws nothing and remembers everything, so that
// the game runs without a display and tests read back what it asked for.
#include "d3d9_core.h"

namespace platform::d3d9 {

namespace {

using platform::testing::D3D9ClearRecord;
using platform::testing::D3D9CopyRecord;
using platform::testing::D3D9DrawRecord;
using platform::testing::D3D9NullRecord;

// Fetched anew on each call rather than cached, so a write goes to the record the hooks hold at
// that moment.
D3D9NullRecord& Record() { return TestHooks().record; }

// Every override that writes to the record checks Current() first, so a device that outlives a
// reset still answers D3D_OK but leaves the newer record alone.
class NullDevice final : public DeviceBase {
public:
    NullDevice(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window)
        : DeviceBase(d3d, pp, window), generation_(TestHooks().generation) {
        // Gives the record the starting state, which is then readable before any StateChanged()
        // call.
        Record().state = state_;
    }

    bool IsNull() const override { return true; }

protected:
    ~NullDevice() override {
        // Undoes the increment made in CreateNullDevice(). After a reset the count belongs to
        // other devices, so a stale one must not lower it.
        if (Current()) Record().liveDevices--;
    }

    // Only the record of the reset this device was made under is its own.
    bool Current() const { return generation_ == TestHooks().generation; }

    void StateChanged() override {
        if (Current()) Record().state = state_;
    }

    void RecordScene(bool begin) override {
        if (!Current()) return;
        (begin ? Record().scenesBegun : Record().scenesEnded)++;
    }

    void RecordCopy(const D3D9CopyRecord& copy) override {
        if (Current()) Record().copies.push_back(copy);
    }

    // Only the number of rectangles is kept, not where they lie.
    HRESULT DoClear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z,
                    DWORD stencil) override {
        if (Current()) Record().clears.push_back(D3D9ClearRecord{count, flags, color, z, stencil});
        return D3D_OK;
    }

    HRESULT DoPresent() override {
        if (!Current()) return D3D_OK;
        D3D9NullRecord& r = Record();
        r.presents++;
        r.lastFrameDraws = std::move(r.frameDraws);
        // A moved-from container need not be empty, so the clear is what makes the next frame
        // start with no draws.
        r.frameDraws.clear();
        return D3D_OK;
    }

    HRESULT DoDraw(const DrawCall& c) override {
        if (!Current()) return D3D_OK;
        D3D9NullRecord& r = Record();
        const auto kind = static_cast<size_t>(c.kind);
        // These totals run on across presents, unlike frameDraws. The kind is used directly as an
        // index, so a new kind needs a slot in both arrays.
        r.draws[kind]++;
        r.primitives[kind] += c.primitiveCount;
        D3D9DrawRecord d;
        d.kind = c.kind;
        d.type = c.type;
        d.primitiveCount = c.primitiveCount;
        d.startVertex = c.startVertex;
        d.baseVertexIndex = c.baseVertexIndex;
        d.minVertexIndex = c.minVertexIndex;
        d.numVertices = c.numVertices;
        d.startIndex = c.startIndex;
        d.stride = c.stride;
        d.state = state_;
        // User-pointer draws read the caller's memory, which may change after the call, so the
        // bytes are copied now. Three vertices of stride 20 give 60 bytes.
        if (c.kind == D3D9DrawKind::PrimitiveUP) {
            d.vertexData.assign(c.vertices, c.vertices + static_cast<size_t>(c.vertexCount) *
                                                             c.stride);
        } else if (c.kind == D3D9DrawKind::IndexedPrimitiveUP) {
            // Only the range the draw names is copied, so vertexData starts at minVertexIndex.
            // With minimum 4, three vertices and stride 20, bytes 80 to 139 are taken, and index 5
            // is found at offset 20.
            const uint8_t* first = c.vertices + static_cast<size_t>(c.minVertexIndex) * c.stride;
            d.vertexData.assign(first, first + static_cast<size_t>(c.numVertices) * c.stride);
            // For this kind vertexCount is the number of indices. Their values are stored
            // unchanged, not rebased to minVertexIndex.
            d.indexData.resize(c.vertexCount);
            for (UINT i = 0; i < c.vertexCount; i++) {
                d.indexData[i] = c.index32 ? static_cast<const uint32_t*>(c.indices)[i]
                                           : static_cast<const uint16_t*>(c.indices)[i];
            }
        }
        r.frameDraws.push_back(std::move(d));
        return D3D_OK;
    }

    HRESULT DoCopyToBackBuffer(Surface*, const RECT&, const RECT&,
                               D3DTEXTUREFILTERTYPE) override {
        return D3D_OK;
    }

private:
    unsigned generation_;
};

}  // namespace

HRESULT CreateNullDevice(Direct3D9* d3d, const D3DPRESENT_PARAMETERS& pp, HWND window,
                         DWORD behaviorFlags, IDirect3DDevice9** ppDevice) {
    D3D9NullRecord& r = Record();
    r.devicesCreated++;
    r.liveDevices++;
    // These three describe the latest device only, while the counts above add up over all
    // creations in the record.
    r.presentParameters = pp;
    r.behaviorFlags = behaviorFlags;
    r.focusWindow = window;
    *ppDevice = new NullDevice(d3d, pp, window);
    return D3D_OK;
}

}  // namespace platform::d3d9
