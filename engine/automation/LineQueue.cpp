/*
 * A mutex-guarded queue whose condition variable lets the consumer sleep until a line or the end
 * arrives.
 */
#include "engine/automation/LineQueue.h"

#include <utility>

namespace Engine::Automation {

void LineQueue::Push(IncomingLine line) {
    {
        std::lock_guard lock(mutex);
        // Lines after the end are dropped, so IsFinished stays true once it is.
        if (hasEnded) {
            return;
        }
        lines.push_back(std::move(line));
    }
    arrived.notify_one();
}

void LineQueue::PushEnd() {
    {
        std::lock_guard lock(mutex);
        hasEnded = true;
    }
    // The end concerns every waiter, while a line serves just one.
    arrived.notify_all();
}

std::optional<IncomingLine> LineQueue::Pop(bool isWaiting) {
    std::unique_lock lock(mutex);
    if (isWaiting) {
        arrived.wait(lock, [this] { return !lines.empty() || hasEnded; });
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    IncomingLine line = std::move(lines.front());
    lines.pop_front();
    return line;
}

bool LineQueue::IsFinished() const {
    std::lock_guard lock(mutex);
    return hasEnded && lines.empty();
}

} // namespace Engine::Automation
