// Every file the asset tool writes loads through the game's own loaders:
// meshes (with the textures their materials name), pictures and sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/fsound.h"
#include "xfile_null_device.h"

namespace fs = std::filesystem;

namespace {

// Reads the list as plain text, skipping blank lines and lines that start with '#'. A list that
// can't be opened comes back empty, which the test's check on the size then catches.
std::vector<std::string> AssetList() {
    std::vector<std::string> files;
    std::ifstream in(std::string(TREADMOOR_SOURCE_DIR) + "/tools/make-assets/asset_files.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') files.push_back(line);
    }
    return files;
}

std::string Extension(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    // The assets mix ".X" with ".x" and ".WAV" with ".wav", so the case is folded before
    // comparing. The cast to unsigned char is needed because tolower is undefined for negative
    // char values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Adds the run folder as working folder to the null device fixture, so that asset names, and the
// texture names inside the meshes, resolve as relative paths.
class AssetLoaders : public xtest::NullDeviceTest {
protected:
    void SetUp() override {
        xtest::NullDeviceTest::SetUp();
        // The game opens everything relative to its working folder.
        previous = fs::current_path();
        // The working folder belongs to the whole process, so the old one is saved first and has
        // to be put back for the tests that follow.
        fs::current_path(TREADMOOR_RUN_DIR);
    }
    // Undoes SetUp in reverse order. The test framework calls this after a failed ASSERT too, so
    // the working folder is restored either way.
    void TearDown() override {
        fs::current_path(previous);
        xtest::NullDeviceTest::TearDown();
    }
    fs::path previous;
};

TEST_F(AssetLoaders, EveryWrittenFileLoadsThroughTheGamesLoaders) {
    const std::vector<std::string> files = AssetList();
    // Guards against a missing or cut-down list, with which the loop below would check little or
    // nothing. The counts at the end add up to 12 + 28 + 9 = 49 files.
    ASSERT_GT(files.size(), 40u);
    // The sound system must be running before the loop loads samples and opens streams.
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0));

    int meshes = 0, pictures = 0, sounds = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string ext = Extension(name);
        if (ext == ".x") {
            ID3DXBuffer* pMaterials = nullptr;
            DWORD nMaterials = 0;
            ID3DXMesh* pMesh = nullptr;
            ASSERT_EQ(D3DXLoadMeshFromXA(name.c_str(), D3DXMESH_MANAGED, pDevice, nullptr, &pMaterials,
                                         nullptr, &nMaterials, &pMesh),
                      D3D_OK);
            EXPECT_GT(pMesh->GetNumFaces(), 0u);
            EXPECT_GT(nMaterials, 0u);
            auto* pMat = pMaterials ? static_cast<D3DXMATERIAL*>(pMaterials->GetBufferPointer()) : nullptr;
            for (DWORD i = 0; pMat && i < nMaterials; i++) {
                // A material may do without a texture, so a null name is skipped and not treated
                // as a failure.
                if (!pMat[i].pTextureFilename) continue;
                IDirect3DTexture9* pTexture = nullptr;
                // EXPECT and not ASSERT, so that one bad texture doesn't hide the others or skip
                // the releases below.
                EXPECT_EQ(D3DXCreateTextureFromFileA(pDevice, pMat[i].pTextureFilename, &pTexture), D3D_OK)
                    << pMat[i].pTextureFilename;
                if (pTexture) pTexture->Release();
            }
            // The texture names are read through this buffer, so it is released only after the
            // loop has finished with them.
            if (pMaterials) pMaterials->Release();
            pMesh->Release();
            meshes++;
        } else if (ext == ".bmp" || ext == ".tga" || ext == ".jpg") {
            D3DXIMAGE_INFO info;
            ASSERT_EQ(D3DXGetImageInfoFromFileA(name.c_str(), &info), D3D_OK);
            EXPECT_GT(info.Width, 0u);
            IDirect3DTexture9* pTexture = nullptr;
            ASSERT_EQ(D3DXCreateTextureFromFileA(pDevice, name.c_str(), &pTexture), D3D_OK);
            pTexture->Release();
            pictures++;
        } else if (ext == ".wav" || ext == ".mp3") {
            // Each sound is opened both as a sample and as a stream. A failed sample doesn't stop
            // the stream from being tried.
            FSOUND_SAMPLE* pSample = FSOUND_Sample_Load(FSOUND_FREE, name.c_str(), FSOUND_NORMAL, 0, 0);
            EXPECT_NE(pSample, nullptr);
            if (pSample) FSOUND_Sample_Free(pSample);
            FSOUND_STREAM* pStream = FSOUND_Stream_Open(name.c_str(), FSOUND_LOOP_OFF, 0, 0);
            EXPECT_NE(pStream, nullptr);
            if (pStream) FSOUND_Stream_Close(pStream);
            sounds++;
        }
    }
    FSOUND_Close();
    // Exact counts show that each kind really went through its branch. A name with another
    // extension matches no branch and is not counted, so adding or removing an asset of these
    // kinds means changing the number here.
    EXPECT_EQ(meshes, 12);
    EXPECT_EQ(pictures, 28);
    EXPECT_EQ(sounds, 9);
    // A loader may report trouble in a message box while its result still looks good, so none may
    // have been recorded.
    EXPECT_TRUE(platform::testing::MessageBoxes().empty());
}

}  // namespace
