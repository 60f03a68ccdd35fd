/*
 * Drives the help panel and a linked control line frame by frame. Each input has a pair of texts,
 * a short one for the line and a full one for the card, and the input given to SetInput picks the
 * pair. With none chosen, defaultInput decides. The panel itself opens and closes on a key tap,
 * and its button closes it too.
 */
#include "screens/ControlsHelp.h"

#include "ScreensTestSupport.h"
#include "engine/InputState.h"
#include "engine/Key.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace ScreensTests {
namespace {

class ControlsHelpTest : public ::testing::Test {
protected:
    ControlsHelpTest() {
        help = &ControlsHelp::Build(*fixture.canvas);
        help->keyboardTexts = {"keys", "keys in full"};
        help->touchTexts = {"touch", "touch in full"};
        help->phoneCameraTexts = {"camera", "camera in full"};
        line = &fixture.canvas->CreateChild("Line").AddComponent<Engine::UI::Text>();
        help->controlLines.emplace_back(*line);
        fixture.Start();
    }
    // The chosen input is static and outlives the fixture, so it is cleared here; otherwise one
    // test's Touch would carry into the next.
    ~ControlsHelpTest() override { ControlsHelp::SetInput(std::nullopt); }

    const std::string& HelpText() const {
        return fixture.Widget<Engine::UI::Text>("ControlsHelp/Panel/Card/HelpText").text();
    }

    ScreenSceneFixture fixture;
    ControlsHelp* help{nullptr};
    Engine::UI::Text* line{nullptr};
};

TEST_F(ControlsHelpTest, TheTextsFollowThePlayersInput) {
    EXPECT_EQ(line->text(), "keys");
    EXPECT_EQ(HelpText(), "keys in full");
    ControlsHelp::SetInput(ControlsHelp::Input::Touch);
    fixture.RunFrames(1);
    EXPECT_EQ(line->text(), "touch");
    EXPECT_EQ(HelpText(), "touch in full");
    ControlsHelp::SetInput(std::nullopt);
    help->defaultInput = ControlsHelp::Input::PhoneCamera;
    fixture.RunFrames(1);
    EXPECT_EQ(line->text(), "camera");
}

TEST_F(ControlsHelpTest, HOpensAndClosesTheHelpAndSoDoesItsButton) {
    EXPECT_FALSE(help->IsOpen());
    // A tap is only acted on when a frame runs, whereas the button's Click below closes the panel
    // at once.
    fixture.scene->input().TapKey(Engine::Key::H);
    fixture.RunFrames(1);
    EXPECT_TRUE(help->IsOpen());
    EXPECT_TRUE(fixture.Widget<Engine::UI::Button>("ControlsHelp/Panel/Card/CloseButton").Click());
    EXPECT_FALSE(help->IsOpen());
    // Two taps, each with its own frame: the first opens, the second closes.
    fixture.scene->input().TapKey(Engine::Key::H);
    fixture.RunFrames(1);
    fixture.scene->input().TapKey(Engine::Key::H);
    fixture.RunFrames(1);
    EXPECT_FALSE(help->IsOpen());
    // F1 stays the debug console's.
    fixture.scene->input().TapKey(Engine::Key::F1);
    fixture.RunFrames(1);
    EXPECT_FALSE(help->IsOpen());
}

} // namespace
} // namespace ScreensTests
