#pragma once

#include "engine/automation/AutomationChannel.h"

#include <istream>
#include <ostream>
#include <thread>

namespace Engine::Automation {

// Requests from an input stream, replies to an output stream: for driving
// the game in-process (tests, tools embedding it). The reader blocks in the
// input stream, so Close waits until that stream ends or fails; for the
// process's standard input use StdioChannel, which can be stopped at any time.
class StreamChannel : public AutomationChannel {
public:
    StreamChannel(std::istream& in, std::ostream& out)
        : in(in)
        , out(out) {}
    ~StreamChannel() override { Close(); }

    void Open(LineQueue& queue) override;
    void WriteLine(std::string_view line, std::uint64_t source) override;
    void Close() override;

private:
    std::istream& in;
    std::ostream& out;
    std::thread reader;
};

} // namespace Engine::Automation
