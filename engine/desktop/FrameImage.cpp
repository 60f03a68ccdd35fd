#include "engine/desktop/FrameImage.h"

#include <cstddef>
#include <fstream>
#include <string>

namespace Engine::Desktop {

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

} // namespace Engine::Desktop
