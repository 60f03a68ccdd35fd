/*
 * The tests put a GroupConnection into a small scene, hand it packets through a fake socket
 * client, and check what comes out: calls to the waiting room, join sounds, log lines and the
 * bytes sent. A packet goes from Deliver into the connection's queue, and running frames passes it
 * on to the group connection, which updates its Group and the rows on the screen. Start has to
 * come first in a test that expects reactions, since the group connection listens only between its
 * start and its stop. The loopback tests at the end use a real client and a local server instead,
 * and therefore wait in real time.
 */
#include "group/GroupConnection.h"

#include "common/Audio.h"
#include "connection/Client.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "group/IWaitingRoomScreen.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "protocol/objects/Target.h"
#include "protocol/objects/Vector3.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "testkit/FakeSocketClient.h"
#include "testkit/GroupTestSupport.h"
#include "testkit/RunUntil.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace GroupTests {
namespace {

using namespace std::chrono_literals;
using NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::RunStartPacket;
using NorvanePacketLibrary::Packets::ServerFailMessagePacket;
using NorvanePacketLibrary::Packets::UpdateGroupSizePacket;
using NorvanePacketLibrary::Packets::Objects::Target;

// What the group connection asks of the waiting room, one line per call.
class RecordingWaitingRoom : public IWaitingRoomScreen {
public:
    // Compared as a whole list, so a missing, extra or reordered call fails a test. TakeCalls
    // empties it, which limits each comparison to the calls made since the last one.
    std::vector<std::string> calls;

    // Writes identifier#start index for each member in list order. Member 2 at start index 1
    // followed by member 3 at 2 gives "group: 2#1 3#2".
    void UpdateGroup(std::span<const std::shared_ptr<PlayerData>> playerData) override {
        std::string line = "group:";
        for (const auto& member : playerData) {
            line +=
                " " + std::to_string(member->Identifier) + "#" + std::to_string(member->StartIndex);
        }
        calls.push_back(line);
    }
    // "player: 3 Ready 2/1 45.5 limit 0" reads as member 3, Ready, 2 targets removed of a run
    // limit of 1, last run 45.5 s, no time limit. The int{} keeps the counts printed as numbers
    // even where their type is as small as a character.
    void UpdatePlayerVisuals(const PlayerData& playerData, float runTimeLimit) override {
        std::ostringstream line;
        line << "player: " << playerData.Identifier << " "
             << NorvanePacketLibrary::Packets::ToString(playerData.State) << " "
             << int{playerData.RemovedTargets} << "/" << int{playerData.RunTargetLimit} << " "
             << playerData.LastRunTime << " limit " << runTimeLimit;
        calls.push_back(line.str());
    }
    // The default stream format drops trailing zeros, so expected lines say "74.5" and "0", not
    // "74.500000".
    void UpdateProgressVisuals(std::int32_t removedTargets, float remainingTime) override {
        std::ostringstream line;
        line << "progress: " << removedTargets << " " << remainingTime;
        calls.push_back(line.str());
    }
};

// Identifiers and start indices agree here, so a row such as 2#1 shows that a start index has
// moved. Member 2 is the local player wherever this list is used, and Cleo is Ready from the
// start, unlike the others.
const std::vector<Member> THREE = {
    {"Ann", 1, 1}, {"Runner", 2, 2}, {"Cleo", 3, 3, PlayerState::Ready}};

// The join request for "K3Y9" by "Runner" with identifier 2, as it goes on the wire.
const std::vector<std::uint8_t> REJOIN_FRAME = {0x12, 0x00, 0x04, 0x00, 0x04, 'K', '3', 'Y',  '9',
                                                0x06, 'R',  'u',  'n',  'n',  'e', 'r', 0x02, 0x00};

// The client connection and the group connection on one object ("Network"),
// the audio player, the run data (this player is member 2, 120 s limit) and
// a recording waiting room. Stored settings in memory, user name "Runner".
class GroupConnectionTest : public ::testing::Test {
protected:
    // With hasFakeClient false, `fake` stays null and the test must set a client of its own;
    // Deliver and Reconnect cannot be used then.
    explicit GroupConnectionTest(bool hasFakeClient = true) {
        Engine::Debug::AddSink(capture);
        // In memory; after the capture, which takes its line about having no file.
        prefs = std::make_unique<Engine::PlayerPrefs>("");
        scene->MakeCurrent();
        Persistence::UseStore(prefs.get());
        Persistence::SetUsername("Runner");
        Engine::AudioLog::Clear();
        // The locator captures this fixture, so the destructor has to take it back before `room`
        // goes away.
        IWaitingRoomScreen::SetLocator([this] { return &room; });

        auto& audioObject = scene->CreateGameObject("Audio");
        audioObject.AddComponent<Engine::AudioSource>();
        audioObject.AddComponent<Common::Audio>();
        auto& runData = scene->CreateGameObject("RunData").AddComponent<RunData>();
        runData.PlayerID = 2;
        runData.TargetGoal = 10;
        // Remaining time is counted down from this limit: after a run of 45.5 s the screen is told
        // 120 − 45.5 = 74.5.
        runData.TimeLimit = 120.0F;

        auto& network = scene->CreateGameObject("Network");
        connection = &network.AddComponent<ClientConnection>();
        if (hasFakeClient) {
            auto client = std::make_unique<Testkit::FakeSocketClient>(true);
            // The pointer is taken before the move, which leaves `client` empty. The connection
            // owns the object from then on.
            fake = client.get();
            connection->SetClient(std::move(client));
        }
        groupConnection = &network.AddComponent<GroupConnection>();
        groupConnection->playerJoinedAudio =
            Engine::AudioClip::Create("Joined", 0.2F, Engine::AudioTone{880.0F, 0.3F});
        loop.RunFrame();
    }

    // Tears down in dependency order: the queue is emptied while the scene can still dispatch,
    // then the scene goes, then what its components may use. The first loop also ends once the
    // scene has quit, as the loopback tests make it do, so it cannot wait forever on a queue that
    // is no longer served.
    ~GroupConnectionTest() override {
        // The packet queue is the application's: leave nothing for the next test.
        while (ClientConnection::QueuedPacketCount() > 0 && !scene->hasQuit()) {
            loop.RunFrame();
        }
        // Ends the life of `connection` and `groupConnection`, which belong to the scene's
        // objects. `loop` still refers to the scene, so no frame may run after this.
        scene.reset();
        IWaitingRoomScreen::SetLocator(nullptr);
        Persistence::UseStore(nullptr);
        ClientConnection::ClearEndpointOverride();
        Engine::Debug::RemoveSink(capture);
    }

    // Hands the packet to the connection as the socket would, and runs frames
    // until it has been dispatched.
    void Deliver(std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> packet) {
        fake->RaisePacket(std::move(packet));
        // The count covers the whole queue, so packets left from earlier are dispatched here too,
        // and the caller can check results straight after the call.
        while (ClientConnection::QueuedPacketCount() > 0) {
            loop.RunFrame();
        }
    }
    // Starting fills the rows once. That call is dropped here, so a test sees just what its own
    // packets cause; the test of the start itself calls StartConnection directly.
    void Start(const std::vector<Member>& members = THREE) {
        groupConnection->StartConnection(*GroupInfo(members, 2));
        room.calls.clear();
    }
    std::vector<std::string> TakeCalls() { return std::exchange(room.calls, {}); }
    // Counts since the fixture cleared the log and never resets, so a test expects 1, 2, 3 for
    // successive changes. Joined clips played in another way or at another volume scale are left
    // out.
    int JoinSounds() const {
        int count = 0;
        for (const auto& entry : Engine::AudioLog::Entries()) {
            if (entry.ClipName == "Joined" && entry.Kind == Engine::AudioPlayKind::OneShot &&
                entry.VolumeScale == 1.0F) {
                ++count;
            }
        }
        return count;
    }
    // The connection is back: the client's event, then the frame that notices it.
    void Reconnect() {
        // The frame between the two events matters: without it the connection could be back before
        // any frame saw it gone, and no rejoin would follow.
        fake->RaiseDisconnected();
        loop.RunFrame();
        fake->RaiseConnected();
        loop.RunFrame();
    }

    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<Engine::PlayerPrefs> prefs;
    std::unique_ptr<Engine::Scene> scene{std::make_unique<Engine::Scene>()};
    // Holds a reference to the scene, so it must stay declared after it: members are initialised
    // in the order of their declaration.
    Engine::FrameLoop loop{*scene, std::make_unique<Engine::VirtualTimeSource>()};
    RecordingWaitingRoom room;
    ClientConnection* connection{nullptr};
    Testkit::FakeSocketClient* fake{nullptr};
    GroupConnection* groupConnection{nullptr};
};

TEST_F(GroupConnectionTest, StartBuildsTheGroupAndTheRowsAndStopKeepsTheGroup) {
    EXPECT_EQ(groupConnection->Group(), nullptr);
    EXPECT_EQ(&GroupConnection::Instance(), groupConnection);
    groupConnection->StartConnection(*GroupInfo(THREE, 2, 4, 30.0F));
    const auto group = groupConnection->Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupKey, "K3Y9");
    EXPECT_EQ(group->LocalPlayer->Name, "Runner");
    EXPECT_EQ(group->RemovedTargets, 4);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group: 1#1 2#2 3#3"}));

    groupConnection->StopConnection();
    // The same object, not an equal copy: a stop ends the listening but leaves the group readable.
    EXPECT_EQ(groupConnection->Group(), group);
    // Stopped: the group's packets no longer reach it.
    Deliver(std::make_shared<UpdateGroupSizePacket>("Dana", 4, 4, false));
    EXPECT_EQ(group->PlayerCount(), 3);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(JoinSounds(), 0);
}

TEST_F(GroupConnectionTest, MembershipChangesRebuildTheRowsWithTheJoinSound) {
    Start();
    Deliver(std::make_shared<UpdateGroupSizePacket>("Dana", 4, 4, false));
    EXPECT_EQ(JoinSounds(), 1);
    // A member that leaves sounds the same as one that joins.
    Deliver(std::make_shared<UpdateGroupSizePacket>("Ann", 1, 1, true));
    EXPECT_EQ(JoinSounds(), 2);
    // Dana is appended as 4#4. When Ann leaves, the later start indices close up by one while the
    // identifiers stay: 2#2 becomes 2#1 and 4#4 becomes 4#3.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"group: 1#1 2#2 3#3 4#4", "group: 2#1 3#2 4#3"}));

    // A new group information replaces the group whole.
    const std::shared_ptr<PlayerData> oldCleo = groupConnection->Group()->GetPlayer(3);
    Deliver(GroupInfo({{"Runner", 2, 1}, {"Cleo", 3, 2}}, 2));
    EXPECT_EQ(JoinSounds(), 3);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group: 2#1 3#2"}));
    // Cleo keeps identifier 3 but gets a new object, so a player pointer kept from before the
    // information is out of date. Holding oldCleo keeps its address from being reused, which would
    // make this comparison meaningless.
    EXPECT_NE(groupConnection->Group()->GetPlayer(3), oldCleo);
    EXPECT_EQ(groupConnection->Group()->PlayerCount(), 2);
}

TEST_F(GroupConnectionTest, StateAndRunStartRefreshOneRowAndUnknownMembersNone) {
    Start();
    Deliver(std::make_shared<GroupMemberStatePacket>(PlayerState::Scanning, 1));
    const std::vector<std::shared_ptr<Target>> targets = {
        std::make_shared<Target>(), std::make_shared<Target>(), std::make_shared<Target>()};
    Deliver(std::make_shared<RunStartPacket>(30.0F, 3, targets));
    // Limit 0 in a later state change keeps the run's flag count.
    Deliver(std::make_shared<GroupMemberStatePacket>(PlayerState::Ready, 3));
    Deliver(std::make_shared<GroupMemberStatePacket>(PlayerState::Ready, 9));
    Deliver(std::make_shared<RunStartPacket>(30.0F, 9, targets));
    // A limit that is no duration: the row shows no clock.
    Deliver(std::make_shared<RunStartPacket>(std::numeric_limits<float>::infinity(), 1, targets));
    // Six packets give four rows, as the two for member 9 are dropped. The run's 3 targets become
    // the limit in 0/3, and the time limit is passed with the run start alone: 30 while it begins,
    // 0 for the state change after it. The infinite limit also becomes 0, yet member 1 is still
    // set Running.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "player: 1 Scanning 0/0 0 limit 0",
                               "player: 3 Running 0/3 0 limit 30",
                               "player: 3 Ready 0/3 0 limit 0",
                               "player: 1 Running 0/3 0 limit 0",
                           }));
    EXPECT_TRUE(capture->Contains(Engine::LogLevel::Info, "Ignored the state of unknown member 9"));
    EXPECT_TRUE(
        capture->Contains(Engine::LogLevel::Info, "Ignored the run start of unknown member 9"));
    EXPECT_EQ(groupConnection->Group()->GetPlayer(1)->State, PlayerState::Running);
}

TEST_F(GroupConnectionTest, FinishesAddToTheTotalsAndPassTheRemainingTime) {
    Start();
    // The run start is needed because Cleo begins Ready, and a finish adds to the totals only for
    // a member who is Running. One target makes the run limit 1.
    Deliver(std::make_shared<RunStartPacket>(
        30.0F, 3, std::vector<std::shared_ptr<Target>>{std::make_shared<Target>()}));
    TakeCalls();
    Deliver(std::make_shared<GroupMemberFinishedPacket>(3, 2, 45.5F));
    // An unknown member's finish is ignored with a log line.
    Deliver(std::make_shared<GroupMemberFinishedPacket>(9, 1, 10.0F));
    // The finish reports 2 targets against a limit of 1 and is shown as 2/1, without being cut to
    // the limit. The progress line carries the group's total, 0 + 2, and the time left, 120 − 45.5
    // = 74.5.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "player: 3 Ready 2/1 45.5 limit 0",
                               "progress: 2 74.5",
                           }));
    EXPECT_TRUE(capture->Contains(Engine::LogLevel::Info, "Player with id 9 is not available"));
    EXPECT_EQ(groupConnection->Group()->RemovedTargets, 2);
}

TEST_F(GroupConnectionTest, OneRejoinAfterRepeatedStartsAndNoneAfterStop) {
    // A handler left behind by one of these rounds would show below as a second rejoin frame in
    // `sent`, or as a second row update for Dana's single join.
    for (int i = 0; i < 3; ++i) {
        Start();
        groupConnection->StopConnection();
    }
    Start();
    // A second start without a stop in between registers nothing twice.
    Start();
    Reconnect();
    EXPECT_EQ(fake->sent, (std::vector<std::vector<std::uint8_t>>{REJOIN_FRAME}));
    EXPECT_TRUE(capture->Contains(Engine::LogLevel::Info,
                                  "Client reconnected, try to rejoin the same group"));
    Deliver(std::make_shared<UpdateGroupSizePacket>("Dana", 4, 4, false));
    EXPECT_EQ(TakeCalls().size(), 1U);

    groupConnection->StopConnection();
    fake->sent.clear();
    Reconnect();
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(GroupConnectionTest, TheRejoinIsAskedOnEachConnectionUntilTheServerAnswers) {
    Start();
    int rejoined = 0;
    int refused = 0;
    groupConnection->OnRejoined.Add([&] { ++rejoined; });
    groupConnection->OnRejoinRefused.Add([&] { ++refused; });
    Reconnect();
    Reconnect();
    // The first request got no answer before the connection was lost again, so the second
    // connection asks once more with the same bytes.
    EXPECT_EQ(fake->sent, (std::vector<std::vector<std::uint8_t>>{REJOIN_FRAME, REJOIN_FRAME}));
    Deliver(GroupInfo(THREE, 2));
    // Information and refusals while no rejoin waits are no answer to one.
    Deliver(GroupInfo(THREE, 2));
    Deliver(std::make_shared<ServerFailMessagePacket>(
        ServerFailMessagePacket::FailMessage::InvalidRequest));
    // Three packets have arrived. The first information answered the waiting rejoin and raised the
    // count to 1; the second information and the refusal found none waiting, so they changed
    // neither count and did not end the listening.
    EXPECT_EQ(rejoined, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(groupConnection->IsListening());

    // Refused: the group is gone, and nothing asks for it again.
    Reconnect();
    // The same packet as before, but now a rejoin is waiting. This time it counts as the answer,
    // and the group connection stops listening.
    Deliver(std::make_shared<ServerFailMessagePacket>(
        ServerFailMessagePacket::FailMessage::InvalidRequest));
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(groupConnection->IsListening());
    fake->sent.clear();
    Reconnect();
    EXPECT_TRUE(fake->sent.empty());
}

struct KeyCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    bool isInGroup;
    // All tapped before one single frame, in this order.
    std::vector<Engine::Key> keys;
    int disconnects;
    int reconnects;
    // The texts the group connection itself logs, in the order logged.
    std::vector<std::string> lines;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class DevelopmentKeysTest : public GroupConnectionTest,
                            public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DevelopmentKeysTest, DisconnectAndReconnectOnlyWhileInAGroup) {
    const KeyCase& c = GetParam();
    if (c.isInGroup) {
        Start();
    }
    // Drops what the setup and the start logged, so the lines below stem from the keys alone.
    capture->Clear();
    for (Engine::Key key : c.keys) {
        scene->input().TapKey(key);
    }
    loop.RunFrame();
    EXPECT_EQ(fake->disconnectCount, c.disconnects);
    EXPECT_EQ(fake->reconnectAsyncCount, c.reconnects);
    std::vector<std::string> lines;
    for (const auto& entry : capture->Entries()) {
        // Other components may log about the same disconnect; the context picks out the lines of
        // the group connection.
        if (entry.context.find("(GroupConnection)") != std::string::npos) {
            lines.push_back(entry.text);
        }
    }
    EXPECT_EQ(lines, c.lines);
}

// BothInOneFrame taps key 2 before key 1 and still expects "Disconnect" first, so the order of the
// taps within a frame does not count. NoGroupYet taps both without a start and expects no call and
// no line.
INSTANTIATE_TEST_SUITE_P(
    Keys, DevelopmentKeysTest,
    ::testing::Values(
        KeyCase{"Key1", true, {Engine::Key::Alpha1}, 1, 0, {"Disconnect"}},
        KeyCase{"Key2", true, {Engine::Key::Alpha2}, 0, 1, {"Reconnect"}},
        KeyCase{"BothInOneFrame",
                true,
                {Engine::Key::Alpha2, Engine::Key::Alpha1},
                1,
                1,
                {"Disconnect", "Reconnect"}},
        KeyCase{"OtherDigit", true, {Engine::Key::Alpha3}, 0, 0, {}},
        KeyCase{"NoGroupYet", false, {Engine::Key::Alpha1, Engine::Key::Alpha2}, 0, 0, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Runs the group connection over a real socket. There is no fake client here, so each test sets a
// QuickClient and observes the traffic from the server's side.
class GroupConnectionLoopbackTest : public GroupConnectionTest {
protected:
    GroupConnectionLoopbackTest()
        : GroupConnectionTest(false) {}

    // A real client whose reconnect waits only a moment.
    static constexpr std::chrono::milliseconds QUICK_RECONNECT_DELAY{100};
    // The delay is set before the client ever connects, so the first loss already uses the 100 ms
    // wait.
    static std::unique_ptr<SocketConnection::Client> QuickClient(int port) {
        auto client = std::make_unique<SocketConnection::Client>("127.0.0.1", port);
        client->SetReconnectDelay(QUICK_RECONNECT_DELAY);
        return client;
    }

    // Gives up after 10 s, so a condition that never comes true fails the test instead of hanging
    // it.
    bool RunFramesUntil(const std::function<bool()>& condition) {
        return Testkit::RunFramesUntil([this] { loop.RunFrame(); }, condition, 10s);
    }
    // The condition is never true, so frames run for the whole duration. The result is of no
    // interest and is dropped.
    void RunFramesFor(std::chrono::milliseconds duration) {
        Testkit::RunFramesUntil([this] { loop.RunFrame(); }, [] { return false; }, duration);
    }
};

TEST_F(GroupConnectionLoopbackTest, LostConnectionIsFollowedByOneRejoinWithTheStoredIdentifier) {
    Testkit::TestServer server;
    connection->SetClient(QuickClient(server.Port()));
    ASSERT_TRUE(connection->Client().TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));
    // Lets the connection take in its first connect before the group starts to listen, so that
    // this connect is not followed by a rejoin.
    loop.RunFrame();
    groupConnection->StartConnection(*GroupInfo(THREE, 2));
    ASSERT_TRUE(server.Received().empty());

    server.CloseConnections();
    // Frames go on meanwhile, as in the game: a loss and a reconnect between
    // two frames would go unnoticed.
    ASSERT_TRUE(RunFramesUntil([&] { return !connection->IsConnected(); }));
    // Waits for at least the frame's 18 bytes, since a socket may deliver them in pieces. The
    // comparison below is for equality, so a second request arriving during the extra 300 ms would
    // fail it.
    ASSERT_TRUE(RunFramesUntil([&] { return server.Received().size() >= REJOIN_FRAME.size(); }));
    // Past another reconnect wait of real time: nothing else follows.
    RunFramesFor(QUICK_RECONNECT_DELAY * 3);
    EXPECT_EQ(server.Received(), REJOIN_FRAME);
    // The first connection and one reconnect.
    EXPECT_EQ(server.AcceptCount(), 2);
    scene->Quit();
}

TEST_F(GroupConnectionLoopbackTest, KeyOneDisconnectsAndTheClientsOwnReconnectRejoins) {
    Testkit::TestServer server;
    connection->SetClient(QuickClient(server.Port()));
    ASSERT_TRUE(connection->Client().TryConnect(2s));
    ASSERT_TRUE(server.WaitForAccepts(1));
    loop.RunFrame();
    groupConnection->StartConnection(*GroupInfo(THREE, 2));

    // The loss starts on this side: the server closes nothing, and key 2 is never tapped, so the
    // second accept must come from the client's own reconnect.
    scene->input().TapKey(Engine::Key::Alpha1);
    loop.RunFrame();
    ASSERT_TRUE(RunFramesUntil([&] { return server.Received().size() >= REJOIN_FRAME.size(); }));
    RunFramesFor(QUICK_RECONNECT_DELAY * 3);
    EXPECT_EQ(server.Received(), REJOIN_FRAME);
    EXPECT_EQ(server.AcceptCount(), 2);
    scene->Quit();
}

} // namespace
} // namespace GroupTests
