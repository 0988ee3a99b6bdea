// How fast meshes load: every .X file the game uses (when the asset tool has
// written them into the run folder), through D3DXLoadMeshFromXA on the null
// device, and a generated 100,000-face text file through the parser alone.
// Reports faces per second (median of several runs).
#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/src/xfile_mesh.h"
#include "platform/testing.h"
#include "tests/support/device.h"

namespace {

using Clock = std::chrono::steady_clock;

// The list must not be empty. Callers use odd run counts, so a full set of nine has its middle at
// index 4; an even count would give the upper of the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A grid of quads split into triangles, with normals, texture coordinates
// and two materials, printed as exporters print: six decimals.
std::string GridFile(int columns, int rows) {
    // The 16-byte header declares the text form of the format, version 3.3, with 32-bit floats.
    std::string s = "xof 0303txt 0032\n";
    s += "Material Stone {\n 0.6;0.6;0.6;1.0;;\n 8.0;\n 0.2;0.2;0.2;;\n 0.0;0.0;0.0;;\n"
         " TextureFilename { \"stone.bmp\"; }\n}\n";
    s += "Frame Ground {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n";
    // Vertices are shared between cells: 250 x 200 cells give 251 x 201 = 50,451 vertices and
    // 100,000 faces.
    int vw = columns + 1, vh = rows + 1, vertices = vw * vh, faces = columns * rows * 2;
    char buf[160];
    std::snprintf(buf, sizeof buf, " Mesh Grid {\n  %d;\n", vertices);
    s += buf;
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) {
            int i = y * vw + x;
            // Heights repeat through 17 steps from 0.0 to 1.6. Each vertex ends with a comma and
            // the last with a semicolon, which closes the array; the later arrays follow the same
            // pattern.
            std::snprintf(buf, sizeof buf, "  %.6f;%.6f;%.6f;%s\n", x * 0.5, ((x * 7 + y * 13) % 17) * 0.1, y * 0.5,
                          i + 1 < vertices ? "," : ";");
            s += buf;
        }
    // Kept apart from s because it is written twice, count included: once as the mesh's faces and
    // once as the faces of MeshNormals. That works because there is one normal per vertex, in the
    // same order.
    std::string faceList;
    std::snprintf(buf, sizeof buf, "  %d;\n", faces);
    faceList += buf;
    int f = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            int a = y * vw + x, b = a + 1, c = a + vw, d = c + 1;
            // Prints both triangles of a cell at once, so f moves by 2 and only the second
            // separator can end the list. In the last of 100,000 faces f is 99,998, and f + 2 <
            // faces fails.
            std::snprintf(buf, sizeof buf, "  3;%d,%d,%d;,\n  3;%d,%d,%d;%s\n", a, c, d, a, d, b,
                          f + 2 < faces ? "," : ";");
            faceList += buf;
            f += 2;
        }
    s += faceList;
    s += "  MeshNormals {\n";
    std::snprintf(buf, sizeof buf, "   %d;\n", vertices);
    s += buf;
    for (int i = 0; i < vertices; ++i) s += i + 1 < vertices ? "   0.000000;1.000000;0.000000;,\n" : "   0.000000;1.000000;0.000000;;\n";
    s += faceList;
    s += "  }\n  MeshTextureCoords {\n";
    std::snprintf(buf, sizeof buf, "   %d;\n", vertices);
    s += buf;
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) {
            std::snprintf(buf, sizeof buf, "   %.6f;%.6f;%s\n", double(x) / columns, double(y) / rows,
                          y * vw + x + 1 < vertices ? "," : ";");
            s += buf;
        }
    s += "  }\n  MeshMaterialList {\n   2;\n";
    std::snprintf(buf, sizeof buf, "   %d;\n", faces);
    s += buf;
    // Gives the first triangle of each cell material 0 and the second material 1, so the two
    // materials alternate through the whole list.
    for (int i = 0; i < faces; ++i) {
        s += (i % 2) ? "   1" : "   0";
        s += i + 1 < faces ? ",\n" : ";\n";
    }
    // Material 0 refers by name to the Stone defined at the top, and material 1 is written in
    // place. The closing braces end the material list, the mesh and the frame.
    s += "   { Stone }\n   Material { 0.3;0.5;0.2;1.0;; 4.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n  }\n }\n}\n";
    return s;
}

}  // namespace

int main() {
    // The game's meshes, if the asset tool has written them.
    const char* files[] = {"tankBody.X",  "tank_tower.X", "tank_canon.X",   "AItank_tower.X",
                           "missileman.X", "Launcher.X",  "wall.X",         "tower.X",
                           "flag.X",       "lobby_skybox.x", "models/Bullet.X", "models/missile.X"};
    IDirect3D9* pD3D = nullptr;
    IDirect3DDevice9* pDevice = testsupport::CreateHeadlessNullDevice("MeshBench", &pD3D);
    if (!pDevice) {
        std::fprintf(stderr, "no null device\n");
        return 1;
    }
    std::printf("Game meshes from %s (D3DXLoadMeshFromXA on the null device):\n", TREADMOOR_RUN_DIR);
    double totalFaces = 0, totalSeconds = 0;
    int found = 0;
    for (const char* name : files) {
        std::string path = std::string(TREADMOOR_RUN_DIR) + "/" + name;
        ID3DXMesh* pMesh = nullptr;
        std::vector<double> times;
        DWORD faces = 0;
        for (int run = 0; run < 9; ++run) {
            auto t0 = Clock::now();
            HRESULT hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, nullptr, nullptr,
                                            nullptr, &pMesh);
            auto t1 = Clock::now();
            // A file that is absent fails on the first run and leaves times empty, which the check
            // after the loop reports. The benchmark then goes on to the next name.
            if (FAILED(hr)) break;
            faces = pMesh->GetNumFaces();
            // Released after the clock is read, so freeing is not timed and no mesh piles up over
            // the runs.
            pMesh->Release();
            times.push_back(std::chrono::duration<double>(t1 - t0).count());
        }
        if (times.empty()) {
            std::printf("  %-18s not present or not loadable\n", name);
            continue;
        }
        double t = Median(times);
        ++found;
        totalFaces += faces;
        // Sums the medians, so the rate for all meshes weighs each file by its load time instead
        // of averaging the separate rates.
        totalSeconds += t;
        std::printf("  %-18s %7u faces  %8.3f ms  %6.2f M faces/s\n", name, faces, t * 1e3, faces / t / 1e6);
    }
    if (found > 0)
        std::printf("  all %d meshes: %.0f faces in %.3f ms, %.2f M faces/s\n", found, totalFaces, totalSeconds * 1e3,
                    totalFaces / totalSeconds / 1e6);

    // The generated file, parsed from memory.
    std::string text = GridFile(250, 200);
    std::vector<double> times;
    size_t faces = 0;
    for (int run = 0; run < 11; ++run) {
        // A fresh mesh for each run, made and destroyed outside the timed span, so no run gains
        // from storage that an earlier one left behind.
        xfile::MeshData mesh;
        std::string error;
        auto t0 = Clock::now();
        bool ok = xfile::LoadMesh(reinterpret_cast<const uint8_t*>(text.data()), text.size(), mesh, &error);
        auto t1 = Clock::now();
        if (!ok) {
            std::fprintf(stderr, "generated file did not parse: %s\n", error.c_str());
            return 1;
        }
        // Also used for the rate of the disk load further down, which reads the same text.
        faces = mesh.FaceCount();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    double t = Median(times);
    std::printf("Generated text file: %zu faces, %.1f MB, parsed in %.2f ms: %.2f M faces/s (aim: above 2)\n", faces,
                text.size() / 1e6, t * 1e3, faces / t / 1e6);

    // The same file through the whole D3DX load, from disk.
    std::string path = "/tmp/treadmoor_mesh_bench_" + std::to_string(getpid()) + ".x";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first load opens it.
    std::ofstream(path, std::ios::binary) << text;
    // Without this the parser's eleven times would mix into the median of the disk loads.
    times.clear();
    for (int run = 0; run < 5; ++run) {
        ID3DXMesh* pMesh = nullptr;
        auto t0 = Clock::now();
        HRESULT hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, nullptr, nullptr, nullptr,
                                        &pMesh);
        auto t1 = Clock::now();
        // Leaves the loop instead of returning, so the temporary file is still removed below. With
        // no successful load the last result is simply not printed.
        if (FAILED(hr)) break;
        pMesh->Release();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::remove(path.c_str());
    if (!times.empty()) {
        t = Median(times);
        std::printf("Same file through D3DXLoadMeshFromXA: %.2f ms: %.2f M faces/s\n", t * 1e3, faces / t / 1e6);
    }
    pDevice->Release();
    pD3D->Release();
    return 0;
}
