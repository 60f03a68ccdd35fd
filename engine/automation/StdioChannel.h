#pragma once

#include "engine/automation/AutomationChannel.h"
#include "engine/automation/FdLineReader.h"

#include <thread>

namespace Engine::Automation {

// Requests on standard input, replies on standard output (through std::cout,
// so they stay in order with the program's own output lines, which clients
// skip: replies are the lines that begin with {"ok"). The end of standard
// input ends the requests.
class StdioChannel : public AutomationChannel {
public:
    StdioChannel() = default;
    ~StdioChannel() override { Close(); }

    void Open(LineQueue& queue) override;
    void WriteLine(std::string_view line, std::uint64_t source) override;
    void Close() override;

private:
    WakePipe wake;
    std::thread reader;
};

} // namespace Engine::Automation
