#pragma once

#include <asio.hpp>

#include <optional>
#include <ostream>
#include <string>

namespace DevServer {

// Log lines for a stream that a terminal or a pipe reads. Once attached to the
// server's I/O thread, lines wait until the handlers that are ready have run
// and then go out together: one write per busy moment instead of one per line.
// Before Attach (start-up), each line is written at once. Not thread-safe: the
// thread that runs the server writes and flushes.
class BatchedLog {
public:
    explicit BatchedLog(std::ostream& stream);
    ~BatchedLog();
    BatchedLog(const BatchedLog&) = delete;
    BatchedLog& operator=(const BatchedLog&) = delete;

    // The executor must not outlive this log with a flush still queued on it.
    void Attach(asio::any_io_executor executor);
    // One line, without its line break.
    void Write(const std::string& line);
    // Writes out what waits; also when the server has stopped.
    void Flush();

private:
    std::ostream& stream;
    std::optional<asio::any_io_executor> executor;
    std::string pending;
    bool isFlushPosted{false};
};

} // namespace DevServer
