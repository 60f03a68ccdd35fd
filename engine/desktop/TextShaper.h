#pragma once

// Shapes a line of text with HarfBuzz over a list of fonts tried in turn:
// the letters of joining scripts take their connected forms, combining marks
// sit on their letters, emoji sequences ("🏃‍♀️", flags, skin tones) become one
// picture, and right-to-left runs (Arabic, Hebrew) inside left-to-right text
// are laid out right to left, with their digits kept left to right. The
// paragraph itself is always left to right, as the screens are.
//
// Each font is one file's bytes, owned by the caller and kept alive as long
// as the shaper. Positions come back in pixels per pixel of the font size as
// the UI's fonts measure it (ascender to descender), so that a shaped text
// and a plain one of the same size line up. Main loop only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine::Desktop {

class TextShaper final {
public:
    struct Glyph {
        std::size_t Face{0};      // index into the fonts of its weight
        std::uint32_t Id{0};      // the font's glyph, not a character
        float X{0.0f};            // pen position plus offset, per pixel of size
        float Y{0.0f};            // upwards from the baseline, per pixel of size
        std::size_t Character{0}; // index of the first character it draws
    };
    struct Line {
        std::vector<Glyph> Glyphs; // in drawing order, left to right
        float Advance{0.0f};       // per pixel of size
    };

    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // The fonts of one weight, in the order they are tried for a character;
    // null entries (a missing file) are skipped. Forgets what was shaped.
    void SetFonts(bool isBold, const std::vector<const std::vector<unsigned char>*>& fonts);
    // Whether the text needs this shaper: a plain character-per-glyph
    // drawing would show it wrongly (joining or right-to-left scripts,
    // combining marks, emoji sequences).
    static bool NeedsShaping(std::string_view text);
    // The shaped line; kept until the next call with many other texts.
    const Line& Shape(std::string_view text, bool isBold);
    // The font's bytes behind a face index, for drawing its glyphs.
    const std::vector<unsigned char>* FontData(bool isBold, std::size_t face) const;

private:
    struct Font;
    std::vector<std::unique_ptr<Font>>& FontsOf(bool isBold) {
        return isBold ? boldFonts : regularFonts;
    }
    const std::vector<std::unique_ptr<Font>>& FontsOf(bool isBold) const {
        return isBold ? boldFonts : regularFonts;
    }
    void ShapeRun(const std::u32string& text, std::size_t begin, std::size_t end, bool isRtl,
                  bool isBold, Line& line) const;
    std::size_t FaceFor(const std::u32string& text, std::size_t at, std::size_t previous,
                        bool isBold) const;

    std::vector<std::unique_ptr<Font>> regularFonts;
    std::vector<std::unique_ptr<Font>> boldFonts;
    std::unordered_map<std::string, Line> regularLines; // bounded, see Shape
    std::unordered_map<std::string, Line> boldLines;
};

} // namespace Engine::Desktop
