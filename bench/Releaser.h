#pragma once

// Drops on a thread of its own what a decoding thread hands it, in batches,
// as the client's main loop drops the packets that its socket thread decoded.
// The codec's rows and its peers' rows use the same one, so that both pay the
// same hand-over and differ only in what releasing their objects costs.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Bench {

template <class Item>
class Releaser {
public:
    static constexpr std::size_t BATCH = 64;

    Releaser()
        : thread{[this] { Run(); }} {
        pending.reserve(BATCH);
    }
    ~Releaser() {
        HandOver();
        {
            const std::lock_guard lock{mutex};
            isStopping = true;
        }
        wake.notify_one();
        thread.join();
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    // Keeps the item until a batch is full, then hands the batch over.
    void Add(Item item) {
        pending.push_back(std::move(item));
        if (pending.size() == BATCH) {
            HandOver();
        }
    }

private:
    void HandOver() {
        if (pending.empty()) {
            return;
        }
        {
            const std::lock_guard lock{mutex};
            if (outbox.empty()) {
                outbox.swap(pending);
            } else {
                for (Item& item : pending) {
                    outbox.push_back(std::move(item));
                }
            }
        }
        pending.clear();
        wake.notify_one();
    }

    void Run() {
        std::vector<Item> releasing;
        releasing.reserve(BATCH);
        std::unique_lock lock{mutex};
        while (true) {
            wake.wait(lock, [this] { return isStopping || !outbox.empty(); });
            if (outbox.empty()) {
                return;
            }
            outbox.swap(releasing);
            lock.unlock();
            releasing.clear();
            lock.lock();
        }
    }

    std::vector<Item> pending; // the decoding thread's
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Item> outbox;
    bool isStopping{false};
    std::thread thread;
};

} // namespace Bench
