// The bot inside the game scene on the virtual clock, without a server.

#include "autoplay/AutoplayBot.h"

#include "connection/ClientConnection.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "scenes/GameScene.h"
#include "screens/ConnectionScreen.h"
#include "support/DateTime.h"
#include "testkit/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

namespace AutoplayTests {
namespace {

TEST(AutoplayBot, WaitsOnAScreenItDoesNotKnowAndGivesUpAtItsTimeLimit) {
    // Preferences are process-wide, so they are loaded afresh here before the scene is built.
    Engine::PlayerPrefs::ReloadDefault({});
    // Nothing listens on port 9 of loopback; the bot never presses connect here anyway.
    ClientConnection::SetEndpointOverride("127.0.0.1", 9);
    // Shared between the test and the bot, so the result can be read after the runner has stopped.
    auto outcome = std::make_shared<Autoplay::AutoplayOutcome>();
    std::ostringstream output;
    Engine::HeadlessRunner runner([&](Engine::Scene& scene) {
        GameScene::Build(scene);
        auto& bot = scene.CreateGameObject("Autoplay").AddComponent<Autoplay::AutoplayBot>();
        bot.options.Name = "Ann";
        bot.options.TimeLimit = 3.0f;
        bot.outcome = outcome;
        bot.output = &output;
    });
    // The scene must have run a frame before its screen is touched, because the pointer from
    // Instance() is used unchecked.
    ASSERT_TRUE(runner.RunFrame());
    // An older screen that no state shows.
    ConnectionScreen::Instance()->Activate();

    // The 3 s limit falls within these 600 frames as long as a frame lasts at least 5 ms of game
    // time.
    runner.RunFrames(600);
    EXPECT_TRUE(runner.isStopped());
    // Giving up leaves hasFinished false and puts the reason in Failure, so the two tell a lost
    // game from a finished one.
    EXPECT_FALSE(outcome->hasFinished);
    ASSERT_TRUE(outcome->Failure.has_value());
    EXPECT_EQ(*outcome->Failure, "gave up after 3 s of game time on ConnectionScreen");
    EXPECT_NE(output.str().find("autoplay: unexpected screen ConnectionScreen; waiting\n"),
              std::string::npos)
        << output.str();
    ClientConnection::ClearEndpointOverride();
}

namespace Packets = NorvanePacketLibrary::Packets;

// The ids of the whole frames in a byte stream.
std::vector<std::uint16_t> FrameIds(const std::vector<std::uint8_t>& bytes) {
    // A frame starts with two 16-bit numbers, low byte first: its whole length, header included,
    // and its id. The bytes 06 00 17 00 01 00 give size 6 and id 0x17, and the next frame starts
    // at 6.
    std::vector<std::uint16_t> ids;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const std::size_t size = bytes[at] | (static_cast<std::size_t>(bytes[at + 1]) << 8);
        // A size under 4 cannot hold the header, and 0 would keep the loop on the same spot for
        // ever. A frame whose end has not arrived is left out; a later call sees it whole.
        if (size < 4 || at + size > bytes.size()) {
            break;
        }
        ids.push_back(static_cast<std::uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8)));
        at += size;
    }
    return ids;
}

void Send(Testkit::TestServer& server, const Packets::BasePacket& packet) {
    // The array can be longer than the frame, whose length comes back in size. Without the cut,
    // the client would read the spare bytes as the start of another frame.
    std::uint16_t size = 0;
    std::vector<std::uint8_t> bytes = Packets::PacketSender::ToByteArray(packet, size);
    bytes.resize(size);
    server.Send(bytes);
}

// A server slow to send the event list: the bot waits for it, far beyond its
// patience with a list that has no current event, and then creates its group.
TEST(AutoplayBot, WaitsForAnEventListThatComesLate) {
    Engine::PlayerPrefs::ReloadDefault({});
    Testkit::TestServer server;
    ClientConnection::SetEndpointOverride("127.0.0.1", static_cast<std::uint16_t>(server.Port()));
    auto outcome = std::make_shared<Autoplay::AutoplayOutcome>();
    std::ostringstream output;
    Engine::HeadlessRunner runner(
        [&](Engine::Scene& scene) {
            GameScene::Build(scene);
            auto& bot = scene.CreateGameObject("Autoplay").AddComponent<Autoplay::AutoplayBot>();
            bot.options.Name = "Ann";
            // Far above the 90 s of silence below, so a failure during the silence would not be
            // this limit.
            bot.options.TimeLimit = 600.0f;
            bot.outcome = outcome;
            bot.output = &output;
        },
        Engine::HeadlessRunnerSettings{.frameSeconds = 0.1});
    // Reads everything received so far on each call, so the counts are totals since the start.
    const auto count = [&](Packets::Packets id) {
        const auto ids = FrameIds(server.Received());
        return std::count(ids.begin(), ids.end(), static_cast<std::uint16_t>(id));
    };
    // At least, not exactly: several packets may arrive between two checks.
    const auto runUntilSent = [&](Packets::Packets id, long times) {
        return runner.RunUntil([&] { return count(id) >= times; }, 20'000);
    };
    // The client speaks first, and the server's welcome goes out only after the version packet.
    ASSERT_TRUE(runUntilSent(Packets::Packets::VersionPacket, 1)) << output.str();
    Send(server, Packets::ServerSuccessMessagePacket(std::string{"welcome"}));
    // The home screen's request, then the create screen's.
    ASSERT_TRUE(runUntilSent(Packets::Packets::EventDurationRequestPacket, 2)) << output.str();
    runner.RunFrames(900); // 90 s of game time without an answer
    EXPECT_FALSE(outcome->Failure.has_value()) << output.str();

    // The event began an hour ago and ends in an hour, so it stays current for the whole test.
    const Support::DateTime now = Support::DateTime::UtcNow();
    auto events = std::make_shared<Packets::List<Packets::EventDurationPacket>>();
    events->push_back(std::make_shared<Packets::EventDurationPacket>(
        4, "Demo run", now - std::chrono::hours{1}, now + std::chrono::hours{1}));
    // One answer for each of the two requests awaited above.
    Send(server, Packets::EventDurationResponsePacket(events));
    Send(server, Packets::EventDurationResponsePacket(events));
    EXPECT_TRUE(runUntilSent(Packets::Packets::CreateGroupPacket, 1)) << output.str();
    EXPECT_FALSE(outcome->Failure.has_value()) << output.str();
    ClientConnection::ClearEndpointOverride();
}

} // namespace
} // namespace AutoplayTests
