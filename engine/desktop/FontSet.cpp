#include "engine/desktop/FontSet.h"

#include "engine/Debug.h"
#include "support/Utf8.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Engine::Desktop {

namespace {

// Latin with its supplement, general punctuation (dashes, quotes, bullet,
// ellipsis), the euro sign and arrows; zero-terminated pairs.
constexpr ImWchar START_RANGES[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC,
                                    0x2190, 0x2199, 0x25B2, 0x25BC, 0};

bool IsInStartSet(char32_t character) {
    for (std::size_t i = 0; START_RANGES[i] != 0; i += 2) {
        if (character >= START_RANGES[i] && character <= START_RANGES[i + 1]) {
            return true;
        }
    }
    return false;
}

std::string FindFont(const std::string& directory, const char* relativePath) {
    return directory.empty() ? std::string()
                             : (std::filesystem::path(directory) / relativePath).string();
}

} // namespace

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
    ImGui::GetIO().Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    Bake();
}

void FontSet::Require(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const Support::Utf8::DecodedCharacter decoded =
            Support::Utf8::DecodeFirst(text.substr(position));
        position += decoded.Length;
        const char32_t character = decoded.CodePoint;
        if (character < 0x20 || character > 0xFFFF || IsInStartSet(character) ||
            required[character]) {
            continue;
        }
        required.set(character);
        isDirty = true;
    }
}

void FontSet::Rebuild() {
    isDirty = false;
    ImGui::GetIO().Fonts->Clear();
    Bake();
}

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

void FontSet::Bake() {
    ranges.assign(std::begin(START_RANGES), std::end(START_RANGES) - 1);
    hasExtraCharacters = false;
    for (std::size_t character = 0; character < required.size(); ++character) {
        if (!required[character]) {
            continue;
        }
        hasExtraCharacters = true;
        const auto wide = static_cast<ImWchar>(character);
        if (ranges.size() > 10 && ranges.back() + 1 == wide) {
            ranges.back() = wide;
        } else {
            ranges.push_back(wide);
            ranges.push_back(wide);
        }
    }
    ranges.push_back(0);

    std::vector<FontFile*> regularFallbacks;
    std::vector<FontFile*> boldFallbacks;
    // The fallbacks are large (the CJK faces are 20 MB each): read only once
    // a text needs more than the start set.
    if (hasExtraCharacters) {
        regularFallbacks = {&notoRegular, &cjkRegular, &emoji};
        boldFallbacks = {&notoBold, &cjkBold, &emoji};
    }
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    regular = BakeFace(regularFile, regularFallbacks);
    bold = BakeFace(boldFile, boldFallbacks);
    if (!atlas.Build() && !emoji.isMissing) {
        // A colour font this FreeType cannot size must not cost every letter.
        Debug::LogWarning("The emoji font could not be used: " + emoji.Path);
        emoji.isMissing = true;
        emoji.Data.reset();
        Rebuild();
        return;
    }
    if (regular.empty()) {
        ImFont* builtIn = atlas.AddFontDefault();
        regular.emplace_back(builtIn->FontSize, builtIn);
    }
    if (bold.empty()) {
        bold = regular;
    }
}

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

bool FontSet::HasGlyph(char32_t character, bool isBold, float pixelSize) const {
    const ImFont* font = Pick(isBold, pixelSize);
    return character <= 0xFFFF &&
           font->FindGlyphNoFallback(static_cast<ImWchar>(character)) != nullptr;
}

ImFont* FontSet::Pick(bool isBold, float pixelSize) const {
    const auto& faces = isBold ? bold : regular;
    for (const auto& [size, font] : faces) {
        if (size >= pixelSize) {
            return font;
        }
    }
    return faces.back().second;
}

float FontSet::Width(std::string_view text, bool isBold, float pixelSize) const {
    ImFont* font = Pick(isBold, pixelSize);
    return font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

float FontSet::LineHeight(bool /*isBold*/, float pixelSize) const {
    return pixelSize;
}

} // namespace Engine::Desktop
