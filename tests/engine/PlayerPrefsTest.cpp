/*
 * Exercises the settings store against real files in a scratch folder, checking what a caller
 * reads back, what lands on disk and what gets logged. The fixture tests usually plant contents at
 * a path, open a store on it, write through it and then open a second store on the same path,
 * which proves that a value went through the file and not only through memory. A capturing log
 * sink is attached for the length of each fixture test, so an unexpected warning fails a test as
 * surely as a missing one. The default path is tested without a store, by changing environment
 * variables for a moment.
 */
#include "engine/PlayerPrefs.h"

#include "engine/Debug.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives empty text instead of an error. The concurrent reader further
// down relies on this: empty text does not parse, so a moment without a settings file counts as a
// bad read.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Returns bare names, sorted because directory iteration has no defined order. Tests rely on the
// sorting when they index the result: "settings.json" is a prefix of the name of the copy kept
// aside, so it comes first.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = folder / "settings.json";
        Debug::AddSink(log);
    }
    // Without this the sink would stay registered and go on collecting entries from later tests.
    void TearDown() override { Debug::RemoveSink(log); }
    std::size_t CountOf(LogLevel level) const {
        std::size_t count = 0;
        for (const LogEntry& entry : log->Entries()) {
            count += entry.level == level ? 1 : 0;
        }
        return count;
    }

    Testkit::ScratchFolder folder{"prefs"};
    fs::path file;
    std::shared_ptr<CaptureLogSink> log = std::make_shared<CaptureLogSink>();
};

TEST_F(PlayerPrefsTest, MissingOrBlankFileReadsAsEmptyWithoutWarning) {
    // The case without a file has to come first. The later rounds leave a file behind, and the
    // existence check would then fail for it.
    for (const std::optional<std::string>& contents :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{" \n\t"}}) {
        if (contents) {
            WriteAll(file, *contents);
        }
        PlayerPrefs prefs(file);
        EXPECT_FALSE(prefs.HasKey("username"));
        EXPECT_EQ(prefs.GetString("username", "fallback"), "fallback");
        EXPECT_TRUE(log->Entries().empty());
        EXPECT_EQ(fs::exists(file), contents.has_value()); // reading never creates the file
    }
}

// Settings kept in memory on purpose (the autoplay bot's) are no failure to
// find a home folder: nothing to warn of.
TEST_F(PlayerPrefsTest, SettingsWithoutAFileKeepValuesSilently) {
    PlayerPrefs prefs{fs::path{}};
    prefs.SetString("username", "Ann");
    EXPECT_EQ(prefs.GetString("username"), "Ann");
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(PlayerPrefsTest, ValuesSurviveIntoANewInstance) {
    {
        PlayerPrefs prefs(folder / "nested" / "settings.json"); // the folder is created on write
        // Quotes, a line break and a non-ASCII letter do not all pass through JSON as they are, so
        // these values test the escaping on write and its reversal on read.
        prefs.SetString("username", "Zoë \"the\" runner");
        prefs.SetString("groupKey", "");
        prefs.SetString("eventNameField", "line\nbreak");
        prefs.SetString("dropped", "x");
        prefs.DeleteKey("dropped");
        EXPECT_EQ(prefs.GetString("username"), "Zoë \"the\" runner");
        EXPECT_FALSE(prefs.HasKey("dropped"));
    }
    PlayerPrefs reread(folder / "nested" / "settings.json");
    EXPECT_EQ(reread.GetString("username"), "Zoë \"the\" runner");
    EXPECT_TRUE(reread.HasKey("groupKey")); // an empty value is a value
    EXPECT_EQ(reread.GetString("groupKey", "fallback"), "");
    EXPECT_EQ(reread.GetString("eventNameField"), "line\nbreak");
    EXPECT_FALSE(reread.HasKey("dropped"));
    EXPECT_EQ(FilesIn(folder / "nested"), std::vector<fs::path>{"settings.json"});
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(PlayerPrefsTest, FileOnDiskIsAlwaysACompleteOldOrNewVersion) {
    PlayerPrefs prefs(file);
    // Large enough that a non-atomic write would be seen half done.
    const std::string padding(64 * 1024, 'p');
    // Both keys are on disk before the reader starts, so any complete version holds them both, and
    // a read that lacks either one is torn.
    prefs.SetString("padding", padding);
    prefs.SetString("counter", "0");
    std::atomic<bool> isWriting{true};
    std::atomic<int> reads{0};
    std::atomic<int> badReads{0};
    // The thread only counts, and the checks run on the main thread after the join. The counters
    // and the flag are atomic because both threads use them.
    std::thread reader([&] {
        while (isWriting.load()) {
            const std::string text = ReadAll(file);
            const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
            if (document.is_discarded() || !document.contains("counter") ||
                document.value("padding", "") != padding) {
                ++badReads;
            }
            ++reads;
        }
    });
    for (int i = 1; i <= 200; ++i) {
        prefs.SetString("counter", std::to_string(i));
    }
    isWriting = false;
    // The join must come before the counters are judged and before the locals captured by
    // reference go away. Destroying a thread that is still joinable would end the process.
    reader.join();
    // Zero bad reads would prove nothing if the reader had never completed a round.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{"settings.json"}); // no temporary files left
    EXPECT_EQ(PlayerPrefs(file).GetString("counter"), "200");
}

TEST_F(PlayerPrefsTest, CorruptFileReadsAsEmptyWithOneWarningAndIsKeptAside) {
    // The array and the bare string are valid JSON, but not an object with keys. The last entry
    // has a padding of 1024 * 1024 = 1048576 bytes, so with the text around it the file is just
    // over the limit that the warning in the next test names.
    const std::vector<std::string> corruptContents{
        "{\"username\": \"Ann\"", // cut short
        "[\"username\", \"Ann\"]",
        "\"Ann\"",
        "username=Ann",
        "{\"a\": \"\xff\xfe\"}",
        // Nested far deeper than any settings file: no crash on reading or keeping it.
        "{\"a\": " + std::string(70'000, '[') + std::string(70'000, ']') + "}",
        // Well formed, but beyond any size that settings reach.
        "{\"username\": \"Ann\", \"padding\": \"" + std::string(1024 * 1024, 'x') + "\"}",
    };
    for (const std::string& contents : corruptContents) {
        SCOPED_TRACE(contents.substr(0, 40));
        // Each round needs an empty folder and log: a copy set aside in the round before would
        // break the count of exactly two files.
        fs::remove_all(folder);
        fs::create_directories(folder);
        log->Clear();
        WriteAll(file, contents);

        PlayerPrefs prefs(file);
        EXPECT_FALSE(prefs.HasKey("username"));
        EXPECT_EQ(CountOf(LogLevel::Warning), 1u);
        EXPECT_TRUE(log->Contains(LogLevel::Warning, file.string()));
        EXPECT_EQ(ReadAll(file), contents); // untouched until something is written

        prefs.SetString("groupKey", "AB12");
        std::vector<fs::path> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], "settings.json");
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix
        // and leaves the rest of the name open.
        EXPECT_EQ(files[1].string().rfind("settings.json.corrupt-", 0), 0u) << files[1];
        EXPECT_EQ(ReadAll(folder / files[1]), contents);
        EXPECT_EQ(PlayerPrefs(file).GetString("groupKey"), "AB12");
        EXPECT_EQ(CountOf(LogLevel::Warning), 1u);
        EXPECT_EQ(CountOf(LogLevel::Error), 0u);
    }
}

TEST_F(PlayerPrefsTest, HugeFileIsSetAsideWithoutBeingReadWhole) {
    // The suffix makes the product 64 bits wide; 3 GiB is 3221225472, more than a 32-bit int
    // holds.
    constexpr std::uintmax_t size = 3ULL * 1024 * 1024 * 1024;
    WriteAll(file, "{\"username\": \"Ann\"");
    fs::resize_file(file, size); // sparse: reading it whole would take 3 GiB
    PlayerPrefs prefs(file);
    EXPECT_FALSE(prefs.HasKey("username"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "larger than 1048576 bytes"));
    prefs.SetString("username", "Ann");
    const std::vector<fs::path> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    // Only the size is compared, since reading the contents back would load the 3 GiB that the
    // test is meant to avoid.
    EXPECT_EQ(fs::file_size(folder / files[1]), size);
    EXPECT_EQ(PlayerPrefs(file).GetString("username"), "Ann");
}

TEST_F(PlayerPrefsTest, FolderAtTheSettingsPathIsNeverMovedAside) {
    fs::create_directories(file);
    WriteAll(file / "photo.jpg", "the user's own file");
    PlayerPrefs prefs(file);
    EXPECT_FALSE(prefs.HasKey("username"));
    EXPECT_EQ(CountOf(LogLevel::Warning), 1u);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "not a regular file"));

    prefs.SetString("username", "Ann");
    EXPECT_EQ(prefs.GetString("username"), "Ann");
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{"settings.json"});
    EXPECT_EQ(ReadAll(file / "photo.jpg"), "the user's own file");
}

TEST_F(PlayerPrefsTest, NonStringValuesAreIgnoredWithAWarningButNotDropped) {
    WriteAll(file, R"({"username": "Ann", "count": 5, "nested": {"a": [1, 2]}, "none": null})");
    PlayerPrefs prefs(file);
    EXPECT_EQ(prefs.GetString("username"), "Ann");
    EXPECT_FALSE(prefs.HasKey("count"));
    EXPECT_EQ(prefs.GetString("count", "fallback"), "fallback");
    // Three entries are not strings, yet they share a single warning.
    EXPECT_EQ(CountOf(LogLevel::Warning), 1u);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "count"));

    prefs.SetString("groupKey", "K1");
    // Writing to a key whose old value was ignored replaces that value, while the ignored entries
    // not written to go back to disk unchanged.
    prefs.SetString("none", "now a string");
    const nlohmann::json written = nlohmann::json::parse(ReadAll(file));
    EXPECT_EQ(written["count"], 5);
    EXPECT_EQ(written["nested"]["a"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(written["none"], "now a string");
    EXPECT_EQ(written["groupKey"], "K1");
}

TEST_F(PlayerPrefsTest, InvalidUtf8IsStoredReplacedInsteadOfFailing) {
    PlayerPrefs prefs(file);
    prefs.SetString("username", "Ann\xff");
    EXPECT_EQ(prefs.GetString("username"), "Ann\xff"); // unchanged in memory
    // The byte 0xFF never occurs in valid UTF-8. On disk it becomes U+FFFD, whose encoding is EF
    // BF BD, so a reread value differs from the one in memory.
    EXPECT_EQ(PlayerPrefs(file).GetString("username"), "Ann\xEF\xBF\xBD");
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(PlayerPrefsTest, FailedWriteKeepsTheValueAndReportsAnError) {
    // A regular file in place of the parent folder makes the write fail for any user, which
    // removed permissions would not do for root.
    WriteAll(folder / "blocker", "a file where a folder should be");
    PlayerPrefs prefs(folder / "blocker" / "settings.json");
    prefs.SetString("username", "Ann");
    EXPECT_EQ(prefs.GetString("username"), "Ann");
    EXPECT_FALSE(prefs.Save()); // still pending
    EXPECT_GE(CountOf(LogLevel::Error), 1u);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "blocker"));
}

// Sets an environment variable for the length of a scope, or unsets it when the value is null, and
// then restores what was there. An unset variable and an empty one are kept apart. The name is
// held as a pointer, so it must outlive the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because changing the variable may invalidate the pointer that
            // getenv returned.
            previous = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { previous ? ::setenv(name, previous->c_str(), 1) : ::unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(PlayerPrefsPathTest, DefaultFileFollowsTheEnvironment) {
    struct Case {
        const char* overridden;
        const char* config;
        const char* home;
        const char* expected;
    };
    // The override wins, then the config folder, then the home folder. An empty override or config
    // value counts as unset, and a relative config folder is passed over.
    const Case cases[] = {
        {"/tmp/x/prefs.json", "/cfg", "/home/ann", "/tmp/x/prefs.json"},
        {nullptr, "/cfg", "/home/ann", "/cfg/norvane/settings.json"},
        {"", "/cfg", "/home/ann", "/cfg/norvane/settings.json"},
        {nullptr, "relative/cfg", "/home/ann", "/home/ann/.config/norvane/settings.json"},
        {nullptr, "", "/home/ann", "/home/ann/.config/norvane/settings.json"},
        {nullptr, nullptr, "/home/ann", "/home/ann/.config/norvane/settings.json"},
    };
    for (const Case& c : cases) {
        // The three guards are destroyed at the end of each round, so no case sees the values of
        // the one before.
        ScopedVariable overridden(PlayerPrefs::FILE_VARIABLE, c.overridden);
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(PlayerPrefs::DefaultFilePath(), fs::path(c.expected));
    }
}

} // namespace
} // namespace Engine
