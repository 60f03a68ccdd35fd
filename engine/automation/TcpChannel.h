#pragma once

#include "engine/automation/AutomationChannel.h"
#include "engine/automation/FdLineReader.h"

#include <cstdint>
#include <mutex>
#include <thread>

namespace Engine::Automation {

// Requests and replies over TCP on the loopback interface only
// (127.0.0.1). One client at a time; a further client waits until the
// current one disconnects. A client leaving does not end the requests: the
// channel waits for the next one, and replies to requests of a client that
// has left are dropped.
class TcpChannel : public AutomationChannel {
public:
    // Listens at once on 127.0.0.1:port; 0 lets the system pick a free port
    // (see port()). Throws std::system_error naming the port.
    explicit TcpChannel(std::uint16_t port);
    ~TcpChannel() override;
    TcpChannel(const TcpChannel&) = delete;
    TcpChannel& operator=(const TcpChannel&) = delete;

    std::uint16_t port() const { return boundPort; }

    void Open(LineQueue& queue) override;
    void WriteLine(std::string_view line, std::uint64_t source) override;
    void Close() override;

private:
    void Serve(LineQueue& queue);

    int listenFd{-1};
    std::uint16_t boundPort{0};
    WakePipe wake;
    std::thread reader;
    std::mutex clientMutex; // guards the two fields below
    int clientFd{-1};
    std::uint64_t clientSource{0};
};

} // namespace Engine::Automation
