#include "devserver/BatchedLog.h"

#include <utility>

namespace DevServer {

BatchedLog::BatchedLog(std::ostream& stream)
    : stream{stream} {}

BatchedLog::~BatchedLog() {
    Flush();
}

void BatchedLog::Attach(asio::any_io_executor ioExecutor) {
    Flush();
    executor = std::move(ioExecutor);
}

void BatchedLog::Write(const std::string& line) {
    pending += line;
    pending += '\n';
    if (!executor) {
        Flush();
        return;
    }
    if (!isFlushPosted) {
        isFlushPosted = true;
        // Queued behind the handlers that are ready now, so a burst of packets
        // shares one write.
        asio::post(*executor, [this] { Flush(); });
    }
}

void BatchedLog::Flush() {
    isFlushPosted = false;
    if (pending.empty()) {
        return;
    }
    stream.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    stream.flush();
    pending.clear();
}

} // namespace DevServer
