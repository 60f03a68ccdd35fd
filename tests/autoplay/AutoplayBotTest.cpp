// The bot inside the game scene on the virtual clock, without a server.

#include "autoplay/AutoplayBot.h"

#include "connection/ClientConnection.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "scenes/GameScene.h"
#include "screens/ConnectionScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace AutoplayTests {
namespace {

TEST(AutoplayBot, WaitsOnAScreenItDoesNotKnowAndGivesUpAtItsTimeLimit) {
    Engine::PlayerPrefs::ReloadDefault({});
    // Nothing listens on port 9 of loopback; the bot never presses connect here anyway.
    ClientConnection::SetEndpointOverride("127.0.0.1", 9);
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
    ASSERT_TRUE(runner.RunFrame());
    // An older screen that no state shows.
    ConnectionScreen::Instance()->Activate();

    runner.RunFrames(600);
    EXPECT_TRUE(runner.isStopped());
    EXPECT_FALSE(outcome->hasFinished);
    ASSERT_TRUE(outcome->Failure.has_value());
    EXPECT_EQ(*outcome->Failure, "gave up after 3 s of game time on ConnectionScreen");
    EXPECT_NE(output.str().find("autoplay: unexpected screen ConnectionScreen; waiting\n"),
              std::string::npos)
        << output.str();
    ClientConnection::ClearEndpointOverride();
}

} // namespace
} // namespace AutoplayTests
