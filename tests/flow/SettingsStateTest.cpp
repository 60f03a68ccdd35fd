/*
 * Tests how the settings screen stores the player's name, connects, sends the version and reacts
 * to the server's verdict. Most tests press connect, wait until the server holds the version frame
 * and then answer with success or a failure. Success leads to GroupConnectionState, an outdated
 * version locks the controls for good, and other refusals or no verdict at all allow another try.
 * Verdict time-outs are passed by running frames on the virtual clock, while reconnects need real
 * time.
 */
#include "flow/SettingsState.h"

#include "LobbyTestSupport.h"
#include "engine/Application.h"
#include "engine/audio/AudioLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "group/Persistence.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FlowTests {
namespace {

using NorvanePacketLibrary::Packets::ServerFailMessagePacket;
using NorvanePacketLibrary::Packets::ServerSuccessMessagePacket;
using FailMessage = ServerFailMessagePacket::FailMessage;

constexpr const char* NAME_INPUT = "Canvas/SettingsScreen/NameInput";
constexpr const char* CONFIRM = "Canvas/SettingsScreen/ConfirmButton";
constexpr const char* INFO_TEXT = "Canvas/SettingsScreen/ConnectionInfoText";
constexpr const char* ERROR_TEXT = "Canvas/SettingsScreen/ErrorText";

// Writes the low byte first, whatever the host's byte order. Going through the unsigned type keeps
// the bit pattern of negative values: 258 gives 2, 1, 0, 0 and -1 gives four bytes of 255.
void AppendInt32(Bytes& bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// VersionPacket (id 22) of the build's version text, written out by hand:
// major, minor, then the fourth part as Patch and the third as Build, -1
// for a part the text does not have.
Bytes ExpectedVersionFrame() {
    std::vector<std::int32_t> parts;
    std::string_view text = Engine::Application::version();
    // Cuts one part off the front in each round; without a further dot the rest becomes empty and
    // the loop ends. A part that does not start with a number counts as 0, because from_chars then
    // leaves the value as it was.
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        std::int32_t value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        parts.push_back(value);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    // Pads to four parts and also drops any beyond the fourth. The text "1.2.3" becomes 1, 2, 3,
    // -1 and is sent in the order 1, 2, -1, 3.
    parts.resize(4, -1);
    // Size and id are two bytes each, low byte first: 4 bytes of header and four 4-byte numbers
    // make 20.
    Bytes frame{20, 0, 22, 0};
    for (const std::int32_t value : {parts[0], parts[1], parts[3], parts[2]}) {
        AppendInt32(frame, value);
    }
    return frame;
}

class SettingsStateTest : public ::testing::Test {
protected:
    // Not the opposite of AreControlsLocked: with just one of the two controls locked, both
    // functions return false, so a half-locked screen fails either check.
    bool AreControlsInteractable() const {
        return fixture.Widget<Engine::UI::InputField>(NAME_INPUT).isInteractable() &&
               fixture.Widget<Engine::UI::Button>(CONFIRM).isInteractable();
    }
    bool AreControlsLocked() const {
        return !fixture.Widget<Engine::UI::InputField>(NAME_INPUT).isInteractable() &&
               !fixture.Widget<Engine::UI::Button>(CONFIRM).isInteractable();
    }
    // Connect pressed; the version has arrived at the server.
    void ConnectAndSendVersion() {
        // The ASSERT macros return from the enclosing function, which is why this helper has to be
        // void.
        ASSERT_TRUE(fixture.Click(CONFIRM));
        ASSERT_TRUE(fixture.WaitForSent(1));
    }

    // GoogleTest builds a new test object for each test, so each one starts with its own scene,
    // server and count of sent frames.
    LobbyFixture fixture;
};

TEST_F(SettingsStateTest, EntryShowsTheSettingsScreenAndPlaysTheMenuMusic) {
    EXPECT_EQ(fixture.machine->CurrentStateName(), "SettingsState");
    EXPECT_EQ(fixture.ActiveScreen(), "SettingsScreen");
    // Only the last entry is checked, so clips started earlier would not matter.
    const auto played = Engine::AudioLog::Entries();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().ClipName, "menu music");
    EXPECT_EQ(played.back().Kind, Engine::AudioPlayKind::Main);
}

TEST_F(SettingsStateTest, EveryEditOfTheNameIsStoredAtOnceTheEmptyNameToo) {
    ASSERT_TRUE(fixture.Type(NAME_INPUT, "Ada"));
    EXPECT_EQ(fixture.prefs->GetString("username"), "Ada");
    ASSERT_TRUE(fixture.Type(NAME_INPUT, ""));
    EXPECT_EQ(fixture.prefs->GetString("username"), "");
    // Tells a stored empty name from a key that was removed.
    EXPECT_TRUE(fixture.prefs->HasKey("username"));
}

TEST_F(SettingsStateTest, ConnectShowsTheTextAFrameBeforeTheAttemptThenSendsTheVersion) {
    // No frame runs between the click and the next checks, so they see the screen exactly as the
    // click left it.
    ASSERT_TRUE(fixture.Click(CONFIRM));
    EXPECT_EQ(fixture.Text(INFO_TEXT), CONNECTING);
    // The blocking attempt waits for the next frame.
    EXPECT_FALSE(fixture.connection->Client().IsConnected());
    EXPECT_TRUE(AreControlsLocked());

    fixture.RunFrames(1);
    // TryConnect has returned: the server has the connection (its accept may
    // still be on its way).
    EXPECT_TRUE(fixture.connection->Client().IsConnected());
    ASSERT_TRUE(fixture.WaitForSent(1));
    // Comparing the whole list also proves that nothing was sent besides the version.
    EXPECT_EQ(fixture.Sent(), std::vector<Bytes>{ExpectedVersionFrame()});
    EXPECT_EQ(fixture.machine->CurrentStateName(), "SettingsState");
    EXPECT_EQ(fixture.Text(INFO_TEXT), CONNECTING); // waiting for the verdict

    // Answer returns only after the packet was dispatched and a further frame has run, so the
    // state can be checked at once.
    fixture.Answer(ServerSuccessMessagePacket("welcome"));
    EXPECT_EQ(fixture.machine->CurrentStateName(), "GroupConnectionState");
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_FALSE(fixture.IsShown("Canvas/SettingsScreen"));
}

TEST_F(SettingsStateTest, AConnectionLostBeforeTheVerdictCarriesTheVersionAgain) {
    ConnectAndSendVersion();
    fixture.server.CloseConnections();
    // The client reconnects by itself after its delay.
    ASSERT_TRUE(fixture.RunUntil([&] { return fixture.Sent().size() == 2; }, 4s));
    // Sent spans both connections: index 0 is the frame from before the cut, index 1 the one sent
    // after the reconnect.
    EXPECT_EQ(fixture.Sent().at(1), ExpectedVersionFrame());
    EXPECT_EQ(fixture.server.AcceptCount(), 2);

    fixture.Answer(ServerSuccessMessagePacket("welcome"));
    EXPECT_EQ(fixture.machine->CurrentStateName(), "GroupConnectionState");
}

TEST_F(SettingsStateTest, WithoutAVerdictThePlayerMayTryAgain) {
    ConnectAndSendVersion();
    // Game time; the fixture's clock runs 60 frames a second.
    fixture.RunFrames(static_cast<int>(SettingsState::VERDICT_TIMEOUT * 60.0F) + 5);
    EXPECT_EQ(fixture.Text(ERROR_TEXT), CONNECTING_FAILED);
    EXPECT_TRUE(AreControlsInteractable());

    ASSERT_TRUE(fixture.Click(CONFIRM));
    // The count includes the first attempt, so 2 means that the retry has sent a frame of its own.
    ASSERT_TRUE(fixture.WaitForSent(2));
    fixture.Answer(ServerSuccessMessagePacket("welcome"));
    EXPECT_EQ(fixture.machine->CurrentStateName(), "GroupConnectionState");
}

TEST_F(SettingsStateTest, AnOutdatedVersionStopsTheClientForGood) {
    ConnectAndSendVersion();
    fixture.Answer(ServerFailMessagePacket(FailMessage::VersionOutOfDate));
    EXPECT_EQ(fixture.Text(ERROR_TEXT), VERSION_OUT_OF_DATE);
    EXPECT_EQ(fixture.Text(INFO_TEXT), "");
    EXPECT_TRUE(AreControlsLocked());
    // Click reports false for a control that cannot be operated, so this checks the lock from the
    // player's side too.
    EXPECT_FALSE(fixture.Click(CONFIRM));

    fixture.server.CloseConnections();
    // Five reconnect delays of 100 ms are 500 ms, enough for an automatic reconnect to show. The
    // accept count must still be 1 afterwards.
    fixture.RunFor(5 * SceneFixture::RECONNECT_DELAY);
    EXPECT_EQ(fixture.server.AcceptCount(), 1);
    EXPECT_FALSE(fixture.connection->IsConnected());
    EXPECT_EQ(fixture.machine->CurrentStateName(), "SettingsState");
}

// A refusal that follows the verdict, and the verdict's time-out, change
// nothing: the version stays out of date and connect stays locked.
TEST_F(SettingsStateTest, AnOutdatedVersionStaysTheLastWord) {
    ConnectAndSendVersion();
    // Both refusals go out in a single send, the verdict first, so the second follows without a
    // pause in which the test could step in.
    Bytes frames = Frame(ServerFailMessagePacket(FailMessage::VersionOutOfDate));
    const Bytes later = Frame(ServerFailMessagePacket(FailMessage::InvalidRequest, "later"));
    frames.insert(frames.end(), later.begin(), later.end());
    fixture.server.Send(frames);
    ASSERT_TRUE(fixture.RunUntil([&] { return fixture.Text(ERROR_TEXT) == VERSION_OUT_OF_DATE; }));
    // Two waits for two clocks: real time for the second refusal to arrive, then game time for the
    // verdict's time-out to pass. Either could replace the error text if the state still reacted.
    fixture.RunFor(300ms);
    fixture.RunFrames(static_cast<int>(SettingsState::VERDICT_TIMEOUT * 60.0F) + 5);
    EXPECT_EQ(fixture.Text(ERROR_TEXT), VERSION_OUT_OF_DATE);
    EXPECT_TRUE(AreControlsLocked());
}

// A refusal and the complete line the client is expected to log for it at Info level.
struct RefusalCase {
    FailMessage message;
    const char* logLine;
};

// Carries the parameter only; the test body creates its own LobbyFixture, as this class does not
// derive from SettingsStateTest.
class OtherRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OtherRefusals, LetThePlayerRetryOnTheOpenConnection) {
    LobbyFixture fixture;
    ASSERT_TRUE(fixture.Click(CONFIRM));
    ASSERT_TRUE(fixture.WaitForSent(1));

    fixture.Answer(ServerFailMessagePacket(GetParam().message, "not now"));
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Info, GetParam().logLine));
    EXPECT_EQ(fixture.Text(ERROR_TEXT), CONNECTING_FAILED);
    EXPECT_TRUE(fixture.Widget<Engine::UI::Button>(CONFIRM).isInteractable());
    EXPECT_TRUE(fixture.connection->IsConnected());

    // The retry asks again on the connection that is open.
    ASSERT_TRUE(fixture.Click(CONFIRM));
    // Together with the accept count of 1 below, this shows that the version was sent a second
    // time without a new connection.
    ASSERT_TRUE(fixture.WaitForSent(2));
    EXPECT_EQ(fixture.Sent().at(1), ExpectedVersionFrame());
    EXPECT_EQ(fixture.Text(INFO_TEXT), CONNECTING);
    EXPECT_EQ(fixture.server.AcceptCount(), 1);

    fixture.Answer(ServerSuccessMessagePacket("welcome"));
    EXPECT_EQ(fixture.machine->CurrentStateName(), "GroupConnectionState");
}

// The value 42 covers a message that is logged by its number, where the other two are logged by
// name.
INSTANTIATE_TEST_SUITE_P(
    SettingsState, OtherRefusals,
    ::testing::Values(
        RefusalCase{FailMessage::InvalidRequest,
                    "Received unexpected ServerFailMessage 'InvalidRequest': 'not now', don't "
                    "know what to do."},
        RefusalCase{FailMessage::GroupIsFull,
                    "Received unexpected ServerFailMessage 'GroupIsFull': 'not now', don't know "
                    "what to do."},
        RefusalCase{static_cast<FailMessage>(42),
                    "Received unexpected ServerFailMessage '42': 'not now', don't know what to "
                    "do."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // Becomes part of the test's name, for example MessageGroupIsFull. GoogleTest needs these
        // to be unique within the suite and free of spaces and punctuation.
        return "Message" + NorvanePacketLibrary::Packets::ToString(info.param.message);
    });

// A plain TEST, because the fixture needs a port other than its server's. The port object is
// declared first and so outlives the fixture that uses it.
TEST(SettingsStateConnect, AFailedAttemptShowsTheFailureAndUnlocksTheControls) {
    Testkit::ClosedPort closed;
    LobbyFixture fixture(LobbyFixture::Options{{}, closed.Port()});
    ASSERT_TRUE(fixture.Click(CONFIRM));
    // The click only shows the text and the attempt is made in the next frame; the second frame
    // leaves room for the failure to reach the screen.
    fixture.RunFrames(2);
    EXPECT_EQ(fixture.Text(ERROR_TEXT), CONNECTING_FAILED);
    EXPECT_EQ(fixture.Text(INFO_TEXT), "");
    EXPECT_TRUE(fixture.Widget<Engine::UI::InputField>(NAME_INPUT).isInteractable());
    EXPECT_TRUE(fixture.Widget<Engine::UI::Button>(CONFIRM).isInteractable());
    EXPECT_EQ(fixture.machine->CurrentStateName(), "SettingsState");
}

} // namespace
} // namespace FlowTests
