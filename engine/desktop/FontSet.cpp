#include "engine/desktop/FontSet.h"

#include "engine/Debug.h"

#include <imgui.h>

#include <filesystem>

namespace Engine::Desktop {

namespace {

// Latin with its supplement, general punctuation (dashes, quotes, bullet,
// ellipsis), the euro sign and arrows; zero-terminated pairs.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC,
                                    0x2190, 0x2193, 0x25B2, 0x25BC, 0};

std::vector<std::pair<float, ImFont*>> LoadFace(const std::filesystem::path& file) {
    std::vector<std::pair<float, ImFont*>> faces;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        Debug::LogWarning("Font not found, using the built-in one: " + file.string());
        return faces;
    }
    ImGuiIO& io = ImGui::GetIO();
    for (float size : FontSet::BAKED_SIZES) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        if (ImFont* font =
                io.Fonts->AddFontFromFileTTF(file.string().c_str(), size, &config, GLYPH_RANGES)) {
            faces.emplace_back(size, font);
        }
    }
    return faces;
}

} // namespace

void FontSet::Load(const std::string& fontDirectory) {
    const std::filesystem::path directory(fontDirectory);
    regular = LoadFace(directory / "DejaVuSans.ttf");
    bold = LoadFace(directory / "DejaVuSans-Bold.ttf");
    if (regular.empty()) {
        ImFont* builtIn = ImGui::GetIO().Fonts->AddFontDefault();
        regular.emplace_back(builtIn->FontSize, builtIn);
    }
    if (bold.empty()) {
        bold = regular;
    }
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
