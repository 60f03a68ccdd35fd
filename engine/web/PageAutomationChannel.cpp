/*
 * Carries automation requests from the page into a line queue and the replies back to the page.
 * Open registers the queue and only then offers the automation, so that a request finds it in
 * place. Each request's id travels with its line and returns as the source in WriteLine, which
 * picks the promise to resolve.
 */
#include "engine/web/PageAutomationChannel.h"

#include "engine/web/PageBridge.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Web {

namespace {

// Not owned: the queue must outlive the time between Open and Close.
Automation::LineQueue* openQueue = nullptr;

} // namespace

std::string PageText(const std::function<int(char*, int)>& read) {
    std::vector<char> buffer(4096);
    const int length = read(buffer.data(), static_cast<int>(buffer.size()));
    return length < 0 ? std::string()
                      : std::string(buffer.data(), static_cast<std::size_t>(length));
}

PageAutomationChannel::~PageAutomationChannel() {
    Close();
}

void PageAutomationChannel::Open(Automation::LineQueue& queue) {
    openQueue = &queue;
    norvane_page_offer_automation();
}

void PageAutomationChannel::WriteLine(std::string_view line, std::uint64_t source) {
    norvane_page_automation_reply(static_cast<std::uint32_t>(source), std::string(line).c_str());
}

void PageAutomationChannel::Close() {
    if (openQueue != nullptr) {
        // Cleared before the end is pushed, so a second Close, such as the destructor's, does
        // nothing.
        std::exchange(openQueue, nullptr)->PushEnd();
    }
}

} // namespace Engine::Web

extern "C" void norvane_on_automation_request(std::uint32_t id, const char* line) {
    using Engine::Automation::IncomingLine;
    using Engine::Automation::MAX_REQUEST_BYTES;
    if (Engine::Web::openQueue == nullptr) {
        norvane_page_automation_reply(id, R"({"ok":false,"error":"the automation is closed"})");
        return;
    }
    const std::size_t length = std::strlen(line);
    // An oversized request is queued as an empty, flagged line without copying its text; exactly
    // MAX_REQUEST_BYTES still passes.
    if (length > MAX_REQUEST_BYTES) {
        Engine::Web::openQueue->Push(IncomingLine{std::string(), id, true});
        return;
    }
    Engine::Web::openQueue->Push(IncomingLine{std::string(line, length), id, false});
}
