#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level{LogLevel::Info};
    std::int64_t frame{0}; // the frame in which the line was written
    std::string text;
    std::string context; // DescribeForLog() of the context object, or empty
};

// Receives every log line. Sinks are called under the log's lock, from
// whichever thread logged, one line at a time.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

// Writes "[level] frame N: text (context)" to standard error, one line per
// entry: control characters and backslashes in the text and the context are
// written as \xNN escapes (Support::LogText::Escaped).
class ConsoleLogSink : public LogSink {
public:
    void Write(const LogEntry& entry) override;
};

// Keeps every line in memory, for tests and the automation's "log" command.
class CaptureLogSink : public LogSink {
public:
    void Write(const LogEntry& entry) override;
    std::vector<LogEntry> Entries() const;
    // The lines since the last call, oldest first.
    std::vector<LogEntry> TakeEntries();
    bool Contains(LogLevel level, std::string_view textPart) const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

// The engine's log. Safe to call from any thread.
class Debug {
public:
    static void Log(std::string_view message, const Object* context = nullptr);
    static void LogWarning(std::string_view message, const Object* context = nullptr);
    static void LogError(std::string_view message, const Object* context = nullptr);
    static void Write(LogLevel level, std::string_view message, const Object* context);

    // With no sink added, lines go to a ConsoleLogSink.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    // The frame number stamped on the following lines; set by the frame loop.
    static void SetFrame(std::int64_t frame);

    static const char* LevelName(LogLevel level); // "info", "warning", "error"
};

} // namespace Engine
