#pragma once

#include "protocol/io/IStreamSerializable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NorvanePacketLibrary::Packets::Objects {

// A dotted version as the platform parses it: two to four components in the
// order major.minor.build.revision; a component the text did not give is -1.
struct SystemVersion {
    std::int32_t Major{0};
    std::int32_t Minor{0};
    std::int32_t Build{-1};
    std::int32_t Revision{-1};

    // 2 to 4 dot-separated non-negative decimal numbers that fit 32 bits, nothing
    // else (no signs, no spaces); nullopt otherwise.
    static std::optional<SystemVersion> Parse(std::string_view text);
    // The given components joined by dots ("1.2.3" when the revision is missing).
    std::string ToString() const;

    friend bool operator==(const SystemVersion&, const SystemVersion&) = default;
};

// The four-part version that the client reports to the server. 16 bytes:
// Major, Minor, Patch, Build.
class Version : public IO::IStreamSerializable {
public:
    Version() = default;
    Version(std::int32_t major, std::int32_t minor, std::int32_t patch, std::int32_t build);
    // Not positional: Patch takes the revision and Build the build, -1 included.
    explicit Version(const SystemVersion& version);
    // Fails with IO::ArgumentError ("version") when absent.
    explicit Version(const std::optional<SystemVersion>& version);

    // Fails with IO::ArgumentError when a field is negative, since a four-part
    // platform version has no negative components.
    SystemVersion ToSystemVersion() const;

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::int32_t Major{0};
    std::int32_t Minor{0};
    std::int32_t Patch{0};
    std::int32_t Build{0};
};

} // namespace NorvanePacketLibrary::Packets::Objects
