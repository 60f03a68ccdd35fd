// A server that sends packet ids the client does not know, to a client driven
// through its automation on standard input and output: the packet factory's
// line for each of them, written on the socket thread while replies go out,
// lands in the log stream, and standard output carries whole replies only.

#include "testkit/Automation.h"
#include "testkit/ChildProcess.h"
#include "testkit/Files.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace FaultTests {
namespace {

using namespace std::chrono_literals;
using Testkit::ChildProcess;

TEST(UnknownPacketsUnderAutomation, StandardOutputCarriesOnlyReplies) {
    const Testkit::ScratchFolder folder("unknown-packets");
    Testkit::TestServer server;
    ChildProcess client(ChildProcess::Options{
        .arguments = {(Testkit::BinaryDir() / "apps" / "norvane" / "norvane").string(),
                      "--headless", "--automation", "stdio", "--server",
                      "127.0.0.1:" + std::to_string(server.Port())},
        .extraEnvironment = {"NORVANE_SETTINGS_FILE=" + (folder / "settings.json").string()},
        .errorFile = folder / "client.err"});
    Testkit::AutomationClient automation(client);
    automation.Value(
        {{"cmd", "type"}, {"path", "Canvas/SettingsScreen/NameInput"}, {"text", "Ann"}});
    automation.Request(Testkit::Click("Canvas/SettingsScreen/ConfirmButton"));
    // The connect comes with the next frames.
    for (int i = 0; i < 100 && server.AcceptCount() == 0; ++i) {
        automation.Request({{"cmd", "step"}, {"frames", 1}});
        server.WaitForAccepts(1, 20ms);
    }
    ASSERT_EQ(server.AcceptCount(), 1);

    // Frames of id 99 (4 bytes each: size 4, id 99), sent while replies go out.
    std::vector<std::uint8_t> unknown;
    for (int i = 0; i < 100; ++i) {
        unknown.insert(unknown.end(), {4, 0, 99, 0});
    }
    std::thread sender([&] {
        for (int burst = 0; burst < 20; ++burst) {
            server.Send(unknown);
            std::this_thread::sleep_for(5ms);
        }
    });
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(client.WriteLine(R"({"cmd":"screen","id":)" + std::to_string(i) + "}"));
        const auto reply = client.ReadLine();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, R"({"ok":true,"value":"SettingsScreen","id":)" + std::to_string(i) + "}");
    }
    sender.join();
    ASSERT_TRUE(client.WriteLine(R"({"cmd":"quit"})"));
    EXPECT_EQ(client.ReadLine(), std::optional<std::string>{R"({"ok":true})"});
    EXPECT_EQ(client.ReadLine(), std::nullopt); // nothing after the replies
    EXPECT_EQ(client.WaitForExit(), 0);
    const std::string logged = Testkit::ReadFile(folder / "client.err");
    EXPECT_NE(logged.find("Unknown packet id in the packet factory: 99, id: 99\n"),
              std::string::npos);
}

} // namespace
} // namespace FaultTests
