#pragma once

#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <thread>

namespace ClientApp {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit, so that the scene's
// OnDisable still stores what it keeps. The signals are blocked in every
// thread and taken by this one thread; create it before any other thread.
class QuitSignals {
public:
    QuitSignals() {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        waiter = std::thread([this] { Wait(); });
    }
    ~QuitSignals() {
        isStopping.store(true);
        waiter.join();
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool isQuitRequested() const { return hasSignal.load(); }

    // Called (on the signal thread) when a signal arrives; set before the
    // scene runs, cleared before what it touches goes.
    void SetOnSignal(std::function<void()> handler) {
        std::lock_guard lock(mutex);
        onSignal = std::move(handler);
    }

private:
    void Wait() {
        const timespec pollInterval{0, 200'000'000};
        while (!isStopping.load()) {
            if (sigtimedwait(&signals, nullptr, &pollInterval) > 0) {
                hasSignal.store(true);
                std::lock_guard lock(mutex);
                if (onSignal) {
                    onSignal();
                }
            }
        }
    }

    sigset_t signals{};
    std::atomic<bool> isStopping{false};
    std::atomic<bool> hasSignal{false};
    std::mutex mutex;
    std::function<void()> onSignal;
    std::thread waiter;
};

// Forgets the signal handler before what it touches goes.
class SignalHandlerScope {
public:
    SignalHandlerScope(QuitSignals& signals, std::function<void()> handler)
        : signals(signals) {
        signals.SetOnSignal(std::move(handler));
    }
    ~SignalHandlerScope() { signals.SetOnSignal(nullptr); }
    SignalHandlerScope(const SignalHandlerScope&) = delete;
    SignalHandlerScope& operator=(const SignalHandlerScope&) = delete;

private:
    QuitSignals& signals;
};

} // namespace ClientApp
