/*
 * Keeps string settings in memory and mirrors them to a JSON file on disk. Construction loads the
 * file once; after that reads are answered from memory, and a change goes into the maps first and
 * is then pushed out through Save() and Write(). What Load() finds decides how the first write
 * behaves: a file it could not use is flagged, and the flag makes Write() move that file aside
 * before replacing it. Entries that are not strings travel in a second map, so that a save puts
 * them back. One shared instance is created on demand and can be swapped for another.
 */
#include "engine/PlayerPrefs.h"

#include "engine/Debug.h"
#include "engine/JsonDepth.h"
#include "support/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Engine {

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

// An unset variable and one set to the empty text both come back empty, so callers need only one
// test.
std::string GetEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// A few names and keys take a few hundred bytes; a file far beyond that is
// not one we wrote, and reading it whole could take the memory of the phone.
constexpr std::size_t MAX_FILE_BYTES = 1024 * 1024;

// Reads the whole file; the errno of the failure otherwise (ENOENT: missing,
// EFBIG: more than MAX_FILE_BYTES, of which no more than that is read).
int ReadFile(const std::filesystem::path& path, std::string& contents) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    char buffer[4096];
    while (true) {
        // Tested before each read: a file of exactly 1048576 bytes passes, since the next read
        // returns 0 and ends the loop, while one byte more makes the size exceed the limit and
        // gives EFBIG.
        if (contents.size() > MAX_FILE_BYTES) {
            ::close(fd);
            contents.clear();
            return EFBIG;
        }
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the read before any data arrived; nothing is lost by trying
            // again.
            if (errno == EINTR) {
                continue;
            }
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return 0;
}

// Settings are flat strings; a nesting this deep is no file we wrote.
constexpr int MAX_DEPTH = 64;

// lstat looks at the path itself, so a symbolic link does not count as a regular file, even when
// it points to one.
bool IsRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Empty text is blank too: find_first_not_of then returns npos.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The stamp is 16 characters long, well within the buffer, and has no colons or spaces, so it can
// be part of a file name.
std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::unique_ptr<PlayerPrefs>& DefaultSlot() {
    static std::unique_ptr<PlayerPrefs> prefs;
    return prefs;
}

} // namespace

PlayerPrefs::PlayerPrefs(std::filesystem::path file)
    : file(std::move(file)) {
    // The parameter has the same name as the member and has been moved from by now, so this-> is
    // needed to test the real path.
    if (this->file.empty()) {
        return; // on purpose: Default() says when it has no file to offer
    }
    Load();
}

PlayerPrefs& PlayerPrefs::Default() {
    std::unique_ptr<PlayerPrefs>& prefs = DefaultSlot();
    if (!prefs) {
        std::filesystem::path file = DefaultFilePath();
        if (file.empty()) {
            Debug::LogWarning("Neither NORVANE_SETTINGS_FILE, XDG_CONFIG_HOME nor HOME is set; "
                              "settings last until the program ends");
        }
        prefs = std::make_unique<PlayerPrefs>(std::move(file));
    }
    return *prefs;
}

// The previous instance is destroyed here, so a reference obtained from Default() earlier must not
// be used afterwards.
void PlayerPrefs::ReloadDefault(std::filesystem::path file) {
    DefaultSlot() = std::make_unique<PlayerPrefs>(std::move(file));
}

std::filesystem::path PlayerPrefs::DefaultFilePath() {
    if (const std::string overridden = GetEnvironment(FILE_VARIABLE); !overridden.empty()) {
        return overridden;
    }
    // Relative values of XDG_CONFIG_HOME are invalid and ignored.
    if (const std::string config = GetEnvironment("XDG_CONFIG_HOME");
        !config.empty() && config.front() == '/') {
        return std::filesystem::path(config) / "norvane" / "settings.json";
    }
    std::string home = GetEnvironment("HOME");
    if (home.empty()) {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* result = nullptr;
        // A return of 0 with a null result means that the user has no entry, hence both tests.
        // pw_dir points into buffer, so it is copied to home before buffer goes away.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
            result != nullptr && result->pw_dir != nullptr) {
            home = result->pw_dir;
        }
    }
    if (home.empty()) {
        return {};
    }
    return std::filesystem::path(home) / ".config" / "norvane" / "settings.json";
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto found = values.find(key);
    return found != values.end() ? found->second : std::string(defaultValue);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    const auto found = values.find(key);
    // Setting the value already held causes no disk write.
    if (found != values.end() && found->second == value) {
        return;
    }
    values.insert_or_assign(std::string(key), std::string(value));
    // A key lives in only one of the two maps: once it has a string value, the old entry that was
    // not a string must go.
    if (const auto kept = keptEntries.find(key); kept != keptEntries.end()) {
        keptEntries.erase(kept);
    }
    hasUnsavedChanges = true;
    Save();
}

// Entries kept only for writing back are not seen here: for a file holding {"volume": 3},
// HasKey("volume") is false and GetString gives the default.
bool PlayerPrefs::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

// Removes kept entries as well, otherwise the next save would write the key back. Deleting an
// unknown key writes nothing.
void PlayerPrefs::DeleteKey(std::string_view key) {
    bool wasFound = false;
    if (const auto found = values.find(key); found != values.end()) {
        values.erase(found);
        wasFound = true;
    }
    if (const auto kept = keptEntries.find(key); kept != keptEntries.end()) {
        keptEntries.erase(kept);
        wasFound = true;
    }
    if (wasFound) {
        hasUnsavedChanges = true;
        Save();
    }
}

bool PlayerPrefs::Save() {
    // Without a path there is nowhere to write, so the change counts as done and memory stays the
    // only copy.
    if (!hasUnsavedChanges || file.empty()) {
        hasUnsavedChanges = false;
        return true;
    }
    // After a failed write the flag stays set, so a later Save() tries again with everything now
    // in memory.
    if (Write()) {
        hasUnsavedChanges = false;
    }
    return !hasUnsavedChanges;
}

void PlayerPrefs::Load() {
    struct stat status {};
    // stat follows links, so a link to a regular file is read. When stat itself fails, ReadFile
    // below meets the error and reports it.
    if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        // Never set aside: a folder there may hold the user's own files.
        Debug::LogWarning("Settings file " + file.string() +
                          " is not a regular file; starting with empty settings, which cannot "
                          "be saved there");
        return;
    }
    std::string contents;
    const int error = ReadFile(file, contents);
    // No file yet is the normal state of a first run, so there is no warning.
    if (error == ENOENT) {
        return;
    }
    if (error == EFBIG) {
        isFileCorrupt = true;
        Debug::LogWarning("Settings file " + file.string() + " is corrupt (larger than " +
                          std::to_string(MAX_FILE_BYTES) +
                          " bytes); starting with empty settings, the file is kept aside on the "
                          "next save");
        return;
    }
    if (error != 0) {
        isFileCorrupt = true;
        Debug::LogWarning(
            "Settings file " + file.string() + " cannot be read (" + ErrorText(error) +
            "); starting with empty settings, the file is kept aside on the next save");
        return;
    }
    // A file with nothing in it would fail to parse; it is taken as having no settings instead and
    // is not flagged as corrupt.
    if (IsBlank(contents)) {
        return;
    }
    nlohmann::json document;
    std::string problem;
    try {
        document = ParseJsonWithDepthLimit(contents, MAX_DEPTH);
        // Valid JSON can still have the wrong shape: for [1] the problem reads "the top level is
        // array, not an object".
        if (!document.is_object()) {
            problem = std::string("the top level is ") + document.type_name() + ", not an object";
        }
    } catch (const nlohmann::json::exception& e) {
        problem = e.what();
    } catch (const JsonTooDeepError& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        isFileCorrupt = true;
        Debug::LogWarning(
            "Settings file " + file.string() + " is corrupt (" + problem +
            "); starting with empty settings, the file is kept aside on the next save");
        return;
    }
    std::string ignoredKeys;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values.insert_or_assign(key, value.get<std::string>());
            continue;
        }
        // For {"name": "Ann", "volume": 3}, name goes to values, while volume is kept as the text
        // "3" and listed in the warning.
        keptEntries.insert_or_assign(key, value.dump());
        ignoredKeys += ignoredKeys.empty() ? key : ", " + key;
    }
    if (!ignoredKeys.empty()) {
        Debug::LogWarning("Settings file " + file.string() +
                          ": ignoring entries whose value is not a string: " + ignoredKeys);
    }
}

// Returns true when the write may go ahead. Clearing the flag makes the move happen once; on
// failure it stays set, so each later write tries again first and the old file is not overwritten.
bool PlayerPrefs::KeepCorruptFileAside() {
    if (!IsRegularFile(file)) {
        // Gone, or replaced by something that is not ours to move; the
        // write then fails (and says so) or takes the free place.
        isFileCorrupt = false;
        return true;
    }
    std::filesystem::path aside = file;
    aside += ".corrupt-" + UtcStamp();
    // Never replace an earlier copy kept in the same second.
    for (int suffix = 1; ::access(aside.c_str(), F_OK) == 0; ++suffix) {
        aside = file;
        aside += ".corrupt-" + UtcStamp() + "-" + std::to_string(suffix);
    }
    if (::rename(file.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
        Debug::LogError("Settings not saved: the unreadable settings file " + file.string() +
                        " could not be kept aside as " + aside.string() + " (" + ErrorText(errno) +
                        ")");
        return false;
    }
    Debug::Log("The unreadable settings file is kept as " + aside.string());
    isFileCorrupt = false;
    return true;
}

bool PlayerPrefs::Write() {
    // Must come before the file is replaced, since the replacement would destroy the unreadable
    // contents.
    if (isFileCorrupt && !KeepCorruptFileAside()) {
        return false;
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, text] : keptEntries) {
        // The text came from dump() in Load(), so parsing it again restores the same JSON value,
        // nested ones included.
        document[key] = nlohmann::json::parse(text);
    }
    for (const auto& [key, value] : values) {
        document[key] = value;
    }
    // Invalid UTF-8 in a value would make dump throw; it is stored as U+FFFD.
    const std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // The result holds a message only on failure. Returning false leaves the change pending in
    // Save().
    if (const auto error = Support::WriteFileAtomically(file, std::string_view{text})) {
        Debug::LogError("Settings not saved to " + file.string() + ": " + *error);
        return false;
    }
    return true;
}

} // namespace Engine
