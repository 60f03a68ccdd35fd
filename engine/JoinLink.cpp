/*
 * Keeps two program-wide values, the base address and an optional start key, and builds join links
 * from the first. A base is checked before it replaces the stored one, and For appends the encoded
 * group key to whatever base is current. The start key passes from OfferStartKey to TakeStartKey,
 * and the latest offer replaces or clears the one before.
 */
#include "engine/JoinLink.h"

#include <array>
#include <utility>

namespace Engine {

namespace {

std::optional<std::string> startKey;

std::string& StoredBase() {
    // Built on the first call, so the default is in place whenever another file's static
    // initialiser asks for it.
    static std::string base{JoinLink::DEFAULT_BASE};
    return base;
}

// ASCII alone, whatever the process's locale says.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool JoinLink::IsValidBase(std::string_view base) {
    const bool hasScheme = StartsWith(base, "https://") || StartsWith(base, "http://");
    if (!hasScheme || base.size() <= std::string_view("https://").size()) {
        return false;
    }
    for (const char c : base) {
        const auto byte = static_cast<unsigned char>(c);
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // be refused as control characters.
        if (byte <= 0x20 || byte == 0x7F || c == '#') {
            return false;
        }
    }
    return true;
}

bool JoinLink::SetBase(std::string_view base) {
    if (!IsValidBase(base)) {
        return false;
    }
    StoredBase().assign(base);
    return true;
}

const std::string& JoinLink::Base() {
    return StoredBase();
}

std::string JoinLink::For(std::string_view groupKey) {
    static constexpr std::array<char, 16> HEX{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string link = Base() + "#join=";
    for (const char c : groupKey) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            link += c;
        } else {
            // One escape per byte, high half first: a space (0x20) becomes "%20".
            link += '%';
            link += HEX[byte >> 4U];
            link += HEX[byte & 0x0FU];
        }
    }
    return link;
}

void JoinLink::OfferStartKey(std::string_view key) {
    // From an address anyone can send: a key's letters and digits only,
    // after the '#' a shown key starts with, and no longer than a key.
    if (!key.empty() && key.front() == '#') {
        key.remove_prefix(1);
    }
    std::string kept;
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
             (byte >= 'a' && byte <= 'z')) &&
            kept.size() < MAX_KEY_LENGTH) {
            kept.push_back(c);
        } else {
            // A bad key is dropped whole, not shortened, and an earlier untaken offer goes with
            // it.
            startKey.reset();
            return;
        }
    }
    startKey = kept.empty() ? std::nullopt : std::optional<std::string>(std::move(kept));
}

std::optional<std::string> JoinLink::TakeStartKey() {
    // The exchange empties the slot, so a second call returns nullopt until another key is
    // offered.
    return std::exchange(startKey, std::nullopt);
}

} // namespace Engine
