/*
 * Starts a program with its standard streams tied to pipes or files, and lets a test talk to it,
 * wait for its output and collect its exit status. With a pipe, ReadLine buffers the bytes and the
 * other waits consume lines through it; with an output file, the waits poll the file instead.
 * HasExited is where a finished child is reaped and its status stored, and Signal and the
 * destructor consult that status before they signal the pid. The destructor kills a child that is
 * still running.
 */
#include "testkit/ChildProcess.h"

#include "testkit/Files.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Testkit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto POLL_INTERVAL = 10ms;
constexpr mode_t FILE_MODE = 0600;
constexpr int FILE_FLAGS = O_WRONLY | O_CREAT | O_TRUNC;

// Setting the descriptor to -1 makes a second call do nothing. Without it, a later close could hit
// an unrelated file that has been given the same number.
void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Both ends close on exec, so that no other child keeps this one's pipe open;
// the child's dup2 onto 0 or 1 clears the flag for the end it uses.
void MakePipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

// Negative once the deadline has passed; part of a millisecond is cut off, so 0 can come slightly
// early.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

} // namespace

std::filesystem::path BinaryDir() {
    const char* dir = std::getenv("NORVANE_BINARY_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
}

ChildProcess::ChildProcess(const Options& options)
    : outputFile(options.outputFile)
    , errorFile(options.errorFile) {
    // An empty argument list throws here, before anything is opened. posix_spawn does not search
    // PATH, so this must be a path to the program.
    const std::string& program = options.arguments.at(0);
    int input[2]{-1, -1};
    int output[2]{-1, -1};
    // A pipe is made only for a stream that no file or /dev/null serves. If the second pipe fails,
    // the ends of the first are closed before the exception goes on.
    try {
        if (options.hasInput && !options.inputFile) {
            MakePipe(input);
        }
        if (!options.outputFile) {
            MakePipe(output);
        }
    } catch (...) {
        CloseIfOpen(input[0]);
        CloseIfOpen(input[1]);
        throw;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFile) {
        posix_spawn_file_actions_addopen(&actions, 0, options.inputFile->c_str(), O_RDONLY, 0);
    } else if (options.hasInput) {
        // The child reads from input[0] and writes to output[1]; the opposite ends stay with this
        // process.
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (options.outputFile) {
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile->c_str(), FILE_FLAGS,
                                         FILE_MODE);
    } else {
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), FILE_FLAGS, FILE_MODE);

    // getenv finds the first entry of a name, so the extra ones win over the
    // inherited ones.
    std::vector<std::string> environment(options.extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    // argv and envp only point into the strings of options and environment. The environment is
    // therefore complete before its pointers are taken, as growing the vector could move the
    // strings.
    std::vector<char*> argv;
    for (const std::string& argument : options.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    const int result =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies of these ends by now. If output[1] stayed open here, reading
    // the output would never reach its end after the child exits.
    CloseIfOpen(input[0]);
    CloseIfOpen(output[1]);
    inputFd = input[1];
    outputFd = output[0];
    // posix_spawn returns an error number instead of setting errno. The destructor does not run
    // for an object whose constructor throws, so the remaining ends are closed here.
    if (result != 0) {
        pid = -1;
        CloseIfOpen(inputFd);
        CloseIfOpen(outputFd);
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess() {
    CloseInput();
    // A child that is not yet reaped keeps its pid, so the signal cannot reach another process.
    // The waitpid after it removes the killed child from the process table.
    if (pid > 0 && !exitCode) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    CloseIfOpen(outputFd);
}

bool ChildProcess::WriteLine(const std::string& line) {
    if (inputFd < 0) {
        return false;
    }
    const std::string text = line + "\n";
    // A line that was written only in part counts as a failure too.
    return ::write(inputFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseInput() {
    CloseIfOpen(inputFd);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (outputFd >= 0) {
        // Buffered lines are served before the clock is looked at, so even a timeout of 0 returns
        // a line that an earlier read brought in.
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            linesRead += line + "\n";
            return line;
        }
        const auto left = Left(deadline);
        pollfd entry{outputFd, POLLIN, 0};
        // Time that is up, a poll that runs out and a poll that fails all end the call without a
        // line. What has been read so far stays in pending for the next call.
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t count = ::read(outputFd, buffer, sizeof buffer);
        // 0 is the end of the output and a negative count an error; the caller sees both as no
        // line, just like a timeout.
        if (count <= 0) {
            return std::nullopt;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
    }
    return std::nullopt;
}

bool ChildProcess::ReadUntil(const std::string& part, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto line = ReadLine(Left(deadline));
        if (!line) {
            return false;
        }
        if (line->find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    if (!outputFile) {
        // Lines that do not match are consumed. The wait is held at 0 or more, so lines already
        // buffered are still examined after the deadline.
        while (const auto line = ReadLine(std::max(Left(deadline), 0ms))) {
            if (line->rfind(prefix, 0) == 0) {
                return line->substr(prefix.size());
            }
        }
        return std::nullopt;
    }
    while (true) {
        // Read before the exit check, so that a last line is not missed.
        const bool hadExited = HasExited();
        // The whole file is searched each time, so a repeated call finds the same first line
        // again, unlike with a pipe.
        if (const auto lines = LinesStartingWith(*outputFile, prefix); !lines.empty()) {
            return lines.front();
        }
        if (hadExited || Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

bool ChildProcess::WaitForText(const std::string& part, std::chrono::milliseconds timeout) {
    if (!outputFile) {
        return ReadUntil(part, timeout);
    }
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Taken before the file is read: a child that had exited by then can write no more, so a
        // miss in the text is final.
        const bool hadExited = HasExited();
        const std::string text = ReadFile(*outputFile);
        // The search starts after the line of the last match, so each call needs a new occurrence.
        // With "ready\nready\n" the first call moves textRead to 6 and the second finds the other
        // line.
        if (const auto at = text.find(part, textRead); at != std::string::npos) {
            const auto end = text.find('\n', at);
            textRead = end == std::string::npos ? text.size() : end + 1;
            return true;
        }
        if (hadExited || Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

void ChildProcess::Signal(int signal) {
    if (pid > 0 && !exitCode) {
        ::kill(pid, signal);
    }
}

// Polls the signal masks that Linux lists for the process, so that a test can hold back a signal
// until it no longer takes its default action. A blocked signal counts as well as a caught one,
// since a program may block it and fetch it itself.
bool ChildProcess::WaitUntilHandling(int signal, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            const bool isMask = line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0;
            // The mask is hexadecimal after the 7-character label, with signal n at bit n - 1:
            // SIGTERM, 15, is bit 14, or 0x4000.
            if (isMask && ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U)) {
                return true;
            }
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return false;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // HasExited comes first, so even a timeout of 0 checks once.
    while (!HasExited() && Clock::now() < deadline) {
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return exitCode;
}

bool ChildProcess::HasExited() {
    // A child can be reaped only once; later waitpid calls would fail, so the stored status
    // answers from then on.
    if (exitCode) {
        return true;
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        // Death by a signal is reported as shells do, as 128 plus its number: SIGKILL, 9, gives
        // 137.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exitCode.has_value();
}

} // namespace Testkit
