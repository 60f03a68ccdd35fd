#pragma once

// The fonts of the desktop UI: DejaVu Sans and DejaVu Sans Bold, with Noto
// Sans and Noto Sans CJK merged in behind them for the letters DejaVu lacks
// (Latin Extended, Greek, Cyrillic, Chinese, Japanese, Korean) and Noto
// Color Emoji for the symbols of the basic plane, rasterised by FreeType.
// Each face is baked into ImGui's atlas at a few pixel sizes; a run is drawn
// from the nearest baked size at or above its size, scaled down.
//
// The atlas holds Latin, its supplement, punctuation and arrows from the
// start, and every other letter only once a text on screen has needed it
// (Require, then Rebuild before the frame starts), so that thousands of
// ideographs cost nothing until a name uses them. ImGui's text is 16-bit
// here, so an emoji beyond the basic plane is drawn from its own picture in
// the atlas under a private-use character that stands in for it (Drawable).
// Colour glyphs are drawn untinted.
//
// A text that a character-per-glyph drawing would show wrongly (Arabic and
// other joining scripts, right-to-left runs, combining marks, emoji
// sequences such as "🏃‍♀️") is shaped by TextShaper instead, over the same
// fonts and the Noto faces of those scripts; its glyphs are rasterised by
// FreeType into the same atlas the first time a frame draws them, and are
// there from the next frame on. Control characters are drawn as their
// visible escapes (Support::VisibleText), as the log writes them.
// Needs a current ImGui context; lives as long as it.

#include "engine/desktop/RichTextLayout.h"
#include "engine/desktop/TextShaper.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct ImFont;
struct ImDrawList;
struct ImGuiContext;

namespace Engine::Desktop {

class FontSet final : public ITextMeasurer {
public:
    FontSet();
    ~FontSet() override;
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    static constexpr float BAKED_SIZES[] = {14.0f, 20.0f, 28.0f, 40.0f, 56.0f, 80.0f}; // pixels

    // Adds the fonts to the current context's atlas: DejaVu from
    // fontDirectory, the Noto fallbacks from systemFontDirectory (both
    // optional). When DejaVu is missing, ImGui's built-in font stands in
    // (logged once); the bold face falls back to the regular one.
    void Load(const std::string& fontDirectory,
              const std::string& systemFontDirectory = SYSTEM_FONT_DIRECTORY);

    // Notes the characters of a UTF-8 text that the atlas does not hold yet.
    void Require(std::string_view text);
    // Whether Require found characters that need a Rebuild.
    bool NeedsRebuild() const { return isDirty || isShapedDirty; }
    // Bakes the atlas again with every character required so far. Fonts
    // picked before are gone; the caller uploads the new atlas texture.
    void Rebuild();
    // Whether the regular face at this size can draw the character.
    bool HasGlyph(char32_t character, bool isBold, float pixelSize) const;

    ImFont* Pick(bool isBold, float pixelSize) const;
    // Device pixels per UI pixel of the surface the text lands on (a page on
    // a 2x or 3x phone screen): a run is drawn from the baked size nearest
    // at or above its size in device pixels, so that it is not magnified.
    void SetRasterScale(float scale) { rasterScale = scale >= 1.0f ? scale : 1.0f; }
    float RasterScale() const { return rasterScale; }
    // The text as the atlas spells it: emoji beyond the basic plane as their
    // stand-ins (or U+FFFD before they are baked), joiners left out.
    std::string Drawable(std::string_view text) const;
    // Draws one line of text with the face of that weight and size; colour
    // glyphs keep their own colours (only the alpha of `color` applies).
    void DrawText(ImDrawList& drawList, bool isBold, float pixelSize, float x, float y,
                  unsigned int color, std::string_view text) const;

    float Width(std::string_view text, bool isBold, float pixelSize) const override;
    float LineHeight(bool isBold, float pixelSize) const override;

    static constexpr const char* SYSTEM_FONT_DIRECTORY = "/usr/share/fonts";

    // Where the large fallbacks (CJK, emoji) are fetched only when needed (a
    // page): called once per file, at the first bake with a character of
    // that file's scripts while the file is not there. Until then the text
    // is drawn with what is loaded.
    void OnFileWanted(std::function<void(const std::string& path)> wanted);
    // A wanted file has come: the next Rebuild bakes with it.
    void FileArrived();

    // The glyphs a text is drawn with (1 per character for plain text; for
    // a shaped one, what HarfBuzz made of it), for tests.
    std::size_t GlyphCount(std::string_view text, bool isBold) const;
    // The baked size a run of this size is drawn from, for tests.
    float BakedSize(float pixelSize) const { return BAKED_SIZES[SizeIndex(pixelSize)]; }

private:
    struct FontFile {
        std::string Path;
        std::shared_ptr<std::vector<unsigned char>> Data; // loaded on first use
        bool isMissing{false};
    };
    using Faces = std::vector<std::pair<float, ImFont*>>;

    void Bake();
    Faces BakeFace(FontFile& primary, const std::vector<FontFile*>& fallbacks);
    static const std::vector<unsigned char>* DataOf(FontFile& file);

    FontFile regularFile;
    FontFile boldFile;
    FontFile notoRegular;
    FontFile notoBold;
    FontFile cjkRegular;
    FontFile cjkBold;
    FontFile emoji;
    struct EmojiRect {
        int RectIndex{0};
        char32_t Character{0};
    };
    // Paints the pictures of the stand-ins into the built atlas.
    void PaintEmoji();
    // The stand-in of an emoji beyond the basic plane; 0 when it has none.
    unsigned short StandInOf(char32_t character) const;

    // ---- shaped text
    struct ShapedPicture {
        std::vector<unsigned char> Rgba; // straight alpha
        int Width{0};
        int Height{0};
        float Left{0.0f}; // pixels right of the pen, at the baked size
        float Top{0.0f};  // pixels above the baseline, at the baked size
        bool IsColored{false};
        int RectIndex{-1};         // in the atlas of the last bake
        Vector2 UvMin{0.0f, 0.0f}; // where the last bake put it in the texture
        Vector2 UvMax{0.0f, 0.0f};
    };
    void SetShaperFonts();
    const TextShaper::Line& ShapedLine(std::string_view text, bool isBold) const;
    void BakeShapedGlyphs();
    void PaintShapedGlyphs();
    void DrawShaped(ImDrawList& drawList, bool isBold, float pixelSize, float x, float y,
                    unsigned int color, std::string_view text) const;
    static std::uint64_t ShapedKey(bool isBold, std::size_t face, std::uint32_t glyph,
                                   std::size_t sizeIndex);
    std::size_t SizeIndex(float pixelSize) const;
    struct FreeTypeFaces;

    FontFile arabicRegular;
    FontFile arabicBold;
    FontFile hebrewRegular;
    FontFile hebrewBold;
    FontFile devanagariRegular;
    FontFile devanagariBold;
    FontFile thaiRegular;
    FontFile thaiBold;
    mutable TextShaper shaper; // keeps the lines it shaped
    std::unique_ptr<FreeTypeFaces> freeType;
    std::unordered_map<std::uint64_t, ShapedPicture> shapedPictures;
    // Glyphs a frame drew before they were baked: rasterised at the next Rebuild.
    mutable std::vector<std::uint64_t> wantedGlyphs;
    mutable bool isShapedDirty{false};
    bool hasShaperFonts{false};

    std::bitset<0x10000> required; // characters of the basic plane to bake
    // Emoji beyond the basic plane and their private-use stand-ins, in the
    // order they were needed.
    std::vector<std::pair<char32_t, unsigned short>> standIns;
    std::vector<EmojiRect> emojiRects;  // of the last bake
    std::vector<unsigned short> ranges; // zero-terminated pairs, kept while the atlas lives
    bool isDirty{false};
    bool hasExtraCharacters{false}; // any beyond the start set: the fallbacks are needed
    std::function<void(const std::string& path)> fileWanted;
    std::vector<std::string> filesAsked; // each once: a failed fetch is not retried
    void AskForMissingFiles();
    float rasterScale{1.0f};
    Faces regular;
    Faces bold;
};

// A FontSet with an ImGui context of its own, to measure and lay out texts
// as the window would without one (tests). Makes its context current.
class StandaloneFonts final {
public:
    explicit StandaloneFonts(const std::string& fontDirectory);
    ~StandaloneFonts();
    StandaloneFonts(const StandaloneFonts&) = delete;
    StandaloneFonts& operator=(const StandaloneFonts&) = delete;
    FontSet& fonts() { return *set; }

private:
    ImGuiContext* context{nullptr};
    std::unique_ptr<FontSet> set;
};

} // namespace Engine::Desktop
