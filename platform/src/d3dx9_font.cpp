// ID3DXFont on FreeType and fontconfig. The face is found by name; a face
// that is not installed falls back to Liberation Sans or DejaVu Sans of the
// same weight and slant. Glyphs are rasterised once into texture pages on
// the device (white texels, coverage in alpha) and drawn through a sprite,
// so the text colour is the vertex colour that modulates them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9core.h"
#include "ref_counted.h"

namespace {

// Faces tried, in order, after the one asked for.
const char* const kFallbackFaces[] = {"Liberation Sans", "DejaVu Sans", "sans-serif"};

// GDI picks a default size for a zero height; this is about what it gives.
constexpr int kDefaultCellHeight = 16;

struct Glyph {
    int page = 0;
    int x = 0, y = 0;           // position in the page, texels
    int width = 0, height = 0;  // bitmap size, texels
    int left = 0;               // pen to the bitmap's left edge
    int top = 0;                // baseline to the bitmap's top edge (up is positive)
    int advance = 0;            // pen advance, pixels
    bool unplaced = false;      // its page could not take it: drawn as a gap for now
};

struct Page {
    IDirect3DTexture9* pTexture = nullptr;
    // A8R8G8B8, held only while glyphs go in: once the texture has them it
    // is the page, read back should another glyph join later.
    std::vector<uint32_t> texels;
    bool dirty = false;
    int cursorX = 0, cursorY = 0, rowHeight = 0;
};

// fontconfig's name syntax gives '-', ':', ',' and '\' a meaning; a face name
// carries them literally.
std::string EscapeFamily(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\' || c == '-' || c == ':' || c == ',') out += '\\';
        out += c;
    }
    return out;
}

// count -1 means up to the terminating zero; a count past the terminator
// stops there too rather than reading beyond the string.
size_t TextLength(LPCSTR pString, INT count) {
    return count < 0 ? std::strlen(pString) : strnlen(pString, (size_t)count);
}

struct FontFile {
    std::string path;
    int index = 0;
};

bool MatchFace(const std::string& families, bool bBold, bool bItalic, FontFile* pOut) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(families.c_str()));
    if (!pattern) return false;
    FcPatternAddInteger(pattern, FC_WEIGHT, bBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, bItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    int index = 0;
    bool bFound = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (bFound) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        pOut->path = reinterpret_cast<const char*>(file);
        pOut->index = index;
    }
    FcPatternDestroy(match);
    return bFound;
}

class Font final : public platform::DeviceChild<ID3DXFont> {
public:
    Font(IDirect3DDevice9* pDevice, const D3DXFONT_DESCA& desc) : DeviceChild(pDevice), m_desc(desc) {}

    // Finds and opens the face, sizes it and rasterises the printable ASCII
    // range so that ordinary text never waits for an upload.
    HRESULT Init() {
        if (FT_Init_FreeType(&m_library) != 0) return E_FAIL;
        if (!OpenFace()) return E_FAIL;
        SizeFace();
        const int cell = m_ascent + m_descent;
        m_pageSize = 256;
        while (m_pageSize < 8 * (cell + 2) && m_pageSize < 2048) m_pageSize *= 2;
        for (uint32_t c = 32; c < 127; ++c) FindGlyph(c);
        if (!Upload()) return E_OUTOFMEMORY;
        return D3DXCreateSprite(m_pDevice, &m_pSprite);
    }

    HRESULT GetDescA(D3DXFONT_DESCA* pDesc) override {
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = m_desc;
        return D3D_OK;
    }

    HRESULT PreloadTextA(LPCSTR pString, INT count) override {
        if (!pString) return D3DERR_INVALIDCALL;
        const size_t n = TextLength(pString, count);
        RetryUnplaced();
        for (size_t i = 0; i < n; ++i) FindGlyph((unsigned char)pString[i]);
        return Upload() ? D3D_OK : E_OUTOFMEMORY;
    }

    INT DrawTextA(ID3DXSprite* pSprite, LPCSTR pString, INT count, LPRECT pRect, DWORD format,
                  D3DCOLOR colour) override {
        if (!pString) return 0;
        const size_t n = TextLength(pString, count);
        if (n == 0) return 0;
        RetryUnplaced();

        // Lines and their widths. A single-line format draws line breaks as
        // nothing at all.
        struct Line {
            size_t begin, end;
            int width;
        };
        std::vector<Line> lines;
        const bool bSingle = (format & DT_SINGLELINE) != 0;
        size_t begin = 0;
        for (size_t i = 0; i <= n; ++i) {
            if (i == n || (!bSingle && pString[i] == '\n')) {
                lines.push_back({begin, i, 0});
                begin = i + 1;
            }
        }
        for (Line& line : lines)
            for (size_t i = line.begin; i < line.end; ++i)
                if (const Glyph* g = FindGlyph((unsigned char)pString[i])) line.width += g->advance;

        const int lineHeight = m_ascent + m_descent;
        const int total = lineHeight * (int)lines.size();
        int maxWidth = 0;
        for (const Line& line : lines) maxWidth = std::max(maxWidth, line.width);

        RECT rect = {0, 0, 0, 0};
        bool bClip = (format & DT_NOCLIP) == 0;
        if (pRect) {
            rect = *pRect;
        } else {
            bClip = false;  // no rectangle: the text starts at the origin
            format &= ~(DWORD)(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM);
        }

        if (format & DT_CALCRECT) {
            if (pRect) {
                pRect->right = pRect->left + maxWidth;
                pRect->bottom = pRect->top + total;
            }
            return total;
        }

        int y = rect.top;
        if (format & DT_BOTTOM)
            y = rect.bottom - total;
        else if (format & DT_VCENTER)
            y = rect.top + (rect.bottom - rect.top - total) / 2;
        const int textBottom = y + total;

        if (!Upload()) return 0;
        ID3DXSprite* pDraw = pSprite ? pSprite : m_pSprite;
        if (!pSprite) pDraw->Begin(D3DXSPRITE_ALPHABLEND);
        for (const Line& line : lines) {
            int x = rect.left;
            if (format & DT_RIGHT)
                x = rect.right - line.width;
            else if (format & DT_CENTER)
                x = rect.left + (rect.right - rect.left - line.width) / 2;
            const int baseline = y + m_ascent;
            for (size_t i = line.begin; i < line.end; ++i) {
                const Glyph* g = FindGlyph((unsigned char)pString[i]);
                if (!g) continue;
                if (g->width > 0 && g->height > 0)
                    DrawGlyph(pDraw, *g, x + g->left, baseline - g->top, rect, bClip, colour);
                x += g->advance;
            }
            y += lineHeight;
        }
        if (!pSprite) pDraw->End();

        return (format & (DT_VCENTER | DT_BOTTOM)) ? textBottom - rect.top : total;
    }

    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    ~Font() override {
        if (m_pSprite) m_pSprite->Release();
        for (Page& page : m_pages)
            if (page.pTexture) page.pTexture->Release();
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }

    bool OpenFace() {
        const bool bBold = m_desc.Weight >= FW_SEMIBOLD;
        const bool bItalic = m_desc.Italic != FALSE;
        std::string families;
        if (m_desc.FaceName[0]) families = EscapeFamily(m_desc.FaceName) + ",";
        for (const char* name : kFallbackFaces) families += EscapeFamily(name) + ",";
        families.pop_back();

        // The whole list first, so fontconfig's own aliases (Arial to
        // Liberation Sans, Times New Roman to Liberation Serif) come before the
        // fallbacks; then each fallback alone should that file not open.
        std::vector<std::string> tries = {families};
        for (const char* name : kFallbackFaces) tries.push_back(EscapeFamily(name));
        for (const std::string& familiesToTry : tries) {
            FontFile file;
            if (!MatchFace(familiesToTry, bBold, bItalic, &file)) continue;
            if (FT_New_Face(m_library, file.path.c_str(), file.index, &m_face) == 0) {
                if (FT_IS_SCALABLE(m_face)) return true;
                FT_Done_Face(m_face);
                m_face = nullptr;
            }
        }
        return false;
    }

    // A positive height is the cell (ascent plus descent, as Windows measures
    // them from the OS/2 table); a negative one is the em size.
    void SizeFace() {
        double ascent = m_face->ascender, descent = -m_face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                ascent = os2->usWinAscent;
                descent = os2->usWinDescent;
            }
        }
        if (ascent + descent <= 0) {
            ascent = m_face->units_per_EM * 0.8;
            descent = m_face->units_per_EM * 0.2;
        }
        const double upem = m_face->units_per_EM;
        int height = m_desc.Height == 0 ? kDefaultCellHeight : m_desc.Height;
        double em, cell;
        if (height > 0) {
            cell = height;
            em = cell * upem / (ascent + descent);
        } else {
            em = -(double)height;
            cell = std::round(em * (ascent + descent) / upem);
        }
        FT_Set_Char_Size(m_face, 0, (FT_F26Dot6)std::lround(em * 64.0), 72, 72);
        m_ascent = (int)std::lround(ascent * em / upem);
        m_descent = std::max(0, (int)cell - m_ascent);
    }

    // The glyph of a character, rasterised into a page on first use; null
    // for control characters, which take no room.
    const Glyph* FindGlyph(uint32_t code) {
        if (code < 32) return nullptr;
        auto it = m_glyphs.find(code);
        if (it != m_glyphs.end()) return &it->second;

        Glyph g;
        if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = m_face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.advance = (int)((slot->advance.x + 32) >> 6);
            g.width = (int)bm.width;
            g.height = (int)bm.rows;
            if (g.width > m_pageSize - 2 || g.height > m_pageSize - 2) g.width = g.height = 0;
            if (g.width > 0 && g.height > 0 && !Place(g, bm)) {
                g.width = g.height = 0;
                g.unplaced = true;
                m_unplaced++;
            }
        }
        return &m_glyphs.emplace(code, g).first->second;
    }

    // Glyphs left out before get another try, once per call: within a call
    // every glyph must stay as measured and as uploaded.
    void RetryUnplaced() {
        if (m_unplaced == 0) return;
        m_unplaced = 0;
        for (auto it = m_glyphs.begin(); it != m_glyphs.end();)
            it = it->second.unplaced ? m_glyphs.erase(it) : std::next(it);
    }

    // Shelf packing with a one-texel gap so filtering never reads a neighbour.
    // False when the page's texels could not be had back from its texture.
    bool Place(Glyph& g, const FT_Bitmap& bm) {
        if (m_pages.empty()) NewPage();
        Page* page = &m_pages.back();
        if (page->cursorX + g.width + 1 > m_pageSize) {
            page->cursorX = 1;
            page->cursorY += page->rowHeight + 1;
            page->rowHeight = 0;
        }
        if (page->cursorY + g.height + 1 > m_pageSize) {
            NewPage();
            page = &m_pages.back();
        }
        if (page->texels.empty() && !Reopen(*page)) return false;
        g.page = (int)m_pages.size() - 1;
        g.x = page->cursorX;
        g.y = page->cursorY;
        page->cursorX += g.width + 1;
        page->rowHeight = std::max(page->rowHeight, g.height);

        for (int row = 0; row < g.height; ++row) {
            const unsigned char* src = bm.buffer + (ptrdiff_t)row * bm.pitch;
            uint32_t* dst = &page->texels[(size_t)(g.y + row) * m_pageSize + g.x];
            for (int col = 0; col < g.width; ++col) {
                unsigned coverage;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    coverage = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                else
                    coverage = src[col];
                dst[col] = (coverage << 24) | 0x00ffffffu;
            }
        }
        page->dirty = true;
        return true;
    }

    // A page whose texture already has its glyphs gets its texels back from it.
    bool Reopen(Page& page) {
        D3DLOCKED_RECT locked{};
        if (!page.pTexture || FAILED(page.pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return false;
        page.texels.resize((size_t)m_pageSize * m_pageSize);
        for (int row = 0; row < m_pageSize; ++row)
            std::memcpy(&page.texels[(size_t)row * m_pageSize],
                        static_cast<const unsigned char*>(locked.pBits) + (ptrdiff_t)row * locked.Pitch,
                        (size_t)m_pageSize * 4);
        page.pTexture->UnlockRect(0);
        return true;
    }

    void NewPage() {
        Page page;
        page.texels.assign((size_t)m_pageSize * m_pageSize, 0x00ffffffu);
        page.cursorX = 1;
        page.cursorY = 1;
        m_pages.push_back(std::move(page));
    }

    // Copies every page that gained glyphs to its texture.
    bool Upload() {
        for (Page& page : m_pages) {
            if (!page.dirty) continue;
            if (!page.pTexture &&
                FAILED(m_pDevice->CreateTexture(m_pageSize, m_pageSize, 1, 0, D3DFMT_A8R8G8B8,
                                                D3DPOOL_MANAGED, &page.pTexture, nullptr)))
                return false;
            D3DLOCKED_RECT locked{};
            if (FAILED(page.pTexture->LockRect(0, &locked, nullptr, 0))) return false;
            for (int row = 0; row < m_pageSize; ++row)
                std::memcpy(static_cast<unsigned char*>(locked.pBits) + (ptrdiff_t)row * locked.Pitch,
                            &page.texels[(size_t)row * m_pageSize], (size_t)m_pageSize * 4);
            page.pTexture->UnlockRect(0);
            page.dirty = false;
            std::vector<uint32_t>().swap(page.texels);
        }
        return true;
    }

    void DrawGlyph(ID3DXSprite* pSprite, const Glyph& g, int x, int y, const RECT& clip,
                   bool bClip, D3DCOLOR colour) {
        RECT src = {g.x, g.y, g.x + g.width, g.y + g.height};
        if (bClip) {
            // Whole pixels: glyphs sit one texel to a pixel.
            const int cutLeft = std::max(0, (int)clip.left - x);
            const int cutTop = std::max(0, (int)clip.top - y);
            const int cutRight = std::max(0, x + g.width - (int)clip.right);
            const int cutBottom = std::max(0, y + g.height - (int)clip.bottom);
            if (cutLeft + cutRight >= g.width || cutTop + cutBottom >= g.height) return;
            src.left += cutLeft;
            src.top += cutTop;
            src.right -= cutRight;
            src.bottom -= cutBottom;
            x += cutLeft;
            y += cutTop;
        }
        const D3DXVECTOR3 position((float)x, (float)y, 0.0f);
        pSprite->Draw(m_pages[g.page].pTexture, &src, nullptr, &position, colour);
    }

    D3DXFONT_DESCA m_desc;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_ascent = 0, m_descent = 0;
    int m_pageSize = 256;
    std::map<uint32_t, Glyph> m_glyphs;
    std::vector<Page> m_pages;
    size_t m_unplaced = 0;  // glyphs waiting for another try
    ID3DXSprite* m_pSprite = nullptr;
};

}  // namespace

HRESULT D3DXCreateFontA(IDirect3DDevice9* pDevice, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR pFaceName,
                        LPD3DXFONT* ppFont) {
    if (!pDevice || !ppFont) return D3DERR_INVALIDCALL;
    *ppFont = nullptr;
    D3DXFONT_DESCA desc{};
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic;
    desc.CharSet = (BYTE)charSet;
    desc.OutputPrecision = (BYTE)outputPrecision;
    desc.Quality = (BYTE)quality;
    desc.PitchAndFamily = (BYTE)pitchAndFamily;
    if (pFaceName) {
        std::strncpy(desc.FaceName, pFaceName, LF_FACESIZE - 1);
        desc.FaceName[LF_FACESIZE - 1] = '\0';
    }

    Font* pFont = new Font(pDevice, desc);
    const HRESULT hr = pFont->Init();
    if (FAILED(hr)) {
        pFont->Release();
        return hr;
    }
    *ppFont = pFont;
    return D3D_OK;
}
