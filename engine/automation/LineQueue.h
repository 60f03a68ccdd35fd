#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace Engine::Automation {

// One request line as a channel's reader thread received it.
struct IncomingLine {
    std::string Text;        // without the line break
    std::uint64_t Source{0}; // which connection sent it; replies go back there
    bool IsTooLong{false};   // cut off: the line exceeded the channel's limit
};

// Hands request lines from a channel's reader thread to the main loop, in
// order. After PushEnd no more lines come; the lines before it are still
// delivered. Safe from any thread.
class LineQueue {
public:
    void Push(IncomingLine line);
    void PushEnd();

    // The next line. Waiting: blocks until there is one or the end; not
    // waiting: none when nothing has arrived. None at the end as well.
    std::optional<IncomingLine> Pop(bool isWaiting);
    // PushEnd was called and every line before it was taken.
    bool IsFinished() const;

private:
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<IncomingLine> lines;
    bool hasEnded{false};
};

} // namespace Engine::Automation
