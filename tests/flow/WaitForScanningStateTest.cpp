/*
 * Follows the waiting room from entry to the start of scanning, with a recording client in place
 * of a socket. A press on the scan button sends this player's state, and the server's echo of it,
 * not the press, moves the machine on to ScanningState. Packets raised on the fake client wait in
 * a queue until frames dispatch them, so Deliver runs frames before a test looks at the result.
 * The rejoin cases check that a request or echo lost with the connection does not leave the player
 * stuck.
 */
#include "flow/WaitForScanningState.h"

#include "common/Audio.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/GameStateMachine.h"
#include "flow/ScanningState.h"
#include "group/GroupConnection.h"
#include "group/IWaitingRoomScreen.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "screens/ScreenStateMachine.h"
#include "screens/WaitingScreen.h"
#include "screens/WaitingScreenBuilder.h"
#include "testkit/FakeSocketClient.h"
#include "testkit/GroupTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FlowTests {
namespace {

using GroupTests::GroupInfo;
using GroupTests::Member;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::PlayerState;

// PlayerStatePacket with Scanning, as it goes on the wire.
const std::vector<std::uint8_t> SCANNING_FRAME = {0x06, 0x00, 0x08, 0x00, 0x01, 0x00};

// Name, identifier and start index of each member. Runner, identifier 2, is the local player.
const std::vector<Member> THREE = {{"Ann", 1, 1}, {"Runner", 2, 2}, {"Cleo", 3, 3}};

// The game's object ("Game": machine, the two scanning states, the client
// connection with a recording client and the group connection), the audio
// player with its music, the run data (this player is member 2) and the
// waiting room under a canvas. Built, one frame run.
class WaitForScanningStateTest : public ::testing::Test {
protected:
    WaitForScanningStateTest() {
        // The sink comes first, so lines logged while the scene is being built are captured too.
        Engine::Debug::AddSink(capture);
        prefs = std::make_unique<Engine::PlayerPrefs>("");
        scene->MakeCurrent();
        Persistence::UseStore(prefs.get());
        Engine::AudioLog::Clear();

        auto& audioObject = scene->CreateGameObject("Audio");
        audioObject.AddComponent<Engine::AudioSource>();
        auto& audio = audioObject.AddComponent<Common::Audio>();
        audio.menuMusic = Engine::AudioClip::Create("MenuMusic", 1.0F, Engine::AudioTone{});
        audio.scanningMusic = Engine::AudioClip::Create("ScanningMusic", 1.0F, Engine::AudioTone{});
        auto& runData = scene->CreateGameObject("RunData").AddComponent<RunData>();
        runData.PlayerID = 2;
        runData.TargetGoal = 10;
        runData.TimeLimit = 120.0F;

        auto& game = scene->CreateGameObject("Game");
        machine = &game.AddComponent<GameStateMachine>();
        state = &game.AddComponent<WaitForScanningState>();
        game.AddComponent<ScanningState>();
        connection = &game.AddComponent<ClientConnection>();
        auto client = std::make_unique<Testkit::FakeSocketClient>(true);
        // The connection takes ownership in the next step, so the plain pointer has to be kept
        // now. It is good for as long as the connection holds this client.
        fake = client.get();
        connection->SetClient(std::move(client));
        game.AddComponent<GroupConnection>();

        auto& canvas = scene->CreateGameObject("Canvas");
        canvas.AddComponent<Engine::UI::Canvas>();
        canvas.AddComponent<Engine::UI::RectTransform>().Stretch();
        WaitingScreenBuilder::BuildWaitingScreen(canvas);
        canvas.AddComponent<ScreenStateMachine>();
        loop.RunFrame();
    }
    // The packet queue belongs to the class and not to an object, so packets left in it would
    // reach the next test. The scene goes before the store and the sink are taken away, because
    // its components may still use them while they are destroyed.
    ~WaitForScanningStateTest() override {
        while (ClientConnection::QueuedPacketCount() > 0) {
            loop.RunFrame();
        }
        scene.reset();
        IWaitingRoomScreen::SetLocator(nullptr);
        Persistence::UseStore(nullptr);
        Engine::Debug::RemoveSink(capture);
    }

    // Enters the state as the game does, with a record around the group information. The 2 matches
    // PlayerID in the run data.
    void Enter() {
        machine->StartState<WaitForScanningState>(
            std::make_shared<WaitForScanningState::WaitForScanningStateData>(GroupInfo(THREE, 2)));
    }
    // Plays the server's message that member playerID is now in the given state. It returns once
    // the queue is empty, so the listeners have run by then.
    void Deliver(PlayerState echoed, std::uint16_t playerID) {
        fake->RaisePacket(std::make_shared<GroupMemberStatePacket>(echoed, playerID));
        while (ClientConnection::QueuedPacketCount() > 0) {
            loop.RunFrame();
        }
    }
    // Returns whether the button took the press, which lets a test see that it is locked.
    bool ClickScan() {
        return scene->Find("Canvas/WaitingScreen/PrepareButton")
            ->GetComponent<Engine::UI::Button>()
            ->Click();
    }
    std::string Label(const std::string& path) const {
        return scene->Find("Canvas/WaitingScreen/" + path)
            ->GetComponent<Engine::UI::Text>()
            ->text();
    }
    // Lists the clips played as main music in the order they started; one-shot sounds are left
    // out.
    std::vector<std::string> MusicPlayed() const {
        std::vector<std::string> clips;
        for (const auto& entry : Engine::AudioLog::Entries()) {
            if (entry.Kind == Engine::AudioPlayKind::Main) {
                clips.push_back(entry.ClipName);
            }
        }
        return clips;
    }

    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<Engine::PlayerPrefs> prefs;
    // Declared before the loop, which is built with a reference to it.
    std::unique_ptr<Engine::Scene> scene{std::make_unique<Engine::Scene>()};
    Engine::FrameLoop loop{*scene, std::make_unique<Engine::VirtualTimeSource>()};
    // These four point to objects owned by the scene or, for the fake, by the connection. They are
    // not to be used after the scene is reset.
    GameStateMachine* machine{nullptr};
    WaitForScanningState* state{nullptr};
    ClientConnection* connection{nullptr};
    Testkit::FakeSocketClient* fake{nullptr};
};

TEST_F(WaitForScanningStateTest, EntryStartsTheGroupAndShowsTheWaitingRoomWithoutSending) {
    Enter();
    EXPECT_TRUE(machine->StateIsActive<WaitForScanningState>());
    EXPECT_EQ(state->AreaSize().x, 4.0F);
    EXPECT_EQ(state->AreaSize().y, 6.0F);
    ASSERT_NE(GroupConnection::Instance().Group(), nullptr);
    EXPECT_EQ(GroupConnection::Instance().Group()->GroupKey, "K3Y9");
    EXPECT_TRUE(GroupConnection::Instance().IsListening());
    EXPECT_TRUE(WaitingScreen::Instance()->IsShowing());
    EXPECT_EQ(Label("GroupKeyText"), "#K3Y9");
    EXPECT_EQ(Label("PlayerCountText"), "3/4");
    // The 10 is the TargetGoal put into the run data.
    EXPECT_EQ(Label("TargetProgressText"), "0/10");
    EXPECT_TRUE(fake->sent.empty());
    // The lobby's music goes on.
    EXPECT_TRUE(MusicPlayed().empty());
}

TEST_F(WaitForScanningStateTest, ScanPressSendsTheStateAndOnlyTheOwnEchoEntersScanning) {
    Enter();
    // An echo before the press is not waited for.
    Deliver(PlayerState::Scanning, 2);
    EXPECT_TRUE(machine->StateIsActive<WaitForScanningState>());

    ASSERT_TRUE(ClickScan());
    EXPECT_EQ(fake->sent, (std::vector<std::vector<std::uint8_t>>{SCANNING_FRAME}));
    // The first press locks the button, so waiting for the echo cannot send the state twice.
    EXPECT_FALSE(ClickScan());

    // One echo has the right state but another player, the next the right player but another
    // state. Neither may start the scan.
    Deliver(PlayerState::Scanning, 3);
    Deliver(PlayerState::Ready, 2);
    EXPECT_TRUE(machine->StateIsActive<WaitForScanningState>());
    // Member 3's packet did arrive and changed its row; the state alone passed it over.
    EXPECT_EQ(Label("PlayerList/Player3/PlayerStateText"), "Scanning");

    Deliver(PlayerState::Scanning, 2);
    EXPECT_TRUE(machine->StateIsActive<ScanningState>());
    // The group connection saw the echo first.
    EXPECT_EQ(Label("PlayerList/LocalPlayer/PlayerStateText"), "Scanning");
    EXPECT_EQ(MusicPlayed(), (std::vector<std::string>{"ScanningMusic"}));

    // The listener left with the state: a repeated echo enters nothing again.
    Deliver(PlayerState::Scanning, 2);
    EXPECT_EQ(MusicPlayed(), (std::vector<std::string>{"ScanningMusic"}));
    EXPECT_EQ(fake->sent.size(), 1U);
}

// The scan pressed while the connection is down, or its echo lost with the
// connection: after the rejoin the state is asked again, unless the
// rejoin's information already shows this player scanning.
struct ScanAfterRejoin {
    // Used as the suffix of the test's name.
    const char* name;
    // What the rejoin's information says about this player, and so whether the request had reached
    // the server.
    PlayerState onTheServer;
    bool isAskedAgain;
};

// The base is already a test fixture, so the parameter comes in through WithParamInterface and not
// through TestWithParam, which would bring a second one.
class ScanAfterRejoinTest : public WaitForScanningStateTest,
                            public ::testing::WithParamInterface<ScanAfterRejoin> {};

TEST_P(ScanAfterRejoinTest, GoesOnToScanning) {
    Enter();
    ASSERT_TRUE(ClickScan());
    // The loss and the return each get a frame. Raised together, they could pass without the loss
    // being noticed, and no rejoin would follow.
    fake->RaiseDisconnected();
    loop.RunFrame();
    fake->RaiseConnected();
    loop.RunFrame();
    ASSERT_EQ(fake->sent.size(), 2U); // the press and the rejoin
    // Byte 2 is the low byte of the packet id, after the two length bytes; 4 is the request to
    // join.
    EXPECT_EQ(fake->sent[1][2], 4);

    std::vector<Member> members = THREE;
    // Index 1 is Runner, the local player. The change is made to a copy, as THREE is shared by the
    // tests.
    members[1].state = GetParam().onTheServer;
    fake->RaisePacket(GroupInfo(members, 2));
    while (ClientConnection::QueuedPacketCount() > 0) {
        loop.RunFrame();
    }
    // In the EchoLost case the information itself stands in for the echo: two frames in all and
    // straight on to scanning. In the RequestLost case a third frame repeats the state, and its
    // echo is needed as before.
    if (GetParam().isAskedAgain) {
        ASSERT_EQ(fake->sent.size(), 3U);
        EXPECT_EQ(fake->sent[2], SCANNING_FRAME);
        Deliver(PlayerState::Scanning, 2);
    } else {
        EXPECT_EQ(fake->sent.size(), 2U);
    }
    EXPECT_TRUE(machine->StateIsActive<ScanningState>());
}

INSTANTIATE_TEST_SUITE_P(
    WaitForScanningState, ScanAfterRejoinTest,
    ::testing::Values(ScanAfterRejoin{"EchoLost", PlayerState::Scanning, false},
                      ScanAfterRejoin{"RequestLost", PlayerState::Idle, true}),
    [](const ::testing::TestParamInfo<ScanAfterRejoin>& info) { return info.param.name; });

TEST_F(WaitForScanningStateTest, GroupInformationWithoutAreaSizeStillOpensTheWaitingRoom) {
    auto info = GroupInfo(THREE, 2);
    // Without an area size the state has to log a warning and still do the rest of its entry: show
    // the screen and start listening.
    info->AreaSize = nullptr;
    machine->StartState<WaitForScanningState>(
        std::make_shared<WaitForScanningState::WaitForScanningStateData>(info));
    EXPECT_TRUE(
        capture->Contains(Engine::LogLevel::Warning, "The group information has no area size"));
    EXPECT_TRUE(WaitingScreen::Instance()->IsShowing());
    EXPECT_TRUE(GroupConnection::Instance().IsListening());
}

} // namespace
} // namespace FlowTests
