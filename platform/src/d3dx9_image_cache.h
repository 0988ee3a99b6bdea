// Work the picture loaders share between loads, so that start-up does not
// decode the same bytes twice or one picture after another:
//   - a run of surface loads from one folder decodes the folder's other
//     pictures of the same kind ahead, side by side on a few threads;
//   - a texture made again from the same file bytes with the same
//     parameters takes the prepared levels of the one made before.
// Both check the file's bytes against what they hold, so a file changed on
// disk is always decoded anew; each texture or surface stays its own object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3dx9_image_decode.h"

namespace d3dximage {

// A picture file as read and decoded.
struct Decoded {
    HRESULT hr = D3DERR_NOTAVAILABLE;
    std::vector<uint8_t> bytes;
    Image image;
    Info info;
};

// Reads and decodes `path`; for a surface, taking a decode started ahead
// when there is one for the same bytes. The result is the same as reading
// and decoding here.
Decoded LoadDecoded(const char* path, bool surface);
// The same for bytes already read from `path`.
Decoded DecodeRead(const char* path, std::vector<uint8_t> bytes, bool surface);

// The parameters, as asked, that a texture's texels depend on besides the
// file's bytes.
struct TextureRecipe {
    UINT width = 0, height = 0, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD filter = 0, mipFilter = 0;
    D3DCOLOR colourKey = 0;
    bool operator==(const TextureRecipe& o) const {
        return width == o.width && height == o.height && levels == o.levels && format == o.format &&
               filter == o.filter && mipFilter == o.mipFilter && colourKey == o.colourKey;
    }
};

// The texels written into each level of a texture (ARGB, level 0 first;
// levels a NONE mip filter leaves alone are absent), with the file's info.
struct PreparedTexture {
    Info info;
    std::vector<Image> levels;
};

// The prepared levels of a texture made from exactly these file bytes with
// this recipe, or null. Kept within a small budget, the least recently used
// going first.
std::shared_ptr<const PreparedTexture> FindPreparedTexture(const std::vector<uint8_t>& bytes,
                                                           const TextureRecipe& recipe);
void KeepPreparedTexture(const std::vector<uint8_t>& bytes, const TextureRecipe& recipe,
                         std::shared_ptr<const PreparedTexture> prepared);
constexpr size_t kPreparedBudgetBytes = size_t(2) << 20;

// Pixels of pictures decoded ahead that may wait to be taken at one time
// (64 MB of texels); a picture beyond it is left to its own load.
constexpr uint64_t kAheadPixelBudget = uint64_t(16) << 20;

// Counters for tests: decodes done, decodes taken from ahead, texture hits,
// and the pixels decoded ahead that wait to be taken.
struct CacheCounters {
    unsigned decodes = 0;
    unsigned decodedAhead = 0;
    unsigned preparedHits = 0;
    uint64_t aheadPixels = 0;
};
CacheCounters Counters();
// Waits until no picture is being decoded ahead.
void WaitForReadAhead();
// Forgets everything held and every decode ahead; the read-ahead on or off,
// and how many pixels it may hold.
void ResetCaches(bool readAhead = true, uint64_t aheadPixels = kAheadPixelBudget);

}  // namespace d3dximage
