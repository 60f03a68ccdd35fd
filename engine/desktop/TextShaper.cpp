/*
 * Turns one UTF-8 line into positioned glyphs and keeps the result per weight. Shape decodes the
 * text, cuts it into left-to-right stretches and right-to-left spans, and hands each to ShapeRun,
 * which splits it again by font through FaceFor and lets HarfBuzz shape every piece. The pieces
 * append to one Line whose Advance is the pen, so ShapeRun has to be called in drawing order, from
 * the left edge to the right. Glyphs store face indexes into the current font list, which is why
 * SetFonts drops the kept lines of its weight.
 */
#include "engine/desktop/TextShaper.h"

#include "support/Utf8.h"

#include <algorithm>
#include <hb.h>

namespace Engine::Desktop {

namespace {

// Lines kept per weight before the cache starts again: the texts of a few
// screens, while a text that changes every frame (a timer) cannot grow it.
constexpr std::size_t MOST_KEPT_LINES = 256;

// Tests whole blocks, so digits and marks inside them count too: the Arabic digit 0x0660 is true
// here and in IsDigit, and Shape then opens a span at it but shapes it left to right. 0x200F is
// the invisible right-to-left mark.
bool IsRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F;
}

hb_unicode_general_category_t Category(char32_t c) {
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

bool IsMark(char32_t c) {
    const hb_unicode_general_category_t category = Category(c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Characters that belong to the one before them: marks, joiners, variation
// selectors, skin tones and the tags of subdivision flags.
bool IsAttached(char32_t c) {
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || IsMark(c);
}

// Decides where a right-to-left span must end. Spaces, digits and punctuation give false, so they
// do not end one. The left-to-right mark 0x200E is a format character, not a letter, and needs its
// own test.
bool IsStrongLeftToRight(char32_t c) {
    if (c == 0x200E) {
        return true;
    }
    switch (Category(c)) {
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
        return !IsRightToLeft(c);
    default:
        return false;
    }
}

bool IsDigit(char32_t c) {
    return Category(c) == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER;
}

// Scripts whose letters change with their neighbours, and the pieces of
// emoji sequences that a character-per-glyph drawing would show apart.
bool NeedsShaper(char32_t c) {
    return IsRightToLeft(c) || (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x109F) ||
           (c >= 0x1780 && c <= 0x17FF) || (c >= 0x1F1E6 && c <= 0x1F1FF) || c == 0x20E3 ||
           IsAttached(c);
}

std::u32string Decode(std::string_view text) {
    std::u32string decoded;
    // Each character takes at least one byte, so the byte count is enough room.
    decoded.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const Support::Utf8::DecodedCharacter character =
            Support::Utf8::DecodeFirst(text.substr(position));
        // Moves on by one byte even if the decoder reports a length of 0; otherwise the loop would
        // not end.
        position += std::max<std::size_t>(character.Length, 1);
        decoded.push_back(character.CodePoint);
    }
    return decoded;
}

} // namespace

// The HarfBuzz objects over one font file. The blob points into the caller's vector without
// copying it, so those bytes must neither move nor change while this lives. Copying is deleted
// because the destructor gives up the three references taken in the constructor, and a copy would
// give them up twice.
struct TextShaper::Font {
    const std::vector<unsigned char>* Data{nullptr};
    hb_blob_t* Blob{nullptr};
    hb_face_t* Face{nullptr};
    hb_font_t* HbFont{nullptr};
    float UnitScale{0.0f}; // font units to pixels per pixel of size

    explicit Font(const std::vector<unsigned char>& data)
        : Data(&data) {
        Blob = hb_blob_create(reinterpret_cast<const char*>(data.data()),
                              static_cast<unsigned int>(data.size()), HB_MEMORY_MODE_READONLY,
                              nullptr, nullptr);
        Face = hb_face_create(Blob, 0);
        HbFont = hb_font_create(Face);
        hb_font_extents_t extents{};
        hb_font_get_h_extents(HbFont, &extents);
        const float height = static_cast<float>(extents.ascender - extents.descender);
        const auto unitsPerEm = static_cast<float>(std::max(hb_face_get_upem(Face), 1U));
        // HarfBuzz positions are in font units here, as no other scale is set. The descender is
        // normally negative, so the subtraction adds both parts: 1900 and -500 give 2400, and an
        // advance of 1200 becomes 0.5, or 10 pixels at size 20. Without usable extents the em size
        // stands in.
        UnitScale = 1.0f / (height > 0.0f ? height : unitsPerEm);
    }
    ~Font() {
        hb_font_destroy(HbFont);
        hb_face_destroy(Face);
        hb_blob_destroy(Blob);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Has(char32_t c) const {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(HbFont, c, &glyph) != 0;
    }
};

TextShaper::TextShaper() = default;

TextShaper::~TextShaper() = default;

void TextShaper::SetFonts(bool isBold,
                          const std::vector<const std::vector<unsigned char>*>& fonts) {
    auto& target = FontsOf(isBold);
    // Skipped entries close up: from A, null, B the font B gets face 1, not 2. References returned
    // earlier by Shape for this weight end here, together with the kept lines.
    target.clear();
    for (const std::vector<unsigned char>* data : fonts) {
        if (data != nullptr && !data->empty()) {
            target.push_back(std::make_unique<Font>(*data));
        }
    }
    (isBold ? boldLines : regularLines).clear();
}

bool TextShaper::NeedsShaping(std::string_view text) {
    // No ASCII character is in a range NeedsShaper tests, so plain English text, and empty text,
    // is answered without decoding.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return false;
    }
    const std::u32string decoded = Decode(text);
    return std::any_of(decoded.begin(), decoded.end(), NeedsShaper);
}

const std::vector<unsigned char>* TextShaper::FontData(bool isBold, std::size_t face) const {
    const auto& fonts = FontsOf(isBold);
    return face < fonts.size() ? fonts[face]->Data : nullptr;
}

// Picks the font for one character. A `previous` equal to the font count means there is none yet.
// If no font has the character, the previous one or the first is used and draws its missing-glyph
// shape.
std::size_t TextShaper::FaceFor(const std::u32string& text, std::size_t at, std::size_t previous,
                                bool isBold) const {
    const auto& fonts = FontsOf(isBold);
    const char32_t c = text[at];
    const bool followsJoiner = at > 0 && text[at - 1] == 0x200D;
    // Keeps a sequence in one font, since HarfBuzz can only combine what it gets in one piece.
    // With a text font 0 and an emoji font 1, a runner picks 1, the joiner stays at 1 without a
    // lookup, and the female sign after it stays at 1 if that font has it, even though font 0 may
    // have it as well. A mark missing from the previous font is looked up like a letter.
    if (previous < fonts.size() && ((IsAttached(c) && (!IsMark(c) || fonts[previous]->Has(c))) ||
                                    (followsJoiner && fonts[previous]->Has(c)))) {
        return previous;
    }
    for (std::size_t face = 0; face < fonts.size(); ++face) {
        if (fonts[face]->Has(c)) {
            return face;
        }
    }
    return previous < fonts.size() ? previous : 0;
}

void TextShaper::ShapeRun(const std::u32string& text, std::size_t begin, std::size_t end,
                          bool isRtl, bool isBold, Line& line) const {
    const auto& fonts = FontsOf(isBold);
    // FaceFor falls back to face 0, which must exist before a piece may index the list.
    if (fonts.empty() || begin >= end) {
        return;
    }
    // Pieces of one font each, in reading order; drawn in reverse for a
    // right-to-left run.
    std::vector<std::pair<std::size_t, std::size_t>> pieces; // start, face
    // Not a valid index, so FaceFor sees no previous font for the first character.
    std::size_t face = fonts.size();
    for (std::size_t at = begin; at < end; ++at) {
        const std::size_t chosen = FaceFor(text, at, face, isBold);
        if (chosen != face || pieces.empty()) {
            pieces.emplace_back(at, chosen);
            face = chosen;
        }
    }
    if (isRtl) {
        std::reverse(pieces.begin(), pieces.end());
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t start = pieces[i].first;
        std::size_t stop = end;
        // The list may be reversed, so the next entry is not always the next in the text. The end
        // is the smallest later start: with starts 0, 4, 7 and end 9, the piece at 4 stops at 7
        // and the piece at 7 stops at 9.
        for (const auto& [otherStart, otherFace] : pieces) {
            if (otherStart > start) {
                stop = std::min(stop, otherStart);
            }
        }
        const Font& font = *fonts[pieces[i].second];
        hb_buffer_t* buffer = hb_buffer_create();
        // Passes the whole text with a range in it, so that letters at a piece's edge still join
        // with neighbours outside it, and clusters count from the start of the line, as
        // Glyph::Character needs.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                            static_cast<int>(text.size()), static_cast<unsigned int>(start),
                            static_cast<int>(stop - start));
        // Set before the guess, which fills in only what is still unset, here the script and
        // language.
        hb_buffer_set_direction(buffer, isRtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        // Joiners and variation selectors left over by the font draw nothing.
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        hb_shape(font.HbFont, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // HarfBuzz returns glyphs from left to right in both directions, so the pen only adds
        // advances. An offset shifts its own glyph and leaves the pen alone.
        for (unsigned int g = 0; g < count; ++g) {
            line.Glyphs.push_back(Glyph{
                pieces[i].second, infos[g].codepoint,
                line.Advance + static_cast<float>(positions[g].x_offset) * font.UnitScale,
                static_cast<float>(positions[g].y_offset) * font.UnitScale, infos[g].cluster});
            line.Advance += static_cast<float>(positions[g].x_advance) * font.UnitScale;
        }
        hb_buffer_destroy(buffer);
    }
}

const TextShaper::Line& TextShaper::Shape(std::string_view text, bool isBold) {
    auto& lines = isBold ? boldLines : regularLines;
    const std::string key(text);
    if (const auto found = lines.find(key); found != lines.end()) {
        return found->second;
    }
    // Invalidates the references handed out for this weight. Plain insertion does not: an
    // unordered_map keeps its elements in place even when it rehashes.
    if (lines.size() >= MOST_KEPT_LINES) {
        lines.clear();
    }
    Line line;
    const std::u32string decoded = Decode(text);
    std::size_t at = 0;
    while (at < decoded.size()) {
        // A right-to-left span runs from a right-to-left letter to the last
        // one before a left-to-right letter; what lies between takes its
        // direction, digits excepted.
        std::size_t start = at;
        while (start < decoded.size() && !IsRightToLeft(decoded[start])) {
            ++start;
        }
        // Empty when the line starts with a right-to-left letter; ShapeRun then returns at once.
        ShapeRun(decoded, at, start, false, isBold, line);
        if (start == decoded.size()) {
            break;
        }
        // Take three Latin letters (0 to 2), four Hebrew (3 to 6), "12" (7, 8), two Hebrew (9,
        // 10), a comma and a Latin letter. The scan stops at 12 with `last` at 10, so the span is
        // 3 to 10 and the comma goes to the next left-to-right stretch. Its pieces start at 3, 7
        // and 9 and are drawn as 9, 7, 3.
        std::size_t last = start;
        std::size_t scan = start;
        while (scan < decoded.size() && !IsStrongLeftToRight(decoded[scan])) {
            if (IsRightToLeft(decoded[scan])) {
                last = scan;
            }
            ++scan;
        }
        std::size_t stop = last + 1;
        // Marks and joiners outside the right-to-left blocks still belong to the span's last
        // letter.
        while (stop < decoded.size() && IsAttached(decoded[stop])) {
            ++stop;
        }
        // Numbers read left to right inside it: the span's pieces in
        // reverse, each number piece shaped left to right.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        for (std::size_t piece = start; piece < stop;) {
            const bool isNumber = IsDigit(decoded[piece]);
            std::size_t next = piece + 1;
            while (next < stop && IsDigit(decoded[next]) == isNumber) {
                ++next;
            }
            pieces.emplace_back(piece, next);
            piece = next;
        }
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            ShapeRun(decoded, piece->first, piece->second, !IsDigit(decoded[piece->first]), isBold,
                     line);
        }
        at = stop;
    }
    return lines.emplace(key, std::move(line)).first->second;
}

} // namespace Engine::Desktop
