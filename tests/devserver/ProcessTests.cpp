// norvane-devserver as a program: its arguments, a standard output that
// nobody reads or that nobody is left to read, and a stop while the database
// is locked.

#include "TestSupport.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "testkit/ChildProcess.h"
#include "testkit/DevServer.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace DevServerTests {
namespace {

using namespace NorvanePacketLibrary::Packets;
using Testkit::ChildProcess;

std::string ServerPath() {
    return (Testkit::BinaryDir() / "apps" / "norvane-devserver" / "norvane-devserver").string();
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file{path};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

class DevserverProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (fifoReader >= 0) {
            ::close(fifoReader);
        }
    }

    // The server with its standard output on a named pipe that this test
    // holds the only reading end of; returns the port from its first line.
    std::uint16_t StartWithOutputOnAPipe() {
        const auto fifo = folder / "stdout";
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fifoReader, 0);
        server = std::make_unique<ChildProcess>(ChildProcess::Options{
            {ServerPath(), "--port", "0", "--db", ":memory:", "--min-version", "0.1"},
            {},
            folder / "stderr",
            fifo,
            false});
        std::string firstLine;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (firstLine.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fifoReader, POLLIN, 0};
            ::poll(&ready, 1, 100);
            char c = 0;
            while (::read(fifoReader, &c, 1) == 1) {
                firstLine += c;
                if (c == '\n') {
                    break;
                }
            }
        }
        const auto colon = firstLine.rfind(':');
        EXPECT_EQ(firstLine.rfind("listening on 127.0.0.1:", 0), 0U) << firstLine;
        return colon == std::string::npos
                   ? 0
                   : static_cast<std::uint16_t>(std::stoi(firstLine.substr(colon + 1)));
    }

    // About 100 KB of log lines, far more than a pipe holds: refused
    // requests, whose replies the client reads.
    static void MakeLogLines(TestClient& client) {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::uint8_t> burst;
            for (int i = 0; i < 400; ++i) {
                const auto frame = Frame(PlayerStatePacket{PlayerState::Scanning});
                burst.insert(burst.end(), frame.begin(), frame.end());
            }
            client.SendBytes(burst);
            for (int i = 0; i < 400; ++i) {
                ASSERT_NE(client.Expect<ServerFailMessagePacket>(), nullptr) << round << "/" << i;
            }
        }
    }

    static void ExpectServed(std::uint16_t port) {
        TestClient client{port};
        ASSERT_TRUE(client.Handshake());
        client.Send(EventDurationRequestPacket{Filters::DateFilter::All});
        EXPECT_NE(client.Expect<EventDurationResponsePacket>(), nullptr);
    }

    Testkit::ScratchFolder folder{"devserver-process"};
    int fifoReader{-1};
    std::unique_ptr<ChildProcess> server;
};

TEST_F(DevserverProcessTest, BadArgumentsExitWithStatusTwoAndOneLine) {
    const std::vector<std::vector<std::string>> cases{
        {"--port", "eighty"}, {"--no-such-option"}, {"--min-version", "one"}, {"stray"}};
    for (const auto& arguments : cases) {
        std::vector<std::string> all{ServerPath()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ChildProcess process{{all, {}, folder / "stderr", folder / "stdout", false}};
        EXPECT_EQ(process.WaitForExit(), 2) << arguments[0];
        const std::string error = ReadAll(folder / "stderr");
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(error.rfind("norvane-devserver: ", 0), 0U) << error;
    }
}

// A script that read "listening on" and closed the pipe: the server goes on,
// counts what it could not log, and stops normally.
TEST_F(DevserverProcessTest, AClosedStandardOutputCostsLogLinesNotTheServer) {
    const std::uint16_t port = StartWithOutputOnAPipe();
    ASSERT_NE(port, 0);
    ::close(fifoReader);
    fifoReader = -1;
    {
        TestClient client{port};
        ASSERT_TRUE(client.Handshake());
        MakeLogLines(client);
    }
    ExpectServed(port);
    server->Signal(SIGTERM);
    EXPECT_EQ(server->WaitForExit(), 0);
    const std::string error = ReadAll(folder / "stderr");
    EXPECT_NE(error.find("the log cannot be written (Broken pipe)"), std::string::npos) << error;
    EXPECT_NE(error.find("log lines were dropped from the log in all"), std::string::npos) << error;
}

// A terminal that does not scroll, a pipe nobody drains: games go on.
TEST_F(DevserverProcessTest, AStandardOutputNobodyReadsHoldsUpNoGame) {
    const std::uint16_t port = StartWithOutputOnAPipe();
    ASSERT_NE(port, 0);
    {
        TestClient client{port};
        ASSERT_TRUE(client.Handshake());
        MakeLogLines(client);
    }
    ExpectServed(port);
    server->Signal(SIGTERM);
    // The log's last lines wait in a pipe that is full; the exit does not wait for them.
    EXPECT_EQ(server->WaitForExit(15s), 0);
}

// Three games finish while another program holds the database's lock, and
// the server is told to stop before the lock goes: their results are neither
// written nor lost. The next start writes them.
TEST_F(DevserverProcessTest, ResultsThatWaitForALockAtTheStopAreWrittenByTheNextStart) {
    const auto database = (folder / "devserver.db").string();
    const Testkit::DevServer::Options options{.database = database,
                                              .extraArguments = {"--min-version", "0.1"}};
    std::filesystem::create_directories(folder / "first");
    auto first = std::make_unique<Testkit::DevServer>(folder / "first", options);
    ASSERT_NE(first->Port(), 0) << first->Errors();
    const auto port = static_cast<std::uint16_t>(first->Port());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
    const auto countResults = [&] {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM group_results", -1, &count, nullptr);
        const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
        sqlite3_finalize(count);
        return rows;
    };
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int game = 1; game <= 3; ++game) {
        TestClient client{port};
        ASSERT_TRUE(client.Handshake());
        client.Send(EventDurationRequestPacket{Filters::DateFilter::Current});
        const auto events = client.Expect<EventDurationResponsePacket>();
        ASSERT_NE(events, nullptr);
        ASSERT_FALSE(events->EventDurations->empty());
        client.Send(CreateGroupPacket{"Team " + std::to_string(game), "Ann",
                                      (*events->EventDurations)[0]->EventId});
        ASSERT_NE(client.Expect<GroupInformationPacket>(), nullptr);
        client.Send(PlayerStatePacket{PlayerState::Ready});
        std::shared_ptr<GroupFinishedPacket> finished;
        while (auto packet = client.Next()) {
            if (const auto start = std::dynamic_pointer_cast<RunStartPacket>(packet)) {
                client.Send(
                    RunFinishPacket{10.0F, static_cast<std::uint8_t>(start->Targets->size())});
            } else if ((finished = std::dynamic_pointer_cast<GroupFinishedPacket>(packet))) {
                break;
            }
        }
        ASSERT_NE(finished, nullptr) << "game " << game;
        EXPECT_EQ(finished->RemovedTargets, 12);
        // The list already counts the results that wait.
        EXPECT_EQ(finished->GroupResultHighScores->size(), static_cast<std::size_t>(game));
    }
    first->Process().Signal(SIGTERM);
    EXPECT_EQ(first->Process().WaitForExit(), 0) << first->Errors();
    EXPECT_EQ(countResults(), 0);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_TRUE(std::filesystem::exists(database + ".pending"));

    std::filesystem::create_directories(folder / "second");
    const Testkit::DevServer second{folder / "second", options};
    ASSERT_NE(second.Port(), 0) << second.Errors();
    EXPECT_EQ(countResults(), 3);
    EXPECT_FALSE(std::filesystem::exists(database + ".pending"));
    sqlite3_close(other);
}

} // namespace
} // namespace DevServerTests
