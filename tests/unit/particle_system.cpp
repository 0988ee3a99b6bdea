// CParticleSystem on the null device: release timing and limits, lifetimes
// and recycled records, motion per second of frame time, collision planes,
// the point-sprite states, the batched ring of locks and draws, and what
// each failure returns and writes to the debugger.
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "render/ParticleSystem.h"
#include "support/near.h"
#include "support/null_device.h"

namespace pt = platform::testing;

// ---------------------------------------------------------------- allocation failures
// The particle system allocates its records and its file name with the
// non-throwing forms of new; a test can make the next ones fail.
namespace {
// A positive value lets that many non-throwing allocations through and then stays at 0, where each
// further one fails until a test puts -1 back. With 3, three succeed and the fourth returns null.
int g_nNothrowAllocationsLeft = -1;  // -1: never fail

// Counts down only while the value is positive, so -1 is never changed and 0 never slips below
// zero into the unlimited state.
bool NothrowAllocationAllowed() {
    if (g_nNothrowAllocationsLeft == 0) return false;
    if (g_nNothrowAllocationsLeft > 0) --g_nNothrowAllocationsLeft;
    return true;
}
}  // namespace

// Replaces the library's non-throwing new for the whole test program, not just for the particle
// system. The memory still comes from the ordinary operator new, so the usual delete can free it.
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
    if (!NothrowAllocationAllowed()) return nullptr;
    try {
        // The throwing form may raise bad_alloc. That has to be caught here, because an exception
        // leaving a noexcept function ends the program.
        return ::operator new(nSize);
    } catch (...) {
        return nullptr;
    }
}

// The array form needs its own replacement: the library's version goes to the throwing new[] and
// would bypass the countdown.
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
    if (!NothrowAllocationAllowed()) return nullptr;
    try {
        return ::operator new[](nSize);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// ---------------------------------------------------------------- a device that watches
// The null device's record keeps draws and states but not buffer locks, nor
// the order of render-state calls. This device passes every call through to
// the null device and notes those, handing out vertex buffers that note
// their locks and the bytes written under them.
struct LockRecord {
    // Held in bytes, exactly as passed to Lock. The ring test writes its tables in vertices and
    // multiplies by 16 before comparing.
    UINT offset;
    UINT size;
    DWORD flags;
    // Lets whole vectors of locks be compared in one EXPECT_EQ, so number, order, place and flags
    // are checked together.
    bool operator==(const LockRecord& o) const {
        return offset == o.offset && size == o.size && flags == o.flags;
    }
};

// GoogleTest finds this operator when a comparison fails and prints the record with it. The stream
// goes back to decimal at the end, or the next record's offset and size would come out in hex.
std::ostream& operator<<(std::ostream& os, const LockRecord& l) {
    return os << "{offset " << l.offset << ", size " << l.size << ", flags 0x" << std::hex
              << l.flags << std::dec << "}";
}

// One log lives inside the SpyDevice and is written by the device and by the buffers it hands out.
// Tests clear single vectors between steps so that a check sees just the calls made since then.
struct SpyLog {
    // Refused locks are noted too. The length of this vector is also the index of the next lock,
    // so clearing it restarts the count that failLockAt is compared with.
    std::vector<LockRecord> locks;
    std::vector<std::vector<uint8_t>> written;  // the locked bytes as they stood at Unlock
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates;
    // Taken from the finished buffer through GetDesc, and only for creations that succeeded.
    std::vector<D3DVERTEXBUFFER_DESC> buffersCreated;
    // Successful locks minus successful unlocks. It is 0 after a Render that gave back what it
    // locked, and 1 if a lock was left open.
    int lockDepth = 0;
    // The lock of this index (counted from 0) fails with lockFailure.
    size_t failLockAt = SIZE_MAX;
    HRESULT lockFailure = D3DERR_DEVICELOST;
};

// Stands in for a buffer of the null device and keeps its own reference count. It takes over the
// one reference its maker holds on the real buffer and gives it up when its own count reaches 0.
// The log pointer leads into the SpyDevice, so that device must still exist whenever Lock or
// Unlock is called.
class SpyVertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    SpyVertexBuffer(IDirect3DVertexBuffer9* pReal, SpyLog* pLog) : pReal_(pReal), pLog_(pLog) {}
    // SpyDevice uses this to give the null device its own buffer back instead of the wrapper.
    IDirect3DVertexBuffer9* Real() const { return pReal_; }

    ULONG AddRef() override { return ++refs_; }
    // The new count is copied to a local first, because after delete this the member can no longer
    // be read for the return value.
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) {
            pReal_->Release();
            delete this;
        }
        return n;
    }
    // Answered by the real buffer, so the caller is not given the spy, and calls made through the
    // device it gets are not logged.
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return pReal_->GetDevice(ppDevice); }
    D3DRESOURCETYPE GetType() override { return pReal_->GetType(); }
    HRESULT Lock(UINT offset, UINT size, void** ppData, DWORD flags) override {
        // Compared before the record is added, while the vector's length still equals this lock's
        // index. With failLockAt at 1, the first lock sees length 0 and passes, and the second
        // sees 1 and fails.
        const bool bFail = pLog_->locks.size() == pLog_->failLockAt;
        pLog_->locks.push_back({offset, size, flags});
        // A lock failed on purpose never reaches the real buffer, so the depth and the remembered
        // pointer stay as they were and no Unlock is owed.
        if (bFail) return pLog_->lockFailure;
        const HRESULT hr = pReal_->Lock(offset, size, ppData, flags);
        if (SUCCEEDED(hr)) {
            pLog_->lockDepth++;
            pLocked_ = static_cast<uint8_t*>(*ppData);
            // The requested size is kept, not the size granted. Direct3D reads a size of 0 as the
            // whole buffer, but here it would log an empty block.
            lockedSize_ = size;
        }
        return hr;
    }
    HRESULT Unlock() override {
        // The bytes must be copied before the real Unlock, since the locked pointer is not valid
        // after it. An Unlock without a lock before it finds a null pointer and logs nothing.
        if (pLocked_) pLog_->written.emplace_back(pLocked_, pLocked_ + lockedSize_);
        pLocked_ = nullptr;
        const HRESULT hr = pReal_->Unlock();
        if (SUCCEEDED(hr)) pLog_->lockDepth--;
        return hr;
    }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override { return pReal_->GetDesc(pDesc); }

private:
    // Private, so a buffer can end only through Release and cannot be deleted or put on the stack
    // by mistake.
    ~SpyVertexBuffer() override = default;
    IDirect3DVertexBuffer9* pReal_;
    SpyLog* pLog_;
    ULONG refs_ = 1;
    uint8_t* pLocked_ = nullptr;
    UINT lockedSize_ = 0;
};

// Most methods hand their arguments straight to the wrapped device. CreateVertexBuffer,
// SetRenderState and SetStreamSource do more, to log calls or to swap between wrapper and real
// buffer. It is reference counted like a real device and starts with one reference, which belongs
// to whoever created it.
class SpyDevice final : public IDirect3DDevice9 {
public:
    // Takes a reference of its own, so the fixture's pointer and the spy can be released
    // independently.
    explicit SpyDevice(IDirect3DDevice9* pReal) : d_(pReal) { d_->AddRef(); }
    SpyLog log;

    ULONG AddRef() override { return ++refs_; }
    // The last release gives back the reference on the real device and destroys the log along with
    // the spy.
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) {
            d_->Release();
            delete this;
        }
        return n;
    }
    HRESULT GetDirect3D(IDirect3D9** pp) override { return d_->GetDirect3D(pp); }
    HRESULT GetDeviceCaps(D3DCAPS9* p) override { return d_->GetDeviceCaps(p); }
    HRESULT CreateTexture(UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p,
                          IDirect3DTexture9** pp, HANDLE* s) override {
        return d_->CreateTexture(w, h, l, u, f, p, pp, s);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** pp, HANDLE* s) override {
        IDirect3DVertexBuffer9* pReal = nullptr;
        const HRESULT hr = d_->CreateVertexBuffer(length, usage, fvf, pool, &pReal, s);
        // On failure the caller's pointer is left untouched, nothing is logged and no wrapper is
        // made.
        if (FAILED(hr)) return hr;
        D3DVERTEXBUFFER_DESC desc;
        // Read back from the buffer instead of being built from the arguments, so the tests check
        // what the device really made.
        pReal->GetDesc(&desc);
        log.buffersCreated.push_back(desc);
        *pp = new SpyVertexBuffer(pReal, &log);
        return hr;
    }
    HRESULT CreateIndexBuffer(UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** pp,
                              HANDLE* s) override {
        return d_->CreateIndexBuffer(l, u, f, p, pp, s);
    }
    HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL p,
                                        IDirect3DSurface9** pp, HANDLE* s) override {
        return d_->CreateOffscreenPlainSurface(w, h, f, p, pp, s);
    }
    HRESULT UpdateSurface(IDirect3DSurface9* a, const RECT* r, IDirect3DSurface9* b,
                          const POINT* pt) override {
        return d_->UpdateSurface(a, r, b, pt);
    }
    HRESULT StretchRect(IDirect3DSurface9* a, const RECT* ra, IDirect3DSurface9* b, const RECT* rb,
                        D3DTEXTUREFILTERTYPE f) override {
        return d_->StretchRect(a, ra, b, rb, f);
    }
    HRESULT GetBackBuffer(UINT c, UINT b, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** pp) override {
        return d_->GetBackBuffer(c, b, t, pp);
    }
    HRESULT BeginScene() override { return d_->BeginScene(); }
    HRESULT EndScene() override { return d_->EndScene(); }
    HRESULT Clear(DWORD n, const D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override {
        return d_->Clear(n, r, f, c, z, s);
    }
    HRESULT Present(const RECT* a, const RECT* b, HWND w, const void* r) override {
        return d_->Present(a, b, w, r);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override {
        return d_->SetTransform(s, m);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override {
        return d_->GetTransform(s, m);
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override { return d_->SetViewport(v); }
    HRESULT GetViewport(D3DVIEWPORT9* v) override { return d_->GetViewport(v); }
    HRESULT SetMaterial(const D3DMATERIAL9* m) override { return d_->SetMaterial(m); }
    HRESULT GetMaterial(D3DMATERIAL9* m) override { return d_->GetMaterial(m); }
    HRESULT SetLight(DWORD i, const D3DLIGHT9* l) override { return d_->SetLight(i, l); }
    HRESULT GetLight(DWORD i, D3DLIGHT9* l) override { return d_->GetLight(i, l); }
    HRESULT LightEnable(DWORD i, BOOL e) override { return d_->LightEnable(i, e); }
    HRESULT GetLightEnable(DWORD i, BOOL* e) override { return d_->GetLightEnable(i, e); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        // Logged before the call is passed on, so the list keeps the order in which the caller
        // asked, whatever the device answers.
        log.renderStates.emplace_back(s, v);
        return d_->SetRenderState(s, v);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
        return d_->GetRenderState(s, v);
    }
    HRESULT SetTexture(DWORD s, IDirect3DBaseTexture9* t) override { return d_->SetTexture(s, t); }
    HRESULT GetTexture(DWORD s, IDirect3DBaseTexture9** t) override { return d_->GetTexture(s, t); }
    HRESULT SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
        return d_->SetTextureStageState(s, t, v);
    }
    HRESULT GetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD* v) override {
        return d_->GetTextureStageState(s, t, v);
    }
    HRESULT SetSamplerState(DWORD s, D3DSAMPLERSTATETYPE t, DWORD v) override {
        return d_->SetSamplerState(s, t, v);
    }
    HRESULT GetSamplerState(DWORD s, D3DSAMPLERSTATETYPE t, DWORD* v) override {
        return d_->GetSamplerState(s, t, v);
    }
    HRESULT SetFVF(DWORD f) override { return d_->SetFVF(f); }
    HRESULT GetFVF(DWORD* f) override { return d_->GetFVF(f); }
    HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer9* vb, UINT o, UINT s) override {
        // The null device has to be given the buffer it created, not the wrapper. A null pointer
        // casts to null and is passed on as null, which is how a stream is unbound.
        auto* pSpy = dynamic_cast<SpyVertexBuffer*>(vb);
        return d_->SetStreamSource(n, pSpy ? pSpy->Real() : vb, o, s);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* ib) override { return d_->SetIndices(ib); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT n) override {
        return d_->DrawPrimitive(t, s, n);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, INT b, UINT mn, UINT nv, UINT si,
                                 UINT n) override {
        return d_->DrawIndexedPrimitive(t, b, mn, nv, si, n);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE t, UINT n, const void* v, UINT s) override {
        return d_->DrawPrimitiveUP(t, n, v, s);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE t, UINT mn, UINT nv, UINT n, const void* i,
                                   D3DFORMAT f, const void* v, UINT s) override {
        return d_->DrawIndexedPrimitiveUP(t, mn, nv, n, i, f, v, s);
    }

private:
    ~SpyDevice() override = default;
    IDirect3DDevice9* d_;
    ULONG refs_ = 1;
};

// ---------------------------------------------------------------- helpers
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// Counts a list by following pNext to the null at its end. A null head gives 0. The tests compare
// this with dwLiveCount, which is kept separately.
size_t Length(const Particle* p) {
    size_t n = 0;
    for (; p; p = p->pNext) ++n;
    return n;
}

using testsupport::Near;

const DWORD kBatchBytes = 512 * 16;

// Each test runs inside the folder dir, because the particle system opens its picture by a
// relative name. pSpy wraps the fixture's pDevice: tests draw through pSpy, then look at its log
// for locks and state calls and at Record() for draws and live objects.
class ParticleSystemTest : public testsupport::NullDeviceTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since dir and pDevice are used further down.
        testsupport::NullDeviceTest::SetUp();
        g_nNothrowAllocationsLeft = -1;
        pt::UseFakeClock(true);
        char buf[4096];
        // A failed ASSERT returns from SetUp at once and leaves pSpy null, which is why TearDown
        // tests the pointer.
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        pSpy = new SpyDevice(pDevice);
    }
    void TearDown() override {
        g_nNothrowAllocationsLeft = -1;
        // The spy holds a reference on the device, so it is let go before the base class tears the
        // device down.
        if (pSpy) pSpy->Release();
        // The working folder belongs to the whole process, so it is put back for the tests that
        // follow.
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
        testsupport::NullDeviceTest::TearDown();
    }

    // The game's particle picture, in the working folder where the system looks.
    void InstallTexture() {
        // An ASSERT in here leaves only this helper, not the test that called it. With the picture
        // absent, the test runs on and fails at its Init.
        const std::filesystem::path from = std::filesystem::path(TREADMOOR_RUN_DIR) / "particle.bmp";
        ASSERT_TRUE(std::filesystem::exists(from)) << from << " (the asset tool writes it)";
        std::filesystem::copy_file(from, dir / "particle.bmp",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A system that holds still: no spread, no air, long lives.
    std::unique_ptr<CParticleSystem> Still(DWORD dwLimit, DWORD dwCount) {
        // No Init is done here, so a system can be updated and counted without a device. A caller
        // that wants to draw must call Init itself.
        auto p = std::make_unique<CParticleSystem>();
        p->SetParticleLimit(dwLimit);
        p->SetReleaseCount(dwCount);
        // With a period of 0, an update in which time advances releases dwCount particles until
        // the limit is reached. An update of 0 seconds releases none.
        p->SetReleasePeriod(0.0f);
        p->SetLifetime(100.0f);
        p->SetVelocitySpread(0.0f);
        p->bAirResistance = false;
        return p;
    }

    // n particles, initialised on the watching device, ready to draw.
    std::unique_ptr<CParticleSystem> Burst(DWORD n) {
        // Limit and release count are both n, so a single update releases everything, and with
        // recycling off nothing follows. With n at 0 the system is still initialised but has no
        // particles.
        auto p = Still(n, n);
        p->SetRecycle(false);
        // Init loads the texture, so InstallTexture has to run before Burst. EXPECT is used
        // because ASSERT cannot return from a function that yields a value.
        EXPECT_EQ(p->Init(pSpy), S_OK);
        EXPECT_EQ(p->Update(0.125f), S_OK);
        EXPECT_EQ(Length(p->pLiveParticles), n);
        return p;
    }

    std::string oldDir;
    SpyDevice* pSpy = nullptr;
};

// ---------------------------------------------------------------- construction and settings
TEST_F(ParticleSystemTest, AFreshSystemIsAOneParticleContinuousWhiteEmitter) {
    // Constructed without Init, so the buffer and texture pointers must still be null while the
    // settings already have usable values.
    CParticleSystem ps;
    EXPECT_EQ(ps.dwBatchStart, 0u);
    EXPECT_EQ(ps.dwBatchSize, 512u);
    // Four batches of 512 vertices, the ring that Render walks round.
    EXPECT_EQ(ps.dwBufferSize, 2048u);
    EXPECT_EQ(ps.pLiveParticles, nullptr);
    EXPECT_EQ(ps.pFreeParticles, nullptr);
    EXPECT_EQ(ps.pPlanes, nullptr);
    EXPECT_EQ(ps.dwLiveCount, 0u);
    EXPECT_EQ(ps.fCurrentTime, 0.0f);
    EXPECT_EQ(ps.fLastReleaseTime, 0.0f);
    EXPECT_EQ(ps.pVertexBuffer, nullptr);
    EXPECT_EQ(ps.pTexture, nullptr);
    EXPECT_EQ(ps.dwParticleLimit, 1u);
    EXPECT_EQ(ps.dwReleaseCount, 1u);
    EXPECT_EQ(ps.fReleasePeriod, 1.0f);
    EXPECT_EQ(ps.fLifetime, 1.0f);
    EXPECT_EQ(ps.fPointSize, 1.0f);
    EXPECT_EQ(DWORD(ps.clrColour), 0xffffffffu);
    EXPECT_EQ(ps.vEmitterPosition, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(ps.vStartVelocity, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(ps.vGravity, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(ps.vWind, D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(ps.bAirResistance);
    EXPECT_TRUE(ps.bRecycle);
    EXPECT_EQ(ps.fVelocitySpread, 1.0f);
    ASSERT_NE(ps.szTextureFile, nullptr);
    EXPECT_STREQ(ps.szTextureFile, "particle.bmp");
    // Three floats of position and one DWORD of colour, 12 + 4 bytes. The byte offsets and the
    // buffer size expected below depend on this.
    EXPECT_EQ(sizeof(PointVertex), 16u);
}

TEST_F(ParticleSystemTest, TheTextureNameIsTheSystemsOwnCopy) {
    CParticleSystem ps;
    // A writable array, so the caller's text can change after the call. A system that kept the
    // pointer would then read "must.bmp".
    char szName[] = "dust.bmp";
    ps.SetTextureFile(szName);
    szName[0] = 'm';
    EXPECT_STREQ(ps.szTextureFile, "dust.bmp");

    // Handing the system its own name back keeps it.
    ps.SetTextureFile(ps.szTextureFile);
    // A setter that freed the old name before copying the new one would be reading freed memory in
    // this case.
    EXPECT_STREQ(ps.szTextureFile, "dust.bmp");

    ps.SetTextureFile(nullptr);
    EXPECT_EQ(ps.szTextureFile, nullptr);

    ps.SetTextureFile("spark.bmp");
    // The copy of the new name cannot be allocated. The system ends up with no name at all, and
    // the old "spark.bmp" does not survive.
    g_nNothrowAllocationsLeft = 0;
    ps.SetTextureFile("smoke.bmp");
    g_nNothrowAllocationsLeft = -1;
    EXPECT_EQ(ps.szTextureFile, nullptr);
}

// ---------------------------------------------------------------- Init
TEST_F(ParticleSystemTest, InitMakesTheDynamicPointBufferAndLoadsTheTexture) {
    InstallTexture();
    // Made with new so that it can be destroyed in the middle of the test and the live counts read
    // afterwards.
    auto* pSystem = new CParticleSystem;
    ASSERT_EQ(pSystem->Init(pSpy), S_OK);
    EXPECT_EQ(pt::DebugOutput(), "");

    ASSERT_EQ(pSpy->log.buffersCreated.size(), 1u);
    const D3DVERTEXBUFFER_DESC& desc = pSpy->log.buffersCreated[0];
    // 2048 vertices of 16 bytes each.
    EXPECT_EQ(desc.Size, 32768u);
    // The discard and no-overwrite locks used by Render are meant for dynamic buffers, and the
    // points flag marks the buffer as a source of point sprites.
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS));
    EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    // Direct3D does not allow dynamic buffers in the managed pool.
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_NE(pSystem->pVertexBuffer, nullptr);

    ASSERT_NE(pSystem->pTexture, nullptr);
    EXPECT_EQ(pSystem->GetTexture(), pSystem->pTexture);
    EXPECT_EQ(Record().liveTextures, 1u);

    D3DCAPS9 caps;
    ASSERT_EQ(pDevice->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(pSystem->fMaxPointSize, caps.MaxPointSize);
    EXPECT_EQ(pSystem->bSupportsPointSize, (caps.FVFCaps & D3DFVFCAPS_PSIZE) != 0);

    // Drawn once, so that the device holds the buffer too; the system lets
    // go of everything it made.
    pSystem->Update(0.5f);
    ASSERT_EQ(pSystem->Render(pSpy), S_OK);
    // Takes away the device's hold on the buffer. The count of 1 that follows is then the system's
    // own, and deleting the system must bring it to 0.
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(Record().liveVertexBuffers, 1u);
    delete pSystem;
    EXPECT_EQ(Record().liveVertexBuffers, 0u);
    EXPECT_EQ(Record().liveTextures, 0u);
}

// The cases together show the order inside Init: buffer first, then the caps, then the texture. A
// refused buffer leaves the caps unread, while a texture failure comes late enough that the buffer
// exists and stays.
TEST_F(ParticleSystemTest, InitFailuresReturnEFailAndSayWhy) {
    struct Case {
        const char* name;
        bool bTexturePresent;
        const char* szTextureFile;  // as given to SetTextureFile
        bool bBufferFails;
        // The buffer outlives a failed texture load and is released by the destructor, not by
        // Init.
        bool bBufferKept;
        // Judged by fMaxPointSize, which is 0 until the caps have been read.
        bool bCapsRead;
        const char* szMessage;
    };
    const Case cases[] = {
        {"texture missing", false, "particle.bmp", false, true, true,
         "Unable to load the particle texture from the following file:\nparticle.bmp\n"},
        {"no file name", true, nullptr, false, true, true,
         "Unable to load the particle texture: no file name\n"},
        {"buffer refused", true, "particle.bmp", true, false, false,
         "Unable to create the particle vertex buffer\n"},
    };
    InstallTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Debugger text piles up over the cases, so each case compares only what was written after
        // this point.
        const size_t mark = pt::DebugOutput().size();
        // Moved aside instead of deleted, so the later cases can have the picture back.
        if (!c.bTexturePresent) std::filesystem::rename(dir / "particle.bmp", dir / "away.bmp");
        if (c.bBufferFails) pt::FailD3D9Calls(pt::D3D9Call::CreateVertexBuffer);
        {
            // The inner block ends the system's life before the buffer count is checked again,
            // which shows that the destructor frees what a failed Init left behind.
            CParticleSystem ps;
            ps.SetTextureFile(c.szTextureFile);
            EXPECT_EQ(ps.Init(pSpy), E_FAIL);
            EXPECT_EQ(pt::DebugOutput().substr(mark), c.szMessage);
            EXPECT_EQ(ps.pTexture, nullptr);
            EXPECT_EQ(ps.pVertexBuffer != nullptr, c.bBufferKept);
            EXPECT_EQ(Record().liveVertexBuffers, c.bBufferKept ? 1u : 0u);
            // Refused before the caps are read or the picture is looked at.
            EXPECT_EQ(ps.fMaxPointSize != 0.0f, c.bCapsRead);
            EXPECT_EQ(Record().liveTextures, 0u);
        }
        // Must be 0 in each case, including those where the buffer was kept after the failure.
        EXPECT_EQ(Record().liveVertexBuffers, 0u);
        if (!c.bTexturePresent) std::filesystem::rename(dir / "away.bmp", dir / "particle.bmp");
    }
}

// ---------------------------------------------------------------- release and lifetime
TEST_F(ParticleSystemTest, ReleasesFollowThePeriodTheCountAndTheLimit) {
    struct Case {
        const char* name;
        // Measured from the last release, or from time 0 before the first one.
        float fPeriod;
        DWORD dwCount;
        DWORD dwLimit;
        bool bRecycle;
        // A particle goes when its age reaches the lifetime, not when it exceeds it. Released at
        // 0.125 s with a life of 0.25 s, it is gone in the update that brings the clock to 0.375
        // s.
        float fLifetime;
        // One update per entry, checked against the entry of live with the same index, so both
        // lists need the same length.
        std::vector<float> dts;
        std::vector<size_t> live;  // live particles after each update
        // Without recycling, deaths do not lower this count. The spent burst ends with 10 counted
        // and none alive, and that is what keeps it from releasing again.
        DWORD dwCounted;           // dwLiveCount at the end
        // Dead particles move to the free list and are not deleted, so this sum stays the same
        // when they are used again.
        size_t records;            // records in both lists at the end
    };
    // In the half-second case the clock reads 0.25, 0.5, 0.75 and so on. At 0.5 exactly one period
    // has passed, which is not enough, so the first release comes at 0.75. The next would need
    // more than 1.25 and comes at 1.5. In the last case the four die at 0.375 s and four go out
    // again in the same update, from the same records.
    const Case cases[] = {
        {"a period of 0 releases whenever time advances", 0.0f, 2, 100, true, 100.0f,
         {0.0f, 0.25f, 0.0f, 0.25f}, {0, 2, 2, 4}, 4, 4},
        {"strictly more than the period must pass", 0.5f, 1, 100, true, 100.0f,
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 1, 1, 1, 2}, 2, 2},
        {"the limit cuts a release short", 0.0f, 5, 3, true, 100.0f,
         {0.25f, 0.25f}, {3, 3}, 3, 3},
        {"a burst releases once, its particles die at their lifetime and it never releases again",
         0.0f, 10, 10, false, 0.25f,
         {0.125f, 0.125f, 0.125f, 0.125f, 1.0f}, {10, 10, 0, 0, 0}, 10, 10},
        {"a recycling emitter refills the places of the dead from their records", 0.0f, 4, 4, true,
         0.25f, {0.125f, 0.125f, 0.125f}, {4, 4, 4}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticleSystem ps;
        ps.SetReleasePeriod(c.fPeriod);
        ps.SetReleaseCount(c.dwCount);
        ps.SetParticleLimit(c.dwLimit);
        ps.SetRecycle(c.bRecycle);
        ps.SetLifetime(c.fLifetime);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            ASSERT_EQ(ps.Update(c.dts[i]), S_OK);
            EXPECT_EQ(Length(ps.pLiveParticles), c.live[i]) << "after update " << i;
        }
        EXPECT_EQ(ps.dwLiveCount, c.dwCounted);
        EXPECT_EQ(Length(ps.pLiveParticles) + Length(ps.pFreeParticles), c.records);
    }
}

// Reuse is proved by address: the one record allocated at first must come back as the live
// particle, with nothing left over from its first life.
TEST_F(ParticleSystemTest, ARecycledRecordIsReleasedFreshAtTheEmitter) {
    CParticleSystem ps;
    ps.SetReleasePeriod(0.0f);
    ps.SetLifetime(0.25f);
    ps.SetVelocitySpread(0.0f);
    ps.SetStartVelocity(D3DXVECTOR3(0, 8, 0));
    ps.bAirResistance = false;
    ps.SetEmitterPosition(D3DXVECTOR3(1, 2, 3));
    ASSERT_EQ(ps.Update(0.125f), S_OK);
    // The limit is 1 by default, so this is the only record the system ever needs.
    Particle* pFirst = ps.pLiveParticles;
    ASSERT_NE(pFirst, nullptr);
    ps.Update(0.125f);
    // One step of 0.125 s at 8 units a second lifts it by 1, from y = 2 to y = 3. The update that
    // released it did not move it.
    EXPECT_TRUE(Near(pFirst->vPosition, D3DXVECTOR3(1, 3, 3)));

    ps.SetEmitterPosition(D3DXVECTOR3(-5, 0, 0));
    ps.SetStartVelocity(D3DXVECTOR3(0, 0, 2));
    ps.Update(0.125f);  // dies at 0.25 s of age, and its record goes out again
    // Death and release happen in the same update, deaths first, or the limit of 1 would have
    // blocked the release.
    ASSERT_EQ(ps.pLiveParticles, pFirst);
    EXPECT_EQ(ps.pFreeParticles, nullptr);
    // Exact equality is right here: a particle just released has the emitter's position copied in
    // and has not been stepped.
    EXPECT_EQ(pFirst->vPosition, D3DXVECTOR3(-5, 0, 0));
    EXPECT_EQ(pFirst->vVelocity, D3DXVECTOR3(0, 0, 2));
    // Three updates of 0.125 s. A record that kept its old release time would be due to die again
    // at once.
    EXPECT_EQ(pFirst->fReleaseTime, 0.375f);
}

TEST_F(ParticleSystemTest, WheelDustStaysWellUnderItsCapAndStopsAllocating) {
    // Five every 0.05 s for 2 s of life, as behind the player's tank, at 32
    // frames a second.
    CParticleSystem ps;
    // A ceiling the settings never come near.
    ps.SetParticleLimit(500);
    ps.SetReleaseCount(5);
    ps.SetReleasePeriod(0.05f);
    ps.SetLifetime(2.0f);
    ps.SetStartVelocity(D3DXVECTOR3(0, 5, 0));
    ps.SetVelocitySpread(1.5f);
    size_t maxLive = 0, recordsAt5s = 0;
    // A frame lasts 0.03125 s, so two frames pass the period of 0.05 s and five particles go out
    // on every second frame. A life of 2 s is 64 frames or 32 releases, which makes 160 alive once
    // deaths and releases balance. The bounds of 150 and 200 leave room around that.
    for (int frame = 1; frame <= 32 * 20; ++frame) {
        ASSERT_EQ(ps.Update(1.0f / 32), S_OK);
        const size_t live = Length(ps.pLiveParticles);
        // With recycling on, deaths do lower the count, so it matches the length of the live list
        // after each update.
        ASSERT_EQ(ps.dwLiveCount, live) << "frame " << frame;
        maxLive = std::max(maxLive, live);
        if (frame == 32 * 5) recordsAt5s = live + Length(ps.pFreeParticles);
    }
    EXPECT_GE(maxLive, 150u);
    EXPECT_LE(maxLive, 200u);
    // After five seconds the free list supplies the releases, so fifteen more seconds add no
    // records.
    EXPECT_EQ(Length(ps.pLiveParticles) + Length(ps.pFreeParticles), recordsAt5s);
}

TEST_F(ParticleSystemTest, AFailedAllocationEndsTheReleaseAndTheNextUpdateGoesOn) {
    CParticleSystem ps;
    ps.SetParticleLimit(20);
    ps.SetReleaseCount(5);
    ps.SetReleasePeriod(0.0f);
    ps.SetLifetime(100.0f);
    // Three of the five particles get their records and the fourth allocation fails.
    g_nNothrowAllocationsLeft = 3;
    EXPECT_EQ(ps.Update(0.25f), E_OUTOFMEMORY);
    g_nNothrowAllocationsLeft = -1;
    EXPECT_EQ(pt::DebugOutput(), "Unable to allocate a new particle\n");
    // The three made before the failure are kept, and the count agrees with the list.
    EXPECT_EQ(Length(ps.pLiveParticles), 3u);
    EXPECT_EQ(ps.dwLiveCount, 3u);

    EXPECT_EQ(ps.Update(0.25f), S_OK);
    // A normal release of five on top of the three. The two that were missed are not made up for.
    EXPECT_EQ(Length(ps.pLiveParticles), 8u);
    EXPECT_EQ(ps.dwLiveCount, 8u);
}

TEST_F(ParticleSystemTest, RestartRetiresEveryLiveParticleAndKeepsTheClock) {
    auto p = Still(5, 5);
    p->SetRecycle(false);
    p->Update(0.25f);
    // The burst has already reached its limit, so this only moves the clock on to 0.5 s.
    p->Update(0.25f);
    ASSERT_EQ(Length(p->pLiveParticles), 5u);
    p->Restart();
    EXPECT_EQ(p->pLiveParticles, nullptr);
    EXPECT_EQ(Length(p->pFreeParticles), 5u);
    // The count falls by the five retired, so even a burst may release again.
    EXPECT_EQ(p->dwLiveCount, 0u);
    EXPECT_EQ(p->fCurrentTime, 0.5f);
    // Set to the present moment, though the release was at 0.25 s, so a full period has to pass
    // after a restart before particles appear.
    EXPECT_EQ(p->fLastReleaseTime, 0.5f);
}

// Finished means nothing will ever show again: the whole limit released and
// none alive. Only a burst finishes; a recycling emitter never does.
TEST_F(ParticleSystemTest, OnlyABurstWithEverythingReleasedAndNothingAliveIsFinished) {
    struct Case {
        const char* name;
        bool bRecycle;
        // Acts on a system of five particles with a release count of 5, a period of 0 and a life
        // of 0.5 s, unless the step changes it.
        std::function<void(CParticleSystem&)> run;
        bool bFinished;
    };
    const Case cases[] = {
        {"a burst not yet updated", false, [](CParticleSystem&) {}, false},
        {"a burst whose time has not advanced", false, [](CParticleSystem& s) { s.Update(0.0f); }, false},
        {"a burst with its particles alive", false, [](CParticleSystem& s) { s.Update(0.25f); }, false},
        {"a burst whose particles have all died", false,
         [](CParticleSystem& s) {
             // Released at 0.25 s. The next update brings the clock to 1.25 s, where they are a
             // full second old and die.
             s.Update(0.25f);
             s.Update(1.0f);
         },
         true},
        {"a burst released in two parts, the second still to come", false,
         [](CParticleSystem& s) {
             // The first update releases three. In the second those three die and the remaining
             // two of the limit go out, so the system is not finished.
             s.SetReleaseCount(3);
             s.Update(0.25f);
             s.Update(1.0f);
         },
         false},
        {"a burst restarted while alive releases again", false,
         [](CParticleSystem& s) {
             s.Update(0.25f);
             // The five are alive here, so retiring them takes the count back to 0 and the whole
             // burst is due again.
             s.Restart();
         },
         false},
        {"a restart after the burst died revives nothing", false,
         [](CParticleSystem& s) {
             s.Update(0.25f);
             s.Update(1.0f);
             // Restart lowers the count only for the particles it retires. None are alive, so the
             // count stays at 5 and the burst remains finished.
             s.Restart();
         },
         true},
        {"a recycling emitter with nothing alive", true,
         [](CParticleSystem& s) {
             // Neither 0.25 s nor 1.25 s passes this period, so nothing is ever released. A
             // recycling system still reports that it is not finished.
             s.SetReleasePeriod(10.0f);
             s.Update(0.25f);
             s.Update(1.0f);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Still(5, 5);
        p->SetLifetime(0.5f);
        p->SetRecycle(c.bRecycle);
        c.run(*p);
        EXPECT_EQ(p->IsFinished(), c.bFinished);
    }
}

// ---------------------------------------------------------------- motion
TEST_F(ParticleSystemTest, ParticlesMoveByGravityAirAndWindPerSecondOfFrameTime) {
    struct Case {
        const char* name;
        D3DXVECTOR3 vStart, vGravity, vWind;
        bool bAir;
        D3DXVECTOR3 vPosition, vVelocity;  // after half a second
    };
    // Velocity changes before position does. With gravity of -8 over half a second, y velocity
    // becomes -4 and the particle falls 2, from y = 2 to 0. Air closes the gap to the wind by the
    // fraction dt: 4 becomes 4 + (0 - 4) * 0.5 = 2. With both, (0, -4, 0) is pulled halfway to (6,
    // 0, 0) and gives (3, -2, 0), and the step lands on (2.5, 1, 3).
    const Case cases[] = {
        {"velocity alone", {2, 0, -4}, {0, 0, 0}, {0, 0, 0}, false, {2, 2, 1}, {2, 0, -4}},
        {"gravity", {0, 0, 0}, {0, -8, 0}, {0, 0, 0}, false, {1, 0, 3}, {0, -4, 0}},
        {"air with no wind slows", {4, 0, 0}, {0, 0, 0}, {0, 0, 0}, true, {2, 2, 3}, {2, 0, 0}},
        // Gravity first, then the pull toward the wind, then the step.
        {"wind and gravity", {0, 0, 0}, {0, -8, 0}, {6, 0, 0}, true, {2.5f, 1, 3}, {3, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Still(1, 1);
        p->bAirResistance = c.bAir;
        p->SetEmitterPosition(D3DXVECTOR3(1, 2, 3));
        p->SetStartVelocity(c.vStart);
        p->SetGravity(c.vGravity);
        p->SetWind(c.vWind);
        ASSERT_EQ(p->Update(0.25f), S_OK);
        // The record stays at the same address while the particle lives, so the pointer can be
        // used after the next update.
        const Particle* pParticle = p->pLiveParticles;
        ASSERT_NE(pParticle, nullptr);
        // Not moved in the update that released it.
        EXPECT_EQ(pParticle->vPosition, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(pParticle->vVelocity, c.vStart);
        ASSERT_EQ(p->Update(0.5f), S_OK);
        EXPECT_TRUE(Near(pParticle->vPosition, c.vPosition));
        EXPECT_TRUE(Near(pParticle->vVelocity, c.vVelocity));
    }
}

TEST_F(ParticleSystemTest, TheSpreadAddsARandomVectorOfItsLength) {
    const D3DXVECTOR3 vStart(0, 5, 0);
    for (float fSpread : {0.0f, 1.5f, 10.0f}) {
        SCOPED_TRACE(fSpread);
        auto p = Still(200, 200);
        p->SetStartVelocity(vStart);
        p->SetVelocitySpread(fSpread);
        ASSERT_EQ(p->Update(0.25f), S_OK);
        size_t distinct = 0;
        for (const Particle* q = p->pLiveParticles; q; q = q->pNext) {
            // Taking off the start velocity leaves just the random part, whose length must equal
            // the spread whatever its direction.
            const D3DXVECTOR3 vRandom = q->vVelocity - vStart;
            if (fSpread == 0.0f) {
                EXPECT_EQ(q->vVelocity, vStart);
            } else {
                // The tolerance grows with the spread because the rounding error does too.
                EXPECT_NEAR(std::sqrt(D3DXVec3Dot(&vRandom, &vRandom)), fSpread, 1e-4f * fSpread);
            }
            // Counts neighbours in the list that differ, at most 199 for 200 particles. It catches
            // a random vector drawn once and shared by the whole release.
            if (q->pNext && q->vVelocity != q->pNext->vVelocity) ++distinct;
        }
        // One check for both situations: nearly all neighbours differ when there is a spread, and
        // none do when it is 0.
        EXPECT_EQ(distinct > 150, fSpread != 0.0f);
    }
}

TEST(ParticleRandom, RandomInRangeStepsInFifteenBitsAndReachesBothEnds) {
    bool bMin = false, bMax = false;
    // The generator has 32768 steps, so 400000 draws miss a given end with a chance of about e to
    // the power -12, some five in a million.
    for (int i = 0; i < 400000; ++i) {
        const float f = RandomInRange(-2.0f, 6.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 6.0f);
        bMin |= f == -2.0f;
        bMax |= f == 6.0f;
        if (i < 1000) {
            // Turns the value back into its step number. The range of 8 is split into 32767
            // intervals, so -2 gives 0, 6 gives 32767, and the values between must land close to
            // whole numbers.
            const float fStep = (f + 2.0f) / 8.0f * 32767.0f;
            ASSERT_NEAR(fStep, std::round(fStep), 0.02f) << f;
        }
    }
    EXPECT_TRUE(bMin);
    EXPECT_TRUE(bMax);
}

// Unit length alone would not show an even spread. Vectors made by normalising points of a cube,
// for example, have the right length but crowd toward its corners.
TEST(ParticleRandom, RandomUnitVectorsCoverTheSphereEvenly) {
    const int n = 40000;
    double sum[3] = {0, 0, 0};
    int upperCap = 0, equatorBand = 0;
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR3 v = RandomUnitVector();
        ASSERT_NEAR(std::sqrt(D3DXVec3Dot(&v, &v)), 1.0f, 1e-5f);
        sum[0] += v.x, sum[1] += v.y, sum[2] += v.z;
        // On a sphere equal heights hold equal shares of the surface.
        upperCap += v.z > 0.5f;
        equatorBand += std::fabs(v.y) < 0.25f;
    }
    for (double s : sum) EXPECT_NEAR(s / n, 0.0, 0.02);
    // Heights above 0.5 cover 0.5 of the sphere's total height of 2, a quarter of its surface. The
    // standard deviation for 40000 samples is about 0.002, so a tolerance of 0.015 rarely fails by
    // chance.
    EXPECT_NEAR(upperCap / double(n), 0.25, 0.015);
    // The band from -0.25 to 0.25 is also 0.5 of 2. It is measured along y, so an error that
    // favours one axis shows up as well.
    EXPECT_NEAR(equatorBand / double(n), 0.25, 0.015);
}

// ---------------------------------------------------------------- planes
TEST(ParticlePlanes, ClassifyPointTakesTheSideTheNormalPointsToAsFront) {
    struct Case {
        D3DXVECTOR3 vNormal, vOnPlane, vPoint;
        int nExpected;
    };
    // The side follows from the dot product of the normal with the vector from the plane's point
    // to the tested point, and values up to 0.001 either way count as on the plane. For normal
    // (-1, 0, 0), plane point (5, 7, 7) and point (4, 0, 0) it is 1, hence front. The normal is
    // not normalised: 0.0006 * 2 = 0.0012 is front, while -0.0015 * 0.5 = -0.00075 is still on.
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 0}, {3, 1, -2}, PLANE_FRONT},
        {{0, 1, 0}, {0, 0, 0}, {3, -1, -2}, PLANE_BACK},
        {{0, 1, 0}, {0, 0, 0}, {9, 0, 9}, PLANE_ON},
        {{0, 1, 0}, {0, 0, 0}, {0, 0.001f, 0}, PLANE_ON},
        {{0, 1, 0}, {0, 0, 0}, {0, -0.001f, 0}, PLANE_ON},
        {{0, 1, 0}, {0, 0, 0}, {0, 0.0011f, 0}, PLANE_FRONT},
        {{0, 1, 0}, {0, 0, 0}, {0, -0.0011f, 0}, PLANE_BACK},
        {{1, 0, 0}, {5, 7, 7}, {4, 0, 0}, PLANE_BACK},
        {{-1, 0, 0}, {5, 7, 7}, {4, 0, 0}, PLANE_FRONT},
        // The normal is taken as it is: twice as long, twice the distance.
        {{0, 2, 0}, {0, 0, 0}, {0, 0.0006f, 0}, PLANE_FRONT},
        {{0, 0.5f, 0}, {0, 0, 0}, {0, -0.0015f, 0}, PLANE_ON},
    };
    for (const Case& c : cases) {
        // Bounce factor, result and next pointer only fill the structure here. The normal and the
        // plane's point decide the answer.
        CollisionPlane plane{c.vNormal, c.vOnPlane, 1.0f, COLLISION_BOUNCE, nullptr};
        EXPECT_EQ(ClassifyPoint(c.vPoint, &plane), c.nExpected)
            << "point (" << c.vPoint.x << ", " << c.vPoint.y << ", " << c.vPoint.z << ")";
    }
}

TEST_F(ParticleSystemTest, ACrossingActsByThePlanesResult) {
    struct Case {
        const char* name;
        int nResult;
        float fBounce;
        D3DXVECTOR3 vStart;
        D3DXVECTOR3 vPosition, vVelocity;  // after the step that crosses
        bool bAliveAfterNextUpdate;
    };
    // The particle starts at y = 1 and a step of 0.5 s at -4 takes it to -1, behind the plane. A
    // bounce puts it back where it was before the step, x included, and reverses only the part of
    // the velocity along the normal, scaled by the factor: at 0.5, (2, -4) becomes (2, 2).
    // Sticking also puts it back but clears the velocity. Expiring and unknown results leave it
    // beyond the plane. A speed of -2.001 ends at -0.0005, within the tolerance, while -2.004 ends
    // at -0.002 and bounces.
    const Case cases[] = {
        {"full bounce", COLLISION_BOUNCE, 1.0f, {2, -4, 0}, {0, 1, 0}, {2, 4, 0}, true},
        {"half bounce", COLLISION_BOUNCE, 0.5f, {2, -4, 0}, {0, 1, 0}, {2, 2, 0}, true},
        {"stick", COLLISION_STICK, 1.0f, {2, -4, 0}, {0, 1, 0}, {0, 0, 0}, true},
        {"expire", COLLISION_EXPIRE, 1.0f, {2, -4, 0}, {1, -1, 0}, {2, -4, 0}, false},
        {"unknown result", 7, 1.0f, {2, -4, 0}, {1, -1, 0}, {2, -4, 0}, true},
        {"ending within the tolerance is no crossing", COLLISION_BOUNCE, 1.0f, {0, -2.001f, 0},
         {0, -0.0005f, 0}, {0, -2.001f, 0}, true},
        {"just past the tolerance is", COLLISION_BOUNCE, 1.0f, {0, -2.004f, 0}, {0, 1, 0},
         {0, 2.004f, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Still(1, 1);
        p->SetEmitterPosition(D3DXVECTOR3(0, 1, 0));
        p->SetStartVelocity(c.vStart);
        p->AddCollisionPlane(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), c.fBounce, c.nResult);
        p->Update(0.25f);
        const Particle* pParticle = p->pLiveParticles;
        ASSERT_NE(pParticle, nullptr);
        ASSERT_EQ(p->Update(0.5f), S_OK);
        // An expired particle is only marked during the step that crosses. It stays in the live
        // list until the next update takes it out.
        ASSERT_EQ(p->pLiveParticles, pParticle);
        EXPECT_TRUE(Near(pParticle->vPosition, c.vPosition));
        EXPECT_TRUE(Near(pParticle->vVelocity, c.vVelocity));
        // Far younger than its lifetime, yet an expired particle goes at
        // once, even with no time passing.
        p->Update(0.0f);
        EXPECT_EQ(p->pLiveParticles != nullptr, c.bAliveAfterNextUpdate);
    }
}

TEST_F(ParticleSystemTest, PlanesActFromTheLastAddedOnTheUpdatedPosition) {
    // Both planes lie under a particle that steps from y = 1 to y = -1. The
    // one tested first decides what the other sees.
    struct Case {
        const char* name;
        bool bExpireAddedLast;
        bool bAliveAfterNextUpdate;
    };
    // The plane added last is tested first. When that is the bounce, y goes from -1 back to 1 and
    // the expiring plane at -0.5 sees a particle in front of it. In the other order the particle
    // is marked at y = -1. The bounce then restores its position but not its life, so it is gone
    // after the next update.
    const Case cases[] = {
        {"the bounce first puts it back above the expiring plane", false, true},
        {"the expiring plane first marks it, then it bounces", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Still(1, 1);
        p->SetEmitterPosition(D3DXVECTOR3(0, 1, 0));
        p->SetStartVelocity(D3DXVECTOR3(0, -4, 0));
        auto addBounce = [&] {
            p->AddCollisionPlane(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), 1.0f, COLLISION_BOUNCE);
        };
        auto addExpire = [&] {
            p->AddCollisionPlane(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, -0.5f, 0), 1.0f,
                                 COLLISION_EXPIRE);
        };
        if (c.bExpireAddedLast) {
            addBounce();
            addExpire();
        } else {
            addExpire();
            addBounce();
        }
        p->Update(0.25f);
        p->Update(0.5f);
        ASSERT_NE(p->pLiveParticles, nullptr);
        // Both orders end at the same place, so the position alone cannot tell them apart. The
        // update of 0 seconds that follows does.
        EXPECT_TRUE(Near(p->pLiveParticles->vPosition, D3DXVECTOR3(0, 1, 0)));
        p->Update(0.0f);
        EXPECT_EQ(p->pLiveParticles != nullptr, c.bAliveAfterNextUpdate);
    }
}

TEST_F(ParticleSystemTest, TheRespawnFountainBouncesOnTheBasePlane) {
    // The settings of the fountain where a tank comes back.
    CParticleSystem ps;
    ps.SetParticleLimit(200);
    ps.SetReleaseCount(10);
    ps.SetReleasePeriod(0.0f);
    ps.SetLifetime(5.0f);
    ps.SetEmitterPosition(D3DXVECTOR3(10, 3, 10));
    // With recycling off, 200 is the total ever released, not just the number alive at one time.
    ps.SetRecycle(false);
    ps.SetGravity(D3DXVECTOR3(0, -9.8f, 0));
    ps.SetVelocitySpread(20.0f);
    ps.AddCollisionPlane(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), 1.0f, COLLISION_BOUNCE);
    // 240 frames of 1/60 s make 4 s, less than the life of 5 s, so no particle dies during the
    // test.
    for (int frame = 1; frame <= 240; ++frame) {
        ASSERT_EQ(ps.Update(1.0f / 60), S_OK);
        if (frame <= 20) {
            // Ten more in each frame, until the limit of 200 is reached at frame 20.
            EXPECT_EQ(ps.dwLiveCount, DWORD(frame) * 10);
        }
        for (const Particle* p = ps.pLiveParticles; p; p = p->pNext) {
            // A particle found behind the plane is put back at its position before the step, so at
            // worst it rests within the plane's tolerance of 0.001.
            ASSERT_GE(p->vPosition.y, -0.001f) << "frame " << frame;
        }
    }
    EXPECT_EQ(Length(ps.pLiveParticles), 200u);
}

// ---------------------------------------------------------------- Render
TEST_F(ParticleSystemTest, RenderTurnsOnScaledPointSpritesAroundItsDrawsOnly) {
    InstallTexture();
    auto p = Burst(3);
    p->SetPointSize(2.5f);
    // Drops anything logged during set-up, so the comparison holds Render's own calls and nothing
    // else.
    pSpy->log.renderStates.clear();
    ASSERT_EQ(p->Render(pSpy), S_OK);

    // The order is part of the check. Direct3D divides the point size by the root of A + B*D +
    // C*D*D for distance D. With A and B at 0 and C at 1 that is division by D, so a particle
    // twice as far away looks half as large.
    const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> expected = {
        {D3DRS_POINTSPRITEENABLE, TRUE}, {D3DRS_POINTSCALEENABLE, TRUE},
        {D3DRS_POINTSIZE, Bits(2.5f)},   {D3DRS_POINTSIZE_MIN, Bits(1.0f)},
        {D3DRS_POINTSCALE_A, Bits(0.0f)}, {D3DRS_POINTSCALE_B, Bits(0.0f)},
        {D3DRS_POINTSCALE_C, Bits(1.0f)}, {D3DRS_POINTSPRITEENABLE, FALSE},
        {D3DRS_POINTSCALEENABLE, FALSE},
    };
    EXPECT_EQ(pSpy->log.renderStates, expected);

    ASSERT_EQ(Record().frameDraws.size(), 1u);
    const auto& d = Record().frameDraws[0];
    EXPECT_EQ(d.kind, pt::D3D9DrawKind::Primitive);
    EXPECT_EQ(d.type, D3DPT_POINTLIST);
    EXPECT_EQ(d.primitiveCount, 3u);
    // The draw carries the states as they stood when it was made, which proves that sprites were
    // on during the draw and not merely switched on at some time.
    EXPECT_EQ(d.state.renderStates[D3DRS_POINTSPRITEENABLE], DWORD(TRUE));
    EXPECT_EQ(d.state.renderStates[D3DRS_POINTSCALEENABLE], DWORD(TRUE));
    EXPECT_EQ(d.state.fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(d.state.streamStride, 16u);
    // Render selects its batch through the start vertex and leaves the stream offset at 0.
    EXPECT_EQ(d.state.streamOffset, 0u);
    EXPECT_NE(d.state.stream0, nullptr);
    // What is left behind: sprites and scaling off, the sizes as set.
    const auto& rs = Record().state.renderStates;
    EXPECT_EQ(rs[D3DRS_POINTSPRITEENABLE], DWORD(FALSE));
    EXPECT_EQ(rs[D3DRS_POINTSCALEENABLE], DWORD(FALSE));
    // Size and scale factors are not reset after drawing. They matter to later code only if it
    // turns point scaling on itself.
    EXPECT_EQ(rs[D3DRS_POINTSIZE], Bits(2.5f));
    EXPECT_EQ(rs[D3DRS_POINTSCALE_A], Bits(0.0f));
    EXPECT_EQ(rs[D3DRS_POINTSCALE_C], Bits(1.0f));
}

TEST_F(ParticleSystemTest, EachPointIsItsParticlesPositionInTheSystemsColour) {
    struct Case {
        D3DXCOLOR clr;
        D3DCOLOR dwExpected;
    };
    // D3DXCOLOR lists red, green, blue, alpha, while the packed colour puts alpha on top. Each
    // channel is clamped, multiplied by 255 and rounded: 0.5 gives 0x80 and 0.25 gives 0x40, so
    // (2, -1, 0.25, 1) becomes 0xffff0040.
    const Case cases[] = {
        {{1, 0.5f, 0, 0.5f}, 0x80ff8000},  // wheel dust while driving
        {{0, 1, 1, 1}, 0xff00ffff},        // the respawn fountain
        {{2, -1, 0.25f, 1}, 0xffff0040},   // clamped to 0..1
    };
    InstallTexture();
    // One release per update with a limit of 3, so each of the three emitter positions gets one
    // particle. With no velocity they stay where they were released.
    auto p = Still(3, 1);
    ASSERT_EQ(p->Init(pSpy), S_OK);
    const D3DXVECTOR3 vAt[3] = {{1, 2, 3}, {-4, 5, 6}, {7, -8, 9}};
    for (const D3DXVECTOR3& v : vAt) {
        p->SetEmitterPosition(v);
        p->Update(0.125f);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwExpected);
        // The particles are not released again between cases, so the colour must be applied when
        // drawing and not stored in each particle.
        p->SetColour(c.clr);
        pSpy->log.written.clear();
        ASSERT_EQ(p->Render(pSpy), S_OK);
        ASSERT_EQ(pSpy->log.written.size(), 1u);
        // The log holds the whole locked batch of 512 vertices, but only the first three were
        // filled in for this draw.
        const auto* pVertices = reinterpret_cast<const PointVertex*>(pSpy->log.written[0].data());
        // Newest first.
        for (int i = 0; i < 3; ++i) {
            // New particles go in at the head of the list and Render walks it from there, so the
            // last position comes first.
            EXPECT_EQ(pVertices[i].vPos, vAt[2 - i]) << i;
            EXPECT_EQ(pVertices[i].dwColour, c.dwExpected) << i;
        }
    }
}

TEST_F(ParticleSystemTest, PointsGoThroughARingOfFourBatches) {
    // No-overwrite promises not to touch vertices that earlier draws may still be using, and
    // discard asks for fresh memory. Discard is therefore right only at vertex 0, where the ring
    // starts again.
    const DWORD N = D3DLOCK_NOOVERWRITE, D = D3DLOCK_DISCARD;
    struct Draw {
        UINT start, count;
    };
    struct Case {
        const char* name;
        DWORD particles;
        int renders;
        std::vector<LockRecord> locks;  // offsets in vertices here, bytes below
        std::vector<Draw> draws;
    };
    // The start moves on by 512 before the first lock, so a fresh system begins at 512 and not at
    // 0. A full batch is drawn and the next one locked at once, even if no points are left, which
    // is why exactly 512 points take two locks but one draw. 1100 points split into 512, 512 and
    // 76; the first call ends in the batch at 1536, so the second wraps to 0 with a discard.
    const Case cases[] = {
        {"no points still take a batch", 0, 1, {{512, 512, N}}, {}},
        {"one point", 1, 1, {{512, 512, N}}, {{512, 1}}},
        {"a full batch moves on to the next", 512, 1, {{512, 512, N}, {1024, 512, N}}, {{512, 512}}},
        {"513 points are two draws", 513, 1, {{512, 512, N}, {1024, 512, N}},
         {{512, 512}, {1024, 1}}},
        {"only the wrap to vertex 0 discards", 1, 5,
         {{512, 512, N}, {1024, 512, N}, {1536, 512, N}, {0, 512, D}, {512, 512, N}},
         {{512, 1}, {1024, 1}, {1536, 1}, {0, 1}, {512, 1}}},
        {"a large system wraps inside one call", 1100, 2,
         {{512, 512, N}, {1024, 512, N}, {1536, 512, N}, {0, 512, D}, {512, 512, N},
          {1024, 512, N}},
         {{512, 512}, {1024, 512}, {1536, 76}, {0, 512}, {512, 512}, {1024, 76}}},
    };
    InstallTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new system for each case, so the ring starts from the same place each time.
        auto p = Burst(c.particles);
        pSpy->log.locks.clear();
        // Draws from earlier cases stay in the record, so each case counts from here.
        const size_t drawsBefore = Record().frameDraws.size();
        for (int i = 0; i < c.renders; ++i) {
            ASSERT_EQ(p->Render(pSpy), S_OK);
            EXPECT_EQ(pSpy->log.lockDepth, 0);
        }
        std::vector<LockRecord> expectedLocks;
        // Vertices to bytes: 512 becomes 8192. The flags are not scaled.
        for (const LockRecord& l : c.locks) expectedLocks.push_back({l.offset * 16, l.size * 16, l.flags});
        EXPECT_EQ(pSpy->log.locks, expectedLocks);

        ASSERT_EQ(Record().frameDraws.size() - drawsBefore, c.draws.size());
        for (size_t i = 0; i < c.draws.size(); ++i) {
            const auto& d = Record().frameDraws[drawsBefore + i];
            EXPECT_EQ(d.type, D3DPT_POINTLIST) << i;
            EXPECT_EQ(d.startVertex, c.draws[i].start) << i;
            EXPECT_EQ(d.primitiveCount, c.draws[i].count) << i;
        }
        // Unbinds the stream, so the device does not hold on to the buffer of a system that is
        // about to be destroyed.
        pDevice->SetStreamSource(0, nullptr, 0, 0);
    }
    EXPECT_EQ(pt::DebugOutput(), "");
}

TEST_F(ParticleSystemTest, AFailedLockOrDrawEndsRenderWithItsResultAndLeavesSpritesOn) {
    struct Case {
        const char* name;
        DWORD particles;
        pt::D3D9Call call;
        // The second lock is failed through the spy's index, which can let the first one pass. The
        // other cases fail the first call of their kind in the null device.
        bool bSecondLock;  // fail the lock after the first full batch instead
        HRESULT failure;
        size_t draws;
        const char* szMessage;
    };
    // With 513 particles the first 512 are drawn before the second lock fails, hence one draw.
    // With 600 the draw of the first full batch fails and Render stops there, so the other 88 are
    // never drawn.
    const Case cases[] = {
        {"first lock", 3, pt::D3D9Call::Lock, false, D3DERR_INVALIDCALL, 0,
         "Unable to lock the particle vertex buffer\n"},
        {"lock after a full batch", 513, pt::D3D9Call::Lock, true, D3DERR_DEVICELOST, 1,
         "Unable to lock the particle vertex buffer\n"},
        {"last draw", 3, pt::D3D9Call::Draw, false, D3DERR_NOTAVAILABLE, 0,
         "Unable to draw the particles\n"},
        {"a full batch's draw", 600, pt::D3D9Call::Draw, false, D3DERR_DEVICELOST, 0,
         "Unable to draw the particles\n"},
    };
    InstallTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Burst(c.particles);
        const size_t mark = pt::DebugOutput().size();
        // The failing index counts from the start of this vector, so it must be empty before
        // Render runs.
        pSpy->log.locks.clear();
        if (c.bSecondLock) {
            pSpy->log.failLockAt = 1;
            pSpy->log.lockFailure = c.failure;
        } else {
            pt::FailD3D9Calls(c.call, 1, c.failure);
        }
        const size_t drawsBefore = Record().frameDraws.size();
        EXPECT_EQ(p->Render(pSpy), c.failure);
        pSpy->log.failLockAt = SIZE_MAX;
        // Draws completed before the failure stay done, and the one that failed is not in the
        // record.
        EXPECT_EQ(Record().frameDraws.size() - drawsBefore, c.draws);
        EXPECT_EQ(pt::DebugOutput().substr(mark), c.szMessage);
        // Holds for the failed draws as well, so the batch is unlocked before it is drawn.
        EXPECT_EQ(pSpy->log.lockDepth, 0);
        // Render returns at the failure and does not reach the calls that switch sprites and
        // scaling off. They stay on until a later Render succeeds, as the check further down
        // shows.
        EXPECT_EQ(Record().state.renderStates[D3DRS_POINTSPRITEENABLE], DWORD(TRUE));
        EXPECT_EQ(Record().state.renderStates[D3DRS_POINTSCALEENABLE], DWORD(TRUE));
        // The next frame draws again.
        EXPECT_EQ(p->Render(pSpy), S_OK);
        EXPECT_EQ(Record().state.renderStates[D3DRS_POINTSPRITEENABLE], DWORD(FALSE));
        pDevice->SetStreamSource(0, nullptr, 0, 0);
    }
}

TEST_F(ParticleSystemTest, ASystemWithoutItsBufferDrawsNothingAndSetsNothing) {
    // The picture is present, so the refused buffer is the only cause for Init to fail.
    InstallTexture();
    auto p = Still(5, 5);
    pt::FailD3D9Calls(pt::D3D9Call::CreateVertexBuffer);
    ASSERT_EQ(p->Init(pSpy), E_FAIL);
    // Releasing and moving particles needs no buffer, so there are five particles waiting to be
    // drawn when Render is called.
    p->Update(0.25f);
    ASSERT_EQ(Length(p->pLiveParticles), 5u);
    const size_t mark = pt::DebugOutput().size();
    pSpy->log.renderStates.clear();
    EXPECT_EQ(p->Render(pSpy), E_FAIL);
    EXPECT_EQ(pt::DebugOutput().substr(mark), "Unable to render particles without a vertex buffer\n");
    // The missing buffer is noticed before the first state is set, so unlike a failed lock this
    // leaves the device as it was.
    EXPECT_TRUE(pSpy->log.renderStates.empty());
    EXPECT_TRUE(Record().frameDraws.empty());
}

TEST_F(ParticleSystemTest, ASpentBurstStillTakesABatchEachFrameButDrawsNothing) {
    InstallTexture();
    auto p = Still(10, 10);
    p->SetRecycle(false);
    p->SetLifetime(0.25f);
    ASSERT_EQ(p->Init(pSpy), S_OK);
    // Twelve frames of 0.125 s last 1.5 s, far beyond the life of 0.25 s, so most of the Render
    // calls have an empty list.
    for (int frame = 0; frame < 12; ++frame) {
        p->Update(0.125f);
        ASSERT_EQ(p->Render(pSpy), S_OK);
    }
    // Drawn at 0.125 s and 0.25 s of its life, gone at 0.375 s.
    EXPECT_EQ(p->pLiveParticles, nullptr);
    // The ten particles are released in the first frame, still alive in the second and gone in the
    // third, which gives two draws.
    EXPECT_EQ(Record().frameDraws.size(), 2u);
    // Ten points never fill a batch of 512, so each Render locks once, whether or not there is
    // anything to draw.
    EXPECT_EQ(pSpy->log.locks.size(), 12u);
}

}  // namespace
