#include "engine/ui/RectTransform.h"

#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace Engine::UI {
namespace {

// Restores the global screen size whatever the test set.
class ScreenSizeGuard {
public:
    ScreenSizeGuard()
        : width(Screen::width())
        , height(Screen::height()) {}
    ~ScreenSizeGuard() { Screen::SetSize(width, height); }

private:
    int width;
    int height;
};

// Canvas (the screen) > Panel (stretched, inset by 40 px) > Card (300 x 200
// at the panel's top-right corner, 20 px in).
struct LayoutFixture : EngineTests::SceneFixture {
    LayoutFixture() {
        GameObject& canvas = scene->CreateGameObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().SizeDelta = {5.0f, 5.0f}; // ignored on a canvas
        GameObject& panelObject = canvas.CreateChild("Panel");
        panel = &panelObject.AddComponent<RectTransform>();
        panel->Stretch();
        panel->SizeDelta = {-80.0f, -80.0f};
        // An object without a rectangle in between does not break the chain.
        GameObject& card = panelObject.CreateChild("Group").CreateChild("Card");
        this->card = &card.AddComponent<RectTransform>();
        this->card->Place({1.0f, 1.0f}, {-20.0f, -20.0f}, {300.0f, 200.0f});
        RunFrames(1);
    }
    RectTransform* panel{nullptr};
    RectTransform* card{nullptr};
};

TEST(RectTransformTest, LaysOutAgainstTheParentAndScalesToTheScreen) {
    ScreenSizeGuard guard;
    LayoutFixture fixture;
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(fixture.panel->ScreenRect(), Rect::MinMax(40.0f, 40.0f, 1040.0f, 1880.0f));
    EXPECT_EQ(fixture.card->ScreenRect(), Rect::MinMax(720.0f, 1660.0f, 1020.0f, 1860.0f));
    EXPECT_EQ(fixture.card->LocalRect(), Rect::MinMax(-300.0f, -200.0f, 0.0f, 0.0f));
    EXPECT_EQ(fixture.card->ScreenPointToLocal({1020.0f, 1860.0f}), Vector2(0.0f, 0.0f));

    Screen::SetSize(540, 960); // half the reference on both axes
    EXPECT_EQ(fixture.card->ScreenRect(), Rect::MinMax(360.0f, 830.0f, 510.0f, 930.0f));
}

// One factor on both axes: a wider screen widens the canvas, so that a
// stretched panel fills it and a centred card keeps its shape in the middle.
TEST(RectTransformTest, AWiderScreenWidensTheCanvasWithoutStretching) {
    ScreenSizeGuard guard;
    LayoutFixture fixture;
    auto& centred =
        fixture.scene->Find("Canvas/Panel")->CreateChild("Centred").AddComponent<RectTransform>();
    centred.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {300.0f, 200.0f});
    struct Case {
        int width;
        int height;
        Rect canvas; // reference pixels
        Rect panel;  // screen pixels
        Rect centred;
    };
    const Case cases[] = {
        {2160, 1920, Rect::MinMax(0.0f, 0.0f, 2160.0f, 1920.0f),
         Rect::MinMax(40.0f, 40.0f, 2120.0f, 1880.0f),
         Rect::MinMax(930.0f, 860.0f, 1230.0f, 1060.0f)},
        // Landscape at half the scale.
        {1080, 960, Rect::MinMax(0.0f, 0.0f, 2160.0f, 1920.0f),
         Rect::MinMax(20.0f, 20.0f, 1060.0f, 940.0f), Rect::MinMax(465.0f, 430.0f, 615.0f, 530.0f)},
        // Taller than the phone: the canvas grows upwards.
        {540, 1920, Rect::MinMax(0.0f, 0.0f, 1080.0f, 3840.0f),
         Rect::MinMax(20.0f, 20.0f, 520.0f, 1900.0f),
         Rect::MinMax(195.0f, 910.0f, 345.0f, 1010.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen::SetSize(c.width, c.height);
        EXPECT_EQ(RectTransform::CanvasReferenceRect(), c.canvas);
        EXPECT_EQ(fixture.panel->ScreenRect(), c.panel);
        EXPECT_EQ(centred.ScreenRect(), c.centred);
    }
}

TEST(RectTransformTest, TapTestEdgesThroughTheLayout) {
    ScreenSizeGuard guard;
    LayoutFixture fixture;
    Screen::SetSize(540, 960);
    struct Case {
        Vector2 point;
        bool isInside;
    };
    // The card spans x 360 … 510, y 830 … 930 on this screen.
    const Case cases[] = {
        {{360.0f, 830.0f}, true},  // lower-left corner
        {{509.9f, 929.9f}, true},  // just inside the upper corner
        {{510.0f, 880.0f}, false}, // right edge
        {{435.0f, 930.0f}, false}, // top edge
        {{359.9f, 880.0f}, false}, // left of it
        {{435.0f, 829.9f}, false}, // below it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.card->ContainsScreenPoint(c.point), c.isInside)
            << c.point.x << ", " << c.point.y;
    }
}

TEST(RectTransformTest, NegativeSizesCollapseToNothing) {
    ScreenSizeGuard guard;
    Screen::SetSize(1080, 1920);
    EngineTests::SceneFixture fixture;
    auto& rect = fixture.scene->CreateGameObject("Root").AddComponent<RectTransform>();
    rect.Stretch();
    rect.SizeDelta = {-2000.0f, 0.0f};
    const Rect laidOut = rect.ScreenRect();
    EXPECT_EQ(laidOut.Width, 0.0f);
    EXPECT_FALSE(rect.ContainsScreenPoint(laidOut.Center()));
}

} // namespace
} // namespace Engine::UI
