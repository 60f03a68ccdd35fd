/*
 * Queues log lines from calling threads and has one background thread hand them to the output in
 * batches. Write appends to a bounded buffer under the mutex; Run swaps the whole buffer out and
 * calls the output with the mutex released, so a slow output does not delay Write. Callers, thread
 * and destructor meet in one Shared object with a single condition variable: a first line or a
 * stop wakes Run, and isDone wakes the destructor. Run returns only when it finds the buffer empty
 * after a stop, so lines queued earlier are still tried.
 */
#include "devserver/LogWriter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <utility>

namespace DevServer {

namespace {

std::string DroppedText(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " log line was" : " log lines were") + " dropped";
}

// A SIGPIPE raised by a failed write of this (blocking) thread stays pending;
// taken here, so that it is never delivered once another thread unblocks it.
void TakePendingSigpipe() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    const timespec now{0, 0};
    // The zero timeout makes this a poll: with no SIGPIPE pending, it fails at once and the loop
    // ends.
    while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
    }
}

} // namespace

LogWriter::Output LogWriter::ToDescriptor(int descriptor) {
    return [descriptor](std::string_view text) {
        // A write may take only part of the text: if 60 of 100 bytes are accepted, the next round
        // offers the other 40.
        while (!text.empty()) {
            const ssize_t written = ::write(descriptor, text.data(), text.size());
            if (written > 0) {
                text.remove_prefix(static_cast<std::size_t>(written));
                continue;
            }
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A descriptor that someone made non-blocking: this thread may wait.
                pollfd ready{descriptor, POLLOUT, 0};
                ::poll(&ready, 1, 1000);
                continue;
            }
            // The last sigtimedwait in TakePendingSigpipe fails and overwrites errno, so the
            // write's own error is put aside first.
            const int error = errno;
            if (error == EPIPE) {
                TakePendingSigpipe();
            }
            errno = error; // for the notice
            return false;
        }
        return true;
    };
}

void LogWriter::ToStandardError(const std::string& line) {
    const std::string text = "norvane-devserver: " + line + "\n";
    // At most once; standard error that cannot be written has nowhere else to go.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

LogWriter::LogWriter(Output output, std::size_t capacityBytes, Notice notice)
    : capacity{capacityBytes}
    , notice{notice} {
    // Here notice is the parameter, so the move leaves the member's copy for the destructor. Run
    // is static and gets its own share of the state, which lets the thread outlive this object.
    thread = std::thread{Run, shared, std::move(output), std::move(notice)};
}

LogWriter::~LogWriter() {
    std::unique_lock lock{shared->mutex};
    shared->isStopping = true;
    shared->wake.notify_all();
    const bool isDone = shared->wake.wait_for(lock, DRAIN_TIME, [this] { return shared->isDone; });
    const std::uint64_t dropped = shared->dropped + (isDone ? 0 : shared->waitingLines);
    // A thread stuck in its output takes the mutex again once that returns, so it must not stay
    // locked here.
    lock.unlock();
    if (isDone) {
        thread.join();
    } else {
        // Blocked in a write that nobody reads; it holds its own share of
        // the state and ends with the process.
        thread.detach();
    }
    if (dropped > 0) {
        notice(DroppedText(dropped) + " from the log in all");
    }
}

void LogWriter::Write(std::string_view line) {
    const std::lock_guard lock{shared->mutex};
    // The 1 is for the line break. With a capacity of 10 and 6 bytes waiting, a line of 3 just
    // fits and a line of 4 is dropped.
    if (shared->waiting.size() + line.size() + 1 > capacity) {
        ++shared->unreported;
        ++shared->dropped;
        return;
    }
    const bool wasEmpty = shared->waiting.empty();
    shared->waiting.append(line);
    shared->waiting.push_back('\n');
    ++shared->waitingLines;
    // Run sleeps only while the buffer is empty, so lines added to a filled one need no wake-up.
    if (wasEmpty) {
        shared->wake.notify_all();
    }
}

std::uint64_t LogWriter::DroppedLines() const {
    const std::lock_guard lock{shared->mutex};
    return shared->dropped;
}

void LogWriter::Run(std::shared_ptr<Shared> shared, Output output, Notice notice) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);

    std::string batch;
    bool isFailing = false;
    while (true) {
        std::size_t lines = 0;
        std::uint64_t toReport = 0;
        {
            std::unique_lock lock{shared->mutex};
            shared->wake.wait(lock, [&] { return !shared->waiting.empty() || shared->isStopping; });
            if (shared->waiting.empty()) {
                shared->isDone = true;
                shared->wake.notify_all();
                return;
            }
            batch.clear();
            // Takes all waiting lines in one step and leaves the emptied batch string as the new
            // buffer.
            batch.swap(shared->waiting);
            lines = shared->waitingLines;
            shared->waitingLines = 0;
            toReport = shared->unreported;
        }
        if (toReport > 0) {
            // The report is not counted in lines, so a failed write does not add it to the dropped
            // ones.
            batch.insert(0, "(" + DroppedText(toReport) +
                                ": the log's reader was too slow or could not be written)\n");
        }
        const bool isWritten = output(batch);
        // The buffer's memory goes back once a burst is over.
        if (batch.capacity() > 64 * 1024) {
            batch = std::string{};
        }
        const std::lock_guard lock{shared->mutex};
        if (isWritten) {
            // Subtracted, not zeroed, because Write may have dropped more meanwhile: with 3
            // reported and 2 new, 2 remain for the next batch.
            shared->unreported -= toReport;
            isFailing = false;
        } else {
            // The earlier count stays as well: 3 unreported and a failed batch of 4 lines make 7
            // to report.
            shared->unreported += lines;
            shared->dropped += lines;
            if (!isFailing) {
                // Runs with the mutex held, so a notice must not call back into Write or
                // DroppedLines, which would lock it again.
                notice(std::string{"the log cannot be written ("} + std::strerror(errno) +
                       "); its lines are dropped and counted until it can");
            }
            isFailing = true;
        }
    }
}

} // namespace DevServer
