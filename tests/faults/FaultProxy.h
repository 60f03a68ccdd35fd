#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace FaultTests {

// The two ways of a proxied connection.
enum class Direction { ToServer, ToClient };

// A cut at one frame of the conversation: the FrameIndex-th frame (from 0)
// that goes the given way, counted over every connection the proxy has
// carried. Dropped: the line is cut just before the frame's first byte, so
// the peer never sees it; delivered: just after its last byte. Either way
// both peers then see their connection end (after what was delivered), as
// on a line that went dead. Made once.
struct FrameCut {
    Direction Way{Direction::ToServer};
    int FrameIndex{0};
    bool IsDelivered{false};
};

// What the proxy does to the bytes it forwards. Every choice comes from a
// generator seeded with Seed (and the connection's number), so a failing run
// can be repeated with the same faults; only the moments depend on the clock.
struct FaultPlan {
    std::uint32_t Seed{1};
    // Chance that a chunk read from one side is cut into pieces of 1 …
    // MaxPieceBytes bytes before it is written to the other.
    double SplitChance{0.5};
    std::size_t MaxPieceBytes{16};
    // Chance that a piece waits 1 … MaxDelay before it is written.
    double DelayChance{0.2};
    std::chrono::milliseconds MaxDelay{5};
    // Cuts of the proxy's own choosing: a connection is cut after a random
    // time of MinLifetime … MaxLifetime, at most MaxRandomCuts times in all.
    int MaxRandomCuts{0};
    std::chrono::milliseconds MinLifetime{2000};
    std::chrono::milliseconds MaxLifetime{10000};
    // Splits, delays and random cuts only happen this long after the proxy
    // started; later, bytes pass unchanged.
    std::chrono::milliseconds FaultWindow{std::chrono::minutes{5}};
    // A cut at a frame (in addition to the faults above).
    std::optional<FrameCut> CutAtFrame;

    // No splits, delays or random cuts: only `cut`, when there is one.
    static FaultPlan CutOnly(std::optional<FrameCut> cut) {
        FaultPlan plan;
        plan.SplitChance = 0.0;
        plan.DelayChance = 0.0;
        plan.CutAtFrame = cut;
        return plan;
    }
};

// A TCP proxy on 127.0.0.1 for tests: accepts on a port that the OS picks
// and forwards every connection to the upstream address, injecting the
// faults of its plan. One thread accepts; each connection has a thread that
// forwards both directions. Cutting a connection closes both its sides, so
// the client sees a loss and the server a client that went away.
class FaultProxy {
public:
    using Clock = std::chrono::steady_clock;

    // Throws std::runtime_error when the port cannot be opened.
    FaultProxy(std::string upstreamAddress, std::uint16_t upstreamPort, FaultPlan plan);
    // Closes every connection and joins the threads.
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // "127.0.0.1:PORT", for a client's --server.
    std::string Address() const;
    std::uint16_t Port() const { return port; }

    // Cuts the connection that is open now; false when none is.
    bool Cut();
    bool IsConnected() const;
    int AcceptCount() const;
    // Cuts made by Cut() and by the plan.
    int CutCount() const;
    // For each cut that was followed by a new connection: the time from the
    // cut to that connection's accept.
    std::vector<std::chrono::milliseconds> ReconnectDelays() const;
    // Waits until a connection is open (none after the timeout).
    bool WaitForConnection(std::chrono::milliseconds timeout) const;
    // The packet ids of the frames that passed the given way (or began
    // to), over every connection, in order.
    std::vector<std::uint16_t> FrameIds(Direction way) const;
    // Whether the plan's frame cut has been made.
    bool HasCutAtFrame() const;

private:
    struct Link;
    struct FrameTracker;

    // Counts the frames of `bytes` going `way` on the link; the offset in
    // `bytes` where the plan's frame cut falls, none when it does not fall here.
    std::optional<std::size_t> FrameCutOffset(Link& link, Direction way, const std::uint8_t* bytes,
                                              std::size_t size);
    // The frame cut: ends both sides after what was written, as a dead line
    // would, and waits (a few seconds at most) for both peers to close.
    void CutAfterWrites(Link& link);

    void AcceptLoop();
    void Forward(const std::shared_ptr<Link>& link);
    // Writes the bytes to `fd` with the plan's splits and delays; false when
    // the link was cut or the peer is gone.
    bool Pass(Link& link, int fd, const std::uint8_t* bytes, std::size_t size);
    bool IsFaulty() const;
    void NoteCut();

    std::string upstreamAddress;
    std::uint16_t upstreamPort;
    FaultPlan plan;
    Clock::time_point startedAt{Clock::now()};
    int listenFd{-1};
    std::uint16_t port{0};
    int wakeFd{-1}; // eventfd: readable once the proxy stops
    std::atomic<bool> isStopping{false};

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::shared_ptr<Link>> links; // open ones
    std::vector<std::thread> linkThreads;
    int accepts{0};
    int cuts{0};
    int randomCuts{0};
    int framesSeen[2]{0, 0}; // by Direction
    std::vector<std::uint16_t> frameIds[2];
    bool hasCutAtFrame{false};
    std::optional<Clock::time_point> lastCutAt; // a cut not yet followed by an accept
    std::vector<std::chrono::milliseconds> reconnectDelays;
    std::thread acceptThread;
};

} // namespace FaultTests
