#pragma once

#include "engine/automation/LineQueue.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Engine::Automation {

// Requests longer than this are refused (and not kept in memory).
inline constexpr std::size_t MAX_REQUEST_BYTES = 1024 * 1024;

// Where the automation's request lines come from and its replies go: one
// request per line in, one reply per line out.
class AutomationChannel {
public:
    virtual ~AutomationChannel() = default;

    // Starts the reader thread, which pushes every received line into queue
    // and PushEnd once no more can come (end of input, a fatal error, or
    // Close). The queue must outlive the channel. Called once.
    virtual void Open(LineQueue& queue) = 0;
    // Writes one reply line (the line break is added) back to the source of
    // the request; a source that is gone drops it. Main loop only.
    virtual void WriteLine(std::string_view line, std::uint64_t source) = 0;
    // Stops the reader and waits for it; idempotent; any thread.
    virtual void Close() = 0;
};

} // namespace Engine::Automation
