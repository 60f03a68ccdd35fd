/*
 * Turns dotted version text into a SystemVersion, converts between it and the four-field Version,
 * and moves Version over the wire as four 32-bit integers. The two types order their last parts
 * differently: text and SystemVersion put build before revision, while Version and the wire put
 * Patch, which holds the revision, before Build.
 */
#include "protocol/objects/Version.h"

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

#include <array>
#include <charconv>

namespace NorvanePacketLibrary::Packets::Objects {

std::optional<SystemVersion> SystemVersion::Parse(std::string_view text) {
    // The -1 entries survive when the text is short: "1.2" gives {1, 2, -1, -1}.
    std::array<std::int32_t, 4> parts{0, 0, -1, -1};
    std::size_t count = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // A fifth component is refused before it could be stored past the array. The empty test
        // catches "", "1..2" and the trailing dot of "1.2.".
        if (count == parts.size() || part.empty()) {
            return std::nullopt;
        }
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars accepts a leading '-', which a version component may not have.
        if (error != std::errc{} || end != part.data() + part.size() || part.front() == '-') {
            return std::nullopt;
        }
        parts[count++] = value;
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    // A lone number such as "7" gets here with count 1.
    if (count < 2) {
        return std::nullopt;
    }
    return SystemVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::string SystemVersion::ToString() const {
    std::string text = std::to_string(Major) + "." + std::to_string(Minor);
    // The revision is looked at only inside this test, so {1, 2, -1, 4} prints "1.2", not a text
    // whose third part would parse as the build.
    if (Build >= 0) {
        text += "." + std::to_string(Build);
        if (Revision >= 0) {
            text += "." + std::to_string(Revision);
        }
    }
    return text;
}

Version::Version(std::int32_t major, std::int32_t minor, std::int32_t patch, std::int32_t build)
    : Major{major}
    , Minor{minor}
    , Patch{patch}
    , Build{build} {}

Version::Version(const SystemVersion& version)
    : Major{version.Major}
    , Minor{version.Minor}
    , Patch{version.Revision}
    , Build{version.Build} {}

Version::Version(const std::optional<SystemVersion>& version)
    : Version{version ? *version : throw IO::ArgumentError("version", "The version is absent")} {}

SystemVersion Version::ToSystemVersion() const {
    const auto require = [](std::int32_t value, const char* name) {
        if (value < 0) {
            throw IO::ArgumentError(name, "A version component cannot be negative, got " +
                                              std::to_string(value));
        }
    };
    // Checked in dotted order, so the error names the first negative part. A Version made from
    // "1.2" holds -1 in Build and fails at "build".
    require(Major, "major");
    require(Minor, "minor");
    require(Build, "build");
    require(Patch, "revision");
    return SystemVersion{Major, Minor, Build, Patch};
}

void Version::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Major);
    writer.Write(Minor);
    writer.Write(Patch);
    writer.Write(Build);
}

void Version::Deserialize(IO::IStreamReader& reader) {
    Major = reader.ReadInt32();
    Minor = reader.ReadInt32();
    Patch = reader.ReadInt32();
    Build = reader.ReadInt32();
}

} // namespace NorvanePacketLibrary::Packets::Objects
