// The server's log: lines go out in order from a thread of their own, and a
// reader that is slow, stops or goes away, or a disk that fills, costs lines
// (counted), never a wait of the server.

#include "devserver/LogWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace DevServerTests {
namespace {

using namespace std::chrono_literals;
using DevServer::LogWriter;

// What the writer gave its output and told as notices; the output can be held
// (a reader that does not read) and can fail (a full disk).
class FakeOutput {
public:
    LogWriter::Output Output() {
        return [this](std::string_view text) {
            ++calls;
            while (isHeld) {
                std::this_thread::sleep_for(1ms);
            }
            if (failuresLeft > 0) {
                --failuresLeft;
                return false;
            }
            const std::lock_guard lock{mutex};
            written += text;
            return true;
        };
    }
    LogWriter::Notice Notice() {
        return [this](const std::string& line) {
            const std::lock_guard lock{mutex};
            notices.push_back(line);
        };
    }
    std::string Written() {
        const std::lock_guard lock{mutex};
        return written;
    }
    std::vector<std::string> Notices() {
        const std::lock_guard lock{mutex};
        return notices;
    }
    bool WaitForCalls(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (calls < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return calls >= count;
    }

    std::atomic<bool> isHeld{false};
    std::atomic<int> failuresLeft{0};
    std::atomic<int> calls{0};

private:
    std::mutex mutex;
    std::string written;
    std::vector<std::string> notices;
};

TEST(LogWriterTest, LinesGoOutInOrderAndNoneIsLostAtTheEnd) {
    FakeOutput output;
    std::string expected;
    {
        LogWriter log{output.Output(), LogWriter::DEFAULT_CAPACITY_BYTES, output.Notice()};
        for (int i = 0; i < 2000; ++i) {
            log.Write("line " + std::to_string(i));
            expected += "line " + std::to_string(i) + "\n";
        }
    }
    EXPECT_EQ(output.Written(), expected);
    EXPECT_TRUE(output.Notices().empty());
}

TEST(LogWriterTest, AReaderThatDoesNotReadCostsCountedLinesNotAWait) {
    FakeOutput output;
    output.isHeld = true;
    {
        LogWriter log{output.Output(), 1024, output.Notice()};
        log.Write("first");
        ASSERT_TRUE(output.WaitForCalls(1)); // the writer is stuck in its output
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 100'000; ++i) {
            log.Write("a line that the reader will never see, number " + std::to_string(i));
        }
        // A bound far above the copying of the lines that fit: a server
        // waiting for its reader would wait here forever.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_GT(log.DroppedLines(), 99'000U);
        output.isHeld = false;
        ASSERT_TRUE(output.WaitForCalls(2));
        log.Write("after");
    }
    const std::string written = output.Written();
    EXPECT_EQ(written.rfind("first\n", 0), 0U);
    EXPECT_NE(written.find(" log lines were dropped: the log's reader was too slow"),
              std::string::npos);
    EXPECT_NE(written.find("after\n"), std::string::npos);
    ASSERT_FALSE(output.Notices().empty());
    EXPECT_NE(output.Notices().back().find("log lines were dropped from the log in all"),
              std::string::npos);
}

TEST(LogWriterTest, AfterADiskWasFullTheLogComesBackAndSaysWhatWasLost) {
    FakeOutput output;
    output.failuresLeft = 2;
    {
        LogWriter log{output.Output(), LogWriter::DEFAULT_CAPACITY_BYTES, output.Notice()};
        log.Write("lost 1");
        ASSERT_TRUE(output.WaitForCalls(1));
        log.Write("lost 2");
        ASSERT_TRUE(output.WaitForCalls(2));
        log.Write("kept");
        ASSERT_TRUE(output.WaitForCalls(3));
    }
    EXPECT_EQ(output.Written(), "(2 log lines were dropped: the log's reader was too slow or could "
                                "not be written)\nkept\n");
    const auto notices = output.Notices();
    ASSERT_EQ(notices.size(), 2U); // the first failure, and the total at the end
    EXPECT_NE(notices[0].find("the log cannot be written"), std::string::npos);
    EXPECT_EQ(notices[1], "2 log lines were dropped from the log in all");
}

TEST(LogWriterTest, AReaderThatWentAwayIsAFailedWriteNotASignal) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    std::vector<std::string> notices;
    {
        LogWriter log{LogWriter::ToDescriptor(pipe[1]), LogWriter::DEFAULT_CAPACITY_BYTES,
                      [&](const std::string& line) { notices.push_back(line); }};
        log.Write("nobody reads this");
    }
    ::close(pipe[1]);
    // Still here: the default action of SIGPIPE would have ended the test.
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_NE(notices[0].find("Broken pipe"), std::string::npos);
    EXPECT_EQ(notices[1], "1 log line was dropped from the log in all");
}

TEST(LogWriterTest, AnOutputStuckAtTheEndDoesNotHoldUpTheExit) {
    // Shared with the writer, which outlives the log once it is left behind.
    const auto isHeld = std::make_shared<std::atomic<bool>>(true);
    const auto isCalled = std::make_shared<std::atomic<bool>>(false);
    const auto started = std::chrono::steady_clock::now();
    {
        LogWriter log{[isHeld, isCalled](std::string_view) {
                          *isCalled = true;
                          while (*isHeld) {
                              std::this_thread::sleep_for(1ms);
                          }
                          return true;
                      },
                      LogWriter::DEFAULT_CAPACITY_BYTES, [](const std::string&) {}};
        log.Write("stuck");
        while (!*isCalled) {
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, LogWriter::DRAIN_TIME + 5s);
    *isHeld = false;
}

} // namespace
} // namespace DevServerTests
