#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Engine {

enum class AudioPlayKind {
    Main,    // the source's main clip, started from the beginning
    OneShot, // overlaid on whatever the source plays
};

struct AudioLogEntry {
    std::string SourceName; // the name of the source's object
    std::string ClipName;
    AudioPlayKind Kind{AudioPlayKind::Main};
    float VolumeScale{1.0f}; // as given to PlayOneShot; 1 for the main clip
    float Time{0.0f};        // game time of the frame, seconds
};

// Every sound that any AudioSource of the process started, oldest first, so
// that tests and automation can check what was heard. Kept in every build,
// with or without an audio backend. Main loop only.
class AudioLog {
public:
    // Beyond this many entries the oldest are dropped, so a long run does not
    // grow without bound.
    static constexpr std::size_t MAX_ENTRIES = 10000;

    static void Record(AudioLogEntry entry);
    static std::vector<AudioLogEntry> Entries();
    // The entries since the last call, oldest first.
    static std::vector<AudioLogEntry> TakeEntries();
    static void Clear();

    static const char* KindName(AudioPlayKind kind); // "main", "oneShot"
};

} // namespace Engine
