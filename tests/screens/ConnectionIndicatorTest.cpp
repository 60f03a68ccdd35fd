/*
 * Flips a captured flag, runs one frame after each change and checks that the reconnecting line
 * follows it, and that the indicator hides once the query is removed.
 */
#include "screens/ConnectionIndicator.h"

#include "ScreensTestSupport.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace ScreensTests {
namespace {

TEST(ConnectionIndicatorTest, ALineShowsWhileReconnectingAndGoesWhenBack) {
    ScreenSceneFixture fixture;
    ConnectionIndicator& indicator = ConnectionIndicator::Build(*fixture.canvas);
    bool isReconnecting = false;
    // The capture is by reference, so later assignments to the local reach the indicator without
    // linking it again; each change is checked after one more frame.
    indicator.isReconnecting = [&isReconnecting] { return isReconnecting; };
    fixture.Start();
    const char* line = "Canvas/ConnectionIndicator/ConnectionText";
    EXPECT_FALSE(fixture.IsActive(line));
    isReconnecting = true;
    fixture.RunFrames(1);
    EXPECT_TRUE(fixture.IsActive(line));
    EXPECT_EQ(fixture.Widget<Engine::UI::Text>("ConnectionIndicator/ConnectionText").text(),
              indicator.reconnectingText);
    isReconnecting = false;
    fixture.RunFrames(1);
    EXPECT_FALSE(fixture.IsActive(line));
    // Without a link it stays out of the way.
    indicator.isReconnecting = nullptr;
    fixture.RunFrames(1);
    EXPECT_FALSE(indicator.IsShowing());
}

} // namespace
} // namespace ScreensTests
