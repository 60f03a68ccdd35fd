// The autoplay client as a process on its own: its command line, and how it
// gives up when there is no game to play.

#include "testkit/ChildProcess.h"
#include "testkit/Files.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AutoplayTests {
namespace {

using namespace std::chrono_literals;
using namespace Testkit; // the suites' child processes, scratch folders and server

std::string Client() {
    return (BinaryDir() / "apps" / "norvane" / "norvane").string();
}

// Each case starts the real program and expects status 2, which sets a refused command line apart
// from the status 1 of a game that failed.
TEST(AutoplayClient, RefusesOptionsThatDoNotMakeAGame) {
    const std::vector<std::vector<std::string>> cases = {
        {"--group-key", "ABC123"},                                   // without --autoplay
        {"--stay"},                                                  // without --autoplay
        {"--autoplay", "--create", "Blue", "--group-key", "ABC123"}, // both
        {"--autoplay", "--wait-for", "5"},                           // more than a group holds
        {"--autoplay", "--time-limit", "0"},
        {"--autoplay", "--time-limit", "-5"},
        {"--autoplay", "--time-limit", "inf"},
        {"--autoplay", "--time-limit", "nan"},
        {"--autoplay", "--group-key", ""},
        {"--autoplay", "--scene", "planner"},
        {"--autoplay", "--automation", "stdio"},
    };
    // All cases use the same two file names in this folder, so the error text is read inside the
    // loop, before the next client starts.
    const ScratchFolder folder("options");
    for (const auto& options : cases) {
        std::vector<std::string> arguments{Client()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ChildProcess client({.arguments = arguments,
                             .errorFile = folder / "client.err",
                             .outputFile = folder / "client.out",
                             .hasInput = false});
        // Names the options of the failing case in the message, since one test covers all of them.
        std::string line;
        for (const std::string& option : options) {
            line += option + " ";
        }
        EXPECT_EQ(client.WaitForExit(30s), 2) << line << ReadFile(folder / "client.err");
    }
}

// The command line is valid here, so the client gets as far as connecting and the status is 1, not
// 2.
TEST(AutoplayClient, GivesUpWithStatusOneWhenNoServerAnswers) {
    const ScratchFolder folder("no-server");
    const Testkit::ClosedPort closed;
    ChildProcess client({.arguments = {Client(), "--autoplay", "--name", "Ann", "--server",
                                       "127.0.0.1:" + std::to_string(closed.Port())},
                         .errorFile = folder / "client.err",
                         .outputFile = folder / "client.out",
                         .hasInput = false});
    // The wait has to outlast all five connection attempts and the pauses between them.
    EXPECT_EQ(client.WaitForExit(120s), 1) << ReadFile(folder / "client.out");
    // The returned lines come without the prefix, so each begins with the reason itself.
    const auto failures = LinesStartingWith(folder / "client.out", "autoplay: failed: ");
    // Stops the test unless there is exactly one line, because failures[0] is read next.
    ASSERT_EQ(failures.size(), 1u) << ReadFile(folder / "client.out");
    // rfind from position 0 matches only at the start, so whatever follows the number of attempts
    // is left open.
    EXPECT_EQ(failures[0].rfind("could not connect after 5 attempts", 0), 0u) << failures[0];
}

} // namespace
} // namespace AutoplayTests
