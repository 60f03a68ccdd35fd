#include "engine/ui/Rect.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

TEST(RectTest, LowerEdgesAreInsideUpperEdgesOutside) {
    const Rect rect = Rect::MinMax(10.0f, 20.0f, 110.0f, 70.0f);
    struct Case {
        Vector2 point;
        bool isInside;
    };
    const Case cases[] = {
        {{10.0f, 20.0f}, true},    // lower-left corner
        {{60.0f, 45.0f}, true},    // centre
        {{109.99f, 69.99f}, true}, // just short of the upper edges
        {{110.0f, 45.0f}, false},  // right edge
        {{60.0f, 70.0f}, false},   // top edge
        {{110.0f, 70.0f}, false},  // upper-right corner
        {{9.99f, 45.0f}, false},   {{60.0f, 19.99f}, false},
        {{10.0f, 70.0f}, false},   {{110.0f, 20.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect.Contains(c.point), c.isInside) << c.point.x << ", " << c.point.y;
    }
    EXPECT_EQ(rect.Center(), Vector2(60.0f, 45.0f));
    const Rect empty{5.0f, 5.0f, 0.0f, 0.0f};
    EXPECT_FALSE(empty.Contains({5.0f, 5.0f})); // no area, no point
}

} // namespace
} // namespace Engine
