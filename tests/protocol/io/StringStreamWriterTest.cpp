/*
 * Pins the text that StringStreamWriter produces for each kind of write. The text is built of
 * UTF-16 units with no separators between values, so neighbouring numbers run together and the
 * expected strings have to be read with that in mind. Objects are wrapped in braces, while
 * sequences add neither a count nor brackets. Render collects the units of one case, and the tests
 * with ToUtf8 check the conversion of the finished text. The last tests cover what the writer
 * refuses and how it treats an absent string.
 */
#include "protocol/io/StringStreamWriter.h"

#include "protocol/io/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace NorvanePacketLibrary::IO;
using NorvanePacketLibrary::IO::Impl::StringStreamWriter;
using Support::DateTime;
using Support::DateTimeKind;

namespace {

// Writes an int and a nested pair of floats, like an object with a size.
class Sized : public IStreamSerializable {
public:
    Sized() = default;
    Sized(std::int32_t id, float width, float length)
        : Id(id)
        , Width(width)
        , Length(length) {}

    void Serialize(IStreamWriter& writer) const override {
        writer.Write(Id);
        // Written as an object of its own, so it gets its own pair of braces inside the outer one.
        writer.Write(Size{Width, Length});
    }
    // These tests only write, so the body stays empty; the interface still needs the override.
    void Deserialize(IStreamReader&) override {}

    std::int32_t Id{0};
    float Width{0.0F};
    float Length{0.0F};

private:
    struct Size : IStreamSerializable {
        Size(float x, float y)
            : X(x)
            , Y(y) {}
        void Serialize(IStreamWriter& writer) const override {
            writer.Write(X);
            writer.Write(Y);
        }
        void Deserialize(IStreamReader&) override {}
        float X;
        float Y;
    };
};

// Uses a new writer for each call, so no text carries over from one case to the next.
std::u16string Render(const std::function<void(StringStreamWriter&)>& write) {
    StringStreamWriter writer;
    write(writer);
    return writer.Text();
}

} // namespace

TEST(StringStreamWriterTest, RendersEachWrite) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        std::function<void(StringStreamWriter&)> write;
        std::u16string expected;
    };
    // A single byte gives the character with that value and then a 1, so 10 becomes a line feed
    // and 1. Shorts, ushorts and signed bytes become one UTF-16 unit: 40 is "(" and -1 is U+FFFF.
    // Wider integers are written in decimal. Floats keep seven significant digits, so 12345678
    // becomes 1.234568E+07. The zero byte needs a string built from single characters, as a
    // literal would end at the null.
    const Case cases[] = {
        {"bool", [](auto& w) { w.Write(true), w.Write(false); }, u"TrueFalse"},
        {"byte", [](auto& w) { w.Write(std::uint8_t{10}); }, u"\n1"},
        {"byte zero", [](auto& w) { w.Write(std::uint8_t{0}); }, std::u16string{u'\0', u'1'}},
        {"byte high", [](auto& w) { w.Write(std::uint8_t{0xFF}); }, u"\u00FF1"},
        {"bytes",
         [](auto& w) {
             // In a span each byte gives just its character, without the 1 that follows a byte
             // written singly.
             w.Write(std::span<const std::uint8_t>{Bytes{0x41, 0xE9}});
         },
         u"A\u00E9"},
        {"bytes range",
         [](auto& w) {
             w.Write(Bytes{1, 0x42, 0x43, 4}, 1, 2);
         },
         u"BC"},
        {"char", [](auto& w) { w.Write(u'\xD83D'); }, u"\xD83D"},
        {"chars", [](auto& w) { w.Write(std::u16string_view{u"ab"}); }, u"ab"},
        {"chars range", [](auto& w) { w.Write(std::u16string_view{u"abcd"}, 2, 2); }, u"cd"},
        {"double", [](auto& w) { w.Write(0.1); }, u"0.1"},
        {"short", [](auto& w) { w.Write(std::int16_t{-1}); }, u"\uFFFF"},
        {"short 40", [](auto& w) { w.Write(std::int16_t{40}); }, u"("},
        {"int", [](auto& w) { w.Write(std::int32_t{-5}); }, u"-5"},
        {"int zero", [](auto& w) { w.Write(std::int32_t{0}); }, u"0"},
        {"long", [](auto& w) { w.Write(std::numeric_limits<std::int64_t>::min()); },
         u"-9223372036854775808"},
        {"sbyte", [](auto& w) { w.Write(std::int8_t{5}); }, u"\u0005"},
        {"sbyte negative", [](auto& w) { w.Write(std::int8_t{-1}); }, u"\uFFFF"},
        {"float", [](auto& w) { w.Write(12345678.0F); }, u"1.234568E+07"},
        {"float small", [](auto& w) { w.Write(0.00001F); }, u"1E-05"},
        {"floats, as single writes",
         [](auto& w) {
             // 0.5 and 1.25 run together as 0.51.25.
             const float values[] = {0.5F, 1.25F};
             w.Write(std::span<const float>{values});
         },
         u"0.51.25"},
        {"ushorts, as single writes",
         [](auto& w) {
             const std::uint16_t values[] = {40, 600};
             w.Write(std::span<const std::uint16_t>{values});
         },
         u"(\u0258"},
        {"string", [](auto& w) { w.Write(std::string{"Gr\xC3\xBC\xC3\x9F"}); }, u"Gr\u00FC\u00DF"},
        {"string beyond the BMP", [](auto& w) { w.Write(std::string{"\xF0\x9F\x98\x80"}); },
         u"\U0001F600"},
        {"ushort", [](auto& w) { w.Write(std::uint16_t{600}); }, u"\u0258"},
        {"uint", [](auto& w) { w.Write(std::numeric_limits<std::uint32_t>::max()); },
         u"4294967295"},
        {"ulong", [](auto& w) { w.Write(std::numeric_limits<std::uint64_t>::max()); },
         u"18446744073709551615"},
        {"date-time", [](auto& w) { w.Write(DateTime::FromUnixMilliseconds(1'714'557'600'000)); },
         u"1714557600000"},
        {"date-time before 1970", [](auto& w) { w.Write(DateTime::FromUnixMilliseconds(-1)); },
         u"-1"},
        {"object",
         [](auto& w) {
             // The inner text is 10 followed by 2.5, not the number 102.5.
             w.Write(Sized{-5, 10.0F, 2.5F});
         },
         u"{-5{102.5}}"},
        {"sequence",
         [](auto& w) {
             // The sequence takes raw pointers, so both objects have to outlive the write.
             const Sized a{1, 4.0F, 3.0F};
             const Sized b{2, 0.5F, 1.25F};
             const std::vector<const IStreamSerializable*> list{&a, &b};
             w.Write(std::span<const IStreamSerializable* const>{list});
         },
         u"{1{43}}{2{0.51.25}}"},
        {"empty sequence",
         [](auto& w) { w.Write(std::make_shared<std::vector<std::shared_ptr<Sized>>>()); }, u""},
        {"flush", [](auto& w) { w.Flush(); }, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Render(c.write), c.expected) << c.name;
    }
}

// The two halves of a pair arrive in separate writes, so they can be joined only when the whole
// text is converted.
TEST(StringStreamWriterTest, Utf8JoinsAdjacentUnitsIntoPairs) {
    struct Case {
        std::uint16_t first;
        std::uint16_t second;
        std::string expected;
    };
    // A high unit followed by a low one forms a single character. A high unit alone becomes one
    // U+FFFD, and the two in the wrong order become two. The last case gives its length of 3
    // explicitly because the text begins with a null.
    const Case cases[] = {
        {55357, 56832, "\xF0\x9F\x98\x80"}, // U+D83D U+DE00
        {55357, 40, "\xEF\xBF\xBD("},
        {56832, 55357, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {0, 600, std::string{"\0\xC9\x98", 3}},
    };
    for (const Case& c : cases) {
        StringStreamWriter writer;
        writer.Write(c.first);
        writer.Write(c.second);
        EXPECT_EQ(writer.ToUtf8(), c.expected) << c.first << " " << c.second;
    }
}

TEST(StringStreamWriterTest, LocalTimesRenderAsTheirUtcInstant) {
    std::optional<std::string> previous;
    if (const char* old = std::getenv("TZ")) {
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        previous = old;
    }
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the changed TZ before any local time is converted.
    tzset();
    StringStreamWriter writer;
    // In May the zone is on summer time, two hours ahead, so 12:00 local and 10:00 UTC are the
    // same instant. Both give 1714557600000, written twice in a row.
    writer.Write(DateTime::FromCivil(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Local));
    writer.Write(DateTime::FromCivil(2024, 5, 1, 10, 0, 0, 0, DateTimeKind::Utc));
    // The zone is put back before the check, and a TZ that was not set before is removed rather
    // than left empty.
    if (previous) {
        setenv("TZ", previous->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(writer.ToUtf8(), "17145576000001714557600000");
}

TEST(StringStreamWriterTest, RefusedOperations) {
    StringStreamWriter writer;
    // Text that has been written cannot be gone back to, unlike with the binary writer, which can
    // seek to patch a size.
    EXPECT_THROW(writer.Seek(0, SeekOrigin::Begin), NotSupportedError);
    EXPECT_THROW(writer.Write(std::shared_ptr<Sized>{}), ArgumentError);
    EXPECT_THROW(writer.Write(std::u16string_view{u"ab"}, 1, 2), ArgumentError);
    auto withGap = std::make_shared<std::vector<std::shared_ptr<Sized>>>();
    withGap->push_back(nullptr);
    EXPECT_THROW(writer.Write(withGap), ArgumentError);
    // The refusals must leave no partial text, such as an opening brace.
    EXPECT_EQ(writer.Text(), u"");
}

// An absent string adds nothing here, whereas the binary writer refuses it with ArgumentError.
TEST(StringStreamWriterTest, AbsentStringRendersAsNothing) {
    StringStreamWriter writer;
    writer.Write(std::optional<std::string>{});
    writer.Write(std::optional<std::string>{"x"});
    EXPECT_EQ(writer.Text(), u"x");
}
