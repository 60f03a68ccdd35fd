#pragma once

#include "engine/automation/AutomationChannel.h"
#include "engine/automation/FdLineReader.h"

#include <mutex>
#include <thread>

namespace Engine::Automation {

// Requests on standard input, replies on standard output. While the channel
// is open, standard output carries replies only: the process's descriptor 1
// is pointed at standard error, so that whatever else the program or a
// library writes there (from any thread) lands in the log stream instead of
// inside a reply, and the replies go to the original standard output, each
// line with its break in one write. The end of standard input ends the
// requests.
class StdioChannel : public AutomationChannel {
public:
    StdioChannel() = default;
    ~StdioChannel() override;

    // Also takes standard output over (throws std::system_error when it cannot).
    void Open(LineQueue& queue) override;
    // Any thread; lines never interleave.
    void WriteLine(std::string_view line, std::uint64_t source) override;
    // Stops the reader; standard output is given back on destruction.
    void Close() override;

private:
    WakePipe wake;
    std::thread reader;
    std::mutex writeMutex;
    int replyFd{-1}; // the original standard output while open
};

} // namespace Engine::Automation
