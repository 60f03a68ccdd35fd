// The letters of other people's names on screen: the atlas starts with
// Latin and takes in every other letter once a text on screen needs it.

#include "desktop/DisplayRerun.h"
#include "desktop/TinyScene.h"
#include "engine/Screen.h"
#include "engine/desktop/DesktopRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Engine::Desktop {
namespace {

struct FontSetTest : ::testing::Test {
    void SetUp() override {
        if (DesktopRunner::WhyNoWindow()) {
            return; // the test body runs it again under Xvfb
        }
        DesktopTests::KeepMesaLoaded();
        DesktopSettings settings;
        settings.WindowWidth = 270;
        settings.WindowHeight = 480;
        settings.IsFrameRateCapped = false;
        settings.HasAudio = false;
        std::string error;
        runner =
            DesktopRunner::Create([this](Scene& scene) { tiny.Build(scene); }, settings, error);
        if (runner == nullptr) {
            GTEST_SKIP() << "no window or OpenGL here: " << error;
        }
    }
    void TearDown() override {
        runner.reset();
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    DesktopTests::TinyScene tiny;
    std::unique_ptr<DesktopRunner> runner;
};

TEST_F(FontSetTest, EveryScriptOfANameOnScreenGetsItsGlyphs) {
    NORVANE_RUN_WITH_DISPLAY("FontSetTest.EveryScriptOfANameOnScreenGetsItsGlyphs");
    struct Case {
        const char* script;
        const char* name;
        char32_t letter;
    };
    const Case cases[] = {
        {"Latin Extended", "\u0141ukasz \u0218tefan", U'\u0141'},
        {"Greek", "\u0391\u03b8\u03b7\u03bd\u03ac", U'\u03b8'},
        {"Cyrillic", "\u0412\u0430\u0441\u044f", U'\u0436'},
        {"Chinese", "\u4f60\u597d\u8dd1\u8005", U'\u8dd1'},
        {"Japanese kana", "\u30e9\u30f3\u30ca\u30fc", U'\u30e9'},
        {"Korean", "\ud55c\uad6d", U'\ud55c'},
        {"a symbol of the emoji font", "\u2764\u26bd", U'\u26bd'},
    };
    runner->RunFrames(1);
    for (const Case& c : cases) {
        EXPECT_FALSE(runner->fonts().HasGlyph(c.letter, false, 40.0f))
            << c.script << ": baked before any text needed it";
    }
    std::string all;
    for (const Case& c : cases) {
        all += std::string(c.name) + " ";
    }
    // The Cyrillic case's letter is not in the name: only what is shown is baked.
    tiny.label->SetText(all + "\u0436");
    runner->RunFrames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_TRUE(runner->fonts().HasGlyph(c.letter, false, 40.0f));
        EXPECT_TRUE(runner->fonts().HasGlyph(c.letter, true, 20.0f));
    }
    EXPECT_FALSE(runner->fonts().HasGlyph(U'\u4e01', false, 40.0f)) << "an ideograph not shown";
    const auto path = DesktopTests::OutputDirectory() / "desktop_fonts.ppm";
    EXPECT_TRUE(runner->CaptureFrame().WritePpm(path)) << path;
    // Text beyond the basic plane and broken bytes draw without failing.
    tiny.label->SetText("\xF0\x9F\x98\x80 \xE4\xBD \xFF ok");
    EXPECT_EQ(runner->RunFrames(2), 2);
}

} // namespace
} // namespace Engine::Desktop
