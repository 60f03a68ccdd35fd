// Throughput of the packet codec: PacketSender::ToByteArray (encode) and
// PacketReader (decode) over one recorded stream that holds every packet kind
// the factory creates at the sizes of a four-player game, each next to a
// memcpy of the same bytes in the same run.
//
// Counters of every row:
//   bytes_per_second  frame bytes per second of the thread's CPU time
//   packets/s         packets encoded, or raised by the reader, per CPU second
//   memcpy_ratio      this row's bytes/s over the bytes/s of memcpy copying the
//                     same bytes in the same pieces (whole frames for encode,
//                     the chunk size for decode), measured in this process
//                     just before the row
//   allocs/packet     calls of the global operator new per packet
//
// The default output is one table; any --benchmark_format flag switches to the
// library's own reporters (console, json, csv).
//
// Sections: counting allocator, recorded streams, memcpy reference, benchmarks,
// table reporter, main.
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
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// ---- Counting allocator -----------------------------------------------------
// Every form of the global operator new counts one allocation; the deletes
// only free. Relaxed: the count is read on the benchmark's own thread.

namespace {

std::atomic<std::uint64_t> allocationCount{0};

void* CountedAllocate(std::size_t size) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

// Out of line, so that GCC does not see free() meet operator new in an inlined
// delete and take it for a mismatched pair.
[[gnu::noinline]] void Release(void* memory) noexcept {
    std::free(memory);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* memory = CountedAllocate(size)) {
        return memory;
    }
    throw std::bad_alloc{};
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = CountedAllocateAligned(size, alignment)) {
        return memory;
    }
    throw std::bad_alloc{};
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void operator delete(void* memory) noexcept {
    Release(memory);
}
void operator delete[](void* memory) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    Release(memory);
}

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

PacketPtr FourMemberGroup() {
    const List<GroupInformationPacket::PlayerModel> members{
        std::make_shared<GroupInformationPacket::PlayerModel>("Annika", 101, 1, PlayerState::Ready),
        std::make_shared<GroupInformationPacket::PlayerModel>("Bogdan", 102, 2,
                                                              PlayerState::Scanning),
        std::make_shared<GroupInformationPacket::PlayerModel>("Chiara", 103, 3, PlayerState::Idle),
        std::make_shared<GroupInformationPacket::PlayerModel>("Dmitri", 104, 4,
                                                              PlayerState::Running)};
    return std::make_shared<GroupInformationPacket>("Riverside Runners", "K7Q2", 40, 600.0F,
                                                    members, 12, 143.5F, 101,
                                                    std::make_shared<Objects::Vector2>(4.0F, 3.0F));
}

PacketPtr FourTargetRun() {
    const List<Objects::Target> targets{std::make_shared<Objects::Target>(1.2F, 0.9F, -0.8F),
                                        std::make_shared<Objects::Target>(-1.5F, 1.1F, 0.4F),
                                        std::make_shared<Objects::Target>(0.3F, 0.6F, 1.3F),
                                        std::make_shared<Objects::Target>(-0.7F, 1.4F, -1.2F)};
    return std::make_shared<RunStartPacket>(90.0F, 101, targets);
}

PacketPtr ResultsWithTenHighScores() {
    auto results = std::make_shared<List<Objects::PlayerRunResult>>();
    for (const char* name : {"Annika", "Bogdan", "Chiara", "Dmitri"}) {
        auto result = std::make_shared<Objects::PlayerRunResult>(name);
        result->AddRunTime(41.5F);
        result->AddRunTime(38.25F);
        results->push_back(result);
    }
    auto highScores = std::make_shared<List<Objects::GroupResult>>();
    for (const char* name :
         {"Riverside Runners", "Flag Hunters", "Park Pacers", "Team Nimbus", "The Early Birds",
          "Corner Cutters", "Lap Dogs", "Green Mile", "Quick Feet", "Night Owls"}) {
        highScores->push_back(
            std::make_shared<Objects::GroupResult>(name, 300.0F + 12.5F * highScores->size()));
    }
    return std::make_shared<GroupFinishedPacket>(results, highScores, 319.5F, 40);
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
// group of four, one run each, results, plus the organiser's packets, so that
// every kind the factory creates occurs at least once.
std::vector<PacketPtr> OneGame() {
    using Filters::DateFilter;
    std::vector<PacketPtr> game{
        std::make_shared<VersionPacket>(std::make_shared<Objects::Version>(1, 4, 2, 0)),
        std::make_shared<ServerSuccessMessagePacket>("Version accepted"),
        std::make_shared<StartConnectionPacket>("Annika"),
        std::make_shared<EventDurationRequestPacket>(
            std::vector{DateFilter::Current, DateFilter::Next}),
        ThreeEventDurations(),
        std::make_shared<CreateGroupPacket>("Riverside Runners", "Annika", 12),
        std::make_shared<ServerFailMessagePacket>(
            ServerFailMessagePacket::FailMessage::DuplicateGroupName),
        std::make_shared<JoinGroupRequestPacket>("K7Q2", "Annika"),
        FourMemberGroup(),
    };
    for (std::uint16_t member = 102; member <= 104; ++member) {
        game.push_back(std::make_shared<UpdateGroupSizePacket>(
            "Bogdan", member, static_cast<std::uint16_t>(member - 100), false));
    }
    for (const PlayerState state : {PlayerState::Scanning, PlayerState::Ready}) {
        game.push_back(std::make_shared<PlayerStatePacket>(state));
        for (std::uint16_t member = 101; member <= 104; ++member) {
            game.push_back(std::make_shared<GroupMemberStatePacket>(state, member));
        }
    }
    for (std::uint16_t member = 101; member <= 104; ++member) {
        game.push_back(FourTargetRun());
        game.push_back(std::make_shared<GroupMemberStatePacket>(PlayerState::Running, member));
        game.push_back(std::make_shared<RunFinishPacket>(38.25F, 4));
        game.push_back(std::make_shared<GroupMemberFinishedPacket>(member, 4, 38.25F));
    }
    game.push_back(ResultsWithTenHighScores());
    game.push_back(std::make_shared<NotificationPacket>(
        NotificationPacket::Notification::LeaveGroupAfterFinish));
    game.push_back(std::make_shared<EventRequestPacket>(DateFilter::History));
    game.push_back(
        std::make_shared<EventDurationPacket>(12, "Saturday Park Run", At(1, 9), At(1, 12)));
    game.push_back(OrganiserEvent());
    return game;
}

// Eight games back to back (about 8 KiB), so that 4 KiB chunks end inside frames.
constexpr int MIXED_GAMES = 8;
// Frames per single-kind stream.
constexpr int KIND_REPEATS = 64;

const Recording& MixedStream() {
    static const Recording recording = Record(OneGame(), MIXED_GAMES);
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

void Encode(benchmark::State& state, const std::string& name, const Recording& recording) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(FramesKey(name), recording.Bytes.size(),
                                             [&] { CopyFrames(recording, destination.data()); });
    const std::uint64_t allocationsBefore = allocationCount.load(std::memory_order_relaxed);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        for (const PacketPtr& packet : recording.Packets) {
            std::uint16_t size = 0;
            std::vector<std::uint8_t> frame = PacketSender::ToByteArray(*packet, size);
            benchmark::DoNotOptimize(frame.data());
            benchmark::DoNotOptimize(size);
        }
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    Report(state, recording.Bytes.size(), recording.Packets.size(), cpuSeconds,
           allocationCount.load(std::memory_order_relaxed) - allocationsBefore, reference);
}

void MemcpyFrames(benchmark::State& state, const std::string& name, const Recording& recording) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(FramesKey(name), recording.Bytes.size(),
                                             [&] { CopyFrames(recording, destination.data()); });
    const std::uint64_t allocationsBefore = allocationCount.load(std::memory_order_relaxed);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        CopyFrames(recording, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    Report(state, recording.Bytes.size(), recording.Packets.size(), cpuSeconds,
           allocationCount.load(std::memory_order_relaxed) - allocationsBefore, reference);
}

// Feeds the whole recording to one long-lived reader, `chunk` bytes per
// AddData and ReadPackets, as the socket's receive callback does.
void Decode(benchmark::State& state, const std::string& name, const Recording& recording,
            std::size_t chunk) {
    std::vector<std::uint8_t> destination(recording.Bytes.size());
    const double reference = MemcpyReference(ChunksKey(name, chunk), recording.Bytes.size(), [&] {
        CopyChunks(recording, chunk, destination.data());
    });
    PacketReader reader;
    std::uint64_t received = 0;
    reader.OnPacketReceived.Add([&received](const PacketPtr& packet) {
        benchmark::DoNotOptimize(packet.get());
        ++received;
    });
    const std::span<const std::uint8_t> bytes{recording.Bytes};
    const std::size_t total = bytes.size();
    const std::uint64_t allocationsBefore = allocationCount.load(std::memory_order_relaxed);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < total; offset += chunk) {
            reader.AddData(bytes, static_cast<int>(offset),
                           static_cast<int>(std::min(chunk, total - offset)));
            reader.ReadPackets(0);
        }
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    const std::uint64_t allocations =
        allocationCount.load(std::memory_order_relaxed) - allocationsBefore;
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
    const std::uint64_t allocationsBefore = allocationCount.load(std::memory_order_relaxed);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        CopyChunks(recording, chunk, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    const double cpuSeconds = ThreadCpuSeconds() - start;
    Report(state, recording.Bytes.size(), recording.Packets.size(), cpuSeconds,
           allocationCount.load(std::memory_order_relaxed) - allocationsBefore, reference);
}

constexpr std::size_t CHUNK_SIZES[] = {4096, 7, 1};

// Every row in CPU microseconds per round (one pass over its recording).
void Add(const std::string& rowName, std::function<void(benchmark::State&)> run) {
    benchmark::RegisterBenchmark(rowName.c_str(), std::move(run))->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
    const Recording& mixed = MixedStream();
    Add("Encode/mixed", [&mixed](benchmark::State& state) { Encode(state, "mixed", mixed); });
    Add("Memcpy/mixed/frames",
        [&mixed](benchmark::State& state) { MemcpyFrames(state, "mixed", mixed); });
    for (const std::size_t chunk : CHUNK_SIZES) {
        const std::string suffix = "/chunk:" + std::to_string(chunk);
        Add("Decode/mixed" + suffix,
            [&mixed, chunk](benchmark::State& state) { Decode(state, "mixed", mixed, chunk); });
        Add("Memcpy/mixed" + suffix, [&mixed, chunk](benchmark::State& state) {
            MemcpyChunks(state, "mixed", mixed, chunk);
        });
    }

    // The large kinds one at a time, with a state packet for comparison: the
    // allocations per packet of each kind show where the mixed figure comes from.
    static const std::vector<std::pair<std::string, Recording>> kinds{
        {"GroupInformation", Record({FourMemberGroup()}, KIND_REPEATS)},
        {"RunStart", Record({FourTargetRun()}, KIND_REPEATS)},
        {"GroupFinished", Record({ResultsWithTenHighScores()}, KIND_REPEATS)},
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
