#include "engine/JoinLink.h"

#include <utility>

namespace Engine {

namespace {

std::string base;
std::optional<std::string> startKey;

} // namespace

void JoinLink::SetBase(std::string newBase) {
    base = std::move(newBase);
}

const std::string& JoinLink::Base() {
    return base;
}

std::optional<std::string> JoinLink::For(std::string_view key) {
    if (base.empty()) {
        return std::nullopt;
    }
    std::string link = base + "#join=";
    // A key is letters and digits; anything else is escaped so that the
    // link stays one address.
    constexpr const char* HEX = "0123456789ABCDEF";
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_') {
            link.push_back(c);
        } else {
            link.push_back('%');
            link.push_back(HEX[byte >> 4]);
            link.push_back(HEX[byte & 0x0F]);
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
            startKey.reset();
            return;
        }
    }
    startKey = kept.empty() ? std::nullopt : std::optional<std::string>(std::move(kept));
}

std::optional<std::string> JoinLink::TakeStartKey() {
    return std::exchange(startKey, std::nullopt);
}

} // namespace Engine
