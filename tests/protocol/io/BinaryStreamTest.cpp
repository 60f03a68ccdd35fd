/*
 * Pins the binary wire format byte for byte, and checks the memory stream and the ASCII test that
 * belong to it. Writer tests run a lambda through Encode and compare the resulting bytes; reader
 * tests lay a BinaryStreamReader over hand-written bytes and check the values or the type of
 * error. Most tests are tables of named cases, so a failure tells which case broke. The error
 * types carry meaning: EndOfStreamError for input that stops too early, FormatError for bytes or
 * characters that cannot be valid, ArgumentError for a bad call. The later tests cover
 * MemoryStream itself, mainly its position rules and writes whose source is its own content.
 */
#include "protocol/io/AsciiText.h"
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Vector3.h"
#include "testkit/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace NorvanePacketLibrary::IO;
using NorvanePacketLibrary::IO::Impl::BinaryStreamReader;
using NorvanePacketLibrary::IO::Impl::BinaryStreamWriter;
using Support::DateTime;
using Support::DateTimeKind;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the writes against a fresh stream and returns the bytes they left.
Bytes Encode(const std::function<void(BinaryStreamWriter&)>& write) {
    MemoryStream stream;
    {
        // The inner scope destroys the writer, which closes the stream, before the buffer is
        // taken. TakeBuffer therefore has to work on a closed stream.
        BinaryStreamWriter writer{stream};
        write(writer);
    }
    return stream.TakeBuffer();
}

// The head is taken by value, so the caller's vector stays as it was and the same vector may be
// passed for both arguments.
Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A value object of two fields, written as an int then a string.
class Pair : public IStreamSerializable {
public:
    Pair() = default;
    Pair(std::int32_t number, std::string name)
        : Number(number)
        , Name(std::move(name)) {}

    void Serialize(IStreamWriter& writer) const override {
        // Nothing on the wire names the fields, so Deserialize must read them in this same order.
        writer.Write(Number);
        writer.Write(Name);
    }
    void Deserialize(IStreamReader& reader) override {
        Number = reader.ReadInt32();
        Name = reader.ReadString();
    }

    std::int32_t Number{0};
    std::string Name;
};

using Testkit::ScopedTimeZone;

} // namespace

// Compares exact bytes rather than reading them back, since a reader and a writer that were wrong
// in the same way would still agree with each other.
TEST(BinaryStreamTest, WritesTheWireEncoding) {
    struct Case {
        const char* name;
        std::function<void(BinaryStreamWriter&)> write;
        Bytes expected;
    };
    // Numbers are little-endian: the ushort 0x1234 becomes 34 12, and the short -2, which is
    // 0xFFFE, becomes FE FF. The float 1.5 has the bits 0x3FC00000 and so becomes 00 00 C0 3F.
    const Case cases[] = {
        {"bool", [](auto& w) { w.Write(true), w.Write(false); }, {1, 0}},
        {"byte", [](auto& w) { w.Write(std::uint8_t{0xAB}); }, {0xAB}},
        {"sbyte", [](auto& w) { w.Write(std::int8_t{-2}); }, {0xFE}},
        {"ushort", [](auto& w) { w.Write(std::uint16_t{0x1234}); }, {0x34, 0x12}},
        {"short", [](auto& w) { w.Write(std::int16_t{-2}); }, {0xFE, 0xFF}},
        {"int", [](auto& w) { w.Write(std::int32_t{-2}); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"uint", [](auto& w) { w.Write(std::uint32_t{0x01020304}); }, {4, 3, 2, 1}},
        {"long",
         [](auto& w) { w.Write(std::int64_t{-2}); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ulong",
         [](auto& w) { w.Write(std::uint64_t{0x0102030405060708}); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float", [](auto& w) { w.Write(1.5F); }, {0x00, 0x00, 0xC0, 0x3F}},
        {"double", [](auto& w) { w.Write(1.5); }, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"floats, as single writes",
         [](auto& w) {
             // A span gets no count in front: two floats give exactly eight bytes, and the reading
             // side has to know how many to expect.
             const float values[] = {1.5F, -2.0F};
             w.Write(std::span<const float>{values});
         },
         {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        {"ushorts, as single writes",
         [](auto& w) {
             const std::uint16_t values[] = {0x1234, 1, 0xFFFF};
             w.Write(std::span<const std::uint16_t>{values});
         },
         {0x34, 0x12, 1, 0, 0xFF, 0xFF}},
        {"bytes",
         [](auto& w) {
             // The temporary vector lives until the end of the full expression, so the span stays
             // valid during the write.
             w.Write(std::span<const std::uint8_t>{Bytes{1, 2, 3}});
         },
         {1, 2, 3}},
        {"bytes range",
         [](auto& w) {
             // The arguments are offset and count, not begin and end: offset 1 and count 2 pick
             // the bytes 2 and 3.
             w.Write(Bytes{1, 2, 3, 4}, 1, 2);
         },
         {2, 3}},
        {"char", [](auto& w) { w.Write(u'\u00E9'); }, {0xC3, 0xA9}},
        {"chars",
         [](auto& w) { w.Write(std::u16string_view{u"A\u20AC"}); },
         {0x41, 0xE2, 0x82, 0xAC}},
        {"chars range", [](auto& w) { w.Write(std::u16string_view{u"abcd"}, 1, 2); }, {'b', 'c'}},
        {"chars unpaired surrogate",
         [](auto& w) {
             // The literal is split because A is a hex digit and would otherwise be taken into the
             // escape. The lone high surrogate becomes U+FFFD, written as EF BF BD, and the A
             // after it survives. A single char16_t holding a surrogate is refused instead.
             w.Write(std::u16string_view{u"\xD83D"
                                         "A"});
         },
         {0xEF, 0xBF, 0xBD, 0x41}},
        {"empty string", [](auto& w) { w.Write(std::string{}); }, {0x00}},
        {"string", [](auto& w) { w.Write(std::string{"\xC3\xA9"}); }, {0x02, 0xC3, 0xA9}},
        {"ill-formed string",
         [](auto& w) { w.Write(std::string{"a\xFF"}); },
         {0x04, 'a', 0xEF, 0xBF, 0xBD}},
        {"epoch",
         [](auto& w) { w.Write(DateTime::FromUnixMilliseconds(0)); },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"just before the epoch",
         [](auto& w) {
             // A tick is a ten-thousandth of a millisecond, so this instant lies half a
             // millisecond before the epoch. It must round down to -1, which is eight FF bytes;
             // truncation towards zero would give 0, the epoch itself.
             w.Write(
                 DateTime(DateTime::UNIX_EPOCH_MILLISECONDS * 10'000 - 5'000, DateTimeKind::Utc));
         },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"object",
         [](auto& w) {
             // An object has no frame of its own: four bytes for the 7, then the length 1 and the
             // x.
             w.Write(Pair{7, "x"});
         },
         {7, 0, 0, 0, 1, 'x'}},
        {"empty list",
         [](auto& w) { w.Write(std::make_shared<std::vector<std::shared_ptr<Pair>>>()); },
         {0, 0, 0, 0}},
        {"list",
         [](auto& w) {
             // A list is an int32 count followed by its elements back to back. Here that is the
             // count 2, then 1 with "a", then 2 with an empty name, whose length byte 0 ends the
             // data.
             auto list = std::make_shared<std::vector<std::shared_ptr<Pair>>>();
             list->push_back(std::make_shared<Pair>(1, "a"));
             list->push_back(std::make_shared<Pair>(2, ""));
             w.Write(list);
         },
         {2, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 2, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.write), c.expected) << c.name;
    }
}

// The length prefix holds seven bits per byte, lowest first, and a set high bit means that another
// byte follows.
TEST(BinaryStreamTest, StringLengthPrefixGrowsBySevenBits) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // The lengths sit on both sides of the points where the prefix grows: 127 and 128, 16383 and
    // 16384. For 300, which is 2 * 128 + 44, the first byte is 44 with the high bit set, 0xAC, and
    // the second is 2.
    const Case cases[] = {
        {127, {0x7F}},          {128, {0x80, 0x01}},          {300, {0xAC, 0x02}},
        {16'383, {0xFF, 0x7F}}, {16'384, {0x80, 0x80, 0x01}},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'z');
        const Bytes bytes = Encode([&](auto& w) { w.Write(text); });
        // This must stop the test on failure, because the next check builds a range from the first
        // bytes and needs them to exist.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())),
                  c.prefix);
        MemoryStream stream{bytes};
        BinaryStreamReader reader{stream};
        EXPECT_EQ(reader.ReadString(), text);
        // Nothing left over means that the reader took the prefix and the body at the same size as
        // the writer made them.
        EXPECT_EQ(stream.Remaining(), 0);
    }
}

TEST(BinaryStreamTest, LocalTimeIsWrittenAsUtc) {
    // In a POSIX zone string the sign is reversed: CET-1 is one hour ahead of UTC. Summer time
    // starts on the last Sunday of March, so the first of March is still on winter time and 12:00
    // local is 11:00 UTC.
    const ScopedTimeZone zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
    const Bytes expected{0x80, 0xC3, 0xAB, 0xF9, 0x8D, 0x01, 0x00, 0x00}; // 1709290800000
    // A time of unspecified kind is converted as if it were local, so both kinds must give the
    // same bytes.
    for (DateTimeKind kind : {DateTimeKind::Local, DateTimeKind::Unspecified}) {
        const DateTime local = DateTime::FromCivil(2024, 3, 1, 12, 0, 0, 0, kind);
        const Bytes bytes = Encode([&](auto& w) { w.Write(local); });
        EXPECT_EQ(bytes, expected);

        MemoryStream stream{bytes};
        BinaryStreamReader reader{stream};
        const DateTime back = reader.ReadDateTime();
        // The kind is not part of the encoding; a time that was written as local comes back as
        // UTC.
        EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
        EXPECT_EQ(back.ToIsoString(), "2024-03-01T11:00:00.000Z");
    }
    // The same instant given as UTC must produce the same bytes with no shift applied.
    const DateTime utc = DateTime::FromCivil(2024, 3, 1, 11, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(Encode([&](auto& w) { w.Write(utc); }), expected);
}

// Puts the values into one stream, one after another. With no type tags on the wire, the reads
// below must follow the writes in order and type; a read of the wrong width would shift what comes
// after it.
TEST(BinaryStreamTest, ValuesRoundTrip) {
    auto list = std::make_shared<std::vector<std::shared_ptr<Pair>>>();
    list->push_back(std::make_shared<Pair>(-9, "\xF0\x9F\x98\x80"));
    const Bytes bytes = Encode([&](auto& w) {
        w.Write(true);
        w.Write(std::uint8_t{200});
        w.Write(std::int8_t{-100});
        w.Write(std::int16_t{-30'000});
        w.Write(std::uint16_t{65'535});
        w.Write(std::numeric_limits<std::int32_t>::min());
        w.Write(std::uint32_t{4'000'000'000});
        w.Write(std::numeric_limits<std::int64_t>::min());
        w.Write(std::numeric_limits<std::uint64_t>::max());
        w.Write(-0.1F);
        w.Write(1e300);
        // The literal is split because the e that follows is a hex digit and would be taken into
        // the escape.
        w.Write(std::string{"Gr\xC3\xBC\xC3\x9F"
                            "e"});
        w.Write(DateTime::FromUnixMilliseconds(DateTime::MAX_UNIX_MILLISECONDS));
        w.Write(DateTime::FromUnixMilliseconds(DateTime::MIN_UNIX_MILLISECONDS));
        w.Write(NorvanePacketLibrary::Packets::Objects::Vector2{1.5F, -2.0F});
        w.Write(NorvanePacketLibrary::Packets::Objects::Vector3{1.0F, 2.0F, 3.0F});
        w.Write(Pair{42, "p"});
        w.Write(list);
    });
    MemoryStream stream{bytes};
    BinaryStreamReader reader{stream};
    EXPECT_TRUE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadByte(), 200);
    EXPECT_EQ(reader.ReadSByte(), -100);
    EXPECT_EQ(reader.ReadInt16(), -30'000);
    EXPECT_EQ(reader.ReadUInt16(), 65'535);
    EXPECT_EQ(reader.ReadInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(reader.ReadUInt32(), 4'000'000'000U);
    EXPECT_EQ(reader.ReadInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(reader.ReadUInt64(), std::numeric_limits<std::uint64_t>::max());
    // Exact comparison is right even though 0.1 has no exact binary form, since the bits travel
    // unchanged.
    EXPECT_EQ(reader.ReadSingle(), -0.1F);
    EXPECT_EQ(reader.ReadDouble(), 1e300);
    EXPECT_EQ(reader.ReadString(), "Gr\xC3\xBC\xC3\x9F"
                                   "e");
    EXPECT_EQ(reader.ReadDateTime().ToUnixMilliseconds(), DateTime::MAX_UNIX_MILLISECONDS);
    // The smallest allowed millisecond value is the instant at tick 0, the start of the DateTime
    // range.
    EXPECT_EQ(reader.ReadDateTime().Ticks(), 0);
    const auto v2 = reader.ReadVector2();
    EXPECT_EQ(v2->X, 1.5F);
    EXPECT_EQ(v2->Y, -2.0F);
    const auto v3 = reader.ReadVector3();
    EXPECT_EQ(v3->Z, 3.0F);
    const auto pair = reader.ReadSerializable<Pair>();
    EXPECT_EQ(pair->Number, 42);
    EXPECT_EQ(pair->Name, "p");
    const auto readList = reader.ReadList<Pair>();
    // Stops the test here if the list came back empty, before its first element is used.
    ASSERT_EQ(readList.size(), 1U);
    EXPECT_EQ(readList[0]->Name, "\xF0\x9F\x98\x80");
    EXPECT_EQ(stream.Remaining(), 0);
}

// The counts are 0, -1 and the smallest int32. Each must give an empty list and use up just its
// four bytes, which the ushort behind it proves by reading as 0x1234.
TEST(BinaryStreamTest, ListCountBelowOneIsEmptyAndReadingGoesOn) {
    for (const Bytes& count :
         {Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0x00, 0x00, 0x00, 0x80}}) {
        MemoryStream stream{Concat(count, {0x34, 0x12})};
        BinaryStreamReader reader{stream};
        EXPECT_TRUE(reader.ReadList<Pair>().empty());
        EXPECT_EQ(reader.ReadUInt16(), 0x1234);
    }
}

TEST(BinaryStreamTest, ReadingPastTheEndFails) {
    struct Case {
        const char* name;
        Bytes data;
        std::function<void(BinaryStreamReader&)> read;
    };
    // Each input stops before its value is complete. The string prefix 0x80 promises another byte
    // that never comes, and FF FF FF FF 07 announces 2147483647 bytes of which three are there.
    // The list element case holds a full first element, the number 1 with an empty name, but
    // nothing of the second.
    const Case cases[] = {
        {"byte", {}, [](auto& r) { r.ReadByte(); }},
        {"bool", {}, [](auto& r) { r.ReadBoolean(); }},
        {"sbyte", {}, [](auto& r) { r.ReadSByte(); }},
        {"ushort", {1}, [](auto& r) { r.ReadUInt16(); }},
        {"short", {1}, [](auto& r) { r.ReadInt16(); }},
        {"int", {1, 2, 3}, [](auto& r) { r.ReadInt32(); }},
        {"uint", {1, 2, 3}, [](auto& r) { r.ReadUInt32(); }},
        {"float", {1, 2, 3}, [](auto& r) { r.ReadSingle(); }},
        {"long", {1, 2, 3, 4, 5, 6, 7}, [](auto& r) { r.ReadInt64(); }},
        {"ulong", {1, 2, 3, 4, 5, 6, 7}, [](auto& r) { r.ReadUInt64(); }},
        {"double", {1, 2, 3, 4, 5, 6, 7}, [](auto& r) { r.ReadDouble(); }},
        {"date-time", {0, 0, 0, 0}, [](auto& r) { r.ReadDateTime(); }},
        {"char", {}, [](auto& r) { r.ReadChar(); }},
        {"string body", {0x03, 'a', 'b'}, [](auto& r) { r.ReadString(); }},
        {"string prefix", {0x80}, [](auto& r) { r.ReadString(); }},
        {"string huge",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a', 'b', 'c'},
         [](auto& r) { r.ReadString(); }},
        {"vector2", {0, 0, 0x80, 0x3F}, [](auto& r) { r.ReadVector2(); }},
        {"vector3", {0, 0, 0, 0, 0, 0, 0, 0}, [](auto& r) { r.ReadVector3(); }},
        {"list count", {2, 0}, [](BinaryStreamReader& r) { r.ReadList<Pair>(); }},
        {"list element",
         {2, 0, 0, 0, 1, 0, 0, 0, 0},
         [](BinaryStreamReader& r) { r.ReadList<Pair>(); }},
        // A hostile count: the reader meets the end instead of allocating for it.
        {"list huge", {0xFF, 0xFF, 0xFF, 0x7F}, [](BinaryStreamReader& r) { r.ReadList<Pair>(); }},
    };
    for (const Case& c : cases) {
        MemoryStream stream{c.data};
        BinaryStreamReader reader{stream};
        EXPECT_THROW(c.read(reader), EndOfStreamError) << c.name;
    }
}

// A failed read must leave the position where it was, so that a caller can try again or read
// something else.
TEST(BinaryStreamTest, FailedFixedSizeReadKeepsThePosition) {
    MemoryStream stream{Bytes{0x05, 0x02, 0x03}};
    BinaryStreamReader reader{stream};
    EXPECT_THROW(reader.ReadInt32(), EndOfStreamError);
    // The prefix 5 is readable, but only two bytes follow it. The prefix has to be given back too,
    // or the position below would be 1.
    EXPECT_THROW(reader.ReadString(), EndOfStreamError);
    EXPECT_EQ(stream.Position(), 0);
    // Reads 05 02 from the very start, low byte first.
    EXPECT_EQ(reader.ReadUInt16(), 0x0205);
}

// These inputs are long enough, but what they say is not allowed, so the error must differ from
// the one for a stream that ends early.
TEST(BinaryStreamTest, MalformedInputFailsWithFormatError) {
    struct Case {
        const char* name;
        Bytes data;
        std::function<void(BinaryStreamReader&)> read;
    };
    // One millisecond outside each end of the range, to catch a limit that is off by one.
    const std::int64_t belowRange = DateTime::MIN_UNIX_MILLISECONDS - 1;
    const std::int64_t aboveRange = DateTime::MAX_UNIX_MILLISECONDS + 1;
    const auto little = [](std::int64_t value) {
        Bytes bytes;
        for (int i = 0; i < 8; ++i) {
            // Lowest byte first, as the reader expects. The cast to unsigned makes the shift bring
            // in zeros for negative values as well.
            bytes.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        }
        return bytes;
    };
    // A length has at most five prefix bytes. A fifth byte of 0F fills the top four of 32 bits,
    // which gives -1; a fifth byte of 10 sets bit 32 and no longer fits. F0 9F 98 80 is U+1F600,
    // which takes two UTF-16 units and so cannot be returned as one character.
    const Case cases[] = {
        {"six-byte length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, [](auto& r) { r.ReadString(); }},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, [](auto& r) { r.ReadString(); }},
        {"length over 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, [](auto& r) { r.ReadString(); }},
        {"date-time below year 1", little(belowRange), [](auto& r) { r.ReadDateTime(); }},
        {"date-time above year 9999", little(aboveRange), [](auto& r) { r.ReadDateTime(); }},
        {"date-time minimum", little(std::numeric_limits<std::int64_t>::min()),
         [](auto& r) { r.ReadDateTime(); }},
        {"char beyond the BMP", {0xF0, 0x9F, 0x98, 0x80}, [](auto& r) { r.ReadChar(); }},
        {"peek beyond the BMP", {0xF0, 0x9F, 0x98, 0x80}, [](auto& r) { r.PeekChar(); }},
    };
    for (const Case& c : cases) {
        MemoryStream stream{c.data};
        BinaryStreamReader reader{stream};
        EXPECT_THROW(c.read(reader), FormatError) << c.name;
    }
}

// The first byte of each input is the string length. Bad bytes do not make the read fail; they
// turn into U+FFFD, so the text can come out longer than the input, as FF becomes three bytes.
TEST(BinaryStreamTest, IllFormedUtf8ReadsAsReplacement) {
    struct Case {
        Bytes data;
        std::string expected;
    };
    // A lead byte without its continuation costs one replacement and the "(" after it is kept. ED
    // A0 80 would encode a surrogate, which UTF-8 forbids, and gives one replacement per byte. The
    // cut-off E2 82 gives one for both bytes together.
    const Case cases[] = {
        {{0x03, 0xC3, '(', 'A'}, "\xEF\xBF\xBD(A"},
        {{0x03, 0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {{0x02, 0xE2, 0x82}, "\xEF\xBF\xBD"},
        {{0x01, 0xFF}, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        MemoryStream stream{c.data};
        BinaryStreamReader reader{stream};
        EXPECT_EQ(reader.ReadString(), c.expected);
    }
}

TEST(BinaryStreamTest, CharactersDecodeOneAtATime) {
    // In order: A, a two-byte character, a three-byte one, the invalid byte FF, a four-byte one
    // that needs a surrogate pair, and z.
    MemoryStream stream{
        Bytes{'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xFF, 0xF0, 0x9F, 0x98, 0x80, 'z'}};
    BinaryStreamReader reader{stream};
    // Peeking must not move on, so the Read after it returns the same A.
    EXPECT_EQ(reader.PeekChar(), 'A');
    EXPECT_EQ(reader.Read(), 'A');
    EXPECT_EQ(reader.ReadChar(), u'\u00E9');
    EXPECT_EQ(reader.ReadChar(), u'\u20AC');
    EXPECT_EQ(reader.ReadChar(), u'\uFFFD');
    // The refused character stays in the stream; the later ReadChars still delivers it whole.
    EXPECT_THROW(reader.ReadChar(), FormatError);
    EXPECT_EQ(reader.ReadChars(1), u""); // a pair does not fit one unit
    // Asks for ten units and gets the three that are left, the two of the pair and the z.
    EXPECT_EQ(reader.ReadChars(10), u"\U0001F600z");
    // At the end PeekChar and Read answer -1, while ReadChar throws.
    EXPECT_EQ(reader.PeekChar(), -1);
    EXPECT_EQ(reader.Read(), -1);
    EXPECT_EQ(reader.ReadChars(5), u"");
}

TEST(BinaryStreamTest, BufferReadsStopAtTheEnd) {
    MemoryStream stream{Bytes{1, 2, 3, 'h', 'i'}};
    BinaryStreamReader reader{stream};
    std::vector<std::uint8_t> bytes(4, 0);
    // Offset 1 and count 2: the first and last places of the buffer stay untouched.
    EXPECT_EQ(reader.Read(bytes, 1, 2), 2);
    EXPECT_EQ(bytes, (Bytes{0, 1, 2, 0}));
    // Offset 3 plus count 2 goes past the buffer of four. The refusal must take nothing from the
    // stream, so the next byte read is still 3.
    EXPECT_THROW(reader.Read(bytes, 3, 2), ArgumentError);
    EXPECT_THROW(reader.ReadBytes(-1), ArgumentError);
    EXPECT_EQ(reader.ReadBytes(1), Bytes{3});
    std::u16string chars(4, u'.');
    // Three characters are asked for and two are left. The count tells how many arrived, and the
    // last place keeps its dot.
    EXPECT_EQ(reader.Read(chars, 1, 3), 2);
    EXPECT_EQ(chars, u".hi.");
    // A huge count at the end gives an empty result, not an error, unlike the fixed-size reads.
    EXPECT_EQ(reader.ReadBytes(1'000'000'000), Bytes{});
}

// One stream is shared by these refusals, so the single length check at the end covers them
// together.
TEST(BinaryStreamTest, RefusedWritesLeaveNothingBehind) {
    MemoryStream stream;
    BinaryStreamWriter writer{stream};
    // The two ends of the surrogate range. A single unit has no partner to form a pair with.
    EXPECT_THROW(writer.Write(char16_t{0xD800}), FormatError);
    EXPECT_THROW(writer.Write(char16_t{0xDFFF}), FormatError);
    EXPECT_THROW(writer.Write(std::optional<std::string>{}), ArgumentError);
    EXPECT_THROW(writer.Write(std::shared_ptr<Pair>{}), ArgumentError);
    EXPECT_THROW(writer.Write(std::shared_ptr<std::vector<std::shared_ptr<Pair>>>{}),
                 ArgumentError);
    // The first element is valid and the second is null. The list must be refused before its count
    // or first element reaches the stream.
    auto withGap = std::make_shared<std::vector<std::shared_ptr<Pair>>>();
    withGap->push_back(std::make_shared<Pair>());
    withGap->push_back(nullptr);
    EXPECT_THROW(writer.Write(withGap), ArgumentError);
    // Offset 1 plus count 2 goes past the two bytes given.
    EXPECT_THROW(writer.Write(Bytes{1, 2}, 1, 2), ArgumentError);
    EXPECT_THROW(writer.Write(std::u16string_view{u"ab"}, -1, 1), ArgumentError);
    EXPECT_EQ(stream.Length(), 0);
}

TEST(BinaryStreamTest, SeekMovesThePositionForPatching) {
    MemoryStream stream;
    BinaryStreamWriter writer{stream};
    // A placeholder for a size that is known only once the rest is written: two bytes here and
    // four for the int make 6, which is then written over it.
    writer.Write(std::uint16_t{0});
    writer.Write(std::int32_t{7});
    EXPECT_EQ(writer.Seek(0, SeekOrigin::Begin), 0);
    writer.Write(std::uint16_t{6});
    EXPECT_EQ(writer.Seek(0, SeekOrigin::End), 6);
    EXPECT_EQ(writer.Seek(-1, SeekOrigin::Current), 5);
    // From position 5 this would lead to -5, before the start.
    EXPECT_THROW(writer.Seek(-10, SeekOrigin::Current), ArgumentError);
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{6, 0, 7, 0, 0, 0}));
}

TEST(BinaryStreamTest, DisposingClosesTheStreamUnlessLeftOpen) {
    // The second argument asks the reader to leave the stream open when it is destroyed. Without
    // it, reader and writer alike close the stream.
    MemoryStream stream{Bytes{1, 2}};
    { BinaryStreamReader reader{stream, true}; }
    EXPECT_FALSE(stream.IsClosed());
    {
        BinaryStreamReader reader{stream};
        EXPECT_EQ(reader.ReadByte(), 1);
    }
    EXPECT_TRUE(stream.IsClosed());
    EXPECT_THROW(stream.ReadByte(), ObjectDisposedError);

    MemoryStream output;
    { BinaryStreamWriter writer{output}; }
    EXPECT_TRUE(output.IsClosed());
    EXPECT_THROW(output.WriteByte(1), ObjectDisposedError);
}

// The text is read in words and in overlapping pieces at its end: a byte above
// 0x7F is seen wherever it stands, in text of every length around the word size.
TEST(AsciiTextTest, AByteAboveAsciiIsSeenAtEveryPosition) {
    // Runs from the empty text, which counts as ASCII, to one byte past two groups of eight.
    for (std::size_t size = 0; size <= 17; ++size) {
        std::string text(size, 'a');
        EXPECT_TRUE(IsAscii(text)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            // 0x80 is the lowest value that is not ASCII. It is put back to a afterwards, so just
            // one such byte stands in the text at a time.
            text[at] = '\x80';
            EXPECT_FALSE(IsAscii(text)) << size << " " << at;
            text[at] = 'a';
        }
    }
}

TEST(MemoryStreamTest, PositionAndLength) {
    MemoryStream stream;
    // The position may go past the end. The next write fills the gap with zeros, here three of
    // them before the 9.
    stream.SetPosition(3);
    stream.WriteByte(9);
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{0, 0, 0, 9}));
    EXPECT_EQ(stream.Remaining(), 0);
    // Six bytes past the end, Remaining is still 0 and not negative, and a read reports the end
    // with -1.
    stream.SetPosition(10);
    EXPECT_EQ(stream.Remaining(), 0);
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_THROW(stream.SetPosition(-1), ArgumentError);
    EXPECT_THROW(stream.SetLength(-1), ArgumentError);
    // Shortening the content does not pull the position back; it stays at 10.
    stream.SetLength(2);
    EXPECT_EQ(stream.Length(), 2);
    EXPECT_EQ(stream.Position(), 10);
}

TEST(MemoryStreamTest, OverwriteStaysInsideTheContentAndKeepsThePosition) {
    MemoryStream stream{Bytes{1, 2, 3, 4}};
    stream.SetPosition(1);
    stream.Overwrite(2, Bytes{8, 9});
    // An empty overwrite exactly at the end is allowed; at offset 5, one past the end, even an
    // empty one is refused.
    stream.Overwrite(4, {});
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{1, 2, 8, 9}));
    EXPECT_EQ(stream.Position(), 1);
    // Offset 3 plus two bytes goes past the length of 4. Overwrite never grows the content, and
    // the refused call must not change the byte that would have fitted.
    EXPECT_THROW(stream.Overwrite(3, Bytes{0, 0}), ArgumentError);
    EXPECT_THROW(stream.Overwrite(5, {}), ArgumentError);
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{1, 2, 8, 9}));
}

TEST(MemoryStreamTest, WriteToStartMayUseItsOwnContent) {
    MemoryStream stream{Bytes{1, 2, 3, 4, 5}};
    // The source points into the stream's own storage and overlaps the target, so the copy has to
    // cope with that. The content is cut to the three bytes written, with the position behind
    // them.
    stream.WriteToStart(stream.Data().subspan(2));
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{3, 4, 5}));
    EXPECT_EQ(stream.Position(), 3);
    // Writing a part of the content past its own end.
    stream.Write(stream.Data().subspan(0, 2));
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{3, 4, 5, 3, 4}));
    stream.WriteToStart({});
    EXPECT_EQ(stream.Length(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

// The stream keeps spare room beyond its content: bytes cut off by SetLength or
// WriteToStart must come back as zeros, never as what stood there before.
TEST(MemoryStreamTest, ContentGrowingOverCutBytesReadsZeros) {
    MemoryStream stream{Bytes{1, 2, 3, 4, 5, 6, 7, 8}};
    // The old 3, 4 and 5 lie in the gap that the write at position 5 opens, and must read as
    // zeros.
    stream.SetLength(2);
    stream.SetPosition(5);
    stream.WriteByte(9);
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{1, 2, 0, 0, 0, 9}));
    // Cuts and grows again through SetLength alone, with no write in between.
    stream.SetLength(2);
    stream.SetLength(4);
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{1, 2, 0, 0}));
    // Leaves a single byte, so places 1 and 2 hold cut-off bytes until the write at position 3
    // takes them in again.
    stream.WriteToStart(Bytes{7});
    stream.SetPosition(3);
    stream.Write(Bytes{8, 8});
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{7, 0, 0, 8, 8}));
    EXPECT_EQ(stream.TakeBuffer(), (Bytes{7, 0, 0, 8, 8}));
    // Taking the buffer leaves the stream empty.
    EXPECT_EQ(stream.Length(), 0);
}

TEST(MemoryStreamTest, WritingItsOwnContentSurvivesGrowing) {
    // 64 is the storage set aside, not a length: the stream starts empty.
    MemoryStream stream{64};
    Bytes expected;
    for (std::uint8_t i = 0; i < 40; ++i) {
        stream.WriteByte(i);
        expected.push_back(i);
    }
    // Past the 64 bytes of storage, so the storage moves under the source.
    for (int round = 0; round < 6; ++round) {
        // The position is at the end, so each round doubles the content. The first goes from 40 to
        // 80 bytes and outgrows the storage, while the source span still points into the old one;
        // six rounds give 2560.
        stream.Write(stream.Data());
        expected = Concat(expected, expected);
    }
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), expected);
    EXPECT_EQ(stream.Position(), stream.Length());
}

// Short writes are copied inline; a source inside the stream's own content,
// overlapping the bytes written, must still come out as memmove gives it.
TEST(MemoryStreamTest, ShortWritesOfItsOwnOverlappingContent) {
    // The longest source ends at 9 + 40 = 49 and the longest target at 7 + 40 = 47, both inside
    // the 64 bytes of content, so the length does not change. With 10 bytes from 3 to 7 the ranges
    // share places 7 to 12, where a plain forward copy would read bytes it had already replaced.
    for (std::size_t count = 1; count <= 40; ++count) {
        for (const std::size_t from : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
            for (const std::size_t to : {std::size_t{0}, std::size_t{2}, std::size_t{7}}) {
                MemoryStream stream{128};
                Bytes expected;
                for (std::uint8_t i = 0; i < 64; ++i) {
                    stream.WriteByte(i);
                    expected.push_back(i);
                }
                // Works out the expected bytes on a separate copy, before the stream is touched.
                std::memmove(expected.data() + to, expected.data() + from, count);
                stream.SetPosition(static_cast<std::int64_t>(to));
                stream.Write(stream.Data().subspan(from, count));
                EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), expected)
                    << count << " bytes from " << from << " to " << to;
            }
        }
    }
}
