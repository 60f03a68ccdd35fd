#pragma once

#include <asio.hpp>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace DevServer {

// Work for the thread of one I/O context, handed over from other threads in
// batches: the first item after the last batch ran posts one handler, which
// runs every item queued by then, in order. A busy thread thus takes many
// items per wake-up, where a post of each would wake it (a system call) for
// each. Post is safe from any thread.
class Mailbox {
public:
    // `afterBatch`, if any, runs on the context's thread after each batch.
    explicit Mailbox(asio::io_context& context, std::function<void()> afterBatch = {})
        : context{context}
        , afterBatch{std::move(afterBatch)} {}
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    void Post(std::function<void()> work) {
        std::unique_lock lock{mutex};
        queued.push_back(std::move(work));
        if (isScheduled) {
            return;
        }
        isScheduled = true;
        lock.unlock();
        asio::post(context, [this] { RunQueued(); });
    }

private:
    void RunQueued() {
        {
            const std::lock_guard lock{mutex};
            running.swap(queued);
            isScheduled = false;
        }
        for (std::function<void()>& work : running) {
            work();
        }
        running.clear();
        if (afterBatch) {
            afterBatch();
        }
    }

    asio::io_context& context;
    std::function<void()> afterBatch;
    std::mutex mutex;
    std::vector<std::function<void()>> queued;
    std::vector<std::function<void()>> running; // the context's thread only
    bool isScheduled{false};
};

} // namespace DevServer
