// Files the loaders cannot use: each is named once, with the reason, and the
// loader fails with its usual result; the game's own loaders name it in
// their box as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d3dx9_image_test_files.h"
#include "platform/d3dx9.h"
#include "platform/fsound.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "render/Terrain.h"
#include "render/XMesh.h"
#include "xfile_null_device.h"

namespace pt = platform::testing;

namespace {

// One loader the game calls, as a test drives it: true when it loaded.
struct Loader {
    // Joined with the spoil's name to make the test's name, so letters and digits only, and
    // different for each loader.
    const char* name;
    std::function<bool(IDirect3DDevice9*, const std::string&)> load;
    // Null when the wording varies; the test then checks only how the reason begins.
    const char* badContent;  // the reason given for a file of the wrong kind
};

bool LoadTexture(IDirect3DDevice9* pDevice, const std::string& file) {
    IDirect3DTexture9* pTexture = nullptr;
    const bool ok = SUCCEEDED(D3DXCreateTextureFromFileExA(
        pDevice, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
        D3DX_DEFAULT, D3DX_DEFAULT, 0xff000000, nullptr, nullptr, &pTexture));
    // Released at once even on success: the test wants only the result, and a texture kept here
    // would hold the device.
    if (pTexture) pTexture->Release();
    return ok;
}

bool LoadPictureInfo(IDirect3DDevice9*, const std::string& file) {
    D3DXIMAGE_INFO info;
    return SUCCEEDED(D3DXGetImageInfoFromFileA(file.c_str(), &info));
}

bool LoadIntoSurface(IDirect3DDevice9* pDevice, const std::string& file) {
    IDirect3DSurface9* pSurface = nullptr;
    // If the surface can't be made the file is never tried. That also returns false, but the test
    // still fails, because it expects a report naming the file.
    if (FAILED(pDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pSurface, nullptr)))
        return false;
    const bool ok = SUCCEEDED(
        D3DXLoadSurfaceFromFileA(pSurface, nullptr, nullptr, file.c_str(), nullptr, D3DX_FILTER_NONE, 0, nullptr));
    pSurface->Release();
    return ok;
}

bool LoadMesh(IDirect3DDevice9* pDevice, const std::string& file) {
    ID3DXMesh* pMesh = nullptr;
    // Adjacency, materials and effects are not asked for, so the mesh is the one object to
    // release.
    const bool ok = SUCCEEDED(
        D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, nullptr, nullptr, nullptr, &pMesh));
    if (pMesh) pMesh->Release();
    return ok;
}

bool LoadSample(IDirect3DDevice9*, const std::string& file) {
    // Needs FSOUND_Init first, which the FailedFile fixture calls. FSOUND_FREE lets the library
    // choose the sample slot.
    FSOUND_SAMPLE* pSample = FSOUND_Sample_Load(FSOUND_FREE, file.c_str(), FSOUND_HW2D, 0, 0);
    if (pSample) FSOUND_Sample_Free(pSample);
    return pSample != nullptr;
}

bool OpenStream(IDirect3DDevice9*, const std::string& file) {
    FSOUND_STREAM* pStream = FSOUND_Stream_Open(file.c_str(), FSOUND_LOOP_OFF, 0, 0);
    if (pStream) FSOUND_Stream_Close(pStream);
    return pStream != nullptr;
}

bool MeasureBitmap(IDirect3DDevice9*, const std::string& file) {
    // LR_LOADFROMFILE makes the name a path on disk instead of a resource, which is why the module
    // handle can be null.
    HANDLE h = LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (h) DeleteObject(h);
    return h != nullptr;
}

// Each row meets each spoil below: 7 loaders by 4 spoils give 28 tests.
const Loader kLoaders[] = {
    {"Texture", LoadTexture, "not a BMP/TGA/JPEG file"},
    {"PictureInfo", LoadPictureInfo, "not a BMP/TGA/JPEG file"},
    {"Surface", LoadIntoSurface, "not a BMP/TGA/JPEG file"},
    {"Mesh", LoadMesh, nullptr},  // the parser says what it stumbled on
    {"Sample", LoadSample, "not a WAV/MP3 file"},
    {"Stream", OpenStream, "not a WAV/MP3 file"},
    {"Bitmap", MeasureBitmap, "not a BMP file"},
};

// How the file is spoiled, and what the loader is to say about it.
struct Spoil {
    const char* name;
    // Gets the path the loader will be given and leaves there whatever the case needs.
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;  // null: the loader's own reason for bad content
};

// Missing does nothing, so no file is there. Empty relies on the temporary stream creating the
// file and closing it at the end of the statement. Garbage has no reason of its own, since each
// loader words bad content differently.
const Spoil kSpoils[] = {
    {"Missing", [](const std::filesystem::path&) {}, "not found"},
    {"Empty", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary); }, "empty file"},
    {"Folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "is a folder"},
    {"Garbage", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << "\x01 no asset at all \x02"; },
     nullptr},
};

// GoogleTest finds these by argument type, so they must stay in the namespace of Loader and Spoil.
// A failing parameter is then printed by name instead of as raw bytes.
void PrintTo(const Loader& loader, std::ostream* os) { *os << loader.name; }
void PrintTo(const Spoil& spoil, std::ostream* os) { *os << spoil.name; }

class FailedFile : public xtest::NullDeviceTest,
                   public ::testing::WithParamInterface<std::tuple<Loader, Spoil>> {
protected:
    void SetUp() override {
        xtest::NullDeviceTest::SetUp();
        // Started for every case, pictures and meshes too, because any loader can be the
        // parameter.
        ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
    }
    void TearDown() override {
        FSOUND_Close();
        xtest::NullDeviceTest::TearDown();
    }
};

TEST_P(FailedFile, IsNamedOnceWithItsReason) {
    const Loader& loader = std::get<0>(GetParam());
    const Spoil& spoil = std::get<1>(GetParam());
    // The extension belongs to no format, so it gives the loaders no hint of the content.
    const std::filesystem::path path = dir / "asset.dat";
    spoil.make(path);

    // The game asks again and again (a picture on every frame, one file
    // for fifteen markers): one line all the same.
    for (int i = 0; i < 3; i++) EXPECT_FALSE(loader.load(pDevice, path.string()));

    const std::vector<std::string> reports = pt::FailedFileReports();
    // Fatal, because reports[0] is read next. Three failed loads must still give one report.
    ASSERT_EQ(reports.size(), 1u);
    const std::string prefix = path.string() + ": ";
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // report begins with the path.
    ASSERT_EQ(reports[0].rfind(prefix, 0), 0u) << reports[0];
    const std::string reason = reports[0].substr(prefix.size());
    // The spoil's reason comes first, then the loader's. Mesh with Empty expects "empty file" and
    // Sample with Garbage "not a WAV/MP3 file"; only Mesh with Garbage reaches the last branch,
    // where the parser's details may follow the fixed beginning.
    if (spoil.reason)
        EXPECT_EQ(reason, spoil.reason);
    else if (loader.badContent)
        EXPECT_EQ(reason, loader.badContent);
    else
        EXPECT_EQ(reason.rfind("not a .X mesh", 0), 0u) << reason;
    EXPECT_TRUE(pt::MessageBoxes().empty()) << "the loaders show no box of their own";
}

INSTANTIATE_TEST_SUITE_P(Table, FailedFile, ::testing::Combine(::testing::ValuesIn(kLoaders), ::testing::ValuesIn(kSpoils)),
                         [](const auto& info) {
                             // Gives names such as TextureMissing or MeshGarbage, which can be
                             // used to filter for one case.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

class LoaderReports : public xtest::NullDeviceTest {};

// Good files are never named, and each bad file is named apart.
TEST_F(LoaderReports, OnlyTheFilesThatFailAreNamedEachOnce) {
    // The vector must hold width times height pixels, here 4 * 4 = 16.
    imgtest::Picture picture{4, 4, std::vector<uint32_t>(16, 0xff336699u)};
    const std::string good = Write("good.bmp", imgtest::Bmp24(picture));
    const std::string bad = (dir / "absent.bmp").string();
    const std::string other = (dir / "absent.tga").string();
    EXPECT_TRUE(LoadTexture(pDevice, good));
    EXPECT_FALSE(LoadTexture(pDevice, bad));
    // The same missing file through a second loader adds no line: reports are kept once per file,
    // not per loader. This loader ignores its device, so null will do.
    EXPECT_FALSE(LoadPictureInfo(nullptr, bad));
    EXPECT_FALSE(LoadTexture(pDevice, other));
    EXPECT_TRUE(LoadPictureInfo(nullptr, good));
    // The whole list is compared, so order counts too: the files stand in the order they first
    // failed, and good.bmp is absent.
    EXPECT_EQ(pt::FailedFileReports(), (std::vector<std::string>{bad + ": not found", other + ": not found"}));
}

// ---------------------------------------------------------------- the game's boxes

// A loader of the game's own that shows a box for a file it cannot use.
struct GameLoader {
    const char* name;
    std::function<void(IDirect3DDevice9*, const std::string&)> load;
    const char* words;  // what the box said before it named the file
};

const GameLoader kMeshBox{"Mesh", [](IDirect3DDevice9* pDevice, const std::string& file) {
                              CXMesh mesh;
                              mesh.Load(pDevice, file);
                          },
                          "X mesh loading FAILED"};
const GameLoader kHeightMapBox{"HeightMap", [](IDirect3DDevice9* pDevice, const std::string& file) {
                                   CTerrain terrain(pDevice, file, 64.0f, 64.0f, 10.0f, 0.5f);
                               },
                               "readRawFile - FAILED"};

struct FileBoxCase {
    const GameLoader* loader;
    const char* spoil;  // the name of one of kSpoils
};

// A height map that can be read at all is taken, however short: only the
// files it cannot read bring its box up.
const FileBoxCase kFileBoxes[] = {
    {&kMeshBox, "Missing"}, {&kMeshBox, "Empty"},   {&kMeshBox, "Folder"},
    {&kMeshBox, "Garbage"}, {&kHeightMapBox, "Missing"}, {&kHeightMapBox, "Folder"},
};

const Spoil& SpoilNamed(const std::string& name) {
    for (const Spoil& spoil : kSpoils)
        if (name == spoil.name) return spoil;
    ADD_FAILURE() << "no spoil " << name;
    return kSpoils[0];
}

class FileBox : public xtest::NullDeviceTest, public ::testing::WithParamInterface<FileBoxCase> {};

// The box keeps its own words and adds the file, as the picture's box does:
// the player is told which file to look for, not only that one failed.
TEST_P(FileBox, NamesTheFileAfterItsOwnWords) {
    const FileBoxCase& c = GetParam();
    const std::filesystem::path path = dir / "asset.dat";
    SpoilNamed(c.spoil).make(path);

    c.loader->load(pDevice, path.string());

    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, std::string(c.loader->words) + ": " + path.string());
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
}

INSTANTIATE_TEST_SUITE_P(Table, FileBox, ::testing::ValuesIn(kFileBoxes),
                         [](const auto& info) { return std::string(info.param.loader->name) + info.param.spoil; });

}  // namespace
