/*
 * Builds the whole game scene in a headless runner inside the test process and checks its wiring:
 * object paths, captions, sounds, keyboard buttons, field limits and texts. The fixture points the
 * connection at a loopback port that refuses, so no server is needed and a connection attempt
 * fails quickly. Log sink, preference store, audio log and endpoint override are process-wide, so
 * the fixture sets them up before the scene is built and undoes its registrations after the scene
 * is gone. Tests then look widgets up by path, click them and run frames by hand.
 */
#include "scenes/GameScene.h"

#include "common/ButtonAudio.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/audio/AudioLog.h"
#include "engine/automation/AutomationHooks.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "group/Persistence.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/WarningOverlay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace SceneTests {
namespace {

// A loopback port that is bound but not listening: connects are refused.
class RefusingPort {
public:
    // The address is zeroed, so the port asked for is 0 and the system picks a free one;
    // getsockname then reads back which. Leaving out listen is what makes connects fail.
    RefusingPort() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The port comes back in network byte order.
        port = ntohs(address.sin_port);
    }
    // The socket stays bound until here, so no other process can take the port and start answering
    // on it during a test.
    ~RefusingPort() { ::close(fd); }
    // A copy would close the same descriptor twice.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port; }

private:
    int fd{-1};
    int port{0};
};

// The members are shared by the constructor's global registrations and the scene, so both their
// declaration order and the teardown order matter.
class GameSceneTest : public ::testing::Test {
protected:
    GameSceneTest() {
        // Registered before the scene is built, so that warnings logged while building are
        // captured; the keyboard and field checks depend on it.
        Engine::Debug::AddSink(capture);
        Persistence::UseStore(&prefs);
        Engine::AudioLog::Clear();
        // Must precede the first frame and any click that connects, or the scene would dial the
        // build's own server address.
        ClientConnection::SetEndpointOverride("127.0.0.1", refusing.Port());
        runner = std::make_unique<Engine::HeadlessRunner>(&GameScene::Build);
        runner->RunFrame();
    }
    ~GameSceneTest() override {
        // The scene goes first, while the store and the endpoint override it was built with are
        // still in place. The sink is removed last and so also hears what is logged during
        // teardown.
        runner.reset();
        ClientConnection::ClearEndpointOverride();
        Persistence::UseStore(nullptr);
        Engine::Debug::RemoveSink(capture);
    }

    Engine::GameObject* Find(const std::string& path) const { return runner->scene().Find(path); }
    template <class T>
    T& Widget(const std::string& path) const {
        Engine::GameObject* object = Find(path);
        EXPECT_NE(object, nullptr) << path;
        T* widget = object != nullptr ? object->GetComponent<T>() : nullptr;
        // The function returns a reference, so it has nothing to return for a missing widget, and
        // a fatal gtest assertion is not possible here. The exception ends the test instead.
        if (widget == nullptr) {
            throw std::runtime_error("no widget at " + path);
        }
        return *widget;
    }

    std::shared_ptr<Engine::CaptureLogSink> capture = std::make_shared<Engine::CaptureLogSink>();
    Engine::PlayerPrefs prefs{""};
    RefusingPort refusing;
    // Last member, hence the first to be destroyed, should the destructor's explicit reset ever be
    // dropped.
    std::unique_ptr<Engine::HeadlessRunner> runner;
};

TEST_F(GameSceneTest, TheDocumentedPathsExist) {
    // End-to-end tests and scripts address widgets by such paths, so renaming or moving an object
    // in the builders breaks them. This list makes that show up without a server.
    for (const char* path : {
             "GameStateMachine",
             "Audio",
             "RunData",
             "Canvas",
             "Canvas/SettingsScreen/NameInput",
             "Canvas/SettingsScreen/ConfirmButton/Label",
             "Canvas/SettingsScreen/ConnectionInfoText",
             "Canvas/SettingsScreen/ErrorText",
             "Canvas/ConnectionScreen/NameInput",
             "Canvas/ConnectionScreen/ConnectButton",
             "Canvas/HomeScreen/NameText",
             "Canvas/HomeScreen/ChallengeInfoText",
             "Canvas/HomeScreen/JoinGroupButton",
             "Canvas/HomeScreen/CreateGroupButton",
             "Canvas/CreateGroupScreen/GroupNameInput",
             "Canvas/CreateGroupScreen/EventDropdown",
             "Canvas/CreateGroupScreen/CreateButton",
             "Canvas/CreateGroupScreen/HomeButton",
             "Canvas/JoinGroupScreen/GroupKeyInput",
             "Canvas/JoinGroupScreen/JoinButton",
             "Canvas/JoinGroupScreen/HomeButton",
             "Canvas/GameInfoScreen/InfoText",
             "Canvas/GameInfoScreen/ContinueButton",
             "Canvas/WarningOverlay/WarningText",
             "Canvas/GuidanceOverlay/HeightPanel/HeightText",
             "Canvas/ConnectionIndicator/Banner/ConnectionText",
         }) {
        EXPECT_NE(Find(path), nullptr) << path;
    }
}

TEST_F(GameSceneTest, EveryButtonHasItsCaption) {
    // The builders leave the captions to the scene: none may be forgotten.
    int buttons = 0;
    for (const Engine::UI::Button* button :
         runner->scene().FindObjectsOfType<Engine::UI::Button>(true)) {
        const Engine::GameObject* label = button->gameObject().FindChild("Label");
        // Fatal, since the next line goes through the pointer.
        ASSERT_NE(label, nullptr) << button->gameObject().name();
        EXPECT_FALSE(label->GetComponent<Engine::UI::Text>()->text().empty())
            << button->gameObject().name();
        ++buttons;
    }
    // A lower bound, so that the loop cannot pass by finding few buttons or none.
    EXPECT_GT(buttons, 15);
    EXPECT_EQ(Widget<Engine::UI::Text>("Canvas/HomeScreen/CreateGroupButton/Label").text(),
              "Create group");
}

TEST_F(GameSceneTest, TheGameDialsTheBuildsServerAddressUnlessOverridden) {
    // The old scene is destroyed before the override is cleared and the new scene built. Assigning
    // over the old runner instead would have two scenes alive for a moment.
    runner.reset();
    ClientConnection::ClearEndpointOverride();
    // Built, never connected: no frame runs.
    runner = std::make_unique<Engine::HeadlessRunner>(&GameScene::Build);
    auto* connection =
        Find(std::string(GameScene::STATE_MACHINE))->GetComponent<ClientConnection>();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(
        connection->Client().Endpoint(),
        Engine::Net::IpEndpoint::Parse(ClientConnection::SERVER_IP, ClientConnection::SERVER_PORT));
}

TEST_F(GameSceneTest, StartsInTheSettingsStateWithTheMenuMusicAndReportsItToTheAutomation) {
    const auto& state = Engine::Automation::StateProvider();
    const auto& screen = Engine::Automation::ScreenProvider();
    // Both providers must be set before they are called below.
    ASSERT_TRUE(state && screen);
    EXPECT_EQ(state(), "SettingsState");
    EXPECT_EQ(screen(), "SettingsScreen");
    const auto played = Engine::AudioLog::Entries();
    ASSERT_FALSE(played.empty());
    // The first entry, because the fixture clears the log before it builds the scene.
    EXPECT_EQ(played.front().ClipName, "MenuMusic");

    // The providers report on the scene, so they must be withdrawn with it. Left behind, they
    // would answer for objects that no longer exist.
    runner.reset();
    EXPECT_FALSE(Engine::Automation::StateProvider());
    EXPECT_FALSE(Engine::Automation::ScreenProvider());
}

TEST_F(GameSceneTest, EveryButtonClicksAndTheKeyboardAndFieldsAreSetUp) {
    const auto buttons = runner->scene().FindObjectsOfType<Engine::UI::Button>(true);
    // Keeps the loop below from passing on an empty list.
    ASSERT_GT(buttons.size(), 10U);
    for (const Engine::UI::Button* button : buttons) {
        const auto* sound = button->GetComponent<Common::ButtonAudio>();
        ASSERT_NE(sound, nullptr) << button->gameObject().name();
        EXPECT_NE(sound->audioClip, nullptr) << button->gameObject().name();
    }
    // Return and Escape have a button on every screen that has one to give.
    EXPECT_FALSE(capture->Contains(Engine::LogLevel::Warning, "No button for the keyboard"));
    EXPECT_TRUE(Widget<Engine::UI::Button>("Canvas/SettingsScreen/ConfirmButton").IsSubmit);
    EXPECT_TRUE(Widget<Engine::UI::Button>("Canvas/JoinGroupScreen/HomeButton").IsCancel);
    // Submit and cancel are separate roles: the home button answers Escape but must not take
    // Return as well.
    EXPECT_FALSE(Widget<Engine::UI::Button>("Canvas/JoinGroupScreen/HomeButton").IsSubmit);
    // The name and key fields take no more than the server does.
    const struct {
        const char* path;
        std::size_t byteLimit;
    } LIMITS[] = {
        {"Canvas/SettingsScreen/NameInput", GameScene::NAME_BYTE_LIMIT},
        {"Canvas/CreateGroupScreen/GroupNameInput", GameScene::NAME_BYTE_LIMIT},
        {"Canvas/JoinGroupScreen/GroupKeyInput", GameScene::GROUP_KEY_BYTE_LIMIT},
    };
    for (const auto& [path, byteLimit] : LIMITS) {
        EXPECT_EQ(Widget<Engine::UI::InputField>(path).ByteLimit, byteLimit) << path;
    }
    EXPECT_FALSE(capture->Contains(Engine::LogLevel::Warning, "No text field"));

    // The menu music is already in the log; without clearing it, the first entry below would not
    // be the click.
    Engine::AudioLog::Clear();
    ASSERT_TRUE(Widget<Engine::UI::Button>("Canvas/SettingsScreen/ConfirmButton").Click());
    const auto played = Engine::AudioLog::Entries();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front().ClipName, ScreenBuildHelpers::BUTTON_CLICK_SOUND);
    EXPECT_EQ(played.front().Kind, Engine::AudioPlayKind::OneShot);
}

TEST_F(GameSceneTest, TheSceneTextsReachTheScreens) {
    // The click alone sets the connecting text, so it is checked before a frame runs: the attempt
    // fails in the next one.
    ASSERT_TRUE(Widget<Engine::UI::Button>("Canvas/SettingsScreen/ConfirmButton").Click());
    EXPECT_EQ(Widget<Engine::UI::Text>("Canvas/SettingsScreen/ConnectionInfoText").text(),
              GameScene::CONNECTING_TEXT);
    runner->RunFrame(); // the refused attempt
    EXPECT_EQ(Widget<Engine::UI::Text>("Canvas/SettingsScreen/ErrorText").text(),
              GameScene::CONNECTING_FAILED_TEXT);
    // The last entry, as the music and the button's click are logged before it.
    EXPECT_EQ(Engine::AudioLog::Entries().back().ClipName, "ErrorSound");

    // One distinct, non-empty text per warning.
    WarningOverlay& overlay = WarningOverlay::Instance();
    // A set drops duplicates, so six warnings, 0 to 5, give a size of 6 only if their texts all
    // differ. Two alike would leave 5.
    std::set<std::string> texts;
    for (int warning = 0; warning <= 5; ++warning) {
        overlay.ShowWarning(static_cast<WarningOverlay::Warning>(warning));
        texts.insert(Widget<Engine::UI::Text>("Canvas/WarningOverlay/WarningText").text());
    }
    EXPECT_EQ(texts.size(), 6U);
    EXPECT_FALSE(texts.contains(""));
}

} // namespace
} // namespace SceneTests
