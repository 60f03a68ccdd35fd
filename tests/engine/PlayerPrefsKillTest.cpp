// A writer process killed with SIGKILL at random moments, over and over: the
// settings file must always hold one complete set that was written, never a
// torn one, and nothing must be left that a later start could take for it.
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace EngineTests {
namespace {

namespace fs = std::filesystem;

constexpr int KILL_COUNT = 50;
constexpr std::size_t LARGE_VALUE_SIZE = 512 * 1024; // bytes; long enough to be killed mid-write
constexpr std::size_t SMALL_VALUE_SIZE = 16;
constexpr const char* NAME = "runner";

// Version n of the "value" entry: "n:" and a filler whose size alternates
// between large and small, so that each version is told apart by its number
// and its exact content.
std::string ValueOf(long version) {
    const std::size_t size = version % 2 == 0 ? LARGE_VALUE_SIZE : SMALL_VALUE_SIZE;
    return std::to_string(version) + ":" + std::string(size, static_cast<char>('a' + version % 26));
}

// The version number of a written value, or -1 when it is not one of them.
long VersionOf(const std::string& value) {
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0) {
        return -1;
    }
    const long version = std::stol(value.substr(0, colon));
    return value == ValueOf(version) ? version : -1;
}

// Runs in the child: continues after the version on disk and writes a new one
// as fast as it can until it is killed. A byte on `progress` after the file
// has been read and after every write; dropped when the pipe is full.
[[noreturn]] void WriteUntilKilled(const fs::path& file, int progress) {
    Engine::PlayerPrefs prefs(file);
    long version = VersionOf(prefs.GetString("value"));
    const char tick = 0;
    while (true) {
        [[maybe_unused]] const auto ignored = ::write(progress, &tick, 1);
        prefs.SetString("value", ValueOf(++version));
    }
}

// Waits for the child's next progress byte; false after a few seconds without one.
bool WaitForProgress(int progress) {
    pollfd ready{progress, POLLIN, 0};
    char tick = 0;
    return ::poll(&ready, 1, 10000) == 1 && ::read(progress, &tick, 1) == 1;
}

std::string ReadText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class PlayerPrefsKillTest : public ::testing::Test {
protected:
    PlayerPrefsKillTest() {
        std::random_device seedSource;
        seed = seedSource();
        folder = fs::path(::testing::TempDir()) /
                 ("norvane-prefs-kill-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
        fs::create_directories(folder);
        file = folder / "settings.json";
        Engine::Debug::AddSink(capture);
    }
    ~PlayerPrefsKillTest() override {
        Engine::Debug::RemoveSink(capture);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    unsigned seed{0};
    fs::path folder;
    fs::path file;
};

TEST_F(PlayerPrefsKillTest, FileHoldsAWrittenVersionAfterEveryKill) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    {
        Engine::PlayerPrefs initial(file);
        initial.SetString("username", NAME);
        initial.SetString("value", ValueOf(0));
    }
    std::mt19937 random(seed);
    // The kill lands at a random moment of the next writes after the child's
    // first one, within twice that write's duration (sizes alternate), so
    // kills hit writes in sanitizer builds too.
    std::uniform_real_distribution<double> killAfterWrites(0.0, 2.0);
    long lastVersion = 0;
    int tornWrites = 0; // kills between creating a temporary file and renaming it

    for (int kill = 0; kill < KILL_COUNT; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int progress[2];
        ASSERT_EQ(::pipe2(progress, O_CLOEXEC | O_NONBLOCK), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteUntilKilled(file, progress[1]);
        }
        ::close(progress[1]);
        const bool hasLoaded = WaitForProgress(progress[0]);
        const auto firstWriteStart = std::chrono::steady_clock::now();
        const bool hasWritten = hasLoaded && WaitForProgress(progress[0]);
        const auto writeTime = std::chrono::steady_clock::now() - firstWriteStart;
        ::close(progress[0]);
        if (hasWritten) {
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
                writeTime * killAfterWrites(random)));
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself, status " << status;
        ASSERT_TRUE(hasWritten) << "the writer made no progress";

        const nlohmann::json document = nlohmann::json::parse(ReadText(file), nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << "the settings file is not valid JSON";
        ASSERT_TRUE(document.is_object());
        ASSERT_EQ(document.size(), 2u) << document.dump().substr(0, 200);
        ASSERT_EQ(document.value("username", ""), NAME);
        const long version = VersionOf(document.value("value", ""));
        ASSERT_GE(version, lastVersion) << "neither the last version seen nor a later one";
        lastVersion = version;

        // Only the settings file and the writer's own temporaries, which no
        // reader ever opens; a corrupt copy kept aside would mean a torn read.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name == file.filename().string()) {
                continue;
            }
            ASSERT_TRUE(name.starts_with(file.filename().string() + ".tmp-"))
                << "unexpected file " << name;
            ++tornWrites;
            fs::remove(entry.path());
        }
    }

    Engine::PlayerPrefs reread(file);
    EXPECT_EQ(reread.GetString("username"), NAME);
    EXPECT_EQ(VersionOf(reread.GetString("value")), lastVersion);
    for (const Engine::LogEntry& entry : capture->Entries()) {
        ADD_FAILURE() << "logged: " << entry.text;
    }
    // Kills that all fell between writes would prove nothing about a torn one.
    EXPECT_GT(tornWrites, 0) << "no kill of " << KILL_COUNT << " landed inside a write";
    RecordProperty("versionsWritten", static_cast<int>(lastVersion));
    RecordProperty("killsDuringWrite", tornWrites);
}

} // namespace
} // namespace EngineTests
