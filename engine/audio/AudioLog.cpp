/*
 * Keeps the started sounds in one process-wide queue and hands out copies of it.
 */
#include "engine/audio/AudioLog.h"

#include <deque>
#include <utility>

namespace Engine {

namespace {

std::deque<AudioLogEntry>& Log() {
    static std::deque<AudioLogEntry> entries;
    return entries;
}

} // namespace

void AudioLog::Record(AudioLogEntry entry) {
    std::deque<AudioLogEntry>& entries = Log();
    entries.push_back(std::move(entry));
    // Entry 10001 pushes out the first one.
    while (entries.size() > MAX_ENTRIES) {
        entries.pop_front();
    }
}

std::vector<AudioLogEntry> AudioLog::Entries() {
    return {Log().begin(), Log().end()};
}

// Copies, then clears, so an entry taken here is not returned by a later call of either reader.
std::vector<AudioLogEntry> AudioLog::TakeEntries() {
    std::vector<AudioLogEntry> taken(Log().begin(), Log().end());
    Log().clear();
    return taken;
}

void AudioLog::Clear() {
    Log().clear();
}

const char* AudioLog::KindName(AudioPlayKind kind) {
    return kind == AudioPlayKind::Main ? "main" : "oneShot";
}

} // namespace Engine
