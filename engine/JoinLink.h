#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// The address a group's join link starts with (a page's own address, or on
// the desktop the page's address from a setting), and the key that the
// address this run was started from carries (…#join=KEY). Main loop only.
class JoinLink {
public:
    JoinLink() = delete;

    // An empty base: no join links in this run.
    static void SetBase(std::string base);
    static const std::string& Base();
    // The link that joins the group of `key`; none without a base.
    static std::optional<std::string> For(std::string_view key);

    static constexpr std::size_t MAX_KEY_LENGTH = 32;

    // The key the run was started with, for the join screen to fill in once.
    // A text that is no key (other characters, longer than MAX_KEY_LENGTH)
    // offers none.
    static void OfferStartKey(std::string_view key);
    static std::optional<std::string> TakeStartKey();
};

} // namespace Engine
