// Runs the norvane-wire executable as a user would: input on standard input,
// results on standard output, problems on standard error and in the exit status.

#include "testkit/ChildProcess.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run of the tool left behind. Status is -1 when waiting for the child yields no exit
// status; the tests expect 0 or 2, so such a run fails their status checks.
struct RunResult {
    int Status{-1};
    std::string Out;
    std::string Err;
};

// Binary mode keeps the bytes of raw frames unchanged. A file that cannot be opened reads as an
// empty string, so that failure appears only in the caller's comparison.
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// Counts newline characters, so text after the last newline is not counted. A check for one line
// of error output therefore also requires that the message ends with a newline.
std::size_t CountLines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Files rather than pipes for the three streams, so a child that writes a lot
// before reading can never block on the test.
class WireToolTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so Run is not reached with
    // an unset or nonexistent tool path.
    void SetUp() override {
        const char* binaryDir = std::getenv("NORVANE_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr) << "NORVANE_BINARY_DIR is not set";
        tool = std::filesystem::path{binaryDir} / "apps" / "norvane-wire";
        ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    }

    // Runs the tool once and waits for it. The three stream files have the same paths in each
    // call, so the output must be read into the result before another run uses them again; a
    // RunResult then stays usable after later runs.
    RunResult Run(const std::vector<std::string>& arguments, const std::string& input,
                  const std::vector<std::string>& extraEnvironment = {}) {
        const auto inPath = directory / "in";
        const auto outPath = directory / "out";
        const auto errPath = directory / "err";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the child is started, so the child sees the complete input.
        std::ofstream{inPath, std::ios::binary} << input;

        // The path of the executable comes first, with the verb and its options after it.
        std::vector<std::string> argumentTexts{tool.string()};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        Testkit::ChildProcess child({.arguments = argumentTexts,
                                     .extraEnvironment = extraEnvironment,
                                     .errorFile = errPath,
                                     .outputFile = outPath,
                                     .inputFile = inPath});
        RunResult result;
        // The output files are read after this wait, since a child that is still running may not
        // have written everything yet. The 30 seconds bound how long a hanging tool can hold up
        // the test.
        result.Status = child.WaitForExit(std::chrono::seconds(30)).value_or(-1);
        result.Out = ReadWholeFile(outPath);
        result.Err = ReadWholeFile(errPath);
        return result;
    }

    // Set in SetUp; Run starts this executable.
    std::filesystem::path tool;
    // GoogleTest builds a new fixture object for each test, so this member is not shared between
    // tests.
    Testkit::ScratchFolder directory{"wire"};
};

// Pins the frame layout on the smallest useful example. Numbers are little-endian: 0600 is the
// size of 6 bytes with the header included, 1700 is the id 23 and 0100 is the reason. The input
// JSON has no id, yet decode prints one.
TEST_F(WireToolTest, NotificationExampleEncodesToItsFrameAndDecodesBack) {
    const std::string json =
        R"({"packet":"NotificationPacket","fields":{"Reason":"LeaveGroupAfterFinish"}})";
    const auto encoded = Run({"encode", "--hex"}, json + "\n");
    EXPECT_EQ(encoded.Status, 0) << encoded.Err;
    EXPECT_EQ(encoded.Out, "060017000100\n");
    EXPECT_EQ(encoded.Err, "");

    // Whitespace may stand between hex digits, even inside a frame, and a newline does not end
    // one: these pieces join to the same six bytes 06 00 17 00 01 00.
    const auto decoded = Run({"decode", "--hex"}, " 06 00\n17 0001\t00 \n");
    EXPECT_EQ(decoded.Status, 0) << decoded.Err;
    EXPECT_EQ(
        decoded.Out,
        R"({"id":23,"packet":"NotificationPacket","fields":{"Reason":"LeaveGroupAfterFinish"}})"
        "\n");
}

// Every packet kind that the reader creates, in the form decode prints, with its
// frame where the protocol documents one. decode(encode(json)) must give json back.
struct PacketCase {
    // Compared with the output as a string, so field order, spacing and number format (4.0, not 4)
    // must be exactly what decode prints.
    std::string Json;
    std::string Frame; // lower-case hex; empty where only the round trip is checked
};

const std::vector<PacketCase> PACKET_CASES{
    {R"({"id":1,"packet":"ServerSuccessMessagePacket","fields":{"Info":"welcome é"}})", ""},
    {R"({"id":2,"packet":"StartConnectionPacket","fields":{"DisplayName":""}})", "0500020000"},
    {R"({"id":4,"packet":"JoinGroupRequestPacket","fields":{"GroupKey":"AB12","PlayerName":"Ann","PlayerIdentifier":0}})",
     "0f000400044142313203416e6e0000"},
    {R"({"id":5,"packet":"GroupInformationPacket","fields":{"DisplayName":"Team","GroupKey":"K1","TargetCount":12,"TimeLimit":0.1,"PlayerData":[{"Name":"Ann","Identifier":1,"StartIndex":0,"State":"Ready"},{"Name":"Bo","Identifier":2,"StartIndex":1,"State":7}],"RemovedTargets":3,"RunningTime":"NaN","LocalPlayerIdentifier":2,"AreaSize":{"X":4.0,"Y":3.0}}})",
     ""},
    {R"({"id":5,"packet":"GroupInformationPacket","fields":{"DisplayName":"","GroupKey":"","TargetCount":0,"TimeLimit":0.0,"PlayerData":[],"RemovedTargets":0,"RunningTime":0.0,"LocalPlayerIdentifier":0,"AreaSize":{"X":0.0,"Y":0.0}}})",
     "2000050000000000000000000000000000000000000000000000000000000000"},
    {R"({"id":6,"packet":"ServerFailMessagePacket","fields":{"Message":"GroupIsFull","TextMessage":"GroupIsFull"}})",
     "11000600050b47726f7570497346756c6c"},
    {R"({"id":6,"packet":"ServerFailMessagePacket","fields":{"Message":255,"TextMessage":""}})",
     "06000600ff00"},
    {R"({"id":7,"packet":"UpdateGroupSizePacket","fields":{"Name":"Bo","Identifier":2,"StartIndex":1,"JoinOrLeft":"Left"}})",
     ""},
    {R"({"id":8,"packet":"PlayerStatePacket","fields":{"State":"Ready"}})", "060008000200"},
    {R"({"id":9,"packet":"GroupMemberStatePacket","fields":{"PlayerID":513,"State":"Scanning"}})",
     "0800090001020100"},
    {R"({"id":10,"packet":"RunStartPacket","fields":{"MaxCompletionTime":3.4028235e+38,"PlayerID":1,"Targets":[{"Position":{"X":-0.0,"Y":1e-45,"Z":"-Infinity"}},{"Position":{"X":"NaN:0x7FC00001","Y":"Infinity","Z":123456.79}}]}})",
     ""},
    {R"({"id":10,"packet":"RunStartPacket","fields":{"MaxCompletionTime":60.0,"PlayerID":1,"Targets":[]}})",
     "0e000a0000007042010000000000"},
    {R"({"id":11,"packet":"GroupMemberFinishedPacket","fields":{"PlayerID":1,"RemovedTargets":7,"Time":42.5}})",
     "0b000b0001000700002a42"},
    {R"({"id":12,"packet":"RunFinishPacket","fields":{"Time":42.5,"RemovedTargets":7}})",
     "09000c0000002a4207"},
    {R"({"id":13,"packet":"CreateGroupPacket","fields":{"Name":"Team","PlayerName":"Ann","EventId":-1}})",
     ""},
    {R"({"id":15,"packet":"CreateEventPacket","fields":{"Event":{"EventId":12,"Name":"Demo","GroupTargetCount":40,"GroupTimeLimit":600,"RunTargetLimit":10,"RunTimeLimit":120,"AreaSize":{"X":4.0,"Y":3.0},"MinTargetHeight":0.5,"MaxTargetHeight":1.25,"StartTime":"2024-05-01T10:00:00.000Z","EndTime":"2024-05-01T12:00:00.000Z"},"Signature":""}})",
     "35000f000c0000000444656d6f280058020a780000008040000040400000003f0000a03f00c198338f010000009e0"
     "6348f0100"
     "0000"},
    {R"({"id":16,"packet":"EventRequestPacket","fields":{"Filters":[]}})", "0500100000"},
    {R"({"id":18,"packet":"EventDurationPacket","fields":{"EventId":3,"Name":"Old","StartTime":"0001-01-01T00:00:00.000Z","EndTime":"9999-12-31T23:59:59.999Z"}})",
     ""},
    {R"({"id":19,"packet":"EventDurationRequestPacket","fields":{"Filters":["Current","Next"]}})",
     "07001300020104"},
    {R"({"id":20,"packet":"EventDurationResponsePacket","fields":{"EventDurations":[]}})",
     "0800140000000000"},
    {R"({"id":20,"packet":"EventDurationResponsePacket","fields":{"EventDurations":[{"EventId":1,"Name":"E","StartTime":"1970-01-01T00:00:00.000Z","EndTime":"1969-12-31T23:59:59.999Z"}]}})",
     "1e001400010000000100000001450000000000000000ffffffffffffffff"},
    {R"({"id":21,"packet":"GroupFinishedPacket","fields":{"PlayerRunResults":[{"PlayerName":"Ann","TotalRunTime":22.5,"FastestRunTime":3.4028235e+38,"RunCount":2}],"TotalRunTime":22.5,"RemovedTargets":9,"GroupResultHighScores":[{"GroupName":"Best","TotalTimeSeconds":1.5}]}})",
     ""},
    {R"({"id":22,"packet":"VersionPacket","fields":{"Version":{"Major":1,"Minor":2,"Patch":3,"Build":4}}})",
     "1400160001000000020000000300000004000000"},
    {R"({"id":22,"packet":"VersionPacket","fields":{"Version":{"Major":1,"Minor":2,"Patch":-1,"Build":3}}})",
     "14001600010000000200000"
     "0ffffffff03000000"},
    {R"({"id":23,"packet":"NotificationPacket","fields":{"Reason":"TryRejoinAfterFinish"}})",
     "060017000000"},
};

// Sends the whole table through one process per direction, so the cases also cover different
// packet kinds following one another in a single stream. Frames are checked against the table
// first, then hex and raw output are decoded back.
TEST_F(WireToolTest, EveryPacketKindSurvivesEncodeAndDecode) {
    std::string input;
    std::string expectedDecode;
    for (const auto& packetCase : PACKET_CASES) {
        input += packetCase.Json + "\n";
        // Same text as the input: the table already holds the printed form, so a correct round
        // trip changes nothing.
        expectedDecode += packetCase.Json + "\n";
    }

    const auto hexFrames = Run({"encode", "--hex"}, input);
    ASSERT_EQ(hexFrames.Status, 0) << hexFrames.Err;
    std::istringstream frameLines{hexFrames.Out};
    std::string frameLine;
    for (const auto& packetCase : PACKET_CASES) {
        // Frames come out one per line in input order, which is what pairs a line with its case.
        // The assertion is fatal because after a missing line the remaining comparisons would say
        // nothing useful.
        ASSERT_TRUE(std::getline(frameLines, frameLine));
        if (!packetCase.Frame.empty()) {
            EXPECT_EQ(frameLine, packetCase.Frame) << packetCase.Json;
        }
    }
    // The loop above reads as many lines as there are cases, so a surplus frame would go unnoticed
    // without this.
    EXPECT_FALSE(std::getline(frameLines, frameLine)) << "extra frame " << frameLine;

    // Decodes what encode really produced, so cases with an empty Frame are checked here too.
    const auto decodedHex = Run({"decode", "--hex"}, hexFrames.Out);
    EXPECT_EQ(decodedHex.Status, 0) << decodedHex.Err;
    EXPECT_EQ(decodedHex.Out, expectedDecode);

    // The raw forms carry the same bytes.
    const auto rawFrames = Run({"encode"}, input);
    // Raw frames follow one another without separators and may contain newline bytes (id 10 is 0a
    // 00), so they cannot be split into lines as above; decoding them again is the check.
    ASSERT_EQ(rawFrames.Status, 0) << rawFrames.Err;
    const auto decodedRaw = Run({"decode"}, rawFrames.Out);
    EXPECT_EQ(decodedRaw.Status, 0) << decodedRaw.Err;
    EXPECT_EQ(decodedRaw.Out, expectedDecode);
}

// Shows the looser input that encode accepts next to the strict form that decode prints. The blank
// line yields no packet, the integer 1 becomes 1.0, the number 0 becomes the name "Idle", and
// 12:00:00.5+02:00 becomes 10:00:00.500Z, shifted to UTC with three decimals.
TEST_F(WireToolTest, InputNeedsNoIdOrPacketNameWhenTheOtherIsGiven) {
    const auto encoded = Run(
        {"encode", "--hex"},
        "{\"packet\":\"RunFinishPacket\",\"fields\":{\"Time\":1,\"RemovedTargets\":0}}\n"
        "\n"
        "{\"id\":8,\"fields\":{\"State\":0}}\n"
        "{\"id\":23,\"packet\":\"NotificationPacket\",\"fields\":{\"Reason\":1}}\n"
        "{\"packet\":\"EventDurationPacket\",\"fields\":{\"EventId\":0,\"Name\":\"x\","
        "\"StartTime\":\"2024-05-01T12:00:00.5+02:00\",\"EndTime\":\"0001-01-01T00:00:00Z\"}}\n");
    // Fatal, since decoding the output of a failed encode would only add a second, misleading
    // failure.
    ASSERT_EQ(encoded.Status, 0) << encoded.Err;
    const auto decoded = Run({"decode", "--hex"}, encoded.Out);
    EXPECT_EQ(
        decoded.Out,
        R"({"id":12,"packet":"RunFinishPacket","fields":{"Time":1.0,"RemovedTargets":0}})"
        "\n"
        R"({"id":8,"packet":"PlayerStatePacket","fields":{"State":"Idle"}})"
        "\n"
        R"({"id":23,"packet":"NotificationPacket","fields":{"Reason":"LeaveGroupAfterFinish"}})"
        "\n"
        R"({"id":18,"packet":"EventDurationPacket","fields":{"EventId":0,"Name":"x","StartTime":"2024-05-01T10:00:00.500Z","EndTime":"0001-01-01T00:00:00.000Z"}})"
        "\n");
}

// The second line breaks off in the middle of an object. Lines are handled one after another, so
// the frame of the first is already on standard output when the error ends the run with status 2.
TEST_F(WireToolTest, MalformedJsonStopsWithTheLineNumber) {
    const auto result =
        Run({"encode", "--hex"}, R"({"packet":"PlayerStatePacket","fields":{"State":"Ready"}})"
                                 "\n"
                                 R"({"packet":"PlayerStatePacket","fields":{"State":)"
                                 "\n");
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Out, "060008000200\n");
    // One line in total, so the parser's message must not bring line breaks of its own.
    EXPECT_EQ(CountLines(result.Err), 1U) << result.Err;
    EXPECT_NE(result.Err.find("line 2:"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("invalid JSON"), std::string::npos) << result.Err;
}

// Each case is a single input line that must be refused with one message telling the user which
// field or which part of the line is wrong.
TEST_F(WireToolTest, BadFieldsAreNamedInTheError) {
    struct BadCase {
        std::string Json;
        // A part of the message, looked for anywhere in standard error; the wording around it may
        // change without breaking the case.
        std::string Expected;
    };
    // Nested fields are named by path, as in PlayerData[1].Name with indexes from 0. The numbers
    // sit just outside their ranges: 256 for a one-byte count, 65536 for a two-byte reason. 1e39
    // and 1e400 fail at different stages: the first fits a double but not a float, so the field is
    // blamed, while the second overflows a double during parsing and is reported as invalid JSON.
    // A null counts as missing for the Filters list, but for Time it is a value of the wrong type.
    const std::vector<BadCase> cases{
        {R"({"packet":"VersionPacket","fields":{}})",
         "line 1: VersionPacket field 'Version': missing"},
        {R"({"packet":"CreateEventPacket","fields":{"Signature":"x"}})",
         "line 1: CreateEventPacket field 'Event': missing"},
        {R"({"packet":"GroupInformationPacket","fields":{"DisplayName":"G","GroupKey":"K","TargetCount":1,"TimeLimit":1,"PlayerData":[{"Name":"A","Identifier":1,"StartIndex":0,"State":0},{"Identifier":2,"StartIndex":1,"State":0}],"RemovedTargets":0,"RunningTime":0,"LocalPlayerIdentifier":1,"AreaSize":{"X":1,"Y":2}}})",
         "field 'PlayerData[1].Name': missing"},
        {R"({"packet":"EventRequestPacket","fields":{"Filters":null}})",
         "field 'Filters': missing"},
        {R"({"packet":"NotificationPacket","fields":{"Reson":1}})",
         "field 'Reson': unknown field (the fields are Reason)"},
        {R"({"packet":"RunFinishPacket","fields":{"Time":1,"Removed":2}})",
         "field 'Removed': unknown field (the fields are Time, RemovedTargets)"},
        // Numbers left out would go out as 0 without a word.
        {R"({"packet":"RunFinishPacket","fields":{"Time":1}})",
         "RunFinishPacket field 'RemovedTargets': missing; every field must be given"},
        {R"({"id":8})", "PlayerStatePacket field 'State': missing"},
        {R"({"packet":"GroupMemberFinishedPacket","fields":{"PlayerID":1,"RemovedTargets":2,"Time":null}})",
         "field 'Time': expected a number"},
        {R"({"packet":"EventDurationPacket","fields":{"EventId":1,"Name":"x","StartTime":"2024-05-01T10:00:00Z"}})",
         "field 'EndTime': missing"},
        {R"({"packet":"VersionPacket","fields":{"Version":{"Major":1,"Minor":2,"Build":3}}})",
         "field 'Version.Patch': missing"},
        {R"({"packet":"NotificationPacket","fields":{"Reason":"Leave"}})",
         "field 'Reason': 'Leave' is none of"},
        {R"({"packet":"NotificationPacket","fields":{"Reason":65536}})", "field 'Reason'"},
        {R"({"packet":"RunFinishPacket","fields":{"Time":1,"RemovedTargets":256}})",
         "field 'RemovedTargets': expected an integer from 0 to 255"},
        {R"({"packet":"RunFinishPacket","fields":{"Time":"fast","RemovedTargets":1}})",
         "field 'Time'"},
        {R"({"packet":"RunFinishPacket","fields":{"Time":1e39,"RemovedTargets":1}})",
         "field 'Time'"},
        {R"({"packet":"EventDurationPacket","fields":{"EventId":1,"Name":"x","StartTime":"2024-05-01T10:00:00Z","EndTime":"2024-05-01 10:00"}})",
         "field 'EndTime'"},
        {R"({"packet":"RunFinishPacket","fields":{"Time":1e400,"RemovedTargets":1}})",
         "line 1: invalid JSON: number overflow parsing '1e400'"},
        // Nested deeper than any packet: refused while parsing, long before
        // any recursion over it could run out of stack.
        {std::string(60000, '[') + std::string(60000, ']'), "nested more than 64 levels deep"},
        {R"({"packet":"VersionPacket","fields":{"Version":)" + std::string(100, '[') +
             std::string(100, ']') + "}}",
         "nested more than 64 levels deep"},
        {R"({"packet":"EventDurationRequestPacket","fields":{"Filters":["Current","Soon"]}})",
         "field 'Filters[1]'"},
        {R"({"id":22,"packet":"NotificationPacket"})", "id 22 does not match NotificationPacket"},
        {R"({"id":3})", "id 3 has no packet class"},
        {R"({"packet":"NoSuchPacket"})", "unknown packet \"NoSuchPacket\""},
        {R"({"fields":{}})", "\"packet\" (or \"id\") is missing"},
        {R"([1,2])", "expected a JSON object"},
    };
    for (const auto& badCase : cases) {
        const auto result = Run({"encode", "--hex"}, badCase.Json + "\n");
        EXPECT_EQ(result.Status, 2) << badCase.Json;
        // Nothing may be written for a refused packet, not even a header.
        EXPECT_EQ(result.Out, "") << badCase.Json;
        EXPECT_EQ(CountLines(result.Err), 1U) << result.Err;
        EXPECT_NE(result.Err.find(badCase.Expected), std::string::npos)
            << badCase.Json << "\n  gave: " << result.Err;
    }
}

// The size field has two bytes and includes the 4-byte header, so a frame can have at most 65535
// bytes. The text alone has 65535, and with the header that makes at least 65539.
TEST_F(WireToolTest, TooLargePacketIsRefused) {
    const auto result =
        Run({"encode"}, R"({"packet":"ServerSuccessMessagePacket","fields":{"Info":")" +
                            std::string(65535, 'a') + "\"}}\n");
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("Packet is too large!"), std::string::npos) << result.Err;
}

TEST_F(WireToolTest, DecodeReadsFramesAcrossChunksInOrder) {
    // 1000 six-byte frames: many straddle the boundaries of the 4 KiB reads.
    std::string raw;
    // 682 frames fill 4092 bytes, so a read of 4096 bytes ends right after the header of the next
    // frame, whose two bytes of state arrive with the following read.
    for (int i = 0; i < 1000; ++i) {
        // The length 4 is given because the literal contains zero bytes; as a plain C string it
        // would end after \x06. The state is the low byte of a two-byte value and cycles through 0
        // to 3.
        raw += std::string{"\x06\x00\x08\x00", 4} + static_cast<char>(i % 4) + '\0';
    }
    const auto result = Run({"decode"}, raw);
    EXPECT_EQ(result.Status, 0) << result.Err;
    std::istringstream lines{result.Out};
    std::string line;
    const std::vector<std::string> states{"Idle", "Scanning", "Ready", "Running"};
    int count{0};
    while (std::getline(lines, line)) {
        // The position predicts the state, so a lost, repeated or swapped frame shows at once.
        // Fatal, as one slip would otherwise fail nearly every line after it.
        ASSERT_EQ(line, R"({"id":8,"packet":"PlayerStatePacket","fields":{"State":")" +
                            states[static_cast<std::size_t>(count % 4)] + "\"}}");
        ++count;
    }
    // Needed besides the loop: frames missing at the end, or a multiple of four missing in a row,
    // leave the cycle of states intact.
    EXPECT_EQ(count, 1000);
}

// Bad input stops decoding with one line on standard error that names the
// frame; what came before it is printed, nothing of it or after it.
TEST_F(WireToolTest, DecodeStopsAtTheFirstBadFrameWithOneLine) {
    struct BadCase {
        // Hex digits with optional whitespace, written as a user might type them.
        std::string Hex;
        std::string Out; // the packets before the bad frame
        // Follows the program name directly in the message, so it also fixes how the message
        // begins.
        std::string Expected;
    };
    const std::string notification =
        R"({"id":23,"packet":"NotificationPacket","fields":{"Reason":"LeaveGroupAfterFinish"}})"
        "\n";
    // Byte offsets count decoded bytes, not characters: the first frame takes bytes 0 to 5, so the
    // next is at byte 6 whatever whitespace lies between. The line is the one where the bad frame
    // starts. In 0700 0400 05 6869 the size is right, but the string claims 5 bytes and 2 remain,
    // so the body is at fault; 0600 1700 01 has 5 of its 6 bytes, so the input is cut short. The
    // last two cases fail on the digits themselves, 11 of them in one and an x in the other.
    const std::vector<BadCase> cases{
        {"06006300abcd\n", "",
         "line 1: the frame at byte 0 has the packet id 99 (99), which has no packet to decode"},
        {"060017000100\n04000300\n", notification,
         "line 2: the frame at byte 6 has the packet id 3 (PlayerInformation), which has no "
         "packet"},
        {"0300 0100", "",
         "line 1: the frame at byte 0 has the size 3, less than its 4-byte header"},
        {"060017000100 0700 0400 05 6869", notification,
         "line 1: the frame at byte 6 (packet id 4, 7 bytes) is malformed: Unable to read beyond"},
        {"060017000100\n0600 1700 01", notification,
         "line 2: the input ends inside the frame at byte 6: 1 of its 6 bytes are missing"},
        {"06001700010", "", "line 1: odd number of hex digits"},
        {"0600\n17x0", "", "line 2, column 3: 'x'"},
    };
    for (const auto& badCase : cases) {
        // The added newline ends the last line of a case; where the text already has one, it makes
        // a blank line, which must not alter the result.
        const auto result = Run({"decode", "--hex"}, badCase.Hex + "\n");
        EXPECT_EQ(result.Status, 2) << badCase.Hex;
        // Exact comparison: packets before the bad frame are printed in full, and nothing may
        // follow them.
        EXPECT_EQ(result.Out, badCase.Out) << badCase.Hex;
        EXPECT_EQ(CountLines(result.Err), 1U) << result.Err;
        EXPECT_NE(result.Err.find("norvane-wire: " + badCase.Expected), std::string::npos)
            << badCase.Hex << "\n  gave: " << result.Err;
    }
    // Raw input names the byte only.
    const auto raw = Run({"decode"}, std::string{"\x06\x00\x63\x00\xab\xcd", 6});
    EXPECT_EQ(raw.Status, 2);
    EXPECT_EQ(raw.Out, "");
    EXPECT_EQ(raw.Err, "norvane-wire: the frame at byte 0 has the packet id 99 (99), which has no "
                       "packet to decode\n");
}

TEST_F(WireToolTest, SignPrintsTheTextFormAndSignatureWithoutThePassword) {
    // Spread over three lines on purpose of the check: sign takes its whole input as one JSON
    // text, whereas encode expects one object per line.
    const std::string event =
        R"({"EventId":12,"Name":"Demo","GroupTargetCount":40,"GroupTimeLimit":600,"RunTargetLimit":10,)"
        "\n"
        R"( "RunTimeLimit":120,"AreaSize":{"X":4,"Y":3},"MinTargetHeight":0.5,"MaxTargetHeight":1.25,)"
        "\n"
        R"( "StartTime":"2024-05-01T10:00:00.000Z","EndTime":"2024-05-01T12:00:00.000Z"})";
    const std::string password = "correct horse battery";
    const auto result = Run({"sign", "--password-env", "NORVANE_TEST_EVENT_PASSWORD"}, event,
                            {"NORVANE_TEST_EVENT_PASSWORD=" + password});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // The signed text contains a newline, which must appear escaped within the JSON for the output
    // to stay on one line.
    EXPECT_EQ(CountLines(result.Out), 1U);
    const auto json = nlohmann::json::parse(result.Out);
    // The limits appear as the characters with those codes: 40 is "(", 600 is U+0258 (bytes C9
    // 98), 10 is a newline and 120 is "x". The area, heights and times are written as digits with
    // no separators, so 0.5 and 1.25 read as 0.51.25, and the times are milliseconds since 1970. A
    // change to this layout changes the signature as well.
    const std::string expectedText = "{12Demo(\xC9\x98\n1x{43}0.51.2517145576000001714564800000}";
    EXPECT_EQ(json.at("text").get<std::string>(), expectedText);
    // Base64 of HMAC-SHA1 over the 51 bytes of the text form, keyed with the password.
    EXPECT_EQ(json.at("signature").get<std::string>(), "M3xS/q8Gl3NMJsznCE0d5LajQ7M=");
    // The password must appear on neither stream, so a message that echoes it would fail as well.
    EXPECT_EQ(result.Out.find(password), std::string::npos);
    EXPECT_EQ(result.Err.find(password), std::string::npos);

    // Nothing in this file sets this variable. The message must name it, so that the user knows
    // what to set.
    const auto unset = Run({"sign", "--password-env", "NORVANE_TEST_UNSET_PASSWORD"}, event);
    EXPECT_EQ(unset.Status, 2);
    EXPECT_NE(unset.Err.find("NORVANE_TEST_UNSET_PASSWORD"), std::string::npos) << unset.Err;
    // Set but empty is a case of its own: HMAC accepts an empty key, so without an explicit
    // refusal a signature would be printed.
    const auto empty = Run({"sign", "--password-env", "NORVANE_TEST_EVENT_PASSWORD"}, event,
                           {"NORVANE_TEST_EVENT_PASSWORD="});
    EXPECT_EQ(empty.Status, 2);
    EXPECT_NE(empty.Err.find("is empty"), std::string::npos) << empty.Err;
    EXPECT_EQ(empty.Out, "");
}

// The README signs the example it ships; its output is shown there.
TEST_F(WireToolTest, TheShippedExampleEventSignsAsTheReadmeShows) {
    // NORVANE_SOURCE_DIR must be a string macro supplied at compile time, unlike
    // NORVANE_BINARY_DIR, which is read from the environment at run time.
    const std::filesystem::path example = std::filesystem::path{NORVANE_SOURCE_DIR} / "apps" /
                                          "norvane-wire" / "examples" / "event.json";
    const auto result =
        Run({"sign", "--password-env", "NORVANE_EVENT_PASSWORD"}, ReadWholeFile(example),
            {"NORVANE_EVENT_PASSWORD=correct horse battery staple"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(
        result.Out,
        R"({"text":"{0Evening run\fĬ\u00041<{32.5}0.81.617488008000001748808000000}","signature":"ISL/Sr/CVvH7i/1RtswzhYVY3TQ="})"
        "\n");
}

TEST_F(WireToolTest, SignRefusesJsonNestedTooDeep) {
    std::string nested;
    // Builds 60000 objects inside one another with a 1 at the centre. The closing braces match, so
    // the text is well-formed JSON and its depth is the sole reason to refuse it.
    for (int i = 0; i < 60000; ++i) {
        nested += "{\"a\":";
    }
    nested += "1" + std::string(60000, '}');
    // A password is supplied so that the refusal cannot come from a missing one.
    const auto result = Run({"sign", "--password-env", "NORVANE_TEST_EVENT_PASSWORD"}, nested,
                            {"NORVANE_TEST_EVENT_PASSWORD=x"});
    EXPECT_EQ(result.Status, 2);
    // An exact match, so a crash or a second message would fail. There is no line number, unlike
    // in the errors of encode.
    EXPECT_EQ(result.Err, "norvane-wire: the JSON is nested more than 64 levels deep\n");
}

// Asking for help is a success and prints to standard output, even with empty input. Wrong usage
// shares status 2 with bad input, so a script has one failure status to handle for both.
TEST_F(WireToolTest, EveryVerbHasHelpAndBadUsageIsBadInput) {
    for (const std::string verb : {"decode", "encode", "sign"}) {
        const auto help = Run({verb, "--help"}, "");
        EXPECT_EQ(help.Status, 0) << verb;
        EXPECT_NE(help.Out.find("Usage:"), std::string::npos) << verb;
    }
    // The input is valid JSON but the password option is absent, and this too must give a single
    // line rather than the full usage text.
    const auto missingOption = Run({"sign"}, "{}");
    EXPECT_EQ(missingOption.Status, 2);
    EXPECT_EQ(CountLines(missingOption.Err), 1U) << missingOption.Err;
}

} // namespace
