/*
 * Turns a byte stream of protocol frames into JSON lines, JSON lines into frames, and one JSON
 * event into its text form and signature. Decoding passes each read through an optional hex
 * decoder, then to both the packet reader, which prints packets by a callback, and a tracker that
 * follows frame boundaries to explain a cut-off end. The reader's failures are noticed by watching
 * std::cerr while it runs. Encoding and signing parse JSON first and convert afterwards, so that
 * each kind of error gets its own message. Results go to standard output and problems to standard
 * error, and the first bad input ends the command.
 */
#include "WireCommands.h"

#include "JsonInputError.h"
#include "PacketJson.h"
#include "protocol/io/Errors.h"
#include "protocol/io/StringStreamWriter.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "support/Hex.h"
#include "support/Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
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

// Indent -1 keeps the object on one line, which the one-object-per-line output depends on. Text
// that is not valid UTF-8 gets replacement characters; the default handler would throw.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Returns the status so that a caller can report and end in one statement. The text may quote raw
// input, such as the character HexDecoder rejects, so it is sanitized before it is printed.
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
        // Position and half-finished byte are kept between calls: a chunk ending in "4" and a next
        // one starting with "1" give the byte 0x41.
        for (const char c : text) {
            // Counted before the character is looked at, so the first of a line is column 1; a
            // newline resets to 0 for the same reason.
            ++column;
            if (c == '\n') {
                ++line;
                column = 0;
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
            // Only digits move this line on, so messages about the end of the input name the last
            // line with data and not the blank lines after it.
            digitLine = line;
            if (pendingNibble < 0) {
                pendingNibble = nibble;
            } else {
                // The first digit is the high half: 4 then 1 gives 4 << 4 | 1 = 0x41.
                bytes.push_back(static_cast<std::uint8_t>(pendingNibble << 4 | nibble));
                pendingNibble = -1;
            }
        }
    }

    // Once the input has ended, true means the number of hex digits was odd.
    bool HasPendingNibble() const { return pendingNibble >= 0; }
    // The line of the last hex digit so far.
    int Line() const { return digitLine; }

private:
    int line{1};
    int column{0};
    int digitLine{1};
    // -1 when no digit is waiting; 0 cannot serve, being a digit itself.
    int pendingNibble{-1};
};

// Notes whether anything was written through it, passing everything on; put in
// front of std::cerr it tells whether the packet reader reported a failure.
class WriteDetector : public std::streambuf {
public:
    // rdbuf(this) installs the detector and returns the previous buffer, which is kept both for
    // forwarding and for the destructor.
    explicit WriteDetector(std::ostream& watched)
        : stream{watched}
        , target{watched.rdbuf(this)} {}
    // The stream outlives this object, so it must get its own buffer back before the detector is
    // gone.
    ~WriteDetector() override { stream.rdbuf(target); }
    WriteDetector(const WriteDetector&) = delete;
    WriteDetector& operator=(const WriteDetector&) = delete;

    bool HasWritten() const { return hasWritten; }

protected:
    // No put area is ever set up, so single characters arrive here and blocks in xsputn. An
    // end-of-file argument carries no character to forward; not_eof reports success for it.
    int_type overflow(int_type c) override {
        hasWritten = true;
        return traits_type::eq_int_type(c, traits_type::eof())
                   ? traits_type::not_eof(c)
                   : target->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        hasWritten = true;
        return target->sputn(text, count);
    }
    // A flush is passed on but does not count as a write.
    int sync() override { return target->pubsync(); }

private:
    std::ostream& stream;
    std::streambuf* target;
    bool hasWritten{false};
};

// Follows the frame boundaries of the input by their size fields, only to tell
// at the end whether the input stopped inside a frame: the packet reader keeps
// such a rest silently, waiting for bytes that will not come.
class FrameTracker {
public:
    // Reads a two-byte size, low byte first, then skips the rest of the frame. The size includes
    // its own two bytes: 06 00 means a frame of 6 with 4 still missing. All state survives between
    // calls, so a frame or its size field may be split across reads.
    void Feed(std::span<const std::uint8_t> bytes) {
        std::size_t i{0};
        while (i < bytes.size() && !isLost) {
            if (missing > 0) {
                // Takes the rest of the frame or of the chunk, whichever is shorter.
                const auto taken = std::min<std::size_t>(missing, bytes.size() - i);
                missing -= taken;
                i += taken;
            } else {
                if (sizeBytesSeen == 0) {
                    // `offset` counts the bytes of earlier calls, which makes this a position in
                    // the whole input.
                    frameStart = offset + i;
                    frameSize = bytes[i];
                    sizeBytesSeen = 1;
                } else {
                    // For 2C 01 this gives 0x2C | 0x01 << 8 = 300.
                    frameSize |= static_cast<std::size_t>(bytes[i]) << 8;
                    sizeBytesSeen = 0;
                    // The reader drops everything at such a frame; later
                    // boundaries cannot be known.
                    isLost = frameSize < 4;
                    missing = isLost ? 0 : frameSize - 2;
                }
                ++i;
            }
        }
        offset += bytes.size();
    }

    // What is wrong with the end of the input, if anything.
    std::optional<std::string> DescribeEnd() const {
        // Once the boundaries are lost, nothing can be said about where the last frame ends.
        if (isLost) {
            return std::nullopt;
        }
        if (sizeBytesSeen == 1) {
            return "the input ends inside the size field of the frame at byte " +
                   std::to_string(frameStart);
        }
        // A frame of 10 bytes of which 4 arrived is described as "6 of its 10 bytes are missing".
        if (missing > 0) {
            return "the input ends inside the frame at byte " + std::to_string(frameStart) + ": " +
                   std::to_string(missing) + " of its " + std::to_string(frameSize) +
                   " bytes are missing";
        }
        return std::nullopt;
    }

private:
    std::size_t offset{0};
    std::size_t frameStart{0};
    std::size_t frameSize{0};
    std::size_t missing{0};
    int sizeBytesSeen{0};
    bool isLost{false};
};

} // namespace

// Reads until the end of the input or the first failure. Packets are printed as soon as their read
// is processed, so those before a failure still appear. Only after a complete pass is the end
// checked for a half byte or a cut-off frame.
int RunDecode(int inputDescriptor, bool isHex) {
    NorvanePacketLibrary::Packets::PacketReader reader;
    reader.OnPacketReceived.Add([](const std::shared_ptr<BasePacket>& packet) {
        std::cout << Dump(PacketToJson(*packet)) << '\n';
    });
    HexDecoder hexDecoder;
    FrameTracker frameTracker;
    std::array<char, READ_CHUNK_BYTES> chunk{};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(READ_CHUNK_BYTES);
    std::size_t offset{0};
    // False once the reader dropped data: the frames after it in the same read
    // are gone, so the next read would start inside a frame.
    const auto feed = [&](int firstLine) {
        if (bytes.empty()) {
            return true;
        }
        frameTracker.Feed(bytes);
        bool hasFailed{false};
        {
            // The inner block limits the detector to the reader's own calls, so the report further
            // down goes to std::cerr directly.
            const WriteDetector failureDetector{std::cerr};
            reader.AddData(bytes, 0, static_cast<int>(bytes.size()));
            reader.ReadPackets(0);
            hasFailed = failureDetector.HasWritten();
        }
        // Sends the printed packets out before an error message about the same read.
        std::cout.flush();
        // Both ends are inclusive: 100 bytes at offset 4096 are "bytes 4096 to 4195".
        const std::string range =
            "bytes " + std::to_string(offset) + " to " + std::to_string(offset + bytes.size() - 1);
        offset += bytes.size();
        if (hasFailed) {
            ReportBadInput((isHex ? "lines " + std::to_string(firstLine) + " to " +
                                        std::to_string(hexDecoder.Line()) + ", "
                                  : std::string{}) +
                           range +
                           ": a malformed frame was dropped with the data after it; "
                           "decoding stops here");
        }
        return !hasFailed;
    };

    while (true) {
        const ssize_t count = ::read(inputDescriptor, chunk.data(), chunk.size());
        if (count < 0) {
            // A signal interrupted the call before it read anything; it is simply repeated.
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
        // Taken before Feed moves the line on.
        const int firstLine = hexDecoder.Line();
        bytes.clear();
        if (isHex) {
            try {
                hexDecoder.Feed(text, bytes);
            } catch (const std::invalid_argument& error) {
                // The complete bytes before the bad character are still decoded. If they already
                // fail, that report stands and the hex problem is not added, so one error is
                // printed.
                return feed(firstLine) ? ReportBadInput(error.what()) : EXIT_BAD_INPUT;
            }
        } else {
            const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
            bytes.assign(first, first + text.size());
        }
        if (!feed(firstLine)) {
            return EXIT_BAD_INPUT;
        }
    }
    reader.Dispose();

    // Checked before the frame's end: a missing digit usually leaves the frame short as well, and
    // this message names the actual cause.
    if (hexDecoder.HasPendingNibble()) {
        return ReportBadLine(hexDecoder.Line(), "odd number of hex digits: the last byte is "
                                                "missing its second digit");
    }
    if (const auto problem = frameTracker.DescribeEnd()) {
        return isHex ? ReportBadLine(hexDecoder.Line(), *problem) : ReportBadInput(*problem);
    }
    return EXIT_SUCCESS;
}

// Handles one line at a time, so frames of earlier lines have already been written to std::cout
// when a later line is rejected.
int RunEncode(std::istream& input, bool isHex) {
    std::string line;
    int lineNumber{0};
    while (std::getline(input, line)) {
        ++lineNumber;
        // Blank lines are skipped but still counted, which keeps reported line numbers equal to
        // those of the input. The parameter is unsigned because isspace is undefined for negative
        // values other than EOF.
        if (std::all_of(line.begin(), line.end(),
                        [](unsigned char c) { return std::isspace(c); })) {
            continue;
        }
        std::shared_ptr<BasePacket> packet;
        try {
            packet = PacketFromJson(Json::parse(line));
        } catch (const Json::parse_error& error) {
            return ReportBadLine(lineNumber, DescribeParseError(error, true));
        } catch (const JsonInputError& error) {
            return ReportBadLine(lineNumber, error.Describe());
        }

        std::uint16_t size{0};
        std::vector<std::uint8_t> frame;
        try {
            // `size` is set by this call, and both output branches below use it rather than
            // frame.size().
            frame = NorvanePacketLibrary::Packets::PacketSender::ToByteArray(*packet, size);
        } catch (const NorvanePacketLibrary::IO::ProtocolError& error) {
            // The packet's name is taken from its JSON form, the same one that decoding prints.
            return ReportBadLine(lineNumber, PacketToJson(*packet)["packet"].get<std::string>() +
                                                 " cannot be written: " + error.what());
        }
        if (isHex) {
            std::string hexLine;
            // Two digits per byte and the newline: a frame of 10 bytes needs 21 characters.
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
    // A failed write leaves the stream's error state set, so one test after the flush covers the
    // whole output.
    if (!std::cout) {
        std::cerr << "norvane-wire: cannot write standard output\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

int RunSign(std::istream& input, const std::string& passwordVariable) {
    // The password is checked before any input is read, so a wrong setup does not first wait for
    // an event to be typed.
    const char* password = std::getenv(passwordVariable.c_str());
    if (password == nullptr) {
        return ReportBadInput("the environment variable " + passwordVariable +
                              " that should hold the password is not set");
    }
    if (*password == '\0') {
        return ReportBadInput("the environment variable " + passwordVariable +
                              " that should hold the password is empty");
    }

    // Unlike encoding, the event may spread over several lines, so everything is read and parse
    // errors keep their line numbers.
    const std::string text{std::istreambuf_iterator<char>{input}, std::istreambuf_iterator<char>{}};
    std::shared_ptr<NorvanePacketLibrary::Packets::Objects::Event> event;
    try {
        event = EventFromJson(Json::parse(text));
    } catch (const Json::parse_error& error) {
        return ReportBadInput(DescribeParseError(error, false));
    } catch (const JsonInputError& error) {
        return ReportBadInput(error.Describe());
    }

    Json result = Json::object();
    // Writing the text and signing can both throw. Nothing is printed until both have succeeded,
    // so the output never holds a text without its signature.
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
    // Tested after the flush, since a buffered write error shows only then.
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace NorvaneWire
