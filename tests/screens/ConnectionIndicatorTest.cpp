/*
 * Checks how a lost link is shown, on a canvas with two buttons. The indicator polls its
 * isReconnecting callback as frames run, shows the banner while it answers true and holds the
 * listed server actions off. Once the link is back, it gives back only the button that was usable
 * before the loss.
 */
#include "screens/ConnectionIndicator.h"

#include "ScreensTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace ScreensTests {
namespace {

TEST(ConnectionIndicatorTest, ABannerShowsWhileReconnectingAndTheServersActionsWait) {
    ScreenSceneFixture fixture;
    ConnectionIndicator& indicator = ConnectionIndicator::Build(*fixture.canvas);
    bool isReconnecting = false;
    // Captured by reference, so assigning the local flips the link state, and the indicator sees
    // it on the next frame run.
    indicator.isReconnecting = [&isReconnecting] { return isReconnecting; };
    auto& scan = fixture.canvas->CreateChild("Scan").AddComponent<Engine::UI::Button>();
    auto& spent = fixture.canvas->CreateChild("Spent").AddComponent<Engine::UI::Button>();
    spent.SetInteractable(false); // pressed already: stays off after the loss
    indicator.serverActions = {scan, spent};
    fixture.Start();
    const char* line = "Canvas/ConnectionIndicator/Banner/ConnectionText";
    EXPECT_FALSE(fixture.IsActive(line));
    isReconnecting = true;
    fixture.RunFrames(1);
    EXPECT_TRUE(fixture.IsActive(line));
    EXPECT_EQ(fixture.Widget<Engine::UI::Text>("ConnectionIndicator/Banner/ConnectionText").text(),
              indicator.reconnectingText);
    EXPECT_EQ(fixture.Widget<Engine::UI::Text>("ConnectionIndicator/Banner/ReasonText").text(),
              indicator.reasonText);
    EXPECT_FALSE(scan.isInteractable());
    // A screen that turns its button on meanwhile finds it off again.
    scan.SetInteractable(true);
    fixture.RunFrames(1);
    EXPECT_FALSE(scan.isInteractable());
    isReconnecting = false;
    fixture.RunFrames(1);
    EXPECT_FALSE(fixture.IsActive(line));
    EXPECT_TRUE(scan.isInteractable());
    EXPECT_FALSE(spent.isInteractable());
    // Without a link it stays out of the way.
    indicator.isReconnecting = nullptr;
    // An empty callback counts as connected, so the frame runs without calling it.
    fixture.RunFrames(1);
    EXPECT_FALSE(indicator.IsShowing());
}

} // namespace
} // namespace ScreensTests
