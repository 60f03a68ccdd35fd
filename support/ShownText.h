#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Support {

// Text from a peer (a server's reason, a name) as one line on screen: control
// characters (line breaks included) become spaces, malformed UTF-8 becomes
// U+FFFD, and text longer than maxCharacters is cut there with "…".
std::string ShownText(std::string_view text, std::size_t maxCharacters);

} // namespace Support
