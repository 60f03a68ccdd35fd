// The waiting room's join code as the window draws it, read back from the
// window's pixels by zbar, as a phone's camera would read the screen.

#include "desktop/DisplayRerun.h"
#include "engine/Screen.h"
#include "engine/desktop/DesktopRunner.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ModuleGrid.h"
#include "engine/ui/Panel.h"
#include "engine/ui/QrCode.h"
#include "engine/ui/RectTransform.h"
#include "testkit/QrDecode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Desktop {
namespace {

constexpr const char* LINK = "https://192.168.1.5:8443/#join=RARKGE";

std::vector<std::string> Decode(const FrameImage& image) {
    std::vector<unsigned char> gray(static_cast<std::size_t>(image.Width * image.Height));
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const auto p = image.At(x, y);
            gray[static_cast<std::size_t>(y * image.Width + x)] =
                static_cast<unsigned char>((p.R * 30 + p.G * 59 + p.B * 11) / 100);
        }
    }
    return Testkit::DecodeQr(std::move(gray), image.Width, image.Height);
}

TEST(QrCodeDrawTest, TheDrawnCodeReadsAsItsText) {
    NORVANE_RUN_WITH_DISPLAY("QrCodeDrawTest.TheDrawnCodeReadsAsItsText");
    std::string error;
    // The size the waiting room gives it, in the smallest test window: a
    // few pixels a module.
    auto runner = DesktopRunner::Create(
        [](Scene& scene) {
            GameObject& canvas = scene.CreateGameObject("Canvas");
            canvas.AddComponent<UI::Canvas>();
            canvas.AddComponent<UI::RectTransform>().Stretch();
            canvas.AddComponent<UI::Panel>().BackgroundColor = Color{0.96f, 0.95f, 0.93f, 1.0f};
            GameObject& code = canvas.CreateChild("Code");
            code.AddComponent<UI::RectTransform>().Place({0.5f, 0.5f}, {0.0f, 0.0f},
                                                         {300.0f, 300.0f});
            const auto qr = UI::QrCode::Encode(LINK);
            ASSERT_TRUE(qr);
            code.AddComponent<UI::ModuleGrid>().SetModules(qr->Side, qr->Modules);
        },
        DesktopTests::SmallTestWindow(), error);
    ASSERT_NE(runner, nullptr) << error;
    runner->RunFrames(2);
    EXPECT_EQ(Decode(runner->CaptureFrame()), std::vector<std::string>{LINK});
    runner.reset();
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
}

TEST(QrCodeTest, TextsThatMakeNoCodeMakeNone) {
    EXPECT_FALSE(UI::QrCode::Encode(""));
    EXPECT_FALSE(UI::QrCode::Encode(std::string("a\0b", 3)));
    EXPECT_FALSE(UI::QrCode::Encode(std::string(4000, 'x'))); // beyond the largest code
    const auto small = UI::QrCode::Encode("K3Y9");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Side, 21U); // the smallest code holds a key
    EXPECT_EQ(small->Modules.size(), 21U * 21U);
}

} // namespace
} // namespace Engine::Desktop
