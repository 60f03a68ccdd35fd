/*
 * Drives the planner form through PlannerFixture and checks what comes out of it: the parsed
 * event, the log, the status line, the settings file and the bytes a server receives. The offline
 * tests point the planner at a closed port and read the form or the event built from it. The
 * connected tests submit to a loopback server, decode the frames it received and send answers
 * back. Answers and connection changes show up while the planner's frames run, so those tests call
 * RunFor or RunUntil before they read the status. Loops over a table clear the log capture for
 * each row, so an earlier row's error cannot satisfy a later check.
 */
#include "planner/EventPlanner.h"

#include "planner/PlannerTestSupport.h"
#include "protocol/objects/Event.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "scenes/PlannerScene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace PlannerTests {
namespace {

using Engine::LogLevel;
using NorvanePacketLibrary::Packets::CreateEventPacket;
using NorvanePacketLibrary::Packets::ServerFailMessagePacket;
using NorvanePacketLibrary::Packets::ServerSuccessMessagePacket;
using NorvanePacketLibrary::Packets::Objects::Event;

// Base64 of HMAC-SHA1, computed here rather than by the packet library.
std::string HmacSha1Base64(const std::string& key, const std::string& message) {
    // HMAC fills 20 bytes for SHA-1 and reports that count in digestLength; the buffer has room
    // for the largest digest OpenSSL produces.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
         &digestLength);
    unsigned char text[64];
    // Base64 turns each started group of 3 bytes into 4 characters, so 20 bytes become 28, and
    // with the closing NUL 29 of the 64 bytes are used. The returned length leaves the NUL out, so
    // the string does not carry it.
    const int length = EVP_EncodeBlock(text, digest, static_cast<int>(digestLength));
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::int64_t UnixMilliseconds(std::chrono::sys_days day, std::chrono::minutes timeOfDay) {
    // A sys_days value counts from 1970-01-01 UTC, so no time zone enters the result: 29 July 2020
    // with 14 h 30 min gives 1596033000000.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               (day + timeOfDay).time_since_epoch())
        .count();
}

// Nothing listens on a refusing port, so the form stays offline.
struct OfflinePlanner : ::testing::Test {
    // The folder must stay declared before settingsFile, whose initialiser reads its path. A test
    // declares its PlannerFixture locally, so the planner is gone before the folder and the port
    // are released.
    const Testkit::ScratchFolder folder{"planner"};
    const Testkit::ClosedPort port;
    std::filesystem::path settingsFile{folder.Path() / "settings.json"};
};

struct ScheduleCase {
    const char* date;
    const char* time;
    const char* duration;
    // In a failing row this names the one field at fault; the other two texts parse, so the error
    // can be pinned to that field.
    const char* start; // ISO text of the UTC start, or the failing field's object name
    const char* end;   // nullptr for a failure
};

// Minutes of a duration may exceed 59: 10:00 plus "0:90" ends at 11:30. Blanks around the parts
// are accepted, and a fourth date part or a seconds part is ignored, so "9:05:59" starts at
// 09:05:00. An end past the year 9999 is blamed on the duration. The huge durations are picked to
// look harmless if the sum wraps: 512409558 h 36 min is 2^64 ticks plus about 59 min 49 s, so a
// wrapped end would fall within an hour after the start.
const ScheduleCase SCHEDULE_CASES[] = {
    {"29/7/2020", "14:30", "1:30", "2020-07-29T14:30:00.000Z", "2020-07-29T16:00:00.000Z"},
    {"1/1/2021", "23:45", "0:30", "2021-01-01T23:45:00.000Z", "2021-01-02T00:15:00.000Z"},
    {"1/1/2021", "10:00", "0:90", "2021-01-01T10:00:00.000Z", "2021-01-01T11:30:00.000Z"},
    {"31/12/2021", "23:00", "2:00", "2021-12-31T23:00:00.000Z", "2022-01-01T01:00:00.000Z"},
    {"29/2/2024", "00:00", "24:00", "2024-02-29T00:00:00.000Z", "2024-03-01T00:00:00.000Z"},
    {" 5 / 6 / 2022/7", "9:05:59", "1:0:9", "2022-06-05T09:05:00.000Z", "2022-06-05T10:05:00.000Z"},
    {"31/2/2021", "14:30", "1:30", "StartDateInput", nullptr},
    {"29/2/2021", "14:30", "1:30", "StartDateInput", nullptr},
    {"29/7", "14:30", "1:30", "StartDateInput", nullptr},
    {"29/July/2020", "14:30", "1:30", "StartDateInput", nullptr},
    {"", "14:30", "1:30", "StartDateInput", nullptr},
    {"29/7/2020", "14", "1:30", "StartTimeInput", nullptr},
    {"29/7/2020", "24:00", "1:30", "StartTimeInput", nullptr},
    {"29/7/2020", "14:60", "1:30", "StartTimeInput", nullptr},
    {"29/7/2020", "14:30", "90", "DurationInput", nullptr},
    {"29/7/2020", "14:30", "1:half", "DurationInput", nullptr},
    {"31/12/9999", "23:00", "2:00", "DurationInput", nullptr},
    // Ends whose count of 100 ns ticks does not fit in 64 bits.
    {"1/1/2021", "10:00", "512409558:36", "DurationInput", nullptr},
    {"1/1/2021", "10:00", "512409557:36", "DurationInput", nullptr},
    {"1/1/2021", "10:00", "-512409558:36", "DurationInput", nullptr},
    {"1/1/2021", "10:00", "2147483647:2147483647", "DurationInput", nullptr},
};

// One planner serves all rows. That works because each row writes all three schedule fields, while
// the other fields keep their valid defaults.
TEST_F(OfflinePlanner, StartAndEndAreTheTypedUtcTimesPlusTheDuration) {
    PlannerFixture fixture(settingsFile, port.Port());
    for (const ScheduleCase& c : SCHEDULE_CASES) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time + " " + c.duration);
        fixture.Field(PlannerScene::START_DATE_INPUT).SetText(c.date);
        fixture.Field(PlannerScene::START_TIME_INPUT).SetText(c.time);
        fixture.Field(PlannerScene::DURATION_INPUT).SetText(c.duration);
        // Without this, the error of an earlier row with the same field and text could make the
        // Contains check pass.
        fixture.capture->Clear();
        const auto event = fixture.Planner().CreateEventFromForm();
        if (c.end != nullptr) {
            // Has to be fatal, because the next lines dereference the event; a failure here skips
            // the remaining rows.
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->StartTime.ToIsoString(), c.start);
            EXPECT_EQ(event->EndTime.ToIsoString(), c.end);
            EXPECT_EQ(event->StartTime.Kind(), Support::DateTimeKind::Utc);
        } else {
            EXPECT_EQ(event, nullptr);
            // The error names the field and the text that failed.
            const std::string field = c.start;
            // Picks the text that was typed into the failing field, so the row "31/2/2021" must
            // log StartDateInput "31/2/2021", quotes included.
            const char* text = field == "StartDateInput"   ? c.date
                               : field == "StartTimeInput" ? c.time
                                                           : c.duration;
            EXPECT_TRUE(fixture.capture->Contains(LogLevel::Error, field + " \"" + text + "\""));
        }
    }
}

struct NumberCase {
    std::string_view path;
    const char* text;
    bool isValid;
};

// The limits 255 and 65535 are the largest values of unsigned 8-bit and 16-bit integers, and each
// is paired with the first value beyond it. A comma is read as a decimal point, which makes "4,5"
// valid and gives "1,000.5" two points. Exponents and blanks inside a number are refused.
const NumberCase NUMBER_CASES[] = {
    {PlannerScene::RUN_TARGET_LIMIT_INPUT, "255", true},
    {PlannerScene::RUN_TARGET_LIMIT_INPUT, "256", false},
    {PlannerScene::RUN_TARGET_LIMIT_INPUT, "-1", false},
    {PlannerScene::RUN_TARGET_LIMIT_INPUT, "4.5", false},
    {PlannerScene::GROUP_TARGET_COUNT_INPUT, "65535", true},
    {PlannerScene::GROUP_TARGET_COUNT_INPUT, "65536", false},
    {PlannerScene::GROUP_TIME_LIMIT_INPUT, "", false},
    {PlannerScene::RUN_TIME_LIMIT_INPUT, "1e3", false},
    {PlannerScene::WIDTH_INPUT, "abc", false},
    {PlannerScene::MAX_Y_INPUT, "1,000.5", false},
    // Heights that a player can reach, and those just past them.
    {PlannerScene::MIN_Y_INPUT, "0.5", true},
    {PlannerScene::MAX_Y_INPUT, "2", true},
    {PlannerScene::MIN_Y_INPUT, "0.49", false},
    {PlannerScene::MAX_Y_INPUT, "2.01", false},
    {PlannerScene::MIN_Y_INPUT, "", false},
    {PlannerScene::MAX_Y_INPUT, "NaN", false},
    // Both kinds of field take the same blanks around the number.
    {PlannerScene::GROUP_TARGET_COUNT_INPUT, "\t40\r\n", true},
    {PlannerScene::WIDTH_INPUT, "\t4,5\r\n", true},
    {PlannerScene::RUN_TIME_LIMIT_INPUT, "6 0", false},
};

TEST_F(OfflinePlanner, CountsAndLimitsParseAtTheirFieldsWidths) {
    PlannerFixture fixture(settingsFile, port.Port());
    for (const NumberCase& c : NUMBER_CASES) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.text);
        Engine::UI::InputField& field = fixture.Field(c.path);
        // Each row tests one field against an otherwise valid form. Without putting the old text
        // back, the "256" left in the run limit would make every later row fail.
        const std::string previous = field.text();
        field.SetText(c.text);
        fixture.capture->Clear();
        const auto event = fixture.Planner().CreateEventFromForm();
        EXPECT_EQ(event != nullptr, c.isValid);
        if (!c.isValid) {
            // The log is matched up to the end of the typed text, without the closing quote; the
            // status line below must show the closing quote as well.
            EXPECT_TRUE(fixture.capture->Contains(LogLevel::Error, field.name() + " \"" + c.text));
            EXPECT_NE(fixture.Status().find(std::string("\"") + c.text + "\""), std::string::npos);
        }
        field.SetText(previous);
    }
    // The loop has restored every field, so apart from these two edits the event is built from the
    // defaults: length 3, heights 0.8 and 1.6, run time 60. Width becomes X of the area and length
    // becomes Y.
    fixture.Field(PlannerScene::RUN_TARGET_LIMIT_INPUT).SetText("255");
    fixture.Field(PlannerScene::WIDTH_INPUT).SetText("4,5");
    const auto event = fixture.Planner().CreateEventFromForm();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->EventId, 0);
    EXPECT_EQ(event->RunTargetLimit, 255);
    EXPECT_FLOAT_EQ(event->AreaSize->X, 4.5f);
    EXPECT_FLOAT_EQ(event->AreaSize->Y, 3.0f);
    EXPECT_FLOAT_EQ(event->MinTargetHeight, 0.8f);
    EXPECT_FLOAT_EQ(event->MaxTargetHeight, 1.6f);
    EXPECT_EQ(event->RunTimeLimit, 60);
}

// A comma is never a thousands separator here, so "1,000" is 1 and not 1000. An empty text parses
// to 0, yet the form still refuses an empty height, as the table above shows, 0 being below the
// lowest accepted height of 0.5.
TEST(ParseToFloat, CommasArePointsAndEmptyIsZero) {
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"-1,25", -1.25f},
        {".75", 0.75f},
        {",75", 0.75f},
        {"1,5", 1.5f},
        {"1.5", 1.5f},
        {"1,000", 1.0f},
        {"1,000.5", std::nullopt},
        {"", 0.0f},
        {"abc", std::nullopt},
        {"1.5m", std::nullopt},
        // Nearer to the float above 1 than to 1, though a double would round
        // it to the midpoint and then to 1.
        {"1.00000005960464477550", std::nextafter(1.0F, 2.0F)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Compares exactly, and a nullopt equals only another nullopt. EXPECT_FLOAT_EQ would not
        // do, since it accepts neighbouring floats and so could not tell 1 from the next float
        // above it.
        EXPECT_EQ(EventPlanner::ParseToFloat(text), expected);
    }
}

// The stored file starts with an empty event name and a key the planner does not own. The empty
// name must give way to the default, and the other key must survive the rewrite.
TEST_F(OfflinePlanner, FirstStartShowsTheDefaultsAndAClosedFormKeepsSevenFields) {
    {
        // An empty stored text counts as nothing stored.
        std::ofstream(settingsFile) << R"({"EventNameInput": "", "username": "runner"})";
    }
    {
        // This scope ends the first planner before the settings file is read back.
        PlannerFixture fixture(settingsFile, port.Port());
        const std::pair<std::string_view, std::string_view> shown[] = {
            {PlannerScene::EVENT_NAME_INPUT, "EventName"},
            {PlannerScene::GROUP_TARGET_COUNT_INPUT, "40"},
            {PlannerScene::GROUP_TIME_LIMIT_INPUT, "300"},
            {PlannerScene::RUN_TARGET_LIMIT_INPUT, "4"},
            {PlannerScene::RUN_TIME_LIMIT_INPUT, "60"},
            {PlannerScene::WIDTH_INPUT, "3"},
            {PlannerScene::LENGTH_INPUT, "3"},
            {PlannerScene::MIN_Y_INPUT, "0.8"},
            {PlannerScene::MAX_Y_INPUT, "1.6"},
            {PlannerScene::START_DATE_INPUT, "29/7/2020"},
            {PlannerScene::START_TIME_INPUT, "14:30"},
            {PlannerScene::DURATION_INPUT, "1:30"},
            {PlannerScene::PASSWORD_INPUT, ""},
        };
        for (const auto& [path, text] : shown) {
            EXPECT_EQ(fixture.Field(path).text(), text) << path;
        }
        EXPECT_EQ(fixture.Field(PlannerScene::PASSWORD_INPUT).ContentType,
                  Engine::UI::InputContentType::Password);
        // The form is written out when the planner is closed, so the file must not be read before
        // this call.
        fixture.Stop();
    }
    const auto stored = nlohmann::json::parse(ReadFile(settingsFile));
    // JSON objects compare without regard to key order, but an extra key would fail. This also
    // proves that the run time limit, the area, the heights and the password are not written.
    EXPECT_EQ(stored, nlohmann::json::parse(R"({
        "username": "runner", "EventNameInput": "EventName", "GroupTargetCountInput": "40",
        "GroupTimeLimitInput": "300", "RunTargetLimitInput": "4", "StartDateInput": "29/7/2020",
        "StartTimeInput": "14:30", "DurationInput": "1:30"})"));
}

TEST_F(OfflinePlanner, ARestartShowsTheEditedFieldsButNoPassword) {
    // Each text differs from the default of its field, so a restart that merely showed the
    // defaults would fail.
    const std::pair<std::string_view, std::string_view> edits[] = {
        {PlannerScene::EVENT_NAME_INPUT, "Harbour Dash"},
        {PlannerScene::GROUP_TARGET_COUNT_INPUT, "12"},
        {PlannerScene::GROUP_TIME_LIMIT_INPUT, "900"},
        {PlannerScene::RUN_TARGET_LIMIT_INPUT, "6"},
        {PlannerScene::START_DATE_INPUT, "3/4/2025"},
        {PlannerScene::START_TIME_INPUT, "08:15"},
        {PlannerScene::DURATION_INPUT, "0:45"},
    };
    {
        PlannerFixture fixture(settingsFile, port.Port());
        for (const auto& [path, text] : edits) {
            fixture.Field(path).SetTextAsTyped(text);
        }
        fixture.Field(PlannerScene::WIDTH_INPUT).SetTextAsTyped("9");
        fixture.Field(PlannerScene::PASSWORD_INPUT).SetTextAsTyped("tide-s3cret");
        fixture.Stop();
    }
    const std::string file = ReadFile(settingsFile);
    // Searches the raw text rather than the parsed keys, so the password would be found under
    // whatever key it was written.
    EXPECT_EQ(file.find("tide-s3cret"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(file).size(), 7u);

    // Reads the same settings file as the planner that has just been closed, which stands in for a
    // restart of the program.
    PlannerFixture restarted(settingsFile, port.Port());
    for (const auto& [path, text] : edits) {
        EXPECT_EQ(restarted.Field(path).text(), text) << path;
    }
    EXPECT_EQ(restarted.Field(PlannerScene::WIDTH_INPUT).text(), "3"); // not remembered
    EXPECT_EQ(restarted.Field(PlannerScene::PASSWORD_INPUT).text(), "");
}

TEST_F(OfflinePlanner, SubmitWithoutConnectionWarnsAndKeepsTheForm) {
    PlannerFixture fixture(settingsFile, port.Port());
    // A password is filled in so that the missing connection is the one reason left to refuse the
    // submit.
    fixture.Field(PlannerScene::PASSWORD_INPUT).SetTextAsTyped("pw");
    fixture.Submit();
    EXPECT_TRUE(fixture.capture->Contains(
        LogLevel::Warning, "Cannot submit event, because we are not connected to the server!"));
    EXPECT_NE(fixture.Status().find("Not connected"), std::string::npos);
    EXPECT_EQ(fixture.Field(PlannerScene::PASSWORD_INPUT).text(), "pw");
}

// A planner connected to a loopback server that the test reads and answers.
struct ConnectedPlanner : ::testing::Test {
    // The members are already built when this body runs. It uses EXPECT because the fatal ASSERT
    // macros return from the function and cannot be used in a constructor.
    ConnectedPlanner() {
        EXPECT_TRUE(fixture.WaitForConnection());
        EXPECT_TRUE(server.WaitForClient());
        fixture.RunFor(20ms); // the connection change reaches the status line
    }
    const Testkit::ScratchFolder folder{"planner"};
    LoopbackServer server;
    // Must stay the last member: it needs the folder's path and the server's port when it is
    // built, and as the last one it is destroyed first, while both still exist.
    PlannerFixture fixture{folder.Path() / "settings.json", server.Port()};
};

TEST_F(ConnectedPlanner, SubmitSendsTheEventSignedWithThePassword) {
    EXPECT_EQ(fixture.Status(), "Connected to the server.");
    fixture.Field(PlannerScene::EVENT_NAME_INPUT).SetTextAsTyped("Spring Run");
    fixture.Field(PlannerScene::PASSWORD_INPUT).SetTextAsTyped("hunter2");
    fixture.Submit();

    // The first two bytes hold the frame's length, low byte first, so 0x2C 0x01 would mean 44 +
    // 256 = 300. The length counts those two bytes too, which is why it can be passed to
    // WaitForReceived as a total.
    ASSERT_TRUE(server.WaitForReceived(2));
    const std::size_t frameSize = server.Received()[0] | (server.Received()[1] << 8);
    ASSERT_TRUE(server.WaitForReceived(frameSize));
    const auto packets = DecodeFrames(server.Received());
    ASSERT_EQ(packets.size(), 1u);
    const auto create = std::dynamic_pointer_cast<CreateEventPacket>(packets[0]);
    ASSERT_NE(create, nullptr);
    const Event& event = *create->Event;
    EXPECT_EQ(event.EventId, 0);
    EXPECT_EQ(event.Name, "Spring Run");
    EXPECT_EQ(event.GroupTargetCount, 40);
    EXPECT_EQ(event.GroupTimeLimit, 300);
    EXPECT_EQ(event.RunTargetLimit, 4);
    EXPECT_EQ(event.RunTimeLimit, 60);

    using namespace std::chrono;
    const sys_days day = year{2020} / July / 29;
    // These are the form's default date and time, 14:30, and the default duration of 1:30 added to
    // it, computed with std::chrono instead of the planner's own date type.
    const std::int64_t start = UnixMilliseconds(day, hours{14} + minutes{30});
    const std::int64_t end = UnixMilliseconds(day, hours{16});
    EXPECT_EQ(event.StartTime.ToUnixMilliseconds(), start);
    EXPECT_EQ(event.EndTime.ToUnixMilliseconds(), end);
    // The text form: U+0028 for 40, U+012C for 300, U+0004 and "1" for 4, U+003C for 60.
    const std::string textForm = "{0Spring Run(\xC4\xAC\x04"
                                 "1<{33}0.81.6" +
                                 std::to_string(start) + std::to_string(end) + "}";
    EXPECT_EQ(create->Signature, HmacSha1Base64("hunter2", textForm));

    // The form keeps every value, the password too: a second submit sends
    // the same signed event again.
    EXPECT_EQ(fixture.Field(PlannerScene::PASSWORD_INPUT).text(), "hunter2");
    EXPECT_EQ(fixture.Field(PlannerScene::EVENT_NAME_INPUT).text(), "Spring Run");
    EXPECT_NE(fixture.Status().find("sent"), std::string::npos);
    fixture.Submit();
    // Received bytes accumulate, so two equal frames are complete at twice the size of the first.
    ASSERT_TRUE(server.WaitForReceived(2 * frameSize));
    const auto again = DecodeFrames(server.Received());
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<CreateEventPacket>(again[1])->Signature, create->Signature);

    // Three answers follow the two submits, and the status line must follow each of them, the last
    // one included.
    server.Send(ServerSuccessMessagePacket{std::string("Event 7 created")});
    ASSERT_TRUE(fixture.RunUntil([&] {
        return fixture.capture->Contains(LogLevel::Info,
                                         "Event data is succesfully received by the server!");
    }));
    EXPECT_NE(fixture.Status().find("accepted"), std::string::npos);

    server.Send(ServerFailMessagePacket{ServerFailMessagePacket::FailMessage::InvalidSignature});
    ASSERT_TRUE(fixture.RunUntil([&] {
        return fixture.capture->Contains(
            LogLevel::Warning, "Server failed to handle the event data: InvalidSignature");
    }));
    EXPECT_EQ(fixture.Status(), "The server refused the event: InvalidSignature");
    // With the server's own words, on one line.
    server.Send(ServerFailMessagePacket{ServerFailMessagePacket::FailMessage::InvalidRequest,
                                        "the target heights\nare reversed"});
    // Waits for the status to change, since it still shows the InvalidSignature refusal until the
    // new answer is handled.
    ASSERT_TRUE(fixture.RunUntil(
        [&] { return fixture.Status().find("InvalidRequest") != std::string::npos; }));
    EXPECT_EQ(fixture.Status(),
              "The server refused the event: InvalidRequest (the target heights are reversed)");

    // The capture is not cleared in this test, so the search covers both submits and all three
    // answers.
    for (const Engine::LogEntry& entry : fixture.capture->Entries()) {
        EXPECT_EQ(entry.text.find("hunter2"), std::string::npos) << entry.text;
    }
}

TEST_F(ConnectedPlanner, AnEventWhoseAnswerIsLostIsSentAgainOnceOnTheNextConnection) {
    fixture.Field(PlannerScene::EVENT_NAME_INPUT).SetTextAsTyped("Night Run");
    fixture.Field(PlannerScene::PASSWORD_INPUT).SetTextAsTyped("hunter2");
    fixture.Submit();
    ASSERT_TRUE(server.WaitForReceived(2));
    const std::size_t frameSize = server.Received()[0] | (server.Received()[1] << 8);
    // The whole frame must have arrived before the line is cut; otherwise the server would hold a
    // partial frame and the total below would not come to two frames.
    ASSERT_TRUE(server.WaitForReceived(frameSize));

    // The answer is lost with the line: the planner says so, and the next
    // connection carries the same signed event.
    server.CloseConnections();
    ASSERT_TRUE(fixture.RunUntil(
        [&] { return fixture.Status().find("sent again once connected") != std::string::npos; }));
    // Accepts are counted over the life of the server, so the first connection is number 1 and the
    // reconnect number 2.
    ASSERT_TRUE(server.WaitForAccepts(2));
    // Keeps the planner's frames running while it waits for the second sending.
    ASSERT_TRUE(fixture.RunUntil([&] { return server.Received().size() >= 2 * frameSize; }));
    const auto packets = DecodeFrames(server.Received());
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<CreateEventPacket>(packets[1])->Signature,
              std::dynamic_pointer_cast<CreateEventPacket>(packets[0])->Signature);
    EXPECT_NE(fixture.Status().find("is sent again"), std::string::npos);

    // The server refuses the replay of what it stored the first time.
    server.Send(ServerFailMessagePacket{ServerFailMessagePacket::FailMessage::InvalidRequest,
                                        "An identical event is stored already as event 3"});
    ASSERT_TRUE(fixture.RunUntil(
        [&] { return fixture.Status().find("InvalidRequest") != std::string::npos; }));
    // A refusal of a repeated event can mean that the first copy was stored, and the status has to
    // tell the user so instead of reporting a plain failure.
    EXPECT_NE(fixture.Status().find("the first sending was accepted"), std::string::npos);

    // Answered: a further loss sends nothing more.
    server.CloseConnections();
    ASSERT_TRUE(server.WaitForAccepts(3));
    ASSERT_TRUE(fixture.RunUntil([&] { return fixture.Status() == "Connected to the server."; }));
    // Gives an unwanted third sending time to arrive before the frames are counted.
    fixture.RunFor(100ms);
    EXPECT_EQ(DecodeFrames(server.ReceivedSoFar()).size(), 2u);
}

TEST_F(ConnectedPlanner, AFieldThatDoesNotParseOrNoPasswordSendsNothing) {
    struct Case {
        std::string_view path;
        const char* text;
        const char* password;
        const char* logged;
    };
    // The last row has a valid name and an empty password, so there the password alone stops the
    // submit.
    const Case cases[] = {
        {PlannerScene::RUN_TARGET_LIMIT_INPUT, "256", "pw", "RunTargetLimitInput \"256\""},
        {PlannerScene::START_DATE_INPUT, "31/2/2021", "pw", "StartDateInput \"31/2/2021\""},
        {PlannerScene::EVENT_NAME_INPUT, "Fine", "", "the event password is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Engine::UI::InputField& field = fixture.Field(c.path);
        const std::string previous = field.text();
        field.SetTextAsTyped(c.text);
        fixture.Field(PlannerScene::PASSWORD_INPUT).SetTextAsTyped(c.password);
        fixture.capture->Clear();
        fixture.Submit();
        EXPECT_TRUE(fixture.capture->Contains(LogLevel::Error, c.logged));
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(fixture.Field(PlannerScene::PASSWORD_INPUT).text(), c.password);
        // Puts the valid text back so that the next row fails for its own reason.
        field.SetText(previous);
    }
    // Checked once after all rows: a frame sent by any of the three submits would still be in the
    // server's buffer.
    fixture.RunFor(100ms);
    EXPECT_TRUE(server.Received().empty());
}

} // namespace
} // namespace PlannerTests
