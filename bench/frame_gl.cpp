// Frame cost of the OpenGL Direct3D device with the game's 1024x768 back
// buffer: a frame that only clears and presents, against a frame of 10,000
// lit, fogged, textured triangles. Run it under a display, e.g.
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench_frame_gl
// The two kinds of frame take turns in rounds, and the ratio is taken per
// round, so a noisy machine still gives a steady answer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "tests/support/device.h"
#include "window.h"

namespace {

using testsupport::Bits;

// Field order and packing follow what kFvf tells the device: position, then normal, then one
// texture coordinate pair. That makes eight floats, 32 bytes, and sizeof(Vertex) is passed as the
// stream stride, so a field added or moved here needs the matching change in kFvf.
struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The grid has (100 + 1) * (50 + 1) = 5151 vertices, which fits 16-bit indices. A finer grid must
// stay within 65,536 vertices or the casts in Init would wrap.
const int kColumns = 100;
const int kRows = 50;
const int kTriangles = 2 * kColumns * kRows;  // 10,000
const int kFramesPerRound = 60;
const int kRounds = 5;

D3DMATRIX Identity() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Init comes first and must succeed before any frame is drawn; Release comes last. Both frame
// methods share the device, and they share Present as well, so they differ only in the drawing
// between BeginScene and EndScene.
class Bench {
public:
    bool Init();
    void Release();
    double ClearFrames(int n);     // milliseconds per frame
    double TriangleFrames(int n);  // milliseconds per frame
    std::string DrawnSize() const { return bench::DrawnSize(pDevice); }

private:
    void Present();
    HWND hWnd = nullptr;
    IDirect3D9* pD3D = nullptr;
    IDirect3DDevice9* pDevice = nullptr;
    IDirect3DVertexBuffer9* pVertices = nullptr;
    IDirect3DIndexBuffer9* pIndices = nullptr;
    IDirect3DTexture9* pTexture = nullptr;
};

// Returns false at the first step that fails and leaves whatever was already created in the
// members, so the caller runs Release after a failure too.
bool Bench::Init() {
    hWnd = testsupport::CreateTestWindow("Treadmoor", "Treadmoor", CW_USEDEFAULT, CW_USEDEFAULT);
    if (!hWnd) return false;
    ShowWindow(hWnd, SW_SHOW);
    pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!pD3D) return false;
    D3DPRESENT_PARAMETERS pp = testsupport::GameParameters(hWnd);
    // Measured without waiting for the display's refresh.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(testsupport::CreateDevice(pD3D, hWnd, &pp, &pDevice))) return false;

    // A terrain-like grid that fills the screen, near at the bottom and deep
    // in the fog at the top: 100 x 50 cells, two triangles each, drawn a row
    // at a time from shared, indexed vertices as the game's meshes are.
    std::vector<Vertex> v;
    for (int j = 0; j <= kRows; j++) {
        for (int i = 0; i <= kColumns; i++) {
            const float sx = -1.0f + 2.0f * i / kColumns, sy = -1.0f + 2.0f * j / kRows;
            // Depth runs from 15 at j = 0 to 200 at j = 50. The view is the identity, so this is
            // also the fog distance: fog starts at 50, which row 10 (z = 52) is the first to pass,
            // and the top row at 200 is fully fogged.
            const float z = 15.0f + 185.0f * j / kRows;
            // Growing the extent with z cancels the perspective divide, so each row spans the same
            // width on screen. With yScale about 2.414, the edge lands at 0.42 * 2.414 = 1.014,
            // just outside the clip limit of 1.
            const float extent = 0.42f * z;  // a little past the edges of the view
            const float bump = 0.3f * std::sin(0.7f * i) * std::cos(0.9f * j);
            v.push_back({sx * extent, sy * extent + bump, z, 0.1f * std::sin(0.7f * i), 0.6f,
                         -0.8f, i / 10.0f, j / 10.0f});
        }
    }
    std::vector<uint16_t> indices;
    for (int j = 0; j < kRows; j++) {
        for (int i = 0; i < kColumns; i++) {
            // Vertices were stored row by row, so the one above a is kColumns + 1 further on. The
            // first cell has a = 0, b = 1, c = 101, d = 102 and gives triangles 0, 101, 1 and 1,
            // 101, 102.
            const uint16_t a = static_cast<uint16_t>(j * (kColumns + 1) + i);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + kColumns + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            // Clockwise as seen, so the default culling keeps them.
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    }
    const UINT bytes = static_cast<UINT>(v.size() * sizeof(Vertex));
    if (FAILED(pDevice->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                           &pVertices, nullptr)) ||
        FAILED(pDevice->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2),
                                          D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &pIndices, nullptr))) {
        return false;
    }
    void* p = nullptr;
    if (FAILED(pVertices->Lock(0, 0, &p, 0))) return false;
    std::memcpy(p, v.data(), bytes);
    pVertices->Unlock();
    if (FAILED(pIndices->Lock(0, 0, &p, 0))) return false;
    std::memcpy(p, indices.data(), indices.size() * 2);
    pIndices->Unlock();

    if (FAILED(pDevice->CreateTexture(256, 256, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                      nullptr))) {
        return false;
    }
    // Asking for 0 levels gives the full mipmap chain, nine levels from 256 down to 1, and each
    // has to be filled by hand.
    for (DWORD level = 0; level < pTexture->GetLevelCount(); level++) {
        D3DSURFACE_DESC d;
        D3DLOCKED_RECT lr;
        pTexture->GetLevelDesc(level, &d);
        pTexture->LockRect(level, &lr, nullptr, 0);
        for (UINT y = 0; y < d.Height; y++) {
            // Pitch counts bytes and may exceed the row's width, so the step is made on a byte
            // pointer before the cast to pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
            for (UINT x = 0; x < d.Width; x++) {
                // Checks are 8 texels wide at every level, not scaled down with it. Texel (9, 3)
                // gives 1 + 0, which is odd, and takes the first colour; levels of 8 x 8 and
                // smaller hold only the second.
                row[x] = ((x / 8 + y / 8) & 1) ? 0xff60a040 : 0xffc0d080;
            }
        }
        pTexture->UnlockRect(level);
    }

    // The game's light, material, fog and projection.
    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Ambient = {0.3f, 0.3f, 0.3f, 0.0f};
    light.Direction = {0.02121f, -0.70695f, 0.70695f};
    light.Range = 1.8446743e19f;
    pDevice->SetLight(0, &light);
    pDevice->LightEnable(0, TRUE);
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    pDevice->SetRenderState(D3DRS_AMBIENT, 0xff000000);
    // The grid's normals are not quite unit length, because x varies by up to 0.1 beside the fixed
    // 0.6 and -0.8.
    pDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    D3DMATERIAL9 material;
    ZeroMemory(&material, sizeof material);
    material.Diffuse = material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    pDevice->SetMaterial(&material);
    pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    pDevice->SetRenderState(D3DRS_FOGCOLOR, 0xc8ffffff);
    // Render states are DWORDs, so a float goes in as its bit pattern; an ordinary conversion
    // would pass the integer 50.
    pDevice->SetRenderState(D3DRS_FOGSTART, Bits(50.0f));
    pDevice->SetRenderState(D3DRS_FOGEND, Bits(200.0f));
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    D3DMATRIX projection;
    std::memset(&projection, 0, sizeof projection);
    const float yScale = 1.0f / std::tan(0.7853982f / 2), zn = 1.0f, zf = 1000.0f;
    projection._11 = yScale;  // the game's aspect ratio of 1
    projection._22 = yScale;
    // Together with _34 and _43 this maps depth to 0..1 after division by w = z: z = 1 gives 0 and
    // z = 1000 gives 1.
    projection._33 = zf / (zf - zn);
    projection._34 = 1.0f;
    projection._43 = -zn * zf / (zf - zn);
    const D3DMATRIX identity = Identity();
    pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    pDevice->SetTransform(D3DTS_VIEW, &identity);
    return true;
}

// The null checks let this run after an Init that stopped halfway. Resources go before the device,
// and the device before the Direct3D object. The pointers are not reset, so call it once.
void Bench::Release() {
    if (pTexture) pTexture->Release();
    if (pVertices) pVertices->Release();
    if (pIndices) pIndices->Release();
    if (pDevice) pDevice->Release();
    if (pD3D) pD3D->Release();
}

// Closes the scene that the caller opened with BeginScene. The message pump runs inside the timed
// loop, so its cost counts in both kinds of frame.
void Bench::Present() {
    pDevice->EndScene();
    pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    // The frame loop drains the window's messages between frames; a closed
    // window ends the run.
    bench::PumpMessages(hWnd, "frame_gl");
}

// Times the whole loop and divides by n, so n must be above zero.
double Bench::ClearFrames(int n) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) {
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff373737, 1.0f, 0);
        pDevice->BeginScene();
        Present();
    }
    const std::chrono::duration<double, std::milli> t = std::chrono::steady_clock::now() - start;
    return t.count() / n;
}

double Bench::TriangleFrames(int n) {
    const auto start = std::chrono::steady_clock::now();
    const UINT rowVertices = kColumns + 1;
    for (int i = 0; i < n; i++) {
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff373737, 1.0f, 0);
        pDevice->BeginScene();
        pDevice->SetTexture(0, pTexture);
        pDevice->SetStreamSource(0, pVertices, 0, sizeof(Vertex));
        pDevice->SetIndices(pIndices);
        pDevice->SetFVF(kFvf);
        for (int row = 0; row < kRows; row++) {
            D3DMATRIX world = Identity();  // each mesh has its own world matrix
            // Matrices here act on row vectors, so _41 is the x translation. The shift reaches
            // only 0.049 in the last row, which makes each matrix different without visibly moving
            // the grid.
            world._41 = 0.001f * static_cast<float>(row);
            pDevice->SetTransform(D3DTS_WORLD, &world);
            // Each draw names the two vertex rows it touches and its own 600 indices. Row 49
            // starts at vertex 4949 and index 29,400, and ends at vertex 5150 and index 29,999,
            // the last of each buffer.
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, row * rowVertices,
                                          2 * rowVertices, row * kColumns * 6, 2 * kColumns);
        }
        // Unbinding everything makes each frame set its bindings afresh and leaves none behind for
        // the clear-only frames that follow.
        pDevice->SetTexture(0, nullptr);
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);
        Present();
    }
    const std::chrono::duration<double, std::milli> t = std::chrono::steady_clock::now() - start;
    return t.count() / n;
}

}  // namespace

int main() {
    Bench bench;
    if (!bench.Init()) {
        std::fprintf(stderr, "frame_gl: no OpenGL Direct3D device (is DISPLAY set?)\n");
        bench.Release();
        return 1;
    }
    bench.ClearFrames(20);  // warm up: first uploads, driver caches
    bench.TriangleFrames(20);
    std::vector<double> clear, triangles, ratio;
    for (int r = 0; r < kRounds; r++) {
        clear.push_back(bench.ClearFrames(kFramesPerRound));
        triangles.push_back(bench.TriangleFrames(kFramesPerRound));
        ratio.push_back(triangles.back() / clear.back());
    }
    // Needs the live device, so it is read before Release.
    const std::string strSize = bench.DrawnSize();
    bench.Release();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("frame_gl: %s, %d rounds of %d frames each\n", strSize.c_str(), kRounds, kFramesPerRound);
    std::printf("  clear + present:               %7.3f ms per frame (median of rounds)\n",
                median(clear));
    std::printf("  %d lit fogged textured tris: %7.3f ms per frame (%d indexed draws)\n",
                kTriangles, median(triangles), kRows);
    // The median of the per-round ratios, which need not equal the quotient of the two medians
    // printed above it.
    std::printf("  ratio triangles / clear:       %7.2f (target under 3)\n", median(ratio));
    return 0;
}
