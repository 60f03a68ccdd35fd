/*
 * Writes a tiny hand-made picture to disk as PNG and as PPM and reads the bytes back, so the file
 * formats are checked without a window or OpenGL. The first test picks the format by the path's
 * ending and looks at the headers; the second covers input for which writing has to return false.
 * Both put their files in the tests' output directory.
 */
#include "engine/desktop/FrameImage.h"

#include "desktop/DisplayRerun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Engine::Desktop {
namespace {

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Bytes 0, 0, 0, 3 give 3. A file that ends too early makes at() throw, which fails the test
// instead of reading past the end.
std::uint32_t BigEndian(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (std::uint32_t{bytes.at(at)} << 24) | (std::uint32_t{bytes.at(at + 1)} << 16) |
           (std::uint32_t{bytes.at(at + 2)} << 8) | std::uint32_t{bytes.at(at + 3)};
}

FrameImage Picture() {
    FrameImage image;
    image.Width = 3;
    image.Height = 2;
    image.Rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 128, 128, 128, 1, 2, 3};
    return image;
}

TEST(FrameImageTest, APathEndingInPngGetsAPngAndAnyOtherAPpm) {
    const auto folder = DesktopTests::OutputDirectory();
    const FrameImage image = Picture();

    // The capitals matter: the ending has to be recognised whatever its case.
    ASSERT_TRUE(image.Write(folder / "frame_image.PNG"));
    const auto png = ReadBytes(folder / "frame_image.PNG");
    const std::vector<unsigned char> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4),
    // so the fixed offsets below are in range.
    ASSERT_GT(png.size(), 33U);
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 3U);
    EXPECT_EQ(BigEndian(png, 20), 2U);
    EXPECT_EQ(png.at(24), 8); // bits per channel
    EXPECT_EQ(png.at(25), 2); // RGB

    ASSERT_TRUE(image.Write(folder / "frame_image.ppm"));
    const auto ppm = ReadBytes(folder / "frame_image.ppm");
    const std::string header = "P6\n3 2\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + image.Rgb.size());
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);
}

TEST(FrameImageTest, AnEmptyPictureOrAnUnwritablePathIsRefused) {
    EXPECT_FALSE(FrameImage{}.WritePng(DesktopTests::OutputDirectory() / "empty.png"));
    EXPECT_FALSE(Picture().WritePng("/nonexistent-folder/frame.png"));
    FrameImage cut = Picture();
    // Leaves 17 bytes where 3 x 2 pixels need 18.
    cut.Rgb.pop_back();
    EXPECT_FALSE(cut.WritePng(DesktopTests::OutputDirectory() / "short.png"));
}

} // namespace
} // namespace Engine::Desktop
