#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

// The stored settings: a string key-value store that survives restarts, kept
// as one JSON object in a file. Every change is written at once, atomically:
// the file on disk always holds either the previous or the new complete set.
// A missing file reads as empty. An unreadable or corrupt file (also one
// nested deeper than any settings file) reads as empty with one warning and
// is renamed aside ("<file>.corrupt-<UTC time>") before the first write would
// replace it; only a regular file is ever moved: a folder at the path reads
// as empty with one warning and stays as it is. Entries whose value is not a
// string are ignored with a warning and written back unchanged. Main loop only.
class PlayerPrefs {
public:
    // The environment variable that overrides the default file, so that tests
    // and development runs never touch a player's own settings.
    static constexpr const char* FILE_VARIABLE = "NORVANE_SETTINGS_FILE";

    // Reads the file now. An empty path keeps the values in memory only.
    explicit PlayerPrefs(std::filesystem::path file);
    PlayerPrefs(const PlayerPrefs&) = delete;
    PlayerPrefs& operator=(const PlayerPrefs&) = delete;

    // The program's settings, read from DefaultFilePath() on first use; a
    // warning when there is no such path, and then they stay in memory.
    static PlayerPrefs& Default();
    // Replaces the program's settings by those of another file, or by settings
    // in memory only for an empty path (tests of code that uses Default(), and
    // the autoplay bot, which keeps nothing).
    static void ReloadDefault(std::filesystem::path file);
    // $NORVANE_SETTINGS_FILE, else $XDG_CONFIG_HOME/norvane/settings.json,
    // else ~/.config/norvane/settings.json; empty when there is no home.
    static std::filesystem::path DefaultFilePath();

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);

    // Writes pending changes (those whose write failed before); true when
    // nothing is pending afterwards. Failures are logged as errors.
    bool Save();

    const std::filesystem::path& FilePath() const { return file; }

private:
    void Load();
    bool Write();
    bool KeepCorruptFileAside();

    std::filesystem::path file;
    std::map<std::string, std::string, std::less<>> values;
    // Entries of the file that are not strings, as JSON text, so a save keeps them.
    std::map<std::string, std::string, std::less<>> keptEntries;
    bool hasUnsavedChanges{false};
    bool isFileCorrupt{false};
};

} // namespace Engine
