#pragma once

// The one way the suites start the project's programs: posix_spawn with extra
// environment entries, standard output on a pipe or in a file, standard input
// on a pipe, from a file or /dev/null, standard error in a file.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Testkit {

using namespace std::chrono_literals;

// The build tree ($NORVANE_BINARY_DIR, set by the test runner); the current
// folder when it is not set.
std::filesystem::path BinaryDir();

// A child process, killed (SIGKILL) and reaped with the object unless it has
// exited. Not thread-safe: one test thread drives it.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments{};        // [0] is the program's path
        std::vector<std::string> extraEnvironment{}; // NAME=VALUE, ahead of the inherited ones
        std::filesystem::path errorFile{};           // truncated
        std::optional<std::filesystem::path> outputFile{}; // none: a pipe, read with ReadLine
        bool hasInput{true};                               // false: standard input is /dev/null
        std::optional<std::filesystem::path> inputFile{};  // standard input read from it instead
    };

    // Throws std::runtime_error when the pipes cannot be made or the program
    // cannot be started.
    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the whole line could not be written (no input pipe, or the
    // child closed its end).
    bool WriteLine(const std::string& line);
    // The child sees the end of its standard input; later writes fail.
    void CloseInput();
    // The next line of standard output, without its "\n"; none at its end,
    // after the timeout, or when the output goes to a file.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 10s);
    // Reads lines until one holds `part`; false at the output's end or after
    // the timeout.
    bool ReadUntil(const std::string& part, std::chrono::milliseconds timeout = 10s);
    // Every line ReadLine has returned so far, each ending in "\n".
    const std::string& LinesRead() const { return linesRead; }
    // The rest of the first output line that begins with `prefix`, from the
    // pipe or the output file; none once the process has ended without one,
    // or after the timeout.
    std::optional<std::string> WaitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout = 10s);

    // Whether a line of the output (pipe or file) holds `part`, reading on
    // from the line that the last call found; waits up to the timeout or
    // until the process has ended without one.
    bool WaitForText(const std::string& part, std::chrono::milliseconds timeout = 10s);

    // Empty when the output is a pipe.
    std::filesystem::path OutputFile() const { return outputFile.value_or(""); }
    const std::filesystem::path& ErrorFile() const { return errorFile; }

    // Does nothing once the process has been reaped (its id may be reused).
    void Signal(int signal);
    // Whether the process has taken `signal` over (blocked for a signal
    // thread, or caught: the SigBlk and SigCgt masks in /proc), waiting up to
    // the timeout. A signal sent before that ends it by the default action.
    bool WaitUntilHandling(int signal, std::chrono::milliseconds timeout = 10s);
    // The exit status once the process has ended (128 + signal when killed);
    // none while it still runs after the timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 10s);
    // Reaps the process if it has ended, without waiting.
    bool HasExited();
    // The process id, for reading its figures in /proc; -1 once reaped.
    pid_t Id() const { return exitCode ? -1 : pid; }

private:
    pid_t pid{-1};
    int inputFd{-1};
    int outputFd{-1};
    std::string pending; // read from the pipe, after the last whole line
    std::string linesRead;
    std::size_t textRead{0}; // of the output file, by WaitForText
    std::optional<int> exitCode;
    std::optional<std::filesystem::path> outputFile;
    std::filesystem::path errorFile;
};

} // namespace Testkit
