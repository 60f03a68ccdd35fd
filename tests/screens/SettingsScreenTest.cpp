/*
 * Drives the settings screen, and in one test the connection screen, through widgets that
 * ScreenBuilder puts into a test scene. The fixture stores a name, builds the screen, gives it
 * distinct texts and an error clip, starts the scene and then looks the widgets up by path. Its
 * Activate hands the screen two callbacks that append to one list, so a test can check which
 * callback ran and in what order. Tests then click or type and read back the labels, the locks on
 * the controls and the audio log.
 */
#include "screens/SettingsScreen.h"

#include "ScreensTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "screens/ConnectionScreen.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/ScreenBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScreensTests {
namespace {

class SettingsScreenTest : public ::testing::Test {
protected:
    // The name is stored before the screen is built and started, so it is there when Activate has
    // to show it. The widgets are looked up by path rather than through the screen's own links,
    // which lets the first test compare the two.
    SettingsScreenTest() {
        fixture.prefs.SetString("username", "stored runner");
        screen = &ScreenBuilder::BuildSettingsScreen(*fixture.canvas);
        screen->connectingText = "Connecting...";
        screen->connectingFailedText = "Could not connect.";
        screen->versionOutOfDateText = "Please update the game.";
        screen->errorAudio = Engine::AudioClip::Create("error", 0.3F);
        fixture.Start();
        field = Find<Engine::UI::InputField>("NameInput");
        button = Find<Engine::UI::Button>("ConfirmButton");
        info = Find<Engine::UI::Text>("ConnectionInfoText");
        error = Find<Engine::UI::Text>("ErrorText");
    }

    // Gives null for a path that is not in the scene. The builder test asserts on this; the other
    // tests use the pointers unchecked.
    template <class T>
    T* Find(const std::string& child) const {
        Engine::GameObject* object = fixture.scene->Find("Canvas/SettingsScreen/" + child);
        return object != nullptr ? object->GetComponent<T>() : nullptr;
    }

    // Activates with recording callbacks and runs the screen's first frame.
    void Activate() {
        // The prefix keeps the report of an empty name visible in the list, as "name:".
        screen->Activate([this] { calls.push_back("connect"); },
                         [this](const std::string& name) { calls.push_back("name:" + name); });
        fixture.RunFrames(1);
    }

    void ExpectControlsInteractable(bool isInteractable) const {
        EXPECT_EQ(field->isInteractable(), isInteractable);
        EXPECT_EQ(button->isInteractable(), isInteractable);
    }

    // The sounds played but the buttons' clicks.
    std::vector<std::string> ErrorSounds() const {
        std::vector<std::string> played;
        for (const Engine::AudioLogEntry& entry : Engine::AudioLog::Entries()) {
            if (entry.ClipName == ScreenBuildHelpers::BUTTON_CLICK_SOUND) {
                continue;
            }
            // The clip was made with volume 0.3, yet the logged scale must be 1.0, so the clip's
            // volume is not passed on as the scale. A mismatch is reported without ending the
            // collection.
            EXPECT_EQ(entry.Kind, Engine::AudioPlayKind::OneShot);
            EXPECT_FLOAT_EQ(entry.VolumeScale, 1.0F);
            played.push_back(entry.ClipName);
        }
        return played;
    }

    // Declared first, so the scene exists before the constructor body builds in it. The pointers
    // below refer to objects of that scene and own nothing.
    ScreenSceneFixture fixture;
    SettingsScreen* screen{nullptr};
    Engine::UI::InputField* field{nullptr};
    Engine::UI::Button* button{nullptr};
    Engine::UI::Text* info{nullptr};
    Engine::UI::Text* error{nullptr};
    std::vector<std::string> calls;
};

TEST_F(SettingsScreenTest, BuilderLinksTheDocumentedWidgets) {
    ASSERT_NE(field, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(screen->usernameField.Get(), field);
    EXPECT_EQ(screen->confirmButton.Get(), button);
    EXPECT_EQ(screen->connectionInfoText.Get(), info);
    EXPECT_EQ(screen->errorText.Get(), error);
    EXPECT_EQ(SettingsScreen::Instance(), screen);
}

TEST_F(SettingsScreenTest, ActivateShowsTheStoredNameWithoutCountingItAsAnEdit) {
    // Old texts and locked controls are set up first, so the checks below show that Activate
    // resets them.
    info->SetText("old info");
    error->SetText("old error");
    field->SetInteractable(false);
    button->SetInteractable(false);
    Activate();
    EXPECT_TRUE(screen->IsShowing());
    ExpectControlsInteractable(true);
    EXPECT_EQ(info->text(), "");
    EXPECT_EQ(error->text(), "");
    EXPECT_EQ(field->text(), "stored runner");
    EXPECT_TRUE(calls.empty());
}

TEST_F(SettingsScreenTest, EveryEditClearsTheLabelsReportsTheNameAndUnlocksConfirm) {
    Activate();
    for (const std::string name : {"Runner 1", ""}) {
        SCOPED_TRACE(name);
        info->SetText("info");
        error->SetText("error");
        // Locked again on each pass, so the unlocking checked below comes from this edit,
        // including the one that empties the field.
        button->SetInteractable(false);
        ASSERT_TRUE(field->SetTextAsTyped(name));
        EXPECT_EQ(info->text(), "");
        EXPECT_EQ(error->text(), "");
        EXPECT_TRUE(button->isInteractable());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"name:Runner 1", "name:"}));
}

TEST_F(SettingsScreenTest, ConfirmLocksTheControlsThenConnects) {
    Activate();
    ASSERT_TRUE(button->Click());
    ExpectControlsInteractable(false);
    EXPECT_EQ(calls, std::vector<std::string>{"connect"});
    EXPECT_FALSE(button->Click()); // locked until the state reactivates the screen
    EXPECT_EQ(calls.size(), 1U);
}

TEST_F(SettingsScreenTest, ConnectingFailureUnlocksAndOutdatedVersionDoesNot) {
    Activate();
    button->Click();
    screen->ShowConnectingText();
    EXPECT_EQ(info->text(), "Connecting...");

    screen->ShowConnectingFailedAndReactivate();
    EXPECT_EQ(info->text(), "");
    EXPECT_EQ(error->text(), "Could not connect.");
    ExpectControlsInteractable(true);

    // This click depends on the unlocking above: a locked button would refuse it and the second
    // attempt would not start.
    button->Click();
    screen->ShowConnectingText();
    screen->ShowVersionOutOfDateMessage();
    EXPECT_EQ(info->text(), "");
    EXPECT_EQ(error->text(), "Please update the game.");
    ExpectControlsInteractable(false);
    // One sound for the failure and one for the outdated version; the two ShowConnectingText calls
    // add none.
    EXPECT_EQ(ErrorSounds(), (std::vector<std::string>{"error", "error"}));
}

TEST(SettingsScreen, HandlersWithoutCallbacksDoNothing) {
    ScreenSceneFixture fixture;
    SettingsScreen& screen = ScreenBuilder::BuildSettingsScreen(*fixture.canvas);
    fixture.Start();
    screen.Activate(nullptr, nullptr);
    fixture.RunFrames(1);
    screen.usernameField->SetText("x");
    // Confirming locks the button even when there is no connect callback to run.
    screen.Button_Confirm();
    EXPECT_FALSE(screen.confirmButton->isInteractable());
}

TEST(ConnectionScreen, ConnectLocksTheNameAndDeactivatesTheScreen) {
    ScreenSceneFixture fixture;
    ConnectionScreen& screen = ScreenBuilder::BuildConnectionScreen(*fixture.canvas);
    fixture.Start();
    screen.Activate();
    ASSERT_TRUE(fixture.scene->Find("Canvas/ConnectionScreen/ConnectButton")
                    ->GetComponent<Engine::UI::Button>()
                    ->Click());
    EXPECT_FALSE(screen.usernameField->isInteractable());
    EXPECT_FALSE(screen.IsShowing());
    // Asked of the class, not of this screen: the one screen built here is hidden, so none may
    // count as showing.
    EXPECT_FALSE(ScreenStateMachine::AnyScreenIsShowing());
}

} // namespace
} // namespace ScreensTests
