#include "engine/automation/StdioChannel.h"

#include <iostream>
#include <unistd.h>

namespace Engine::Automation {

void StdioChannel::Open(LineQueue& queue) {
    reader = std::thread([this, &queue] {
        ReadLines(STDIN_FILENO, wake, queue, 0, MAX_REQUEST_BYTES);
        queue.PushEnd();
    });
}

void StdioChannel::WriteLine(std::string_view line, std::uint64_t /*source*/) {
    std::cout << line << '\n' << std::flush;
}

void StdioChannel::Close() {
    wake.Wake();
    if (reader.joinable()) {
        reader.join();
    }
}

} // namespace Engine::Automation
