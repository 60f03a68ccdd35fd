// Reads the JSON results of the benchmark programs (--benchmark_out) and
// prints one table: each figure that has a target, what this run reached,
// its physical reference where it has one, and whether the target holds.
// Where a row ran several repetitions, the median is used.
//
//   bench_summary results/codec_bench.json results/loopback_bench.json ...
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

// A unit not named here is returned unchanged, that is, taken as nanoseconds already.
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

// The benchmark library writes counters as plain members of the run object, next to its own
// fields, so every numeric member is collected. Strings, booleans and nulls are left out; a
// counter that was NaN has become null by now and is therefore absent, not zero.
Figures FiguresOf(const Json& run) {
    Figures figures;
    const std::string unit = run.value("time_unit", "ns");
    for (const auto& [key, value] : run.items()) {
        if (!value.is_number()) {
            continue;
        }
        // The run's time unit applies to these two times only. With "us", a cpu_time of 42.5 is
        // stored as 42500, while a counter of 42.5 stays as it is, whatever unit its name
        // mentions.
        figures[key] = key == "real_time" || key == "cpu_time"
                           ? ToNanoseconds(value.get<double>(), unit)
                           : value.get<double>();
    }
    return figures;
}

// run_name -> figures: the median aggregate where there is one, otherwise the
// last repetition.
std::map<std::string, Figures> ReadResults(const std::vector<std::string>& paths) {
    // Medians and single runs are gathered apart and merged at the end, so the order of the files
    // and of the entries cannot let a repetition replace a median. Within either map, the last
    // entry of a name wins.
    std::map<std::string, Figures> medians;
    std::map<std::string, Figures> singles;
    for (const std::string& path : paths) {
        std::ifstream file{path};
        // A file that cannot be opened gives an empty text, which fails to parse below and is
        // reported there like any other bad file.
        const std::string text{std::istreambuf_iterator<char>{file}, {}};
        // Aggregates of a constant counter (a deviation over a mean of zero)
        // come out as NaN, which JSON has no word for.
        static const std::regex NOT_A_NUMBER{R"(:\s*-?(nan|NaN|inf|Infinity)\b)"};
        // The pattern consumes the colon, so the replacement puts it back: `"cv": -nan` becomes
        // `"cv": null`. The final false turns parse exceptions off; broken input comes back as a
        // discarded value instead.
        const Json results =
            Json::parse(std::regex_replace(text, NOT_A_NUMBER, ": null"), nullptr, false);
        // A bad file costs only its own figures; the remaining files are still read.
        if (results.is_discarded() || !results.contains("benchmarks")) {
            std::cerr << "bench_summary: no benchmark results in " << path << '\n';
            continue;
        }
        for (const Json& run : results["benchmarks"]) {
            // A run that failed has no figures worth showing, so its rows appear as not run unless
            // another entry has the same name.
            if (run.value("error_occurred", false)) {
                continue;
            }
            // An aggregate's name has a suffix such as "_median", while run_name is the same for
            // the repetitions and their aggregates. That shared name is what the rows look up.
            const std::string name = run.value("run_name", run.value("name", ""));
            // The other aggregates, such as the mean and the deviation, are dropped here rather
            // than falling through to the single runs, where a deviation would pass for a
            // measurement.
            if (run.value("run_type", "") == "aggregate") {
                if (run.value("aggregate_name", "") == "median") {
                    medians[name] = FiguresOf(run);
                }
            } else {
                singles[name] = FiguresOf(run);
            }
        }
    }
    for (auto& [name, figures] : singles) {
        // try_emplace does nothing when the name is already there, so a single run fills in only
        // where no median was found.
        medians.try_emplace(name, figures);
    }
    return medians;
}

// One line of the table: which counter of which run to show, how to convert it and what to hold it
// to. The table in main fills these members by position, so a member added or moved in the middle
// shifts the values of every row.
struct Row {
    std::string Label;
    std::string RunName;
    std::string Counter;
    double Scale;                          // figure = counter value * Scale
    std::string Unit;                      // printed after the figure
    std::string Reference;                 // counter of the same run, or empty
    // The bounds are compared after Scale and Over have been applied: 10 on a row with Scale 100
    // asks for a ratio of 0.10. A bound of 0 is still a target; only an empty optional means none.
    // Were both set, AtMost alone would count.
    std::optional<double> AtMost, AtLeast; // the target, in the figure's unit
    // The divisor is taken as stored, without Scale, so a plain ratio needs Scale 1.
    std::string Over;                      // a run whose same counter divides this one's
};

std::string Format(double value, const std::string& unit) {
    char text[64];
    // Keeps about three significant digits: 7.254 prints as 7.25, 42.31 as 42.3 and 512.4 as 512.
    const int decimals = std::fabs(value) >= 100 ? 0 : std::fabs(value) >= 10 ? 1 : 2;
    // snprintf cuts a text that is too long to the buffer. With an empty unit the text ends in a
    // space.
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit.c_str());
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Without arguments the list is empty, and the table is still printed, with each figure marked
    // as not run.
    const std::map<std::string, Figures> results =
        ReadResults(std::vector<std::string>(argv + 1, argv + argc));

    // The rows print in this order. RunName must equal the benchmark's run name exactly, arguments
    // such as "/chunk:4096" included; a benchmark that is renamed is not reported as an error but
    // turns its row into "not run". Scale converts from the counter's unit to the printed one:
    // 3.2e7 packets/s times 1e-6 shows as 32.0 M/s, and a cpu_time, always held in nanoseconds,
    // times 1e-3 shows as microseconds.
    const std::vector<Row> rows{
        {"encode, mixed stream, vs memcpy",
         "Encode/mixed",
         "memcpy_ratio",
         100,
         "%",
         "",
         {},
         10,
         ""},
        {"encode, allocations per packet", "Encode/mixed", "allocs/packet", 1, "", "", {}, {}, ""},
        {"decode 4 KiB chunks, vs memcpy",
         "Decode/mixed/chunk:4096",
         "memcpy_ratio",
         100,
         "%",
         "",
         {},
         10,
         ""},
        {"decode 7 B chunks, vs memcpy",
         "Decode/mixed/chunk:7",
         "memcpy_ratio",
         100,
         "%",
         "",
         {},
         {},
         ""},
        {"decode 1 B chunks, vs memcpy",
         "Decode/mixed/chunk:1",
         "memcpy_ratio",
         100,
         "%",
         "",
         {},
         {},
         ""},
        {"decode, allocations per packet",
         "Decode/mixed/chunk:4096",
         "allocs/packet",
         1,
         "",
         "",
         {},
         {},
         ""},
        {"protobuf encode, mixed stream",
         "Protobuf/Encode/mixed",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"protobuf encode, bytes",
         "Protobuf/Encode/mixed",
         "bytes_per_second",
         1.0 / (1 << 20),
         "MiB/s",
         "",
         {},
         {},
         ""},
        {"our encode, mixed stream", "Encode/mixed", "packets/s", 1e-6, "M/s", "", {}, {}, ""},
        {"our encode, bytes",
         "Encode/mixed",
         "bytes_per_second",
         1.0 / (1 << 20),
         "MiB/s",
         "",
         {},
         {},
         ""},
        {"our encode vs protobuf (packets/s)",
         "Encode/mixed",
         "packets/s",
         1,
         "x",
         "",
         {},
         1,
         "Protobuf/Encode/mixed"},
        {"flatbuffers build, mixed stream",
         "FlatBuffers/Build/mixed",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"our encode vs flatbuffers build",
         "Encode/mixed",
         "packets/s",
         1,
         "x",
         "",
         {},
         {},
         "FlatBuffers/Build/mixed"},
        {"protobuf decode, mixed stream",
         "Protobuf/Decode/mixed",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"protobuf decode, bytes",
         "Protobuf/Decode/mixed",
         "bytes_per_second",
         1.0 / (1 << 20),
         "MiB/s",
         "",
         {},
         {},
         ""},
        {"protobuf decode with an arena",
         "Protobuf/DecodeArena/mixed",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"protobuf decode with an arena, bytes",
         "Protobuf/DecodeArena/mixed",
         "bytes_per_second",
         1.0 / (1 << 20),
         "MiB/s",
         "",
         {},
         {},
         ""},
        {"our decode 4 KiB chunks, mixed stream",
         "Decode/mixed/chunk:4096",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"our decode 4 KiB chunks, bytes",
         "Decode/mixed/chunk:4096",
         "bytes_per_second",
         1.0 / (1 << 20),
         "MiB/s",
         "",
         {},
         {},
         ""},
        {"our decode, released on another thread",
         "Decode/mixed/chunk:4096/released-elsewhere",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"our decode vs protobuf (packets/s)",
         "Decode/mixed/chunk:4096",
         "packets/s",
         1,
         "x",
         "",
         {},
         1,
         "Protobuf/Decode/mixed"},
        {"our decode vs protobuf with an arena",
         "Decode/mixed/chunk:4096",
         "packets/s",
         1,
         "x",
         "",
         {},
         1,
         "Protobuf/DecodeArena/mixed"},
        {"flatbuffers verify+read (zero-copy)",
         "FlatBuffers/VerifyRead/mixed",
         "packets/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"flatbuffers verify+read, bytes",
         "FlatBuffers/VerifyRead/mixed",
         "bytes_per_second",
         1.0 / (1 << 20),
         "MiB/s",
         "",
         {},
         {},
         ""},
        {"our decode vs flatbuffers (zero-copy)",
         "Decode/mixed/chunk:4096",
         "packets/s",
         1,
         "x",
         "",
         {},
         {},
         "FlatBuffers/VerifyRead/mixed"},
        {"dispatch on the main loop", "MainThread", "ns/packet", 1, "ns", "", 200, {}, ""},
        {"dispatch, socket-thread bursts",
         "SocketThreadBurst/real_time",
         "ns/packet",
         1,
         "ns",
         "",
         {},
         {},
         ""},
        {"enqueue to callback, one packet",
         "SocketThreadHandOver/real_time",
         "enqueue_to_callback_ns",
         1,
         "ns",
         "",
         {},
         {},
         ""},
        {"round trip vs raw ping-pong",
         "PacketRoundTrip/real_time",
         "raw_ratio",
         1,
         "x",
         "raw_ns/round_trip",
         1.5,
         {},
         ""},
        {"frame in a run", "BM_FrameGameplay", "cpu_time", 1e-3, "us", "", 50, {}, ""},
        {"allocations per frame in a run",
         "BM_FrameGameplay",
         "allocs_per_frame",
         1,
         "",
         "",
         0,
         {},
         ""},
        {"frame in a waiting room of four",
         "BM_FrameWaitingRoom",
         "cpu_time",
         1e-3,
         "us",
         "",
         50,
         {},
         ""},
        {"allocations per frame, waiting room",
         "BM_FrameWaitingRoom",
         "allocs_per_frame",
         1,
         "",
         "",
         0,
         {},
         ""},
        {"destroying 3,000 rows in one frame",
         "BM_DestroyRows/3000",
         "rows/s",
         1e-6,
         "M/s",
         "",
         {},
         {},
         ""},
        {"handler list raise, two threads at once",
         "RaiseHandlers/threads:2",
         "cpu_time",
         1,
         "ns",
         "",
         {},
         {},
         ""},
        {"server echo p99, 1,000 connections",
         "DevserverEcho/1000/100/iterations:1/manual_time",
         "p99_us",
         1e-3,
         "ms",
         "server_wait",
         5,
         {},
         ""},
        {"server echo p50, 1,000 connections",
         "DevserverEcho/1000/100/iterations:1/manual_time",
         "p50_us",
         1e-3,
         "ms",
         "",
         {},
         {},
         ""},
        {"server CPU, 1,000 connections",
         "DevserverEcho/1000/100/iterations:1/manual_time",
         "server_cpu",
         1,
         "cores",
         "",
         {},
         {},
         ""},
        // A tenth of what the window took while it drew its world on the CPU
        // (59 % at home, 76 % in a run).
        {"window CPU, home screen",
         "Window/Home/iterations:1/manual_time",
         "cpu_share",
         100,
         "%",
         "xvfb_share",
         6,
         {},
         ""},
        {"window CPU, waiting room over the view",
         "Window/WaitingRoom/iterations:1/manual_time",
         "cpu_share",
         100,
         "%",
         "xvfb_share",
         {},
         {},
         ""},
        {"window CPU, run with a flag in view",
         "Window/Run/iterations:1/manual_time",
         "cpu_share",
         100,
         "%",
         "xvfb_share",
         8,
         {},
         ""},
    };

    // The column widths are repeated in the two row formats below and must change together with
    // them.
    std::printf("\n%-40s %14s %14s %22s  %s\n", "figure", "reached", "target", "reference",
                "holds");
    std::printf("%s\n", std::string(100, '-').c_str());
    bool isEveryTargetMet = true;
    for (const Row& row : rows) {
        const auto run = results.find(row.RunName);
        // Without a divisor this is the end iterator, which must not be dereferenced; each use
        // below tests row.Over first.
        const auto over = row.Over.empty() ? results.end() : results.find(row.Over);
        // A ratio needs both runs, the counter in each and a divisor other than zero. This guards
        // the at() calls and the division below: without protobuf results, "our encode vs
        // protobuf" counts as not run even though our own encode was measured.
        const bool hasFigure =
            run != results.end() && run->second.contains(row.Counter) &&
            (row.Over.empty() || (over != results.end() && over->second.contains(row.Counter) &&
                                  over->second.at(row.Counter) != 0.0));
        std::string target = "-";
        if (row.AtMost) {
            target = "<= " + Format(*row.AtMost, row.Unit);
        } else if (row.AtLeast) {
            target = ">= " + Format(*row.AtLeast, row.Unit);
        }
        if (!hasFigure) {
            // A missing figure spoils the verdict only where the row has a target; rows shown for
            // information may be absent.
            isEveryTargetMet = isEveryTargetMet && !row.AtMost && !row.AtLeast;
            std::printf("%-40s %14s %14s %22s  %s\n", row.Label.c_str(), "not run", target.c_str(),
                        "", "");
            continue;
        }
        const Figures& figures = run->second;
        // For example, a memcpy_ratio of 0.123 times 100 gives 12.3 %, and 12e6 packets/s over a
        // divisor run's 8e6 gives 1.50 x.
        const double value = figures.at(row.Counter) * row.Scale /
                             (row.Over.empty() ? 1.0 : over->second.at(row.Counter));
        std::string reference;
        // A reference that was not recorded leaves the column blank and has no effect on the
        // verdict.
        if (!row.Reference.empty() && figures.contains(row.Reference)) {
            const double other = figures.at(row.Reference);
            // The counter's name decides how it is shown. These two are fractions, so 0.25 prints
            // as 25.0 %; any other reference is taken as nanoseconds, so 18500 prints as "raw 18.5
            // us". A reference in another unit needs a branch of its own.
            if (row.Reference == "server_wait") {
                reference = "core taken " + Format(100 * other, "%");
            } else if (row.Reference == "xvfb_share") {
                reference = "Xvfb " + Format(100 * other, "%");
            } else {
                reference = "raw " + Format(other / 1e3, "us");
            }
        }
        std::string holds;
        if (row.AtMost || row.AtLeast) {
            // The bounds are inclusive and the unrounded value is compared, so 50.04 us prints as
            // "50.0 us" and still answers "no" to a target of "<= 50.0 us".
            const bool isMet = row.AtMost ? value <= *row.AtMost : value >= *row.AtLeast;
            holds = isMet ? "yes" : "no";
            isEveryTargetMet = isEveryTargetMet && isMet;
        }
        std::printf("%-40s %14s %14s %22s  %s\n", row.Label.c_str(),
                    Format(value, row.Unit).c_str(), target.c_str(), reference.c_str(),
                    holds.c_str());
    }
    std::printf("\n%s\n", isEveryTargetMet ? "every target holds in this run"
                                           : "some targets do not hold or were not measured");
    // The status is 0 even when targets are missed or files were skipped; a script that needs the
    // verdict has to read the closing line.
    return 0;
}
