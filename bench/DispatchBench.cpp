// Cost of handing a received packet to its listener: from the client's packet
// event (where a socket thread puts the packet into ClientConnection's
// application-wide queue) to the listener's callback in a fixed step of the
// main loop. A headless scene with the connection component and one listener
// runs through the real frame loop, one fixed step per frame.
//
// Rows (all times per packet, in the counter ns/packet; CPU time of the main
// loop's thread for the first two, wall time for the two that cross threads):
//   EmptyFrame          a frame of the same scene with nothing queued: the
//                       floor that every dispatched packet pays once
//   MainThread          enqueue and dispatch on the main loop's thread: the
//                       queue and the dispatch without any thread crossing
//   SocketThreadBurst   a socket thread enqueues bursts of 64 while the main
//                       loop dispatches: throughput across the threads
//   SocketThreadHandOver  one packet at a time: the socket thread enqueues and
//                       waits until the callback has run; enqueue_to_callback_ns
//                       is the mean time from the enqueue to the callback
//   RaiseHandlers       one raise of a handler list of one handler, from one
//                       thread and from two at once (the socket thread and
//                       the main loop raising lists that they share)
#include "connection/ClientConnection.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/Packets.h"
#include "support/HandlerList.h"
#include "testkit/FakeSocketClient.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PlayerState;
using Clock = std::chrono::steady_clock;

constexpr int BURST_SIZE = 64;

class Listener : public Engine::Component {};

// The scene: "Network" with the connection on the bench client, "Listener"
// registered for GroupMemberStatePacket. One fixed step per frame.
class DispatchScene {
public:
    DispatchScene() {
        auto& network = scene->CreateGameObject("Network");
        connection = &network.AddComponent<ClientConnection>();
        auto ownedClient = std::make_unique<Testkit::FakeSocketClient>(true);
        client = ownedClient.get();
        connection->SetClient(std::move(ownedClient));
        auto& listener = scene->CreateGameObject("Listener").AddComponent<Listener>();
        connection->WaitForServerPacket<GroupMemberStatePacket>(
            Packets::GroupMemberState, &listener,
            [this](const std::shared_ptr<GroupMemberStatePacket>& packet) {
                if (stamps != nullptr) {
                    const auto now = Clock::now().time_since_epoch().count();
                    latencySum += now - (*stamps)[packet->PlayerID];
                }
                received.fetch_add(1, std::memory_order_release);
            });
        loop.RunFrame();
    }
    ~DispatchScene() {
        // The queue is the application's: leave nothing for the next row.
        while (ClientConnection::QueuedPacketCount() > 0) {
            loop.RunFrame();
        }
    }

    // Frames until `count` packets in all have reached the listener.
    void RunUntilReceived(std::int64_t count) {
        while (received.load(std::memory_order_acquire) < count) {
            loop.RunFrame();
        }
    }

    std::unique_ptr<Engine::Scene> scene{std::make_unique<Engine::Scene>()};
    Engine::FrameLoop loop{*scene, std::make_unique<Engine::VirtualTimeSource>(0.02)};
    ClientConnection* connection{nullptr};
    Testkit::FakeSocketClient* client{nullptr};
    std::atomic<std::int64_t> received{0};
    // Enqueue times (steady clock ticks) by PlayerID, for the hand-over row.
    const std::vector<std::atomic<std::int64_t>>* stamps{nullptr};
    std::int64_t latencySum{0}; // main loop only
};

std::vector<std::shared_ptr<BasePacket>> MakePackets(int count) {
    std::vector<std::shared_ptr<BasePacket>> packets;
    for (int i = 0; i < count; ++i) {
        packets.push_back(std::make_shared<GroupMemberStatePacket>(PlayerState::Ready,
                                                                   static_cast<std::uint16_t>(i)));
    }
    return packets;
}

// CPU time of the calling thread, for the rows that run on one thread: on a
// busy machine their wall time would mostly count other processes.
Clock::duration ThreadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void SetPerPacket(benchmark::State& state, std::int64_t packets, Clock::duration elapsed) {
    state.SetItemsProcessed(packets);
    state.counters["ns/packet"] =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        static_cast<double>(packets);
}

void EmptyFrame(benchmark::State& state) {
    DispatchScene dispatch;
    std::int64_t frames = 0;
    const auto start = ThreadCpuTime();
    for (auto _ : state) {
        dispatch.loop.RunFrame();
        ++frames;
    }
    SetPerPacket(state, frames, ThreadCpuTime() - start);
}

void MainThread(benchmark::State& state) {
    DispatchScene dispatch;
    const auto packets = MakePackets(BURST_SIZE);
    std::int64_t sent = 0;
    const auto start = ThreadCpuTime();
    for (auto _ : state) {
        for (const auto& packet : packets) {
            dispatch.client->RaisePacket(packet);
        }
        sent += BURST_SIZE;
        dispatch.RunUntilReceived(sent);
    }
    SetPerPacket(state, sent, ThreadCpuTime() - start);
}

void SocketThreadBurst(benchmark::State& state) {
    DispatchScene dispatch;
    const auto packets = MakePackets(BURST_SIZE);
    std::atomic<std::int64_t> requested{0};
    std::atomic<bool> isDone{false};
    std::thread socketThread([&] {
        std::int64_t produced = 0;
        while (!isDone.load(std::memory_order_acquire)) {
            if (produced == requested.load(std::memory_order_acquire)) {
                continue;
            }
            for (const auto& packet : packets) {
                dispatch.client->RaisePacket(packet);
            }
            produced += BURST_SIZE;
        }
    });
    std::int64_t sent = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        sent += BURST_SIZE;
        requested.store(sent, std::memory_order_release);
        dispatch.RunUntilReceived(sent);
    }
    const auto elapsed = Clock::now() - start;
    isDone.store(true, std::memory_order_release);
    socketThread.join();
    SetPerPacket(state, sent, elapsed);
}

void SocketThreadHandOver(benchmark::State& state) {
    DispatchScene dispatch;
    const auto packets = MakePackets(BURST_SIZE);
    std::vector<std::atomic<std::int64_t>> stamps(BURST_SIZE);
    dispatch.stamps = &stamps;
    std::atomic<std::int64_t> requested{0};
    std::atomic<bool> isDone{false};
    std::thread socketThread([&] {
        std::int64_t produced = 0;
        while (!isDone.load(std::memory_order_acquire)) {
            if (produced == requested.load(std::memory_order_acquire)) {
                continue;
            }
            const auto& packet = packets[static_cast<std::size_t>(produced % BURST_SIZE)];
            stamps[static_cast<std::size_t>(produced % BURST_SIZE)].store(
                Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            dispatch.client->RaisePacket(packet);
            ++produced;
        }
    });
    std::int64_t sent = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        requested.store(++sent, std::memory_order_release);
        dispatch.RunUntilReceived(sent);
    }
    const auto elapsed = Clock::now() - start;
    isDone.store(true, std::memory_order_release);
    socketThread.join();
    SetPerPacket(state, sent, elapsed);
    const double ticksPerNanosecond =
        static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num) / 1e9;
    state.counters["enqueue_to_callback_ns"] =
        static_cast<double>(dispatch.latencySum) / ticksPerNanosecond / static_cast<double>(sent);
}

} // namespace

void RaiseHandlers(benchmark::State& state) {
    static Support::HandlerList<void(std::int64_t&)> handlers;
    if (state.thread_index() == 0 && handlers.IsEmpty()) {
        handlers.Add([](std::int64_t& count) { ++count; });
    }
    std::int64_t count = 0;
    for (auto _ : state) {
        handlers.Raise(count);
    }
    benchmark::DoNotOptimize(count);
}

BENCHMARK(EmptyFrame);
BENCHMARK(MainThread);
BENCHMARK(SocketThreadBurst)->UseRealTime();
BENCHMARK(SocketThreadHandOver)->UseRealTime();
BENCHMARK(RaiseHandlers)->Threads(1)->Threads(2);

BENCHMARK_MAIN();
