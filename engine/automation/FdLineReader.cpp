/*
 * Turns the bytes of a descriptor into queued request lines while staying stoppable from another
 * thread. ReadLines polls the input together with the wake pipe and feeds what it reads to a
 * LineSplitter, which keeps an unfinished line across reads and pushes each finished one into the
 * LineQueue. The return value tells the caller whether the input ended, the wake pipe fired or a
 * call failed.
 */
#include "engine/automation/FdLineReader.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Engine::Automation {

WakePipe::WakePipe() {
    int fds[2];
    // Non-blocking, so that Wake returns at once even when the pipe is full.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "automation: cannot create a pipe");
    }
    readFd = fds[0];
    writeFd = fds[1];
}

WakePipe::~WakePipe() {
    ::close(readFd);
    ::close(writeFd);
}

void WakePipe::Wake() {
    const char byte = 1;
    // A full pipe is already readable, which is all a wake needs.
    [[maybe_unused]] const auto written = ::write(writeFd, &byte, 1);
}

namespace {

class LineSplitter {
public:
    LineSplitter(LineQueue& queue, std::uint64_t source, std::size_t maxBytes)
        : queue(queue)
        , source(source)
        , maxBytes(maxBytes) {}

    void Feed(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                Finish();
            } else if (isTooLong) {
                // Dropped until the line ends.
            } else if (pending.size() >= maxBytes) {
                // With maxBytes 4, "abcd" passes; the "e" of "abcde" finds four bytes pending and
                // drops the line, so memory stays bounded however long it gets.
                isTooLong = true;
                pending.clear();
                pending.shrink_to_fit();
            } else {
                pending += data[i];
            }
        }
    }

    // The end of the input completes a last line without a break.
    void FinishPartial() {
        if (!pending.empty() || isTooLong) {
            Finish();
        }
    }

private:
    void Finish() {
        if (!pending.empty() && pending.back() == '\r') {
            pending.pop_back();
        }
        queue.Push(IncomingLine{isTooLong ? std::string() : std::move(pending), source, isTooLong});
        // A moved-from string has no specified content, so it is emptied before the next line.
        pending.clear();
        isTooLong = false;
    }

    LineQueue& queue;
    std::uint64_t source;
    std::size_t maxBytes;
    std::string pending;
    bool isTooLong{false};
};

} // namespace

ReadEnd ReadLines(int fd, const WakePipe& wake, LineQueue& queue, std::uint64_t source,
                  std::size_t maxBytes) {
    LineSplitter splitter(queue, source, maxBytes);
    std::array<char, 4096> buffer{};
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake.fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadEnd::Failed;
        }
        // Checked before the input, so a steady flow of data cannot delay a stop. A partial line
        // is dropped then.
        if ((fds[1].revents & POLLIN) != 0) {
            return ReadEnd::Woken;
        }
        // Other events than POLLIN, such as a hang-up, go on to read(), which reports the end or
        // the error.
        if (fds[0].revents == 0) {
            continue;
        }
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            splitter.Feed(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        splitter.FinishPartial();
        return count == 0 ? ReadEnd::EndOfStream : ReadEnd::Failed;
    }
}

} // namespace Engine::Automation
