#include "WireCommands.h"

#include "JsonInputError.h"
#include "PacketJson.h"
#include "protocol/io/Errors.h"
#include "protocol/io/StringStreamWriter.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "support/Hex.h"
#include "support/Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace NorvaneWire {

namespace {

using NorvanePacketLibrary::Packets::BasePacket;

constexpr std::size_t READ_CHUNK_BYTES = 4096;
constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int ReportBadInput(const std::string& problem) {
    std::cerr << "norvane-wire: " << Support::Utf8::Sanitize(problem) << '\n';
    return EXIT_BAD_INPUT;
}

int ReportBadLine(int lineNumber, const std::string& problem) {
    return ReportBadInput("line " + std::to_string(lineNumber) + ": " + problem);
}

// nlohmann's parse messages start with an exception tag and count lines of the
// text they were given; for one input line the column is all that matters.
std::string DescribeParseError(const Json::parse_error& error, bool isSingleLine) {
    std::string message = error.what();
    if (const auto tagEnd = message.find("] "); tagEnd != std::string::npos) {
        message.erase(0, tagEnd + 2);
    }
    constexpr std::string_view FIRST_LINE = "at line 1, column";
    if (const auto at = message.find(FIRST_LINE); isSingleLine && at != std::string::npos) {
        message.replace(at, FIRST_LINE.size(), "at column");
    }
    return "invalid JSON: " + message;
}

// Hex text to bytes across chunk boundaries; whitespace anywhere is ignored.
class HexDecoder {
public:
    // Appends the complete bytes of `text` to `bytes`. A character that is neither
    // a hex digit nor whitespace fails with std::invalid_argument naming its line
    // and column; the bytes before it have been appended.
    void Feed(std::span<const char> text, std::vector<std::uint8_t>& bytes) {
        for (const char c : text) {
            ++column;
            if (c == '\n') {
                ++line;
                column = 0;
                lineStarts.push_back(byteCount);
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
                continue;
            }
            const int nibble = Support::HexDigitValue(c);
            if (nibble < 0) {
                throw std::invalid_argument("line " + std::to_string(line) + ", column " +
                                            std::to_string(column) + ": '" + std::string(1, c) +
                                            "' is neither a hex digit nor whitespace");
            }
            digitLine = line;
            if (pendingNibble < 0) {
                pendingNibble = nibble;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(pendingNibble << 4 | nibble));
                ++byteCount;
                pendingNibble = -1;
            }
        }
    }

    bool HasPendingNibble() const { return pendingNibble >= 0; }
    // The line of the last hex digit so far.
    int Line() const { return digitLine; }
    // The line where the byte at `offset` was written (its first digit's line
    // for a byte split across lines is close enough).
    int LineOf(std::size_t offset) const {
        // lineStarts[k] bytes came before line k + 2; bytes on blank lines do not exist.
        const auto later = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
        return static_cast<int>(later - lineStarts.begin()) + 1;
    }

private:
    int line{1};
    int column{0};
    int digitLine{1};
    int pendingNibble{-1};
    std::size_t byteCount{0};
    std::vector<std::size_t> lineStarts; // bytes decoded before each line break
};

// Takes what the library writes on a standard stream while it lives, so that
// the tool can say it in its own single line.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& captured)
        : stream{captured}
        , original{captured.rdbuf(text.rdbuf())} {}
    ~StreamCapture() { stream.rdbuf(original); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string Text() const { return text.str(); }

private:
    std::ostream& stream;
    std::ostringstream text;
    std::streambuf* original;
};

// One frame through a reader of its own: the packet, or why there is none.
struct DecodedFrame {
    std::shared_ptr<BasePacket> Packet;
    bool IsUnknownId{false};
    std::string Problem; // the library's words for a malformed frame
};

DecodedFrame DecodeFrame(std::span<const std::uint8_t> frame) {
    NorvanePacketLibrary::Packets::PacketReader reader;
    DecodedFrame decoded;
    reader.OnPacketReceived.Add(
        [&](const std::shared_ptr<BasePacket>& packet) { decoded.Packet = packet; });
    const StreamCapture out{std::cout};
    const StreamCapture error{std::cerr};
    reader.AddData(frame, 0, static_cast<int>(frame.size()));
    reader.ReadPackets(0);
    decoded.IsUnknownId = !out.Text().empty();
    decoded.Problem = error.Text();
    constexpr std::string_view PREFIX = "Dropped the received data: ";
    if (decoded.Problem.starts_with(PREFIX)) {
        decoded.Problem.erase(0, PREFIX.size());
    }
    while (!decoded.Problem.empty() &&
           (decoded.Problem.back() == '\n' || decoded.Problem.back() == '\r')) {
        decoded.Problem.pop_back();
    }
    return decoded;
}

// The input cut into frames by their size fields, each decoded alone: a bad
// frame is named by its place, and decoding ends there.
class FrameDecoder {
public:
    // `place` names the input position of a byte offset in messages.
    explicit FrameDecoder(std::function<std::string(std::size_t)> place)
        : place{std::move(place)} {}

    // Prints the packets of the complete frames; the problem of the first bad one.
    std::optional<std::string> Feed(std::span<const std::uint8_t> bytes) {
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        std::size_t position = 0;
        std::optional<std::string> problem;
        while (buffer.size() - position >= 2) {
            const std::size_t size = buffer[position] | buffer[position + 1] << 8;
            const std::size_t at = consumed + position;
            if (size < 4) {
                problem = place(at) + "the frame at byte " + std::to_string(at) + " has the size " +
                          std::to_string(size) + ", less than its 4-byte header";
                break;
            }
            if (buffer.size() - position < size) {
                break;
            }
            const std::uint16_t id =
                static_cast<std::uint16_t>(buffer[position + 2] | buffer[position + 3] << 8);
            const auto decoded = DecodeFrame(std::span{buffer}.subspan(position, size));
            if (decoded.IsUnknownId) {
                problem = place(at) + "the frame at byte " + std::to_string(at) +
                          " has the packet id " + std::to_string(id) + " (" +
                          NorvanePacketLibrary::Packets::ToString(
                              static_cast<NorvanePacketLibrary::Packets::Packets>(id)) +
                          "), which has no packet to decode";
                break;
            }
            if (!decoded.Packet) {
                problem = place(at) + "the frame at byte " + std::to_string(at) + " (packet id " +
                          std::to_string(id) + ", " + std::to_string(size) +
                          " bytes) is malformed" +
                          (decoded.Problem.empty() ? std::string{} : ": " + decoded.Problem);
                break;
            }
            std::cout << Dump(PacketToJson(*decoded.Packet)) << '\n';
            position += size;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(position));
        consumed += position;
        std::cout.flush();
        return problem;
    }

    // What is wrong with the end of the input, if anything.
    std::optional<std::string> DescribeEnd() const {
        if (buffer.empty()) {
            return std::nullopt;
        }
        if (buffer.size() == 1) {
            return place(consumed) + "the input ends inside the size field of the frame at byte " +
                   std::to_string(consumed);
        }
        const std::size_t size = buffer[0] | buffer[1] << 8;
        return place(consumed) + "the input ends inside the frame at byte " +
               std::to_string(consumed) + ": " + std::to_string(size - buffer.size()) + " of its " +
               std::to_string(size) + " bytes are missing";
    }

private:
    std::function<std::string(std::size_t)> place;
    std::vector<std::uint8_t> buffer; // from the first byte of an incomplete frame
    std::size_t consumed{0};          // input bytes before `buffer`
};

} // namespace

int RunDecode(int inputDescriptor, bool isHex) {
    HexDecoder hexDecoder;
    FrameDecoder frames{[&](std::size_t offset) {
        return isHex ? "line " + std::to_string(hexDecoder.LineOf(offset)) + ": " : std::string{};
    }};
    std::array<char, READ_CHUNK_BYTES> chunk{};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(READ_CHUNK_BYTES);
    while (true) {
        const ssize_t count = ::read(inputDescriptor, chunk.data(), chunk.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::cerr << "norvane-wire: cannot read standard input: " << std::strerror(errno)
                      << '\n';
            return EXIT_FAILURE;
        }
        if (count == 0) {
            break;
        }
        const std::span<const char> text{chunk.data(), static_cast<std::size_t>(count)};
        bytes.clear();
        std::optional<std::string> hexProblem;
        if (isHex) {
            try {
                hexDecoder.Feed(text, bytes);
            } catch (const std::invalid_argument& error) {
                hexProblem = error.what();
            }
        } else {
            const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
            bytes.assign(first, first + text.size());
        }
        // The frames before a bad hex digit still count.
        if (const auto problem = frames.Feed(bytes)) {
            return ReportBadInput(*problem);
        }
        if (hexProblem) {
            return ReportBadInput(*hexProblem);
        }
    }

    if (hexDecoder.HasPendingNibble()) {
        return ReportBadLine(hexDecoder.Line(), "odd number of hex digits: the last byte is "
                                                "missing its second digit");
    }
    if (const auto problem = frames.DescribeEnd()) {
        return ReportBadInput(*problem);
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "norvane-wire: cannot write standard output\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

int RunEncode(std::istream& input, bool isHex) {
    std::string line;
    int lineNumber{0};
    while (std::getline(input, line)) {
        ++lineNumber;
        if (std::all_of(line.begin(), line.end(),
                        [](unsigned char c) { return std::isspace(c); })) {
            continue;
        }
        std::shared_ptr<BasePacket> packet;
        try {
            packet = PacketFromJson(ParseJson(line));
        } catch (const Json::parse_error& error) {
            return ReportBadLine(lineNumber, DescribeParseError(error, true));
        } catch (const JsonInputError& error) {
            return ReportBadLine(lineNumber, error.Describe());
        }

        std::uint16_t size{0};
        std::vector<std::uint8_t> frame;
        try {
            frame = NorvanePacketLibrary::Packets::PacketSender::ToByteArray(*packet, size);
        } catch (const NorvanePacketLibrary::IO::ProtocolError& error) {
            return ReportBadLine(lineNumber, PacketToJson(*packet)["packet"].get<std::string>() +
                                                 " cannot be written: " + error.what());
        }
        if (isHex) {
            std::string hexLine;
            hexLine.reserve(size * 2U + 1U);
            for (std::size_t i = 0; i < size; ++i) {
                hexLine.push_back(HEX_DIGITS[frame[i] >> 4]);
                hexLine.push_back(HEX_DIGITS[frame[i] & 0x0F]);
            }
            hexLine.push_back('\n');
            std::cout << hexLine;
        } else {
            std::cout.write(reinterpret_cast<const char*>(frame.data()), size);
        }
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "norvane-wire: cannot write standard output\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

int RunSign(std::istream& input, const std::string& passwordVariable) {
    const char* password = std::getenv(passwordVariable.c_str());
    if (password == nullptr) {
        return ReportBadInput("the environment variable " + passwordVariable +
                              " that should hold the password is not set");
    }
    if (*password == '\0') {
        return ReportBadInput("the environment variable " + passwordVariable +
                              " that should hold the password is empty");
    }

    const std::string text{std::istreambuf_iterator<char>{input}, std::istreambuf_iterator<char>{}};
    std::shared_ptr<NorvanePacketLibrary::Packets::Objects::Event> event;
    try {
        event = EventFromJson(ParseJson(text));
    } catch (const Json::parse_error& error) {
        return ReportBadInput(DescribeParseError(error, false));
    } catch (const JsonInputError& error) {
        return ReportBadInput(error.Describe());
    }

    Json result = Json::object();
    try {
        NorvanePacketLibrary::IO::Impl::StringStreamWriter textWriter;
        textWriter.Write(*event);
        result["text"] = textWriter.ToUtf8();
        const NorvanePacketLibrary::Packets::CreateEventPacket packet{event};
        result["signature"] = packet.GenerateSignature(std::string{password});
    } catch (const NorvanePacketLibrary::IO::ProtocolError& error) {
        return ReportBadInput(std::string{"the Event cannot be signed: "} + error.what());
    }
    std::cout << Dump(result) << '\n';
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace NorvaneWire
