/*
 * Reads single pixels from an RGB picture and saves it as PPM or PNG. Write chooses the format
 * from the path's extension and passes on the chosen writer's result. Both writers flush before
 * they report success, so an error in writing out buffered bytes is reported too.
 */
#include "engine/desktop/FrameImage.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <memory>
#include <png.h>
#include <string>

namespace Engine::Desktop {

// Three bytes per pixel, row after row: in an image 4 wide, pixel (1, 2) starts at byte (2 * 4 +
// 1) * 3 = 27. An index past the end of the data throws.
FrameImage::Pixel FrameImage::At(int x, int y) const {
    const std::size_t index = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                               static_cast<std::size_t>(x)) *
                              3;
    return Pixel{Rgb.at(index), Rgb.at(index + 1), Rgb.at(index + 2)};
}

bool FrameImage::WritePpm(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file << "P6\n" << Width << ' ' << Height << "\n255\n";
    file.write(reinterpret_cast<const char*>(Rgb.data()), static_cast<std::streamsize>(Rgb.size()));
    return static_cast<bool>(file.flush());
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool FrameImage::WritePng(const std::filesystem::path& path) const {
    // The row pointers below are computed from Width and Height alone, so a buffer of another size
    // would be read out of bounds.
    if (IsEmpty() || Rgb.size() != static_cast<std::size_t>(Width) * Height * 3) {
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng takes one pointer per row; these point straight into Rgb, so no pixels are copied.
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            Rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) * 3;
    }
    // libpng reports failures by a long jump back here; nothing with a
    // destructor is created between this point and the calls below.
    if (setjmp(png_jmpbuf(png)) != 0) { // NOLINT(cert-err52-cpp)
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, const_cast<png_bytepp>(rows.data()));
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Checked here because the closer drops the result of fclose.
    return std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
}

bool FrameImage::Write(const std::filesystem::path& path) const {
    std::string extension = path.extension().string();
    // Lower-cased so that ".PNG" is matched as well.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" ? WritePng(path) : WritePpm(path);
}

} // namespace Engine::Desktop
