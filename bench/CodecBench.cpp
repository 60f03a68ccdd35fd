// Throughput of the packet codec: FrameWriter (encode, every frame of a
// round appended to one writer kept from round to round) and PacketReader
// (decode) over a recorded session that holds every packet kind the factory
// creates at the sizes of four-player games, each next to a memcpy of the same
// bytes in the same run. "mixed" is the long session (twice the L2 cache,
// read at run time), "mixed-short" eight games of it that stay in L1; the
// kind streams (GroupInformation, RunStart, GroupFinished,
// EventDurationResponse, PlayerState) repeat one packet of that kind.
//
// "Decode/<stream>/chunk:4096/released-elsewhere" hands the decoded packets
// to another thread that drops them, as the client's main loop drops what its
// socket thread decoded; its time is the decoding thread's alone. The peers'
// rows (Protobuf/..., FlatBuffers/...) are described in CodecPeers.h; every
// stream has its Protocol Buffers rows, released elsewhere too.
//
// Counters of every row:
//   bytes_per_second  frame bytes per second of the thread's CPU time
//   packets/s         packets encoded, or raised by the reader, per CPU second
//   memcpy_ratio      this row's bytes/s over the bytes/s of memcpy copying the
//                     same bytes in the same pieces (whole frames for encode,
//                     the chunk size for decode), measured in this process
//                     just before the row
//   allocs/packet     calls of the global operator new per packet, with the
//                     blocks taken from the packet pool's free lists
//
// The default output is one table; any --benchmark_format flag switches to the
// library's own reporters (console, json, csv).
//
// Sections: counting allocator, recorded streams, memcpy reference, benchmarks,
// table reporter, main.
#include "CodecPeers.h"
#include "CountingAllocator.h"
#include "Releaser.h"
#include "protocol/filters/DateFilter.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/objects/Target.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/EventRequestPacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/StartConnectionPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "protocol/packets/VersionPacket.h"
#include "support/BlockPool.h"
#include "support/DateTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

// ---- Counting allocator -----------------------------------------------------
// Every allocation of the program counts one (CountingAllocator.cpp). Relaxed:
// the count is read on the benchmark's own thread.

namespace {

std::atomic<std::uint64_t> allocationCount{0};

void CountAllocation(std::size_t /*size*/) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
}

// Every allocation a packet costs: the operator new calls of the program and
// the blocks the decoding thread took from the packet pool's free lists.
std::uint64_t AllocationsSoFar() {
    return allocationCount.load(std::memory_order_relaxed) +
           Support::BlockPool::ReusedBlocksOnThisThread();
}

} // namespace

namespace {

using namespace NorvanePacketLibrary;
using namespace NorvanePacketLibrary::Packets;
using Support::DateTime;
using Support::DateTimeKind;

using PacketPtr = std::shared_ptr<BasePacket>;

// ---- Recorded streams -------------------------------------------------------

// Packets and the frames they make, back to back as they arrive from a socket.
struct Recording {
    std::vector<PacketPtr> Packets;
    std::vector<std::uint8_t> Bytes;
    std::vector<std::size_t> FrameSizes; // one per packet, in order
};

Recording Record(const std::vector<PacketPtr>& packets, int repeats) {
    Recording recording;
    for (int i = 0; i < repeats; ++i) {
        for (const PacketPtr& packet : packets) {
            std::uint16_t size = 0;
            const std::vector<std::uint8_t> frame = PacketSender::ToByteArray(*packet, size);
            recording.Packets.push_back(packet);
            recording.Bytes.insert(recording.Bytes.end(), frame.begin(), frame.begin() + size);
            recording.FrameSizes.push_back(size);
        }
    }
    return recording;
}

DateTime At(int day, int hour) {
    return DateTime::FromCivil(2024, 6, day, hour, 0, 0, 0, DateTimeKind::Utc);
}

// The values that differ from one game to the next: names, keys, times and
// target positions, drawn from a fixed seed so that every run records the
// same bytes.
class GameValues {
public:
    explicit GameValues(int game)
        : game{game}
        , state{0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(game + 1)} {}

    // Uniform in [low, high).
    float Between(float low, float high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto unit = static_cast<float>(state >> 40) / static_cast<float>(1U << 24);
        return low + (high - low) * unit;
    }

    int Below(int bound) { return static_cast<int>(Between(0.0F, static_cast<float>(bound))); }

    // The four members of this game's group, by start index.
    std::string Player(int index) const {
        static const char* const NAMES[] = {
            "Annika", "Bogdan",   "Chiara", "Dmitri",   "Elif",   "Farouk",  "Greta",  "Hiroshi",
            "Ines",   "Jonas",    "Kalani", "Lukas",    "Mirela", "Nnamdi",  "Oksana", "Pieter",
            "Quinn",  "Rosalind", "Sanjay", "Thandiwe", "Ulrike", "Valentin"};
        constexpr int COUNT = static_cast<int>(std::size(NAMES));
        return NAMES[(game * 4 + index * 7) % COUNT];
    }

    std::string GroupName() const {
        static const char* const NAMES[] = {
            "Riverside Runners", "Flag Hunters",   "Park Pacers", "Team Nimbus",
            "The Early Birds",   "Corner Cutters", "Lap Dogs",    "Green Mile",
            "Quick Feet",        "Night Owls",     "Sprint Kids", "Die Hasen"};
        constexpr int COUNT = static_cast<int>(std::size(NAMES));
        return std::string{NAMES[game % COUNT]} + " " + std::to_string(game / COUNT + 1);
    }

    std::string GroupKey() const {
        static const char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        std::string key;
        for (int i = 0, value = game * 7919 + 12345; i < 4; ++i, value /= 32) {
            key.push_back(ALPHABET[value % 32]);
        }
        return key;
    }

    int Game() const { return game; }

private:
    int game;
    std::uint64_t state;
};

PacketPtr FourMemberGroup(GameValues& values) {
    List<GroupInformationPacket::PlayerModel> members;
    const PlayerState states[] = {PlayerState::Ready, PlayerState::Scanning, PlayerState::Idle,
                                  PlayerState::Running};
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::make_shared<GroupInformationPacket::PlayerModel>(
            values.Player(i), static_cast<std::uint16_t>(101 + i),
            static_cast<std::uint16_t>(1 + i), states[i]));
    }
    return std::make_shared<GroupInformationPacket>(
        values.GroupName(), values.GroupKey(), 40, 600.0F, members,
        static_cast<std::uint16_t>(values.Below(40)), values.Between(0.0F, 600.0F), 101,
        std::make_shared<Objects::Vector2>(4.0F, 3.0F));
}

PacketPtr RunWithTargets(GameValues& values, std::uint16_t player, int targetCount) {
    List<Objects::Target> targets;
    for (int i = 0; i < targetCount; ++i) {
        targets.push_back(std::make_shared<Objects::Target>(
            values.Between(-2.0F, 2.0F), values.Between(0.4F, 1.6F), values.Between(-1.5F, 1.5F)));
    }
    return std::make_shared<RunStartPacket>(90.0F, player, targets);
}

PacketPtr ResultsWithTenHighScores(GameValues& values) {
    auto results = std::make_shared<List<Objects::PlayerRunResult>>();
    for (int i = 0; i < 4; ++i) {
        auto result = std::make_shared<Objects::PlayerRunResult>(values.Player(i));
        result->AddRunTime(values.Between(30.0F, 60.0F));
        result->AddRunTime(values.Between(30.0F, 60.0F));
        results->push_back(result);
    }
    auto highScores = std::make_shared<List<Objects::GroupResult>>();
    for (int i = 0; i < 10; ++i) {
        const GameValues other{values.Game() + i * 5};
        highScores->push_back(std::make_shared<Objects::GroupResult>(
            other.GroupName(), 300.0F + 12.5F * static_cast<float>(i)));
    }
    return std::make_shared<GroupFinishedPacket>(results, highScores,
                                                 values.Between(250.0F, 400.0F), 40);
}

PacketPtr ThreeEventDurations() {
    auto events = std::make_shared<List<EventDurationPacket>>(List<EventDurationPacket>{
        std::make_shared<EventDurationPacket>(12, "Saturday Park Run", At(1, 9), At(1, 12)),
        std::make_shared<EventDurationPacket>(13, "Lunch Sprint", At(3, 12), At(3, 13)),
        std::make_shared<EventDurationPacket>(14, "Evening Flags", At(5, 18), At(5, 21))});
    return std::make_shared<EventDurationResponsePacket>(events);
}

PacketPtr OrganiserEvent() {
    auto event = std::make_shared<Objects::Event>(0, "Saturday Park Run", 40, 600, 10, 90,
                                                  std::make_shared<Objects::Vector2>(4.0F, 3.0F),
                                                  0.5F, 1.5F, At(1, 9), At(1, 12));
    auto packet = std::make_shared<CreateEventPacket>(event);
    packet->Signature = "q5D0e4qZ3m1VwS2yJf8b1cXo7nE=";
    return packet;
}

// One game as the client sees it, both directions: version check, lobby,
// group of four, one to three runs each (four to eight targets), results,
// plus the organiser's packets, so that every kind the factory creates occurs
// at least once.
std::vector<PacketPtr> OneGame(int game) {
    using Filters::DateFilter;
    GameValues values{game};
    const std::string player = values.Player(0);
    std::vector<PacketPtr> packets{
        std::make_shared<VersionPacket>(std::make_shared<Objects::Version>(1, 4, 2, 0)),
        std::make_shared<ServerSuccessMessagePacket>("Version accepted"),
        std::make_shared<StartConnectionPacket>(player),
        std::make_shared<EventDurationRequestPacket>(
            std::vector{DateFilter::Current, DateFilter::Next}),
        ThreeEventDurations(),
        std::make_shared<CreateGroupPacket>(values.GroupName(), player, 12),
        std::make_shared<ServerFailMessagePacket>(
            ServerFailMessagePacket::FailMessage::DuplicateGroupName),
        std::make_shared<JoinGroupRequestPacket>(values.GroupKey(), player),
        FourMemberGroup(values),
    };
    for (std::uint16_t member = 102; member <= 104; ++member) {
        packets.push_back(std::make_shared<UpdateGroupSizePacket>(
            values.Player(member - 101), member, static_cast<std::uint16_t>(member - 100), false));
    }
    for (const PlayerState state : {PlayerState::Scanning, PlayerState::Ready}) {
        packets.push_back(std::make_shared<PlayerStatePacket>(state));
        for (std::uint16_t member = 101; member <= 104; ++member) {
            packets.push_back(std::make_shared<GroupMemberStatePacket>(state, member));
        }
    }
    for (std::uint16_t member = 101; member <= 104; ++member) {
        const int runs = 1 + (game + member) % 3;
        for (int run = 0; run < runs; ++run) {
            const int targetCount = 4 + values.Below(5);
            const float time = values.Between(25.0F, 90.0F);
            const auto removed = static_cast<std::uint8_t>(targetCount - values.Below(2));
            packets.push_back(RunWithTargets(values, member, targetCount));
            packets.push_back(
                std::make_shared<GroupMemberStatePacket>(PlayerState::Running, member));
            packets.push_back(std::make_shared<RunFinishPacket>(time, removed));
            packets.push_back(std::make_shared<GroupMemberFinishedPacket>(member, removed, time));
            packets.push_back(std::make_shared<PlayerStatePacket>(PlayerState::Ready));
        }
    }
    packets.push_back(ResultsWithTenHighScores(values));
    packets.push_back(std::make_shared<NotificationPacket>(
        NotificationPacket::Notification::LeaveGroupAfterFinish));
    packets.push_back(std::make_shared<EventRequestPacket>(DateFilter::History));
    packets.push_back(
        std::make_shared<EventDurationPacket>(12, "Saturday Park Run", At(1, 9), At(1, 12)));
    packets.push_back(OrganiserEvent());
    return packets;
}

std::vector<PacketPtr> Games(int count) {
    std::vector<PacketPtr> packets;
    for (int game = 0; game < count; ++game) {
        const std::vector<PacketPtr> one = OneGame(game);
        packets.insert(packets.end(), one.begin(), one.end());
    }
    return packets;
}

// The mixed stream is a recorded session of as many games as make twice
// this machine's L2 cache (read at run time; 1 MiB when the system does not
// say), as a server's or a long-lived client's traffic is, so that neither the
// codec nor the memcpy it is compared with runs on bytes that stay in L2. The
// short stream, eight games (about 15 KiB; 4 KiB chunks still end inside
// frames), gives the L1-resident figures next to it.
constexpr int SHORT_GAMES = 8;
// Frames per single-kind stream: enough that the rows released on another
// thread hand over many batches a round and meet that thread running, not
// one batch that wakes it.
constexpr int KIND_REPEATS = 1024;

std::size_t SecondLevelCacheBytes() {
    const long bytes = ::sysconf(_SC_LEVEL2_CACHE_SIZE);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : std::size_t{1} << 20;
}

const Recording& MixedStream() {
    static const Recording recording = [] {
        const std::size_t wanted = 2 * SecondLevelCacheBytes();
        Recording games = Record(Games(SHORT_GAMES), 1);
        const std::size_t bytesPerGame = games.Bytes.size() / SHORT_GAMES;
        return Record(Games(static_cast<int>(wanted / bytesPerGame + 1)), 1);
    }();
    return recording;
}

const Recording& ShortStream() {
    static const Recording recording = Record(Games(SHORT_GAMES), 1);
    return recording;
}

// ---- memcpy reference -------------------------------------------------------

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The copies that the benchmarks and the reference share, so that both run
// the same code.
void CopyFrames(const Recording& recording, std::uint8_t* destination) {
    std::size_t offset = 0;
    for (const std::size_t size : recording.FrameSizes) {
        std::memcpy(destination + offset, recording.Bytes.data() + offset, size);
        offset += size;
        benchmark::ClobberMemory();
    }
}

void CopyChunks(const Recording& recording, std::size_t chunk, std::uint8_t* destination) {
    const std::size_t total = recording.Bytes.size();
    for (std::size_t offset = 0; offset < total; offset += chunk) {
        std::memcpy(destination + offset, recording.Bytes.data() + offset,
                    std::min(chunk, total - offset));
        benchmark::ClobberMemory();
    }
}

// Bytes per CPU second of `copy` over `bytes` bytes, measured for about 50 ms
// on first use of `key` and kept for the rest of the process.
double MemcpyReference(const std::string& key, std::size_t bytes,
                       const std::function<void()>& copy) {
    static std::map<std::string, double> references;
    if (const auto found = references.find(key); found != references.end()) {
        return found->second;
    }
    constexpr double MEASURE_SECONDS = 0.05;
    copy(); // warm the caches
    std::uint64_t rounds = 0;
    const double start = ThreadCpuSeconds();
    double elapsed = 0.0;
    do {
        for (int i = 0; i < 16; ++i) {
            copy();
        }
        rounds += 16;
        elapsed = ThreadCpuSeconds() - start;
    } while (elapsed < MEASURE_SECONDS);
    const double rate = static_cast<double>(rounds * bytes) / elapsed;
    references.emplace(key, rate);
    return rate;
}

// ---- Benchmarks ---------------------------------------------------------------

// Sets the counters that every row reports. `cpuSeconds` is the thread's CPU
// time of the timed loop, `allocations` the operator new calls inside it.
void Report(benchmark::State& state, std::size_t bytesPerRound, std::size_t packetsPerRound,
            double cpuSeconds, std::uint64_t allocations, double referenceBytesPerSecond) {
    const auto rounds = static_cast<double>(state.iterations());
    const double bytes = rounds * static_cast<double>(bytesPerRound);
    const double packets = rounds * static_cast<double>(packetsPerRound);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
    state.counters["memcpy_ratio"] =
        benchmark::Counter(cpuSeconds > 0.0 ? bytes / cpuSeconds / referenceBytesPerSecond : 0.0);
    state.counters["allocs/packet"] =
        benchmark::Counter(packets > 0.0 ? static_cast<double>(allocations) / packets : 0.0);
}

std::string FramesKey(const std::string& name) {
    return name + "/frames";
}

std::string ChunksKey(const std::string& name, std::size_t chunk) {
    return name + "/chunks:" + std::to_string(chunk);
}

// One round of a row, in a function of its own so that
// `valgrind --tool=callgrind --toggle-collect='*Round*'` counts the
// instructions of the rounds alone (the peers' rows have theirs too).
// Appends every frame of the round to a writer kept from round to round, as
// the protobuf row serialises into a buffer kept from round to round.
[[gnu::noinline]] void EncodeRound(const Recording& recording, FrameWriter& frames) {
    frames.Clear();
    for (const PacketPtr& packet : recording.Packets) {
        benchmark::DoNotOptimize(frames.Append(*packet));
    }
    benchmark::DoNotOptimize(frames.Data().data());
    benchmark::ClobberMemory();
}

[[gnu::noinline]] void DecodeRound(PacketReader& reader, std::span<const std::uint8_t> bytes,
                                   std::size_t chunk) {
    const std::size_t total = bytes.size();
    for (std::size_t offset = 0; offset < total; offset += chunk) {
        reader.AddData(bytes, static_cast<int>(offset),
                       static_cast<int>(std::min(chunk, total - offset)));
        reader.ReadPackets(0);
    }
    benchmark::ClobberMemory();
}

void Encode(benchmark::State& state, const std::string& name, const Recording& recording) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(FramesKey(name), recording.Bytes.size(),
                                             [&] { CopyFrames(recording, destination.data()); });
    FrameWriter frames{recording.Bytes.size()};
    const std::uint64_t allocationsBefore = AllocationsSoFar();
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        EncodeRound(recording, frames);
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    Report(state, recording.Bytes.size(), recording.Packets.size(), cpuSeconds,
           AllocationsSoFar() - allocationsBefore, reference);
}

void MemcpyFrames(benchmark::State& state, const std::string& name, const Recording& recording) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(FramesKey(name), recording.Bytes.size(),
                                             [&] { CopyFrames(recording, destination.data()); });
    const std::uint64_t allocationsBefore = AllocationsSoFar();
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        CopyFrames(recording, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    Report(state, recording.Bytes.size(), recording.Packets.size(), cpuSeconds,
           AllocationsSoFar() - allocationsBefore, reference);
}

// Feeds the whole recording to one long-lived reader, `chunk` bytes per
// AddData and ReadPackets, as the socket's receive callback does; with
// isReleasedElsewhere, another thread drops the packets (Releaser.h).
void Decode(benchmark::State& state, const std::string& name, const Recording& recording,
            std::size_t chunk, bool isReleasedElsewhere = false) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(ChunksKey(name, chunk), recording.Bytes.size(), [&] {
        CopyChunks(recording, chunk, destination.data());
    });
    PacketReader reader;
    std::uint64_t received = 0;
    std::optional<Bench::Releaser<PacketPtr>> releaser;
    if (isReleasedElsewhere) {
        releaser.emplace();
    }
    reader.OnPacketReceived.Add([&](const PacketPtr& packet) {
        benchmark::DoNotOptimize(packet.get());
        ++received;
        if (releaser) {
            releaser->Add(packet);
        }
    });
    const std::span<const std::uint8_t> bytes{recording.Bytes};
    const std::size_t total = bytes.size();
    const std::uint64_t allocationsBefore = AllocationsSoFar();
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        DecodeRound(reader, bytes, chunk);
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    const std::uint64_t allocations = AllocationsSoFar() - allocationsBefore;
    const std::uint64_t expected =
        static_cast<std::uint64_t>(state.iterations()) * recording.Packets.size();
    if (received != expected) {
        state.SkipWithError(("raised " + std::to_string(received) + " packets instead of " +
                             std::to_string(expected))
                                .c_str());
        return;
    }
    Report(state, total, recording.Packets.size(), cpuSeconds, allocations, reference);
}

void MemcpyChunks(benchmark::State& state, const std::string& name, const Recording& recording,
                  std::size_t chunk) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(ChunksKey(name, chunk), recording.Bytes.size(), [&] {
        CopyChunks(recording, chunk, destination.data());
    });
    const std::uint64_t allocationsBefore = AllocationsSoFar();
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        CopyChunks(recording, chunk, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    Report(state, recording.Bytes.size(), recording.Packets.size(), cpuSeconds,
           AllocationsSoFar() - allocationsBefore, reference);
}

constexpr std::size_t CHUNK_SIZES[] = {4096, 7, 1};

// Every row in CPU microseconds per round (one pass over its recording).
void Add(const std::string& rowName, std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(rowName.c_str(), std::move(run))->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
    for (const auto& [name, recording] :
         {std::pair{"mixed", &MixedStream()}, std::pair{"mixed-short", &ShortStream()}}) {
        const std::string stream = name;
        const Recording& mixed = *recording;
        Add("Encode/" + stream,
            [stream, &mixed](benchmark::State& state) { Encode(state, stream, mixed); });
        Add("Memcpy/" + stream + "/frames",
            [stream, &mixed](benchmark::State& state) { MemcpyFrames(state, stream, mixed); });
        for (const std::size_t chunk : CHUNK_SIZES) {
            const std::string suffix = "/chunk:" + std::to_string(chunk);
            Add("Decode/" + stream + suffix, [stream, &mixed, chunk](benchmark::State& state) {
                Decode(state, stream, mixed, chunk);
            });
            Add("Memcpy/" + stream + suffix, [stream, &mixed, chunk](benchmark::State& state) {
                MemcpyChunks(state, stream, mixed, chunk);
            });
        }
        // As in the client: the packets are dropped by another thread.
        Add("Decode/" + stream + "/chunk:4096/released-elsewhere",
            [stream, &mixed](benchmark::State& state) {
                Decode(state, stream, mixed, 4096, true);
            });
    }

    // The same sessions as the libraries a developer would pick instead.
    CodecPeers::Register("mixed", MixedStream().Packets, &AllocationsSoFar,
                         CodecPeers::Rows::Every);
    CodecPeers::Register("mixed-short", ShortStream().Packets, &AllocationsSoFar,
                         CodecPeers::Rows::Every);

    // The large kinds one at a time, with a state packet, the most frequent,
    // beside them: each against Protocol Buffers, so that no kind's loss
    // hides in the mixed figure, and their allocations per packet show where
    // the mixed figure comes from.
    static GameValues kindValues{0};
    static const std::vector<std::pair<std::string, Recording>> kinds{
        {"GroupInformation", Record({FourMemberGroup(kindValues)}, KIND_REPEATS)},
        {"RunStart", Record({RunWithTargets(kindValues, 101, 4)}, KIND_REPEATS)},
        {"GroupFinished", Record({ResultsWithTenHighScores(kindValues)}, KIND_REPEATS)},
        {"EventDurationResponse", Record({ThreeEventDurations()}, KIND_REPEATS)},
        {"PlayerState",
         Record({std::make_shared<PlayerStatePacket>(PlayerState::Ready)}, KIND_REPEATS)},
    };
    for (const auto& [kind, recording] : kinds) {
        const std::string& name = kind;
        const Recording& frames = recording;
        Add("Encode/" + name,
            [&name, &frames](benchmark::State& state) { Encode(state, name, frames); });
        Add("Decode/" + name + "/chunk:4096",
            [&name, &frames](benchmark::State& state) { Decode(state, name, frames, 4096); });
        Add("Decode/" + name + "/chunk:4096/released-elsewhere",
            [&name, &frames](benchmark::State& state) { Decode(state, name, frames, 4096, true); });
        CodecPeers::Register(name, frames.Packets, &AllocationsSoFar, CodecPeers::Rows::Protobuf);
    }
}

// ---- Table reporter -------------------------------------------------------------

std::string Scaled(double value, const char* unit, double base, const char* const* prefixes) {
    int index = 0;
    while (value >= base && prefixes[index + 1] != nullptr) {
        value /= base;
        ++index;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.3g %s%s", value, prefixes[index], unit);
    return text;
}

std::string Bytes(double value) {
    static const char* const PREFIXES[] = {"", "Ki", "Mi", "Gi", "Ti", nullptr};
    return Scaled(value, "B/s", 1024.0, PREFIXES);
}

std::string Count(double value) {
    static const char* const PREFIXES[] = {"", "k", "M", "G", nullptr};
    return Scaled(value, "/s", 1000.0, PREFIXES);
}

double CounterOf(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : found->second.value;
}

// One line per row: benchmark, CPU time per round, bytes/s, packets/s, the
// ratio to memcpy of the same bytes and the allocations per packet.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        PrintBasicContext(&GetOutputStream(), context);
        nameWidth = std::max<std::size_t>(context.name_field_width, 9);
        Line("Benchmark", "Time", "Bytes/s", "Packets/s", "vs memcpy", "Allocs/packet");
        GetOutputStream() << std::string(nameWidth + 76, '-') << '\n';
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                GetOutputStream() << run.benchmark_name() << "  ERROR: " << run.error_message
                                  << '\n';
                continue;
            }
            char time[32];
            std::snprintf(time, sizeof time, "%.3g %s", run.GetAdjustedCPUTime(),
                          benchmark::GetTimeUnitString(run.time_unit));
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.1f %%", 100.0 * CounterOf(run, "memcpy_ratio"));
            char allocations[32];
            std::snprintf(allocations, sizeof allocations, "%.2f", CounterOf(run, "allocs/packet"));
            Line(run.benchmark_name(), time, Bytes(CounterOf(run, "bytes_per_second")),
                 Count(CounterOf(run, "packets/s")), ratio, allocations);
        }
    }

private:
    void Line(const std::string& name, const std::string& time, const std::string& bytes,
              const std::string& packets, const std::string& ratio,
              const std::string& allocations) {
        char line[512];
        std::snprintf(line, sizeof line, "%-*s %12s %14s %14s %12s %14s\n",
                      static_cast<int>(nameWidth), name.c_str(), time.c_str(), bytes.c_str(),
                      packets.c_str(), ratio.c_str(), allocations.c_str());
        GetOutputStream() << line << std::flush;
    }

    std::size_t nameWidth{9};
};

} // namespace

// ---- main -----------------------------------------------------------------------

int main(int argc, char** argv) {
    Bench::SetAllocationObserver(&CountAllocation);
    RegisterAll();
    bool hasFormat = false;
    for (int i = 1; i < argc; ++i) {
        hasFormat = hasFormat || std::string_view{argv[i]}.starts_with("--benchmark_format");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (hasFormat) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        TableReporter table;
        benchmark::RunSpecifiedBenchmarks(&table);
    }
    benchmark::Shutdown();
    return 0;
}
