#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Support {

// Replaces `file` by `bytes` so that a reader or a crash finds the old content
// or the new, never a mix: a temporary file beside it, synced, renamed over
// it, and the folder synced. The folder is created when missing. Returns the
// system's error text on failure, when `file` is left as it was.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file,
                                               std::string_view bytes);
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file,
                                               std::span<const std::uint8_t> bytes);

} // namespace Support
