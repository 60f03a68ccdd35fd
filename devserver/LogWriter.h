#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace DevServer {

// Log lines for a terminal, a pipe or a file, written by a thread of its own:
// a reader that is slow, stops reading or goes away, and a disk that fills,
// never hold up the server. Lines wait in a bounded buffer; what does not fit,
// or cannot be written, is dropped and counted, and the next line that gets
// out says how many. Write is safe from any thread.
class LogWriter {
public:
    // Writes all of `text`; false when it could not (the text is dropped).
    // Runs on the writer's thread only.
    using Output = std::function<bool(std::string_view text)>;
    // How the writer reports on its own trouble: the first failure after a
    // good write, and the total at the end. Runs on the writer's thread or in
    // the destructor.
    using Notice = std::function<void(const std::string& line)>;

    static constexpr std::size_t DEFAULT_CAPACITY_BYTES = 1024 * 1024;

    // Plain writes to a descriptor, which is left open. A reader that went
    // away is a failed write, never a SIGPIPE: the writer's thread blocks it.
    static Output ToDescriptor(int descriptor);
    // One line with its break on standard error, written at once.
    static void ToStandardError(const std::string& line);

    explicit LogWriter(Output output, std::size_t capacityBytes = DEFAULT_CAPACITY_BYTES,
                       Notice notice = ToStandardError);
    // Waits up to the drain time for the lines that wait; a writer still
    // stuck in its output after that is left to end with the process.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    static constexpr std::chrono::milliseconds DRAIN_TIME{2000};

    // One line, without its line break.
    void Write(std::string_view line);
    // Lines dropped so far, for full buffer or failed output.
    std::uint64_t DroppedLines() const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::string waiting;
        std::size_t waitingLines{0};
        std::uint64_t unreported{0}; // dropped and not yet told in the log
        std::uint64_t dropped{0};
        bool isStopping{false};
        bool isDone{false};
    };

    static void Run(std::shared_ptr<Shared> shared, Output output, Notice notice);

    std::shared_ptr<Shared> shared{std::make_shared<Shared>()};
    std::size_t capacity;
    Notice notice;
    std::thread thread;
};

} // namespace DevServer
