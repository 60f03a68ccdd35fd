/*
 * Moves replies to a private duplicate of standard output and reads requests from standard input
 * on a thread. Open swaps the descriptors before it starts the reader; the destructor joins the
 * reader before it swaps them back.
 */
#include "engine/automation/StdioChannel.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Engine::Automation {

StdioChannel::~StdioChannel() {
    Close();
    if (replyFd >= 0) {
        // Flushed while descriptor 1 still points at standard error, so buffered stray text does
        // not end up among the replies.
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(replyFd, STDOUT_FILENO);
        ::close(replyFd);
    }
}

void StdioChannel::Open(LineQueue& queue) {
    // What was written before goes to the real standard output.
    std::cout.flush();
    std::fflush(stdout);
    // The minimum of 3 keeps the duplicate clear of the standard descriptors 0 to 2.
    replyFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (replyFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        throw std::system_error(errno, std::generic_category(),
                                "automation cannot take standard output over");
    }
    reader = std::thread([this, &queue] {
        ReadLines(STDIN_FILENO, wake, queue, 0, MAX_REQUEST_BYTES);
        // Reached after an end, a failure or a wake alike, so a consumer blocked in Pop is
        // released.
        queue.PushEnd();
    });
}

void StdioChannel::WriteLine(std::string_view line, std::uint64_t /*source*/) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::lock_guard lock(writeMutex);
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(replyFd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the reader went away; its requests end with its input
        }
        // A write may take only part of the text; the loop sends the remainder under the same
        // lock.
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void StdioChannel::Close() {
    wake.Wake();
    if (reader.joinable()) {
        reader.join();
    }
}

} // namespace Engine::Automation
