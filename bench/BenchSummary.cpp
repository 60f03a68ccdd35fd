// Reads the JSON results of the benchmark programs (--benchmark_out) and
// prints one table: each figure that has a target, what this run reached,
// its physical reference where it has one, and whether the target holds.
// Where a row ran several repetitions, the median is used. Fails (exit 1)
// when a row of a program reported an error, naming it.
//
//   bench_summary results/codec_bench.json results/loopback_bench.json ...
//
// The browser build's figures come in a file of the same form (a
// "benchmarks" array of runs with counters) from its own script: the runs
// "Browser/Page" (counter "bytes", the page with its code and data) and
// "Browser/Frame" (counter "ms_per_frame"); until that file is given, their
// rows read "not run".
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// One row's figures, by counter name ("real_time" and "cpu_time" in ns).
using Figures = std::map<std::string, double>;

// Brings a time to nanoseconds, so that rows can scale times without knowing the unit a program
// reported in: 2.5 with "us" becomes 2500. Any other unit, "ns" included, leaves the value as it
// is.
double ToNanoseconds(double value, const std::string& unit) {
    if (unit == "us") {
        return value * 1e3;
    }
    if (unit == "ms") {
        return value * 1e6;
    }
    if (unit == "s") {
        return value * 1e9;
    }
    return value;
}

// Keeps the numeric fields of one run. Only real_time and cpu_time follow time_unit; the other
// counters keep the unit their program gave them, which the rows of Table have to allow for with
// Scale.
Figures FiguresOf(const Json& run) {
    Figures figures;
    const std::string unit = run.value("time_unit", "ns");
    for (const auto& [key, value] : run.items()) {
        // Drops names, flags and the nulls that ReadResults puts in place of NaN, so such a
        // counter counts as absent and its row reads "not run".
        if (!value.is_number()) {
            continue;
        }
        figures[key] = key == "real_time" || key == "cpu_time"
                           ? ToNanoseconds(value.get<double>(), unit)
                           : value.get<double>();
    }
    return figures;
}

// What the programs reported: run_name -> figures (the median aggregate where
// there is one, otherwise the last repetition), and the rows that failed.
struct Results {
    std::map<std::string, Figures> Runs;
    std::vector<std::string> Errors;
};

// Merges all files into one map. Single repetitions are gathered apart from the medians and added
// at the end, so the outcome does not depend on whether a median stands before or after its
// repetitions, or even in another file. Where files repeat a run name, the later one wins within
// each group.
Results ReadResults(const std::vector<std::string>& paths) {
    Results results;
    std::map<std::string, Figures> singles;
    for (const std::string& path : paths) {
        std::ifstream file{path};
        const std::string text{std::istreambuf_iterator<char>{file}, {}};
        // Aggregates of a constant counter (a deviation over a mean of zero)
        // come out as NaN, which JSON has no word for.
        static const std::regex NOT_A_NUMBER{R"(:\s*-?(nan|NaN|inf|Infinity)\b)"};
        // With exceptions turned off, broken JSON comes back as a discarded value. A file that
        // cannot be opened yields empty text and ends the same way, so both are reported as errors
        // and the remaining files are still read.
        const Json read =
            Json::parse(std::regex_replace(text, NOT_A_NUMBER, ": null"), nullptr, false);
        // The contains test also protects the loop below: operator[] on a const Json must not be
        // used with a key that is absent.
        if (read.is_discarded() || !read.contains("benchmarks")) {
            results.Errors.push_back("no benchmark results in " + path);
            continue;
        }
        for (const Json& run : read["benchmarks"]) {
            // run_name is preferred because name carries a suffix such as "_median" on aggregates;
            // with run_name a median and its repetitions share one key, which is also what
            // Row::Run is matched against.
            const std::string name = run.value("run_name", run.value("name", ""));
            if (run.value("error_occurred", false)) {
                results.Errors.push_back(name + ": " + run.value("error_message", ""));
                // The failed run leaves no figures behind, so unless another entry supplies them
                // its row reads "not run" as well.
                continue;
            }
            if (run.value("run_type", "") == "aggregate") {
                // Means, deviations and other aggregates are passed over, so they cannot overwrite
                // the median under the same run name.
                if (run.value("aggregate_name", "") == "median") {
                    results.Runs[name] = FiguresOf(run);
                }
            } else {
                // Also taken for runs that give no run_type. Each repetition replaces the one
                // before it.
                singles[name] = FiguresOf(run);
            }
        }
    }
    for (auto& [name, figures] : singles) {
        // try_emplace does nothing when the name is already there, which is what lets a median win
        // over single repetitions.
        results.Runs.try_emplace(name, figures);
    }
    return results;
}

// One line of the table: the figure is Counter of the run Run, times Scale;
// with Over, divided by the same counter of the run Over (a ratio, > 1 is
// faster for rates). Reference names a counter of the same run printed
// beside the figure.
struct Row {
    // The designated initialisers in the functions below must name the fields in this order, so a
    // new field has to be placed with them in mind.
    std::string Label{};
    std::string Run{};
    std::string Counter{};
    // Applied before the figure is compared, so AtMost and AtLeast are given in the printed unit
    // and not in that of the counter.
    double Scale{1.0};
    std::string Unit{};
    std::string Over{};
    // With neither limit the row is for information and cannot spoil the verdict. PrintRow looks
    // at AtMost first, so a row should set only one of the two.
    std::optional<double> AtMost{};
    std::optional<double> AtLeast{};
    std::string Reference{};
};

struct Section {
    std::string Title{};
    std::vector<Row> Rows{};
};

// Multipliers, not sizes: 2,500,000 packets/s times MEGA gives 2.5 M/s, and 3,145,728 bytes times
// PER_MIB gives 3 MiB.
constexpr double MEGA = 1e-6;
constexpr double PER_MIB = 1.0 / (1 << 20);

// Sets no limit, so a rate that depends on the machine is shown without being judged; Ratio is
// what puts two rates of one machine to the test.
Row Rate(const std::string& label, const std::string& run) {
    return {.Label = label, .Run = run, .Counter = "packets/s", .Scale = MEGA, .Unit = "M/s"};
}

Row Bytes(const std::string& label, const std::string& run) {
    return {.Label = label,
            .Run = run,
            .Counter = "bytes_per_second",
            .Scale = PER_MIB,
            .Unit = "MiB/s"};
}

// Packets per second of `run` over those of `over`.
Row Ratio(const std::string& label, const std::string& run, const std::string& over,
          std::optional<double> atLeast = 1.0) {
    // The units cancel out, so Scale stays at 1. A run with 30 million packets/s over one with 20
    // million prints 1.50 x and meets the default limit of 1.0, "at least as fast". Passing
    // std::nullopt for atLeast shows the ratio without judging it.
    return {.Label = label,
            .Run = run,
            .Counter = "packets/s",
            .Unit = "x",
            .Over = over,
            .AtLeast = atLeast};
}

// The kinds that codec_bench also measures one at a time.
const std::vector<std::string> KINDS{"GroupInformation", "RunStart", "GroupFinished",
                                     "EventDurationResponse", "PlayerState"};
// Goes at the very end of a run name, after the chunk size:
// "Decode/mixed/chunk:4096/released-elsewhere". Both sides of a comparison need it to be measured
// alike.
const std::string RELEASED = "/released-elsewhere";

// Builds the sections in the order they are printed. Run and Counter have to match the names in
// the result files to the letter: a benchmark renamed on one side only makes its row read "not
// run", and if the row has a target, the closing line then reports that too.
std::vector<Section> Table() {
    std::vector<Section> table;

    // memcpy_ratio is a fraction that Scale turns into per cent, and the limit is in per cent too:
    // 0.12 becomes 12 and meets "at least 10". The allocation rows have neither unit nor limit
    // here.
    table.push_back(
        {"codec, mixed stream (twice the L2 cache)",
         {
             {.Label = "encode vs memcpy",
              .Run = "Encode/mixed",
              .Counter = "memcpy_ratio",
              .Scale = 100,
              .Unit = "%",
              .AtLeast = 10},
             {.Label = "encode, allocations per packet",
              .Run = "Encode/mixed",
              .Counter = "allocs/packet"},
             {.Label = "decode 4 KiB chunks vs memcpy",
              .Run = "Decode/mixed/chunk:4096",
              .Counter = "memcpy_ratio",
              .Scale = 100,
              .Unit = "%",
              .AtLeast = 10},
             {.Label = "decode 7 B chunks vs memcpy",
              .Run = "Decode/mixed/chunk:7",
              .Counter = "memcpy_ratio",
              .Scale = 100,
              .Unit = "%"},
             {.Label = "decode 1 B chunks vs memcpy",
              .Run = "Decode/mixed/chunk:1",
              .Counter = "memcpy_ratio",
              .Scale = 100,
              .Unit = "%"},
             {.Label = "decode, allocations per packet (pool too)",
              .Run = "Decode/mixed/chunk:4096",
              .Counter = "allocs/packet"},
             {.Label = "protobuf decode, allocations per packet",
              .Run = "Protobuf/Decode/mixed",
              .Counter = "allocs/packet"},
             Rate("our encode", "Encode/mixed"),
             Bytes("our encode, bytes", "Encode/mixed"),
             Rate("protobuf encode", "Protobuf/Encode/mixed"),
             Bytes("protobuf encode, bytes", "Protobuf/Encode/mixed"),
             Ratio("our encode vs protobuf", "Encode/mixed", "Protobuf/Encode/mixed"),
             Rate("flatbuffers build", "FlatBuffers/Build/mixed"),
             Ratio("our encode vs flatbuffers build", "Encode/mixed", "FlatBuffers/Build/mixed",
                   std::nullopt),
             Rate("our decode 4 KiB chunks", "Decode/mixed/chunk:4096"),
             Bytes("our decode 4 KiB chunks, bytes", "Decode/mixed/chunk:4096"),
             Rate("protobuf decode", "Protobuf/Decode/mixed"),
             Bytes("protobuf decode, bytes", "Protobuf/Decode/mixed"),
             Rate("protobuf decode with an arena", "Protobuf/DecodeArena/mixed"),
             Ratio("our decode vs protobuf", "Decode/mixed/chunk:4096", "Protobuf/Decode/mixed"),
             Ratio("our decode vs protobuf with an arena", "Decode/mixed/chunk:4096",
                   "Protobuf/DecodeArena/mixed"),
             Rate("flatbuffers verify+read (zero-copy)", "FlatBuffers/VerifyRead/mixed"),
             Ratio("our decode vs flatbuffers (zero-copy)", "Decode/mixed/chunk:4096",
                   "FlatBuffers/VerifyRead/mixed", std::nullopt),
         }});

    Section kinds{"codec, one kind at a time, vs protobuf", {}};
    // Two loops, so that the decode rows stand together before the encode rows. Each row takes
    // Ratio's default limit, so one kind slower than protobuf is enough to miss a target even when
    // the mixed stream is faster.
    for (const std::string& kind : KINDS) {
        kinds.Rows.push_back(
            Ratio("decode " + kind, "Decode/" + kind + "/chunk:4096", "Protobuf/Decode/" + kind));
    }
    for (const std::string& kind : KINDS) {
        kinds.Rows.push_back(Ratio("encode " + kind, "Encode/" + kind, "Protobuf/Encode/" + kind));
    }
    table.push_back(kinds);

    // As in the client: decoded on one thread, dropped on another.
    Section released{"codec, ours and protobuf's released on another thread", {}};
    // The lambda puts "mixed" in front of the single kinds, giving six rows. The vector it returns
    // lives until the loop ends, so referring to its strings is fine.
    for (const std::string& stream : [] {
             std::vector<std::string> streams{"mixed"};
             streams.insert(streams.end(), KINDS.begin(), KINDS.end());
             return streams;
         }()) {
        const std::string ours = "Decode/" + stream + "/chunk:4096";
        released.Rows.push_back(Ratio("decode " + stream + " vs protobuf", ours + RELEASED,
                                      "Protobuf/Decode/" + stream + RELEASED));
    }
    released.Rows.push_back(
        Rate("our decode, mixed, released", "Decode/mixed/chunk:4096" + RELEASED));
    // Compares our decoder with itself and so shows what handing the packets to another thread
    // costs; below 1 means slower. It has no limit.
    released.Rows.push_back(Ratio("  vs our own, released on its thread",
                                  "Decode/mixed/chunk:4096" + RELEASED, "Decode/mixed/chunk:4096",
                                  std::nullopt));
    // The two sides release their packets differently here, so this ratio is not like for like and
    // is shown without a limit.
    released.Rows.push_back(Ratio("  vs protobuf's, released on its thread",
                                  "Decode/mixed/chunk:4096" + RELEASED, "Protobuf/Decode/mixed",
                                  std::nullopt));
    table.push_back(released);

    // cpu_time is in nanoseconds by now, whatever the program reported, so 1e-3 gives
    // microseconds: 42,000 ns is judged as 42 us against 50. raw_ratio arrives as a finished ratio
    // and needs no Over. A limit of 0 allocations allows none at all: an average of 0.01 per frame
    // already misses it.
    table.push_back({"connection and frame",
                     {
                         {.Label = "dispatch on the main loop",
                          .Run = "MainThread",
                          .Counter = "ns/packet",
                          .Unit = "ns",
                          .AtMost = 200},
                         {.Label = "dispatch, socket-thread bursts",
                          .Run = "SocketThreadBurst/real_time",
                          .Counter = "ns/packet",
                          .Unit = "ns"},
                         {.Label = "enqueue to callback, one packet",
                          .Run = "SocketThreadHandOver/real_time",
                          .Counter = "enqueue_to_callback_ns",
                          .Unit = "ns"},
                         {.Label = "handler list raise, two threads at once",
                          .Run = "RaiseHandlers/threads:2",
                          .Counter = "cpu_time",
                          .Unit = "ns"},
                         {.Label = "round trip vs raw ping-pong (interleaved)",
                          .Run = "PacketRoundTrip/manual_time",
                          .Counter = "raw_ratio",
                          .Unit = "x",
                          .AtMost = 1.5,
                          .Reference = "raw_ns/round_trip"},
                         {.Label = "frame in a run",
                          .Run = "BM_FrameGameplay",
                          .Counter = "cpu_time",
                          .Scale = 1e-3,
                          .Unit = "us",
                          .AtMost = 50},
                         {.Label = "allocations per frame in a run",
                          .Run = "BM_FrameGameplay",
                          .Counter = "allocs_per_frame",
                          .AtMost = 0},
                         {.Label = "frame in a waiting room of four",
                          .Run = "BM_FrameWaitingRoom",
                          .Counter = "cpu_time",
                          .Scale = 1e-3,
                          .Unit = "us",
                          .AtMost = 50},
                         {.Label = "allocations per frame, waiting room",
                          .Run = "BM_FrameWaitingRoom",
                          .Counter = "allocs_per_frame",
                          .AtMost = 0},
                         {.Label = "destroying 3,000 rows in one frame",
                          .Run = "BM_DestroyRows/3000",
                          .Counter = "rows/s",
                          .Scale = MEGA,
                          .Unit = "M/s"},
                     }});

    // Each connection changes its state about every 100 ms.
    Section server{"development server", {}};
    // The connection count is text because it only goes into run names and labels. The number
    // beside it is the limit for p99 in milliseconds, looser for the largest crowd.
    for (const auto& [connections, atMostMs] :
         {std::pair{"1000", 5.0}, std::pair{"4000", 5.0}, std::pair{"16000", 20.0}}) {
        // Gives, for the first pair, "DevserverEcho/1000/100/iterations:1/manual_time". The rows
        // below all read different counters of this one run.
        const std::string run =
            std::string{"DevserverEcho/"} + connections + "/100/iterations:1/manual_time";
        const std::string crowd = std::string{connections} + " connections";
        // The counter is in microseconds and the limit in milliseconds: 4,200 us becomes 4.20 ms
        // and holds against 5. Of the four rows for a crowd, only this one is judged.
        server.Rows.push_back({.Label = "echo p99, " + crowd,
                               .Run = run,
                               .Counter = "p99_us",
                               .Scale = 1e-3,
                               .Unit = "ms",
                               .AtMost = atMostMs,
                               .Reference = "server_wait"});
        server.Rows.push_back({.Label = "echo p50, " + crowd,
                               .Run = run,
                               .Counter = "p50_us",
                               .Scale = 1e-3,
                               .Unit = "ms"});
        server.Rows.push_back({.Label = "server CPU, " + crowd,
                               .Run = run,
                               .Counter = "server_cpu",
                               .Unit = "cores"});
        server.Rows.push_back({.Label = "server log lines/s, " + crowd,
                               .Run = run,
                               .Counter = "log_lines/s",
                               .Unit = "/s"});
    }
    table.push_back(server);

    // A tenth of what the window took while it drew its world on the CPU
    // (59 % at home, 76 % in a run).
    table.push_back({"desktop window",
                     {
                         {.Label = "window CPU, home screen",
                          .Run = "Window/Home/iterations:1/manual_time",
                          .Counter = "cpu_share",
                          .Scale = 100,
                          .Unit = "%",
                          .AtMost = 6,
                          .Reference = "xvfb_share"},
                         {.Label = "window CPU, waiting room over the view",
                          .Run = "Window/WaitingRoom/iterations:1/manual_time",
                          .Counter = "cpu_share",
                          .Scale = 100,
                          .Unit = "%",
                          .Reference = "xvfb_share"},
                         {.Label = "window CPU, run with a flag in view",
                          .Run = "Window/Run/iterations:1/manual_time",
                          .Counter = "cpu_share",
                          .Scale = 100,
                          .Unit = "%",
                          .AtMost = 8,
                          .Reference = "xvfb_share"},
                         {.Label = "window CPU, walking in a run",
                          .Run = "Window/Walking/iterations:1/manual_time",
                          .Counter = "cpu_share",
                          .Scale = 100,
                          .Unit = "%",
                          .Reference = "xvfb_share"},
                     }});

    // Neither row has a limit, so leaving out the browser's file does not affect the verdict on
    // the targets.
    table.push_back(
        {"browser build",
         {
             {.Label = "page size",
              .Run = "Browser/Page",
              .Counter = "bytes",
              .Scale = PER_MIB,
              .Unit = "MiB"},
             {.Label = "frame", .Run = "Browser/Frame", .Counter = "ms_per_frame", .Unit = "ms"},
         }});
    return table;
}

// Shows about three significant digits: 1.234 gives "1.23", 12.34 gives "12.3" and 123.4 gives
// "123". The decimals are chosen before rounding, so 9.996 comes out as "10.00". An empty unit
// leaves a trailing space.
std::string Format(double value, const std::string& unit) {
    char text[64];
    const int decimals = std::fabs(value) >= 100 ? 0 : std::fabs(value) >= 10 ? 1 : 2;
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit.c_str());
    return text;
}

// Words the reference by its counter's name. The two named counters are fractions: a server_wait
// of 0.25 reads "core taken 25.0 %". Anything else is taken as nanoseconds, 12,000 giving "raw
// 12.0 us", so a new kind of reference needs its own branch here.
std::string ReferenceText(const std::string& counter, double value) {
    if (counter == "server_wait") {
        return "core taken " + Format(100 * value, "%");
    }
    if (counter == "xvfb_share") {
        return "Xvfb " + Format(100 * value, "%");
    }
    return "raw " + Format(value / 1e3, "us");
}

// The widths are minimums: a longer text is not cut but pushes the columns after it to the right.
// Up to a final "yes" a line takes 104 characters, the length of the rule that main draws, so the
// two should change together.
void PrintLine(const std::string& label, const std::string& reached, const std::string& target,
               const std::string& reference, const std::string& holds) {
    std::printf("%-46s %14s %14s %22s  %s\n", label.c_str(), reached.c_str(), target.c_str(),
                reference.c_str(), holds.c_str());
}

// Prints the row; false when it has a target that does not hold or was not
// measured.
bool PrintRow(const Row& row, const std::map<std::string, Figures>& runs) {
    // Treats a missing run and a missing counter alike, so the caller need not tell a benchmark
    // that was not run from one that lacks this counter.
    const auto figure = [&runs](const std::string& run,
                                const std::string& counter) -> std::optional<double> {
        const auto found = runs.find(run);
        if (found == runs.end() || !found->second.contains(counter)) {
            return std::nullopt;
        }
        return found->second.at(counter);
    };
    std::string target = "-";
    if (row.AtMost) {
        target = "<= " + Format(*row.AtMost, row.Unit);
    } else if (row.AtLeast) {
        target = ">= " + Format(*row.AtLeast, row.Unit);
    }
    const bool hasTarget = row.AtMost || row.AtLeast;
    const std::optional<double> measured = figure(row.Run, row.Counter);
    // A row without Over is divided by 1, which lets plain figures and ratios share the formula
    // below. When Over names a run that was not measured, the row has no figure either.
    const std::optional<double> over =
        row.Over.empty() ? std::optional<double>{1.0} : figure(row.Over, row.Counter);
    if (!measured || !over || *over == 0.0) {
        PrintLine(row.Label, "not run", target, "", "");
        // A figure that was not measured counts against the verdict only if it has a target.
        return !hasTarget;
    }
    // Scale applies to the measured figure alone, not to the divisor, so a ratio row that wants a
    // plain quotient leaves it at 1.
    const double value = *measured * row.Scale / *over;
    std::string reference;
    if (!row.Reference.empty()) {
        // A missing reference leaves its column blank; the figure is still printed and judged.
        if (const auto other = figure(row.Run, row.Reference)) {
            reference = ReferenceText(row.Reference, *other);
        }
    }
    if (!hasTarget) {
        PrintLine(row.Label, Format(value, row.Unit), target, reference, "");
        return true;
    }
    // Limits are inclusive and compared with the unrounded value, so the printed figure can seem
    // to contradict the verdict: 50.04 us against 50 prints "50.0 us" and "no".
    const bool isMet = row.AtMost ? value <= *row.AtMost : value >= *row.AtLeast;
    PrintLine(row.Label, Format(value, row.Unit), target, reference, isMet ? "yes" : "no");
    return isMet;
}

} // namespace

// Targets and errors are kept apart: a missed target changes only the closing line, while the exit
// status depends on the errors, among them files that could not be read. With no arguments the
// table is still printed, each row reads "not run" and the status is 0.
int main(int argc, char** argv) {
    const Results results = ReadResults(std::vector<std::string>(argv + 1, argv + argc));
    std::printf("\n");
    PrintLine("figure", "reached", "target", "reference", "holds");
    std::printf("%s\n", std::string(104, '-').c_str());
    bool isEveryTargetMet = true;
    for (const Section& section : Table()) {
        std::printf("%s\n", section.Title.c_str());
        for (const Row& row : section.Rows) {
            // PrintRow must stand on the left of &&. The other way round, the first missed target
            // would stop the remaining rows from being printed.
            isEveryTargetMet = PrintRow(row, results.Runs) && isEveryTargetMet;
        }
    }
    std::printf("\n%s\n", isEveryTargetMet ? "every target holds in this run"
                                           : "some targets do not hold or were not measured");
    for (const std::string& error : results.Errors) {
        // Goes to stderr, so that a table redirected from stdout stays free of messages.
        std::fprintf(stderr, "bench_summary: a row failed: %s\n", error.c_str());
    }
    return results.Errors.empty() ? 0 : 1;
}
