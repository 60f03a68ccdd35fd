#include "desktop/DisplayRerun.h"
#include "desktop/TinyScene.h"
#include "engine/Screen.h"
#include "engine/desktop/DesktopRunner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Engine::Desktop {
namespace {

using DesktopTests::OutputDirectory;
using DesktopTests::TinyScene;

constexpr int WIDTH = 270; // DesktopTests::SmallTestWindow()
constexpr int HEIGHT = 480;

struct DesktopScreenshotTest : ::testing::Test {
    void SetUp() override {
        if (DesktopRunner::WhyNoWindow()) {
            return; // the test body runs it again under Xvfb
        }
        const DesktopSettings settings = DesktopTests::SmallTestWindow();
        std::string error;
        runner =
            DesktopRunner::Create([this](Scene& scene) { tiny.Build(scene); }, settings, error);
        if (runner == nullptr) {
            FAIL() << "a display but no window or OpenGL: " << error;
        }
    }
    void TearDown() override {
        runner.reset();
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    // A point of the engine's screen (y up) as an image row from the top.
    static int Row(float y) { return HEIGHT - 1 - static_cast<int>(y); }

    TinyScene tiny;
    std::unique_ptr<DesktopRunner> runner;
};

TEST_F(DesktopScreenshotTest, DrawsTheButtonTheLabelAndTheBox) {
    NORVANE_RUN_WITH_DISPLAY("DesktopScreenshotTest.DrawsTheButtonTheLabelAndTheBox");
    ASSERT_EQ(Screen::width(), WIDTH);
    ASSERT_EQ(Screen::height(), HEIGHT);
    runner->RunFrames(3);
    const FrameImage image = runner->CaptureFrame();
    ASSERT_EQ(image.Width, WIDTH);
    ASSERT_EQ(image.Height, HEIGHT);
    const auto path = OutputDirectory() / "desktop_screenshot.ppm";
    EXPECT_TRUE(image.WritePpm(path)) << path;

    // The button's colour near its lower-left corner, away from its caption.
    const Rect button = tiny.ButtonRect();
    const auto buttonPixel = image.At(static_cast<int>(button.X) + 3, Row(button.Y + 3.0f));
    EXPECT_LT(buttonPixel.R, 10);
    EXPECT_LT(buttonPixel.G, 10);
    EXPECT_GT(buttonPixel.B, 245);

    // The label's yellow somewhere in its rectangle.
    const Rect label = tiny.LabelRect();
    int yellow = 0;
    for (int y = Row(label.YMax() - 1.0f); y <= Row(label.Y); ++y) {
        for (int x = static_cast<int>(label.X); x < static_cast<int>(label.XMax()); ++x) {
            const auto p = image.At(x, y);
            yellow += p.R > 220 && p.G > 220 && p.B < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 50);

    // The red box in the middle of the view, the green floor below it, the sky above.
    const auto boxPixel = image.At(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(boxPixel.R, 120);
    EXPECT_LT(boxPixel.G, 20);
    const auto floorPixel = image.At(5, Row(button.YMax() + 20.0f));
    EXPECT_GT(floorPixel.G, floorPixel.R + 40);
    const auto skyPixel = image.At(5, Row(label.Y - 10.0f));
    EXPECT_GT(skyPixel.B, skyPixel.R);
    EXPECT_GT(skyPixel.B, 150);

    // A blue rod through the box: its middle is hidden inside the box, its
    // ends stand out on both sides.
    GameObject& rod = runner->scene().CreateGameObject("Rod");
    rod.transform().SetPosition({0.0f, 0.5f, 0.0f});
    auto& rodShape = rod.AddComponent<ShapeRenderer>();
    rodShape.size = {3.0f, 0.2f, 0.2f};
    rodShape.color = Color{0.0f, 0.0f, 1.0f, 1.0f};
    runner->RunFrames(1);
    const FrameImage cut = runner->CaptureFrame();
    const auto centre = cut.At(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(centre.R, 120);
    EXPECT_LT(centre.B, 20);
    for (const float x : {-1.2f, 1.2f}) {
        const auto end = Camera::main()->WorldToScreenPoint({x, 0.5f, 0.0f});
        ASSERT_TRUE(end.has_value());
        const auto endPixel = cut.At(static_cast<int>(end->x), Row(end->y));
        EXPECT_GT(endPixel.B, 120) << x;
        EXPECT_LT(endPixel.R, 20) << x;
    }
}

TEST_F(DesktopScreenshotTest, OnlyFramesThatChangeThePictureAreDrawn) {
    NORVANE_RUN_WITH_DISPLAY("DesktopScreenshotTest.OnlyFramesThatChangeThePictureAreDrawn");
    runner->RunFrames(3);
    const std::int64_t drawn = runner->framesDrawn();
    EXPECT_GE(drawn, 1);
    runner->RunFrames(5);
    EXPECT_EQ(runner->framesDrawn(), drawn) << "a still scene is drawn once";

    // The world moves; then only the label changes; then a screen covers all.
    GameObject* box = runner->scene().Find("Box");
    ASSERT_NE(box, nullptr);
    box->transform().SetPosition({0.2f, 0.5f, 0.0f});
    runner->RunFrames(2);
    EXPECT_EQ(runner->framesDrawn(), drawn + 1);
    tiny.label->SetText("WWWW");
    runner->RunFrames(2);
    EXPECT_EQ(runner->framesDrawn(), drawn + 2);
    GameObject& cover = tiny.canvas->CreateChild("Cover");
    cover.AddComponent<UI::RectTransform>().Stretch();
    cover.AddComponent<UI::Panel>().BackgroundColor = Color{0.5f, 0.0f, 0.5f, 1.0f};
    runner->RunFrames(1);
    box->transform().SetPosition({0.4f, 0.5f, 0.0f});
    runner->RunFrames(1);
    EXPECT_EQ(runner->framesDrawn(), drawn + 3) << "nothing of the world shows behind the cover";
    const FrameImage covered = runner->CaptureFrame();
    const auto pixel = covered.At(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(pixel.R, 100);
    EXPECT_LT(pixel.G, 20);

    // The box moves in two frames in a row, then stands while the label
    // changes: the picture shows it where it stands.
    cover.SetActive(false);
    box->transform().SetPosition({3.0f, 0.5f, 0.0f});
    runner->RunFrames(1);
    box->transform().SetPosition({0.0f, 0.5f, 0.0f});
    runner->RunFrames(1);
    tiny.label->SetText("MMMM");
    const FrameImage still = runner->CaptureFrame();
    const auto boxPixel = still.At(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(boxPixel.R, 120);
    EXPECT_LT(boxPixel.G, 20);
}

TEST_F(DesktopScreenshotTest, AClickOnTheButtonRaisesItsOnClick) {
    NORVANE_RUN_WITH_DISPLAY("DesktopScreenshotTest.AClickOnTheButtonRaisesItsOnClick");
    runner->RunFrames(1);
    const Vector2 centre = tiny.ButtonRect().Center();
    auto push = [&](Uint32 type, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<int>(x);
        event.button.y = Row(y);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    // A press on the label and a release on the button is no click.
    push(SDL_MOUSEBUTTONDOWN, tiny.LabelRect().Center().x, tiny.LabelRect().Center().y);
    push(SDL_MOUSEBUTTONUP, centre.x, centre.y);
    runner->RunFrames(1);
    EXPECT_EQ(tiny.clicks, 0);

    push(SDL_MOUSEBUTTONDOWN, centre.x, centre.y);
    push(SDL_MOUSEBUTTONUP, centre.x, centre.y);
    runner->RunFrames(2);
    EXPECT_EQ(tiny.clicks, 1);
    // The game saw the left button too (its pointer is the same tap).
    EXPECT_NEAR(runner->scene().inputFrame().pointerPosition.x, centre.x, 1.0f);
}

// The letters of other people's names: the atlas starts with Latin and
// takes in every other letter once a text on screen needs it.
TEST_F(DesktopScreenshotTest, EveryScriptOfANameOnScreenGetsItsGlyphs) {
    NORVANE_RUN_WITH_DISPLAY("DesktopScreenshotTest.EveryScriptOfANameOnScreenGetsItsGlyphs");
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
        {"an emoji beyond the basic plane", "\U0001F600\U0001F3C3\u200D\u2640\uFE0F",
         U'\U0001F600'},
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
