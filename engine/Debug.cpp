/*
 * Turns each log call into one LogEntry, stamped with the current frame and the context's
 * description, and hands it to the registered sinks, or to a console sink while none is
 * registered. Log, LogWarning and LogError differ only in the level they pass to Write. The sink
 * list, its lock, the fallback and the frame number share one function-local state; the lock
 * covers the list and the delivery, while the frame number is atomic and read without it.
 */
#include "engine/Debug.h"

#include "engine/Object.h"
#include "support/LogText.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <utility>

namespace Engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    ConsoleLogSink fallback;
    std::atomic<std::int64_t> frame{0};
};

// Built on the first call, so logging also works from the constructors of other static objects;
// C++ makes that first construction thread-safe.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

void ConsoleLogSink::Write(const LogEntry& entry) {
    // Texts carry what the server and other players said: one entry is one
    // line, and nothing in it reaches the terminal as a control character.
    std::string line = '[' + std::string(Debug::LevelName(entry.level)) + "] frame " +
                       std::to_string(entry.frame) + ": " + Support::LogText::Escaped(entry.text);
    if (!entry.context.empty()) {
        line += " (" + Support::LogText::Escaped(entry.context) + ')';
    }
    line += '\n';
    std::cerr << line << std::flush;
}

void CaptureLogSink::Write(const LogEntry& entry) {
    std::lock_guard lock(mutex);
    entries.push_back(entry);
}

std::vector<LogEntry> CaptureLogSink::Entries() const {
    std::lock_guard lock(mutex);
    return entries;
}

std::vector<LogEntry> CaptureLogSink::TakeEntries() {
    std::lock_guard lock(mutex);
    // The swap happens under the lock, so a line written meanwhile lands either in this batch or
    // in the next, never in both.
    return std::exchange(entries, {});
}

bool CaptureLogSink::Contains(LogLevel level, std::string_view textPart) const {
    std::lock_guard lock(mutex);
    return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(textPart) != std::string::npos;
    });
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

void Debug::Log(std::string_view message, const Object* context) {
    Write(LogLevel::Info, message, context);
}

void Debug::LogWarning(std::string_view message, const Object* context) {
    Write(LogLevel::Warning, message, context);
}

void Debug::LogError(std::string_view message, const Object* context) {
    Write(LogLevel::Error, message, context);
}

void Debug::Write(LogLevel level, std::string_view message, const Object* context) {
    LogState& state = State();
    // Built before the lock is taken, so DescribeForLog runs outside it.
    LogEntry entry{level, state.frame.load(std::memory_order_relaxed), std::string(message),
                   context != nullptr ? context->DescribeForLog() : std::string()};
    // Held while the sinks run, and not recursive: a sink's Write must not log or call AddSink or
    // RemoveSink.
    std::lock_guard lock(state.mutex);
    if (state.sinks.empty()) {
        state.fallback.Write(entry);
        return;
    }
    for (const auto& sink : state.sinks) {
        sink->Write(entry);
    }
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Drops every entry for this pointer, so a sink added twice goes in one call; an unknown one
    // changes nothing.
    std::erase(state.sinks, sink);
}

void Debug::SetFrame(std::int64_t frame) {
    State().frame.store(frame, std::memory_order_relaxed);
}

const char* Debug::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

} // namespace Engine
