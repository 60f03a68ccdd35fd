#pragma once

#include "engine/automation/AutomationChannel.h"

namespace Engine::Web {

// The automation's requests from the page's scripts: each call of
// window.norvaneAutomation(request) is one request line, and its promise
// resolves with the reply line. Only one channel at a time.
class PageAutomationChannel : public Automation::AutomationChannel {
public:
    ~PageAutomationChannel() override;
    void Open(Automation::LineQueue& queue) override;
    void WriteLine(std::string_view line, std::uint64_t source) override;
    void Close() override;
};

} // namespace Engine::Web
