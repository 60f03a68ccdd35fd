#include "engine/desktop/FontSet.h"

#include "engine/Debug.h"
#include "engine/desktop/FreedMemory.h"
#include "support/LogText.h"
#include "support/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Engine::Desktop {

namespace {

// Latin with its supplement, general punctuation (dashes, quotes, bullet,
// ellipsis), the euro sign and arrows; zero-terminated pairs.
constexpr ImWchar START_RANGES[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC,
                                    0x2190, 0x2199, 0x25B2, 0x25BC, 0};

// Characters above 0xFFFF are baked and looked up under a code point from this area, because the
// lookups here stop at 0xFFFF. It has room for 0xF8FF - 0xE000 + 1 = 6400 different characters.
constexpr char32_t FIRST_STAND_IN = 0xE000; // the private use area
constexpr char32_t LAST_STAND_IN = 0xF8FF;

// Parts of emoji sequences that have no picture of their own: the joiner,
// variation selectors, skin tones and the tags of subdivision flags.
bool IsSequencePart(char32_t character) {
    return character == 0x200D || character == 0xFE0E || character == 0xFE0F ||
           (character >= 0x1F3FB && character <= 0x1F3FF) ||
           (character >= 0xE0020 && character <= 0xE007F);
}

// Box-filters a FreeType bitmap (grey or premultiplied BGRA) into a
// width x height piece of a straight-alpha RGBA picture whose rows are
// `stride` pixels long, at (left, top).
void Downscale(const FT_Bitmap& bitmap, int width, int height, std::vector<unsigned char>& rgba,
               int stride, int left, int top) {
    const int sourceWidth = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    if (sourceWidth == 0 || rows == 0 || width <= 0 || height <= 0) {
        return;
    }
    // Any other pixel mode is read as one grey byte per pixel, so callers sort out the modes they
    // cannot use beforehand.
    const bool isColor = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    const float scaleX = static_cast<float>(sourceWidth) / static_cast<float>(width);
    const float scaleY = static_cast<float>(rows) / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        // The source rows averaged into output row y. Shrinking 136 rows to 32 gives scaleY 4.25,
        // so y = 3 covers rows 12 to 16. When enlarging, the max with y0 + 1 still leaves one row,
        // which keeps count above zero for the divisions below.
        const int y0 = std::min(rows - 1, static_cast<int>(static_cast<float>(y) * scaleY));
        const int y1 =
            std::min(rows, std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) * scaleY)));
        for (int x = 0; x < width; ++x) {
            const int x0 =
                std::min(sourceWidth - 1, static_cast<int>(static_cast<float>(x) * scaleX));
            const int x1 =
                std::min(sourceWidth,
                         std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) * scaleX)));
            unsigned int sum[4] = {0, 0, 0, 0};
            unsigned int count = 0;
            for (int sy = y0; sy < y1; ++sy) {
                // Rows are stepped by pitch, not by width, since FreeType may pad them.
                const unsigned char* row =
                    bitmap.buffer + static_cast<std::ptrdiff_t>(sy) * bitmap.pitch;
                for (int sx = x0; sx < x1; ++sx) {
                    if (isColor) {
                        const unsigned char* bgra = row + static_cast<std::ptrdiff_t>(sx) * 4;
                        sum[0] += bgra[2];
                        sum[1] += bgra[1];
                        sum[2] += bgra[0];
                        sum[3] += bgra[3];
                    } else {
                        // A grey bitmap is coverage only: it goes into alpha over white, so that
                        // the tint given at drawing time sets the colour.
                        sum[0] += 255U;
                        sum[1] += 255U;
                        sum[2] += 255U;
                        sum[3] += row[sx];
                    }
                    ++count;
                }
            }
            unsigned char* out =
                rgba.data() + (static_cast<std::size_t>(top + y) * stride + left + x) * 4;
            const unsigned int alpha = sum[3] / count;
            // Colour is divided by alpha again: an average of 64 at alpha 128 becomes 64 * 255 /
            // 128 = 127. Alpha 0 has no colour to recover and would divide by zero.
            for (std::size_t c = 0; c < 3; ++c) {
                // FreeType's colour bitmaps are premultiplied; the atlas is not.
                out[c] =
                    !isColor ? 255
                    : alpha == 0
                        ? 0
                        : static_cast<unsigned char>(std::min(255U, sum[c] / count * 255U / alpha));
            }
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
}

// The picture of one emoji from a colour bitmap font, fitted into a square
// of `side` pixels, as straight RGBA.
std::vector<unsigned char> RenderEmoji(FT_Face face, char32_t character, int side) {
    // Starts fully transparent and always has side x side pixels, so a character the font lacks
    // gives a blank square that PaintEmoji can copy like any other.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4, 0);
    if (FT_Load_Char(face, character, FT_LOAD_COLOR) != 0) {
        return rgba;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0) {
        return rgba;
    }
    // The longer side fills the square and the other is centred: a 136 x 128 bitmap in a side of
    // 32 has scale 4.25, becomes 32 x 30 and starts one row down.
    const float scale =
        static_cast<float>(std::max(bitmap.width, bitmap.rows)) / static_cast<float>(side);
    const int width = static_cast<int>(static_cast<float>(bitmap.width) / scale);
    const int height = static_cast<int>(static_cast<float>(bitmap.rows) / scale);
    Downscale(bitmap, width, height, rgba, side, (side - width) / 2, (side - height) / 2);
    return rgba;
}

// Most shaped glyph pictures kept: past it they are all dropped and the
// ones on screen baked again, so that names in many scripts over a long
// session cannot grow the atlas without end.
constexpr std::size_t MOST_SHAPED_PICTURES = 3000;

// Characters in the start set are baked every time, so Require need not record them.
bool IsInStartSet(char32_t character) {
    for (std::size_t i = 0; START_RANGES[i] != 0; i += 2) {
        if (character >= START_RANGES[i] && character <= START_RANGES[i + 1]) {
            return true;
        }
    }
    return false;
}

// The scripts of the CJK faces (Hangul jamo, radicals to ideographs, Hangul
// syllables, compatibility ideographs and forms, full- and half-width forms),
// and the emoji font's symbols; a text with one of them needs that file.
bool IsCjk(char32_t character) {
    return (character >= 0x1100 && character <= 0x11FF) ||
           (character >= 0x2E80 && character <= 0x9FFF) ||
           (character >= 0xA960 && character <= 0xA97F) ||
           (character >= 0xAC00 && character <= 0xD7FF) ||
           (character >= 0xF900 && character <= 0xFAFF) ||
           (character >= 0xFE30 && character <= 0xFE4F) ||
           (character >= 0xFF00 && character <= 0xFFEF) || character >= 0x20000;
}

bool IsEmojiSymbol(char32_t character) {
    return (character >= 0x2600 && character <= 0x27BF) ||
           (character >= 0x2B00 && character <= 0x2BFF) ||
           (character >= 0x1F000 && character <= 0x1FAFF);
}

// An empty directory gives an empty path, which DataOf takes as no file, without a warning.
std::string FindFont(const std::string& directory, const char* relativePath) {
    return directory.empty() ? std::string()
                             : (std::filesystem::path(directory) / relativePath).string();
}

} // namespace

// Sets only the paths here; the bytes are read by DataOf when a bake or the shaper first asks for
// them. The DejaVu pair comes from fontDirectory, all fallbacks from systemFontDirectory.
void FontSet::Load(const std::string& fontDirectory, const std::string& systemFontDirectory) {
    regularFile = FontFile{FindFont(fontDirectory, "DejaVuSans.ttf"), nullptr, false};
    boldFile = FontFile{FindFont(fontDirectory, "DejaVuSans-Bold.ttf"), nullptr, false};
    notoRegular = FontFile{FindFont(systemFontDirectory, "truetype/noto/NotoSans-Regular.ttf"),
                           nullptr, false};
    notoBold =
        FontFile{FindFont(systemFontDirectory, "truetype/noto/NotoSans-Bold.ttf"), nullptr, false};
    cjkRegular = FontFile{FindFont(systemFontDirectory, "opentype/noto/NotoSansCJK-Regular.ttc"),
                          nullptr, false};
    cjkBold = FontFile{FindFont(systemFontDirectory, "opentype/noto/NotoSansCJK-Bold.ttc"), nullptr,
                       false};
    emoji =
        FontFile{FindFont(systemFontDirectory, "truetype/noto/NotoColorEmoji.ttf"), nullptr, false};
    const auto noto = [&](const char* name) {
        return FontFile{FindFont(systemFontDirectory, name), nullptr, false};
    };
    arabicRegular = noto("truetype/noto/NotoSansArabic-Regular.ttf");
    arabicBold = noto("truetype/noto/NotoSansArabic-Bold.ttf");
    hebrewRegular = noto("truetype/noto/NotoSansHebrew-Regular.ttf");
    hebrewBold = noto("truetype/noto/NotoSansHebrew-Bold.ttf");
    devanagariRegular = noto("truetype/noto/NotoSansDevanagari-Regular.ttf");
    devanagariBold = noto("truetype/noto/NotoSansDevanagari-Bold.ttf");
    thaiRegular = noto("truetype/noto/NotoSansThai-Regular.ttf");
    thaiBold = noto("truetype/noto/NotoSansThai-Bold.ttf");
    // Has to be set before the bake: the colour flag that BakeFace gives the emoji font belongs to
    // this builder.
    ImGui::GetIO().Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    Bake();
}

// FreeType faces over the font files' bytes, opened once each, for the
// pictures of shaped glyphs.
struct FontSet::FreeTypeFaces {
    FT_Library Library{nullptr};
    // Keyed by the address of a file's bytes. A null face marks bytes that FreeType could not
    // open, so they are not tried again.
    std::unordered_map<const void*, FT_Face> Faces;

    FreeTypeFaces() {
        if (FT_Init_FreeType(&Library) != 0) {
            Library = nullptr;
        }
    }
    ~FreeTypeFaces() {
        // Faces are released before the library they belong to. For a null entry FT_Done_Face just
        // returns an error.
        for (const auto& [data, face] : Faces) {
            FT_Done_Face(face);
        }
        if (Library != nullptr) {
            FT_Done_FreeType(Library);
        }
    }
    FreeTypeFaces(const FreeTypeFaces&) = delete;
    FreeTypeFaces& operator=(const FreeTypeFaces&) = delete;

    FT_Face Of(const std::vector<unsigned char>& data) {
        if (const auto found = Faces.find(data.data()); found != Faces.end()) {
            return found->second;
        }
        // Face index 0 is asked for, which in a .ttc collection is its first face. FreeType reads
        // from the given bytes without copying them.
        FT_Face face = nullptr;
        if (Library == nullptr ||
            FT_New_Memory_Face(Library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) !=
                0) {
            face = nullptr;
        }
        Faces.emplace(data.data(), face);
        return face;
    }
};

FontSet::FontSet()
    : freeType(std::make_unique<FreeTypeFaces>()) {}

// Defined here, where FreeTypeFaces is a complete type, as deleting it requires.
FontSet::~FontSet() = default;

// Hands the shaper its fonts on the first call, and again after FileArrived has cleared
// hasShaperFonts. Positions and advances in the result are for a size of 1; callers multiply them
// by the pixel size.
const TextShaper::Line& FontSet::ShapedLine(std::string_view text, bool isBold) const {
    if (!hasShaperFonts) {
        // The fonts are read the first time a text needs them; reading a
        // file changes no glyph the caller sees.
        auto& self = const_cast<FontSet&>(*this);
        self.SetShaperFonts();
        self.hasShaperFonts = true;
    }
    return shaper.Shape(text, isBold);
}

void FontSet::SetShaperFonts() {
    // Read once the first shaped text needs them, as the other fallbacks are.
    for (const bool isBold : {false, true}) {
        // The face numbers inside ShapedKey follow from this list and from which of its files
        // could be read. When either changes, the kept pictures belong to the wrong faces and must
        // be dropped, as FileArrived and Bake do.
        const std::vector<FontFile*> files =
            isBold ? std::vector<FontFile*>{&boldFile,       &notoBold, &arabicBold, &hebrewBold,
                                            &devanagariBold, &thaiBold, &cjkBold,    &emoji}
                   : std::vector<FontFile*>{
                         &regularFile,       &notoRegular, &arabicRegular, &hebrewRegular,
                         &devanagariRegular, &thaiRegular, &cjkRegular,    &emoji};
        std::vector<const std::vector<unsigned char>*> fonts;
        for (FontFile* file : files) {
            // A file that cannot be read is passed on as a null pointer, not left out.
            fonts.push_back(DataOf(*file));
        }
        shaper.SetFonts(isBold, fonts);
    }
}

// Packs a glyph's identity into one number: bit 63 bold, bits 40 to 62 the face, bits 32 to 39 the
// size index, the low 32 bits the glyph. Bold, face 2, size index 3, glyph 0x51 is
// 0x8000020300000051. BakeShapedGlyphs unpacks it with the same shifts, so both must change
// together.
std::uint64_t FontSet::ShapedKey(bool isBold, std::size_t face, std::uint32_t glyph,
                                 std::size_t sizeIndex) {
    return (static_cast<std::uint64_t>(isBold) << 63) | (static_cast<std::uint64_t>(face) << 40) |
           (static_cast<std::uint64_t>(sizeIndex) << 32) | glyph;
}

// The first baked size that is at least as large as the text is in raster pixels: 20 pixels at a
// rasterScale of 2 looks for 40 or more. This counts on BAKED_SIZES ascending. Text larger than
// every baked size uses the last one, enlarged.
std::size_t FontSet::SizeIndex(float pixelSize) const {
    for (std::size_t i = 0; i < std::size(BAKED_SIZES); ++i) {
        if (BAKED_SIZES[i] >= pixelSize * rasterScale) {
            return i;
        }
    }
    return std::size(BAKED_SIZES) - 1;
}

// Renders the glyphs that DrawShaped found missing, then reserves atlas space for all kept
// pictures. It must run before the atlas is built, because the build gives the reserved rectangles
// their places; PaintShapedGlyphs fills them afterwards.
void FontSet::BakeShapedGlyphs() {
    // With 2990 kept and 20 wanted the sum passes 3000 and all kept ones go. Dropped glyphs still
    // in use are noted as missing again when next drawn. The sum can be too high, as wantedGlyphs
    // may repeat a key.
    if (shapedPictures.size() + wantedGlyphs.size() > MOST_SHAPED_PICTURES) {
        shapedPictures.clear();
    }
    for (const std::uint64_t key : wantedGlyphs) {
        // A glyph drawn several times before the rebuild was queued each time.
        if (shapedPictures.count(key) != 0) {
            continue;
        }
        // The entry is made before anything can fail. A glyph that fails below stays in the map
        // without pixels, so DrawShaped skips it and does not ask for it again at every draw.
        ShapedPicture& picture = shapedPictures[key];
        const bool isBold = (key >> 63) != 0;
        const auto face = static_cast<std::size_t>((key >> 40) & 0x7FFFFF);
        const auto sizeIndex = static_cast<std::size_t>((key >> 32) & 0xFF);
        const auto glyph = static_cast<FT_UInt>(key & 0xFFFFFFFF);
        const std::vector<unsigned char>* data = shaper.FontData(isBold, face);
        FT_Face ftFace = data != nullptr ? freeType->Of(*data) : nullptr;
        if (ftFace == nullptr) {
            continue;
        }
        const float size = BAKED_SIZES[sizeIndex];
        float scale = 1.0f; // bitmap pixels to baked pixels
        FT_Int32 flags = FT_LOAD_DEFAULT;
        if (FT_HAS_COLOR(ftFace) && ftFace->num_fixed_sizes > 0) {
            // A bitmap font: its one strike, scaled to the size afterwards.
            if (FT_Select_Size(ftFace, 0) != 0) {
                continue;
            }
            // FreeType's metrics are in 64ths of a pixel and the descender is negative, so the
            // difference is the full height. A strike with ascender 101 and descender -27 is 128
            // pixels high; for a baked size of 32 the scale is 0.25.
            const float height = static_cast<float>(ftFace->size->metrics.ascender -
                                                    ftFace->size->metrics.descender) /
                                 64.0f;
            scale = height > 0.0f ? size / height : 1.0f;
            flags = FT_LOAD_COLOR;
        } else {
            // As ImGui's builder sizes its fonts: ascender to descender.
            FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0,
                                       static_cast<FT_Long>(size * 64.0f), 0, 0};
            // The height is requested in 64ths of a pixel, so 24 pixels are 1536. The zero width
            // makes FreeType scale both directions alike.
            if (FT_Request_Size(ftFace, &request) != 0) {
                continue;
            }
        }
        // A glyph that is already a bitmap, as from a colour strike, needs no rendering; an
        // outline is rendered to grey.
        if (FT_Load_Glyph(ftFace, glyph, flags) != 0 ||
            (ftFace->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
             FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_NORMAL) != 0)) {
            continue;
        }
        const FT_Bitmap& bitmap = ftFace->glyph->bitmap;
        picture.IsColored = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
        // Downscale reads only grey and BGRA; any other mode leaves the picture without pixels.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && !picture.IsColored) {
            continue;
        }
        // At least one pixel each way: a glyph with an empty bitmap, such as a space, becomes one
        // transparent pixel and still counts as baked.
        picture.Width = std::max(1, static_cast<int>(std::lround(bitmap.width * scale)));
        picture.Height = std::max(1, static_cast<int>(std::lround(bitmap.rows * scale)));
        // Left is the distance from the pen to the picture, Top the height of its upper edge above
        // the baseline, both in pixels of the baked size.
        picture.Left = static_cast<float>(ftFace->glyph->bitmap_left) * scale;
        picture.Top = static_cast<float>(ftFace->glyph->bitmap_top) * scale;
        picture.Rgba.assign(static_cast<std::size_t>(picture.Width) * picture.Height * 4, 0);
        Downscale(bitmap, picture.Width, picture.Height, picture.Rgba, picture.Width, 0, 0);
    }
    wantedGlyphs.clear();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // All pictures are registered anew, not just the fresh ones, because Rebuild's Clear drops the
    // old rectangles. A RectIndex is therefore good for one bake only; -1 means there is nothing
    // to draw.
    for (auto& [key, picture] : shapedPictures) {
        picture.RectIndex =
            picture.Rgba.empty() ? -1 : atlas.AddCustomRectRegular(picture.Width, picture.Height);
    }
}

// Copies the kept pictures into the places the build gave them and works out their texture
// coordinates. The pixels written are the atlas's own buffer, so this must happen before the
// texture is uploaded.
void FontSet::PaintShapedGlyphs() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int atlasWidth = 0;
    int atlasHeight = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
    for (auto& [key, picture] : shapedPictures) {
        if (picture.RectIndex < 0) {
            continue;
        }
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(picture.RectIndex);
        // A rectangle that found no room has no valid place; marking it -1 makes DrawShaped leave
        // the glyph out and not show other parts of the atlas.
        if (!rect->IsPacked() || rect->X + rect->Width > atlasWidth ||
            rect->Y + rect->Height > atlasHeight) {
            picture.RectIndex = -1;
            continue;
        }
        // TexUvScale is one over the atlas size: pixel 512 in an atlas 2048 wide is 0.25.
        picture.UvMin = {static_cast<float>(rect->X) * atlas.TexUvScale.x,
                         static_cast<float>(rect->Y) * atlas.TexUvScale.y};
        picture.UvMax = {static_cast<float>(rect->X + rect->Width) * atlas.TexUvScale.x,
                         static_cast<float>(rect->Y + rect->Height) * atlas.TexUvScale.y};
        for (int y = 0; y < picture.Height; ++y) {
            std::copy_n(picture.Rgba.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width * 4,
                        picture.Width * 4,
                        pixels +
                            (static_cast<std::ptrdiff_t>(rect->Y + y) * atlasWidth + rect->X) * 4);
        }
    }
}

// Notes the characters of a text that the next bake has to include. Only a new character sets
// isDirty, so a text that is already covered causes no rebuild.
void FontSet::Require(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const Support::Utf8::DecodedCharacter decoded =
            Support::Utf8::DecodeFirst(text.substr(position));
        position += decoded.Length;
        const char32_t character = decoded.CodePoint;
        // The first such character gets 0xE000, the next 0xE001 and so on, and each keeps its
        // number across rebuilds. Once the area is full, further ones get none and Drawable shows
        // U+FFFD for them.
        if (character > 0xFFFF && !IsSequencePart(character)) {
            if (StandInOf(character) == 0 && FIRST_STAND_IN + standIns.size() <= LAST_STAND_IN) {
                standIns.emplace_back(
                    character, static_cast<unsigned short>(FIRST_STAND_IN + standIns.size()));
                isDirty = true;
            }
            continue;
        }
        // Control characters are never baked. The bound of 0xFFFF has to be tested before required
        // is indexed, since sequence parts above it, such as skin tones, also get here.
        if (character < 0x20 || character > 0xFFFF || IsInStartSet(character) ||
            required[character]) {
            continue;
        }
        required.set(character);
        isDirty = true;
    }
}

// Setting the callback asks for nothing yet; the requests go out during the next bake.
void FontSet::OnFileWanted(std::function<void(const std::string& path)> wanted) {
    fileWanted = std::move(wanted);
}

// Clears the missing marks so that DataOf tries these files again; without that a failed read
// would be remembered. Bytes already loaded are kept, and the new glyphs come with the next
// Rebuild.
void FontSet::FileArrived() {
    for (FontFile* file : {&cjkRegular, &cjkBold, &emoji}) {
        file->isMissing = false;
    }
    // The shaper numbers its faces in the order they are there.
    hasShaperFonts = false;
    shapedPictures.clear();
    isDirty = true;
}

void FontSet::AskForMissingFiles() {
    if (!fileWanted) {
        return;
    }
    bool needsCjk = false;
    bool needsEmoji = !standIns.empty();
    for (std::size_t character = 0; character < required.size(); ++character) {
        if (required[character]) {
            needsCjk = needsCjk || IsCjk(static_cast<char32_t>(character));
            needsEmoji = needsEmoji || IsEmojiSymbol(static_cast<char32_t>(character));
        }
    }
    // Tries to read the file first, then asks for it at most once: a path stays in filesAsked even
    // if the file never comes.
    const auto ask = [this](FontFile& file) {
        if (DataOf(file) != nullptr || file.Path.empty() ||
            std::find(filesAsked.begin(), filesAsked.end(), file.Path) != filesAsked.end()) {
            return;
        }
        filesAsked.push_back(file.Path);
        fileWanted(file.Path);
    };
    if (needsCjk) {
        ask(cjkRegular);
    }
    if (needsEmoji) {
        ask(emoji);
    }
}

// Clear deletes the ImFont objects and rectangles of the last bake, so pointers obtained through
// Pick are dead afterwards. ImGui locks the atlas while a frame is being built, so this belongs
// between frames.
void FontSet::Rebuild() {
    isDirty = false;
    isShapedDirty = false;
    ImGui::GetIO().Fonts->Clear();
    Bake();
}

// Reads a file whole at the first request and keeps its bytes. A failure is remembered too, so the
// disk is tried and the warning logged only once, until FileArrived clears the mark. The returned
// pointer belongs to the FontFile and ends with its Data.
const std::vector<unsigned char>* FontSet::DataOf(FontFile& file) {
    if (file.Data != nullptr) {
        return file.Data.get();
    }
    if (file.isMissing || file.Path.empty()) {
        return nullptr;
    }
    std::ifstream stream(file.Path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                     std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without reaching its end. It yields
    // no bytes and, like an empty file, counts as missing.
    if (!stream.good() && !stream.eof()) {
        bytes.clear();
    }
    if (bytes.empty()) {
        file.isMissing = true;
        Debug::LogWarning("Font not found: " + file.Path);
        return nullptr;
    }
    file.Data = std::make_shared<std::vector<unsigned char>>(std::move(bytes));
    return file.Data.get();
}

// The order is fixed: ranges, rectangles and fonts are registered first, Build places and renders
// them, and only then can the pictures be painted into the pixels.
void FontSet::Bake() {
    // Copies the start set without its closing zero, so that more pairs can follow.
    ranges.assign(std::begin(START_RANGES), std::end(START_RANGES) - 1);
    hasExtraCharacters = false;
    for (std::size_t character = 0; character < required.size(); ++character) {
        if (!required[character]) {
            continue;
        }
        hasExtraCharacters = true;
        const auto wide = static_cast<ImWchar>(character);
        // Runs are joined: 0x0410, 0x0411 and 0x0412 become the single pair 0x0410, 0x0412. The
        // first ten entries are the start set's five pairs and are never extended, so 0x25BD opens
        // a pair of its own even though it follows 0x25BC.
        if (ranges.size() > 10 && ranges.back() + 1 == wide) {
            ranges.back() = wide;
        } else {
            ranges.push_back(wide);
            ranges.push_back(wide);
        }
    }
    // ImGui keeps a pointer to this list and not a copy, so it must not change from here until the
    // atlas is built.
    ranges.push_back(0);

    std::vector<FontFile*> regularFallbacks;
    std::vector<FontFile*> boldFallbacks;
    // The fallbacks are large (the CJK faces are 20 MB each): read only once
    // a text needs more than the start set.
    AskForMissingFiles();
    if (hasExtraCharacters) {
        // Where only one CJK weight is there (a page ships one), bold CJK
        // is drawn in it.
        FontFile& cjkForBold = DataOf(cjkBold) != nullptr ? cjkBold : cjkRegular;
        // Where two merged fonts both have a character, ImGui keeps the earlier one's glyph, so
        // this order is the order of preference after DejaVu.
        regularFallbacks = {&notoRegular, &cjkRegular, &emoji};
        boldFallbacks = {&notoBold, &cjkForBold, &emoji};
    }
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    BakeShapedGlyphs();
    regular = BakeFace(regularFile, regularFallbacks);
    bold = BakeFace(boldFile, boldFallbacks);
    emojiRects.clear();
    if (!standIns.empty() && DataOf(emoji) != nullptr) {
        for (const Faces* faces : {&regular, &bold}) {
            for (const auto& [size, font] : *faces) {
                const int side = static_cast<int>(size);
                for (const auto& [character, standIn] : standIns) {
                    // The advance is one pixel more than the size and the picture starts half a
                    // pixel in: at size 24 it spans 0.5 to 24.5 of 25, leaving a little space on
                    // both sides.
                    emojiRects.push_back(
                        EmojiRect{atlas.AddCustomRectFontGlyph(font, standIn, side, side,
                                                               size + 1.0f, ImVec2{0.5f, 0.0f}),
                                  character});
                }
            }
        }
    }
    if (!atlas.Build() && !emoji.isMissing) {
        // A colour font this FreeType cannot size must not cost every letter.
        Debug::LogWarning("The emoji font could not be used: " + emoji.Path);
        // This mark also ends the recursion: if the bake started by Rebuild fails as well, it no
        // longer enters this branch and carries on with what it has.
        emoji.isMissing = true;
        emoji.Data.reset();
        if (hasShaperFonts) {
            SetShaperFonts(); // the shaper held the emoji font's bytes
            shapedPictures.clear();
        }
        // The nested bake does all the remaining steps itself, so this one must stop here; its
        // font pointers and rectangles are gone.
        Rebuild();
        return;
    }
    PaintEmoji();
    PaintShapedGlyphs();
    // ImGui keeps its own copy of every font's bytes for every size (a CJK
    // face is 20 MB, baked at twelve sizes and weights): once the glyphs are
    // baked they are of no more use. FontSet keeps the one copy of each file.
    atlas.ClearInputData();
    ReturnFreedMemory();
    // Pick returns the last face when none is large enough, so neither list may stay empty.
    // ImGui's built-in font stands in when DejaVu Sans gave no face, and bold falls back to the
    // regular faces.
    if (regular.empty()) {
        ImFont* builtIn = atlas.AddFontDefault();
        regular.emplace_back(builtIn->FontSize, builtIn);
    }
    if (bold.empty()) {
        bold = regular;
    }
}

// Makes one ImFont for each baked size, with the fallbacks merged into it. The result keeps the
// order of BAKED_SIZES, which Pick relies on. Without the primary file it is empty, whatever
// fallbacks there are.
FontSet::Faces FontSet::BakeFace(FontFile& primary, const std::vector<FontFile*>& fallbacks) {
    Faces faces;
    const std::vector<unsigned char>* data = DataOf(primary);
    if (data == nullptr) {
        return faces;
    }
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    for (const float size : BAKED_SIZES) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false; // shared by every size and every rebuild
        config.OversampleH = 2;
        config.OversampleV = 1;
        ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data->data()),
                                                  static_cast<int>(data->size()), size, &config,
                                                  ranges.data());
        if (font == nullptr) {
            continue;
        }
        // MergeMode adds to the font added last, so the fallbacks must follow their primary within
        // the same size.
        for (FontFile* fallback : fallbacks) {
            const std::vector<unsigned char>* extra = DataOf(*fallback);
            if (extra == nullptr) {
                continue;
            }
            ImFontConfig merged;
            merged.FontDataOwnedByAtlas = false;
            merged.MergeMode = true;
            merged.OversampleH = 2;
            merged.OversampleV = 1;
            if (fallback == &emoji) {
                merged.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LoadColor;
            }
            atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(extra->data()),
                                       static_cast<int>(extra->size()), size, &merged,
                                       ranges.data());
        }
        faces.emplace_back(size, font);
    }
    return faces;
}

unsigned short FontSet::StandInOf(char32_t character) const {
    for (const auto& [emojiCharacter, standIn] : standIns) {
        if (emojiCharacter == character) {
            return standIn;
        }
    }
    return 0;
}

// Paints the emoji pictures into the rectangles that Build placed and marks their glyphs as
// coloured. If the font cannot be opened or has no bitmap strike, the rectangles stay as they are.
void FontSet::PaintEmoji() {
    const std::vector<unsigned char>* data = emoji.Data.get();
    if (emojiRects.empty() || data == nullptr) {
        return;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data->data(), static_cast<FT_Long>(data->size()), 0, &face) ==
            0 &&
        face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        unsigned char* pixels = nullptr;
        int atlasWidth = 0;
        int atlasHeight = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
        for (const EmojiRect& placed : emojiRects) {
            const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(placed.RectIndex);
            if (!rect->IsPacked() || rect->X + rect->Width > atlasWidth ||
                rect->Y + rect->Height > atlasHeight) {
                continue;
            }
            // Bake registers squares, so the width serves as the side and RenderEmoji's picture
            // fills the rectangle exactly.
            const int side = rect->Width;
            const std::vector<unsigned char> picture = RenderEmoji(face, placed.Character, side);
            for (int y = 0; y < rect->Height; ++y) {
                std::copy_n(
                    picture.begin() + static_cast<std::ptrdiff_t>(y) * side * 4, side * 4,
                    pixels + (static_cast<std::ptrdiff_t>(rect->Y + y) * atlasWidth + rect->X) * 4);
            }
        }
        // Pictures keep their colours: drawn untinted (see DrawText).
        for (const Faces* faces : {&regular, &bold}) {
            for (const auto& [size, font] : *faces) {
                for (const auto& [character, standIn] : standIns) {
                    if (const ImFontGlyph* glyph = font->FindGlyphNoFallback(standIn)) {
                        const_cast<ImFontGlyph*>(glyph)->Colored = 1;
                    }
                }
            }
        }
    }
    // Outside the block above, because the face may have been opened even though selecting its
    // size failed.
    if (face != nullptr) {
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

std::string FontSet::Drawable(std::string_view raw) const {
    const std::string text = Support::LogText::Escaped(raw);
    std::string drawable;
    drawable.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const Support::Utf8::DecodedCharacter decoded =
            Support::Utf8::DecodeFirst(std::string_view(text).substr(position));
        const char32_t character = decoded.CodePoint;
        if (character > 0xFFFF && !IsSequencePart(character)) {
            const unsigned short standIn = StandInOf(character);
            Support::Utf8::AppendCodePoint(drawable, standIn != 0 ? standIn : 0xFFFD);
        } else if (!IsSequencePart(character)) {
            drawable.append(std::string_view(text).substr(position, decoded.Length));
        }
        // Moves on by at least one byte, so the loop ends even if a decoded length were 0.
        position += std::max<std::size_t>(decoded.Length, 1);
    }
    return drawable;
}

void FontSet::DrawText(ImDrawList& drawList, bool isBold, float pixelSize, float x, float y,
                       unsigned int color, std::string_view text) const {
    // The raw text decides the path. Width and GlyphCount test it in the same way, so measuring
    // and drawing agree.
    if (TextShaper::NeedsShaping(text)) {
        DrawShaped(drawList, isBold, pixelSize, x, y, color, Support::LogText::Escaped(text));
        return;
    }
    ImFont* font = Pick(isBold, pixelSize);
    const std::string drawable = Drawable(text);
    // White with the alpha of the given colour: any colour with alpha 0x80 gives 0x80FFFFFF.
    // Pictures thus fade with the text but keep their own colours.
    const ImU32 untinted = (color & IM_COL32_A_MASK) | (IM_COL32_WHITE & ~IM_COL32_A_MASK);
    // Pieces of one kind, plain or colour, each drawn with its own tint.
    std::size_t start = 0;
    bool isPieceColored = false;
    // Draws the bytes from start to end and moves x on by their width, so the next piece begins
    // where this one stopped. An empty piece, as when the text opens with an emoji, draws nothing.
    const auto flush = [&](std::size_t end) {
        if (end <= start) {
            return;
        }
        const char* first = drawable.data() + start;
        const char* last = drawable.data() + end;
        drawList.AddText(font, pixelSize, ImVec2{x, y}, isPieceColored ? untinted : color, first,
                         last);
        x += font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, first, last).x;
        start = end;
    };
    std::size_t position = 0;
    while (position < drawable.size()) {
        const Support::Utf8::DecodedCharacter decoded =
            Support::Utf8::DecodeFirst(std::string_view(drawable).substr(position));
        const ImFontGlyph* glyph =
            decoded.CodePoint <= 0xFFFF
                ? font->FindGlyphNoFallback(static_cast<ImWchar>(decoded.CodePoint))
                : nullptr;
        const bool isColored = glyph != nullptr && glyph->Colored != 0;
        if (isColored != isPieceColored) {
            flush(position);
            isPieceColored = isColored;
        }
        position += std::max<std::size_t>(decoded.Length, 1);
    }
    flush(drawable.size());
}

// Draws each shaped glyph as a textured rectangle from its baked picture. A glyph without a
// picture yet is queued and left out, so a new text may show gaps until the next Rebuild.
void FontSet::DrawShaped(ImDrawList& drawList, bool isBold, float pixelSize, float x, float y,
                         unsigned int color, std::string_view text) const {
    const TextShaper::Line& line = ShapedLine(text, isBold);
    const std::size_t sizeIndex = SizeIndex(pixelSize);
    // From baked pixels to drawn ones: text of 20 pixels from pictures baked at 40 has a ratio of
    // 0.5.
    const float ratio = pixelSize / BAKED_SIZES[sizeIndex];
    const ImFont* font = Pick(isBold, pixelSize);
    // The baseline is taken from the ImGui font, so shaped and plain texts drawn at the same y
    // stand on one line.
    const float baseline = y + font->Ascent * pixelSize / font->FontSize;
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const ImU32 untinted = (color & IM_COL32_A_MASK) | (IM_COL32_WHITE & ~IM_COL32_A_MASK);
    drawList.PushTextureID(atlas.TexID);
    for (const TextShaper::Glyph& glyph : line.Glyphs) {
        const std::uint64_t key = ShapedKey(isBold, glyph.Face, glyph.Id, sizeIndex);
        const auto found = shapedPictures.find(key);
        if (found == shapedPictures.end()) {
            wantedGlyphs.push_back(key);
            isShapedDirty = true;
            continue;
        }
        const ShapedPicture& picture = found->second;
        // The glyph could not be rendered or found no room; asking again would not help, so it is
        // not queued.
        if (picture.RectIndex < 0) {
            continue;
        }
        // The glyph's Y and the picture's Top both count upwards from the baseline while the
        // screen's y grows downwards, so they are subtracted.
        const ImVec2 min{x + glyph.X * pixelSize + picture.Left * ratio,
                         baseline - glyph.Y * pixelSize - picture.Top * ratio};
        const ImVec2 max{min.x + static_cast<float>(picture.Width) * ratio,
                         min.y + static_cast<float>(picture.Height) * ratio};
        const ImVec2 uvMin{picture.UvMin.x, picture.UvMin.y};
        const ImVec2 uvMax{picture.UvMax.x, picture.UvMax.y};
        // Six indices and four vertices are what PrimRectUV writes for one rectangle; the
        // reservation has to match exactly.
        drawList.PrimReserve(6, 4);
        drawList.PrimRectUV(min, max, uvMin, uvMax, picture.IsColored ? untinted : color);
    }
    drawList.PopTextureID();
}

// Counts what would be drawn, not the characters passed in: escapes can add to it, while joiners
// and skin tones drop out and shaping may merge characters.
std::size_t FontSet::GlyphCount(std::string_view text, bool isBold) const {
    if (TextShaper::NeedsShaping(text)) {
        return ShapedLine(Support::LogText::Escaped(text), isBold).Glyphs.size();
    }
    const std::string drawable = Drawable(text);
    return Support::Utf8::CountCharacters(drawable);
}

bool FontSet::HasGlyph(char32_t character, bool isBold, float pixelSize) const {
    const ImFont* font = Pick(isBold, pixelSize);
    if (character > 0xFFFF) {
        character = StandInOf(character);
    }
    return character != 0 && character <= 0xFFFF &&
           font->FindGlyphNoFallback(static_cast<ImWchar>(character)) != nullptr;
}

// Chooses by the same rule as SizeIndex, so text is normally scaled down from a larger bake. It
// needs a non-empty list, which holds once Load has baked.
ImFont* FontSet::Pick(bool isBold, float pixelSize) const {
    const auto& faces = isBold ? bold : regular;
    for (const auto& [size, font] : faces) {
        if (size >= pixelSize * rasterScale) {
            return font;
        }
    }
    return faces.back().second;
}

// Must take the same path, font and prepared text as DrawText, or the measured width would differ
// from the drawn one.
float FontSet::Width(std::string_view text, bool isBold, float pixelSize) const {
    if (TextShaper::NeedsShaping(text)) {
        return ShapedLine(Support::LogText::Escaped(text), isBold).Advance * pixelSize;
    }
    ImFont* font = Pick(isBold, pixelSize);
    const std::string drawable = Drawable(text);
    return font
        ->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, drawable.data(),
                        drawable.data() + drawable.size())
        .x;
}

// The baked fonts are sized from ascender to descender, so the pixel size is the line's height in
// both weights.
float FontSet::LineHeight(bool /*isBold*/, float pixelSize) const {
    return pixelSize;
}

StandaloneFonts::StandaloneFonts(const std::string& fontDirectory)
    : context(ImGui::CreateContext())
    , set(std::make_unique<FontSet>()) {
    // CreateContext makes the new context current only if there was none, and Load bakes into the
    // current context's atlas. The new context stays current afterwards.
    ImGui::SetCurrentContext(context);
    set->Load(fontDirectory);
}

StandaloneFonts::~StandaloneFonts() {
    // The set goes first, because its fonts live in the atlas that the context owns.
    set.reset();
    ImGui::DestroyContext(context);
}

} // namespace Engine::Desktop
