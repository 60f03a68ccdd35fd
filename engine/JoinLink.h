#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// The address that opens the game's page with a group's key filled in on the
// join screen: the page's base address, then "#join=" and the key. The base
// is one setting for the whole program: the page sets its own address, the
// desktop takes it from its command line (--join-link-base). Also the key
// that the address this run was started from carries. Main loop only.
class JoinLink {
public:
    JoinLink() = delete;

    // Where the development page is served by default.
    static constexpr std::string_view DEFAULT_BASE{"https://127.0.0.1:8443/"};
    static constexpr std::size_t MAX_KEY_LENGTH = 32;

    // An http or https address without spaces, control characters or a "#"
    // of its own; false (the base unchanged) otherwise.
    static bool SetBase(std::string_view base);
    static bool IsValidBase(std::string_view base);
    static const std::string& Base();

    // The key comes from the server: everything but letters, digits and
    // "-._~" goes percent-encoded, so it can neither end the address early
    // nor add to it.
    static std::string For(std::string_view groupKey);

    // The key the run was started with, for the join screen to fill in once.
    // A text that is no key (other characters, longer than MAX_KEY_LENGTH)
    // offers none.
    static void OfferStartKey(std::string_view key);
    static std::optional<std::string> TakeStartKey();
};

} // namespace Engine
