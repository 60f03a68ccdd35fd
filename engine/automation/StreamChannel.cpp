/*
 * Runs a getline loop on a thread that feeds the queue, and writes replies straight to the output
 * stream from the caller's thread.
 */
#include "engine/automation/StreamChannel.h"

#include <string>

namespace Engine::Automation {

void StreamChannel::Open(LineQueue& queue) {
    // The thread keeps a reference to the queue, which must therefore outlive it until Close has
    // joined.
    reader = std::thread([this, &queue] {
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the "\n", so the "\r" of a "\r\n" break is still there.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.size() > MAX_REQUEST_BYTES) {
                queue.Push(IncomingLine{std::string(), 0, true});
            } else {
                queue.Push(IncomingLine{line, 0, false});
            }
        }
        queue.PushEnd();
    });
}

void StreamChannel::WriteLine(std::string_view line, std::uint64_t /*source*/) {
    // The line and its break in one piece, as every channel writes them.
    std::string text(line);
    text += '\n';
    out << text << std::flush;
}

void StreamChannel::Close() {
    if (reader.joinable()) {
        reader.join();
    }
}

} // namespace Engine::Automation
