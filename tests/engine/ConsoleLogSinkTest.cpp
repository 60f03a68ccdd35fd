#include "engine/Debug.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// A server's text with a line break and terminal escapes must not forge a
// second log line or steer the terminal.
TEST(ConsoleLogSinkTest, OneEntryIsOneLineWithControlCharactersEscaped) {
    ConsoleLogSink sink;
    ::testing::internal::CaptureStderr();
    sink.Write(LogEntry{LogLevel::Warning, 7, "Server says: ok\n[error] frame 8: forged\x1B[2J",
                        "Network\r"});
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "[warning] frame 7: Server says: ok\\x0A[error] frame 8: "
                       "forged\\x1B[2J (Network\\x0D)\n");
}

} // namespace
} // namespace Engine
