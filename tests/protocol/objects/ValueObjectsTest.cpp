/*
 * Exercises small protocol value objects through their binary form, their text and their
 * arithmetic. Encode and Decode wrap an in-memory stream in the binary writer and reader, so the
 * tests can compare exact bytes or make a round trip. Objects that lack a required member can be
 * constructed, but serializing them throws ArgumentError. The version tests also cover parsing and
 * the reordering of parts between the two version types.
 */
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"
#include "protocol/io/NumberText.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/objects/Target.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Version.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace NorvanePacketLibrary;
using namespace NorvanePacketLibrary::Packets::Objects;

std::vector<std::uint8_t> Encode(const IO::IStreamSerializable& value) {
    IO::MemoryStream stream;
    IO::Impl::BinaryStreamWriter writer{stream};
    value.Serialize(writer);
    return stream.TakeBuffer();
}

// T must be default-constructible, since Deserialize fills an existing object. The check on
// remaining bytes catches a Deserialize that reads less than Serialize wrote.
template <class T>
T Decode(const std::vector<std::uint8_t>& bytes) {
    IO::MemoryStream stream{bytes};
    IO::Impl::BinaryStreamReader reader{stream};
    T value;
    value.Deserialize(reader);
    EXPECT_EQ(stream.Remaining(), 0);
    return value;
}

TEST(Vector2, BytesDistanceAndText) {
    const Vector2 v{4.0F, 3.0F};
    // Two little-endian floats, X first: 4.0F is 0x40800000, stored as 00 00 80 40.
    EXPECT_EQ(Encode(v),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x40, 0x40}));
    EXPECT_EQ(Vector2::Distance(Vector2{}, v), 5.0F);
    // The differences are 3 and 4, so the squared distance is 9 + 16 = 25, with no root taken.
    EXPECT_EQ(Vector2::SqrDistance(v, Vector2{1.0F, -1.0F}), 25.0F);
    const Vector2 read = Decode<Vector2>(Encode(v));
    EXPECT_EQ(read.X, 4.0F);
    EXPECT_EQ(read.Y, 3.0F);

    EXPECT_EQ(v.ToString(), "Vector2(4;3)");
    EXPECT_EQ((Vector2{1.5F, -0.1F}.ToString()), "Vector2(1.5;-0.1)");
    EXPECT_EQ((Vector2{12345678.0F, 0.0F}.ToString()), "Vector2(1.234568E+07;0)");

    // The separator is the program's, whatever the C library's locale says.
    IO::SetDisplayDecimalSeparatorSource([] { return std::string(","); });
    EXPECT_EQ((Vector2{1.5F, -0.1F}.ToString()), "Vector2(1,5;-0,1)");
    // The separator source outlives this test, so it is reset; a null source brings the dot back.
    IO::SetDisplayDecimalSeparatorSource(nullptr);
    EXPECT_EQ((Vector2{1.5F, -0.1F}.ToString()), "Vector2(1.5;-0.1)");
}

TEST(Target, PositionIsNestedAndRequired) {
    EXPECT_THROW(Encode(Target{}), IO::ArgumentError);
    const Target read = Decode<Target>(Encode(Target{1.0F, 2.0F, -3.0F}));
    // ASSERT leaves the test here if the pointer is null, before the next line dereferences it.
    ASSERT_TRUE(read.Position);
    EXPECT_EQ(read.Position->Z, -3.0F);
}

// The third number of the text goes to Build and the fourth to Patch, yet Patch precedes Build in
// the bytes. "1.2.3" therefore encodes as 1, 2, -1, 3, with the missing part as FF FF FF FF.
TEST(Version, FromVersionTextIsNotPositional) {
    const Version threeParts{SystemVersion::Parse("1.2.3")};
    EXPECT_EQ(threeParts.Major, 1);
    EXPECT_EQ(threeParts.Minor, 2);
    EXPECT_EQ(threeParts.Patch, -1);
    EXPECT_EQ(threeParts.Build, 3);
    EXPECT_EQ(Encode(threeParts), (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 3, 0, 0, 0}));
    // A try block instead of EXPECT_THROW, because the error's parameter name is checked too.
    try {
        threeParts.ToSystemVersion();
        FAIL() << "a missing revision was converted";
    } catch (const IO::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "revision");
    }

    const Version fourParts{SystemVersion::Parse("1.2.3.4")};
    EXPECT_EQ(fourParts.Patch, 4);
    EXPECT_EQ(fourParts.Build, 3);
    // Converting back undoes the swap, so Patch 4 becomes the fourth number again.
    EXPECT_EQ(fourParts.ToSystemVersion(), (SystemVersion{1, 2, 3, 4}));
    EXPECT_EQ(fourParts.ToSystemVersion().ToString(), "1.2.3.4");

    try {
        // Parse returns an empty optional for bad text, so this constructor is where an unparsed
        // version gets stopped.
        Version{std::optional<SystemVersion>{}};
        FAIL() << "an absent version was accepted";
    } catch (const IO::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "version");
    }
}

TEST(Version, ParseAcceptsTwoToFourNonNegativeNumbers) {
    // Parts left out are stored as -1, which stays distinct from an explicit 0.
    EXPECT_EQ(SystemVersion::Parse("0.1"), (SystemVersion{0, 1, -1, -1}));
    EXPECT_EQ(SystemVersion::Parse("2147483647.0.0.0"), (SystemVersion{2147483647, 0, 0, 0}));
    // Empty parts, signs, spaces and a wrong separator all fail, as does 2147483648, one above the
    // int32 maximum.
    for (const char* text : {"", "1", "1.", ".1", "1..2", "1.2.3.4.5", "1.-2", "1.+2", "a.b",
                             "1.2 ", " 1.2", "2147483648.0", "1,2"}) {
        EXPECT_EQ(SystemVersion::Parse(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(PlayerRunResult, AccumulatesRuns) {
    PlayerRunResult result{"Ann"};
    EXPECT_EQ(result.AverageRunTime(), 0.0F);
    // Starting at the largest float lets any ordinary first run become the fastest.
    EXPECT_EQ(result.FastestRunTime, std::numeric_limits<float>::max());

    result.AddRunTime(12.5F);
    result.AddRunTime(10.0F);
    // A NaN run still counts, but it does not displace the fastest time of 10.
    result.AddRunTime(std::nanf(""));
    EXPECT_EQ(result.FastestRunTime, 10.0F);
    EXPECT_EQ(result.RunCount, 3);

    PlayerRunResult twoRuns;
    twoRuns.AddRunTime(12.5F);
    twoRuns.AddRunTime(10.0F);
    EXPECT_EQ(twoRuns.TotalRunTime, 22.5F);
    EXPECT_EQ(twoRuns.FastestRunTime, 10.0F);
    EXPECT_EQ(twoRuns.RunCount, 2);
    EXPECT_EQ(twoRuns.AverageRunTime(), 11.25F);

    // The counter has 16 bits, so one more run wraps 65535 to 0. The average must then give 0
    // instead of dividing by zero.
    twoRuns.RunCount = 65535;
    twoRuns.AddRunTime(1.0F);
    EXPECT_EQ(twoRuns.RunCount, 0);
    EXPECT_EQ(twoRuns.AverageRunTime(), 0.0F);
}

// A default-constructed result has no name, and encoding it throws instead of writing an empty
// one.
TEST(PlayerRunResult, NameIsRequiredOnTheWire) {
    EXPECT_THROW(Encode(PlayerRunResult{}), IO::ArgumentError);
    EXPECT_THROW(Encode(GroupResult{}), IO::ArgumentError);
    const GroupResult read = Decode<GroupResult>(Encode(GroupResult{"Top", 95.5F}));
    EXPECT_EQ(read.GroupName, "Top");
    EXPECT_EQ(read.TotalTimeSeconds, 95.5F);
}

} // namespace
