// Load: 64 groups of four autoplay clients on one development server. Opt-in
// (ctest -L load); it starts 256 clients and may take minutes.

#include "testkit/AutoplayGroup.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AutoplayTests {
namespace {

using namespace std::chrono_literals;
using namespace Testkit; // the suites' child processes, scratch folders and server

constexpr int GROUPS = 64;

// The lines of a file that hold any of the markers.
std::vector<std::string> LinesWith(const std::filesystem::path& file,
                                   const std::vector<std::string>& markers) {
    std::vector<std::string> found;
    for (const std::string& line : LinesStartingWith(file, "")) {
        for (const std::string& marker : markers) {
            if (line.find(marker) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

// A client's error lines.
const std::vector<std::string> CLIENT_ERRORS = {"[error]"};
// The server's lines for a failure, a refusal, a dropped connection or a run
// that its runner did not finish.
const std::vector<std::string> SERVER_ERRORS = {
    "cannot ", "refused", "failure", "closed by the server", " ended: ", "error"};

TEST(AutoplayLoad, DISABLED_SixtyFourGroupsOfFourFinishWithoutErrors) {
    const ScratchFolder folder("load");
    DevServer server(folder);
    ASSERT_FALSE(server.Address().empty()) << ReadFile(server.Process().ErrorFile());

    std::vector<std::unique_ptr<AutoplayGroup>> groups;
    for (int i = 0; i < GROUPS; ++i) {
        groups.push_back(std::make_unique<AutoplayGroup>(
            server.Address(), "Load group " + std::to_string(i + 1), folder));
        groups.back()->Create();
    }
    for (const auto& group : groups) {
        ASSERT_TRUE(group->Join(300s)) << ReadFile(group->Clients().front()->OutputFile());
    }
    int finishedGroups = 0;
    for (const auto& group : groups) {
        const auto statuses = group->WaitForAll(1800s);
        bool isFinished = true;
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            const ChildProcess& client = *group->Clients()[i];
            EXPECT_EQ(statuses[i], 0) << group->GroupName() << " player " << i + 1 << ":\n"
                                      << ReadFile(client.OutputFile());
            EXPECT_EQ(LinesWith(client.ErrorFile(), CLIENT_ERRORS), std::vector<std::string>{})
                << group->GroupName() << " player " << i + 1;
            isFinished = isFinished && statuses[i] == 0 &&
                         LinesStartingWith(client.OutputFile(), "autoplay: removed targets: ") ==
                             std::vector<std::string>{"12/12"};
        }
        finishedGroups += isFinished ? 1 : 0;
    }
    EXPECT_EQ(finishedGroups, GROUPS);
    EXPECT_EQ(LinesWith(server.Process().OutputFile(), SERVER_ERRORS), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(server.Process().ErrorFile()), "");
}

} // namespace
} // namespace AutoplayTests
