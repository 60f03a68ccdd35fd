/*
 * Checks how a scene becomes the list of shapes a desktop window draws, and when the UI hides
 * them. The fixture builds a scene with one camera; a test adds shapes, runs a frame and reads the
 * list from WorldView::Collect. Panels come in through UiTree::Collect, whose result tells whether
 * the world is covered, or which particles to drop from the list. The last test does without the
 * fixture and runs the game's own scene, one screen at a time. Screen size and prefs store are set
 * through static calls, so each user puts them back.
 */
#include "engine/desktop/WorldView.h"

#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "group/Persistence.h"
#include "scenes/GameScene.h"
#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Engine::Desktop {
namespace {

struct WorldViewTest : EngineTests::SceneFixture, ::testing::Test {
    WorldViewTest() {
        Screen::SetSize(540, 960);
        GameObject& cameraObject = scene->CreateGameObject("Camera");
        // The camera stands at negative z and looks at the origin, so in the tests below a greater
        // z along its view means farther away.
        cameraObject.transform().SetPosition({0.0f, 1.5f, -4.0f});
        cameraObject.transform().LookAt({0.0f, 0.0f, 0.0f});
        camera = &cameraObject.AddComponent<Camera>();
    }
    // The size outlives the fixture, so it goes back to the default for the tests that run next.
    ~WorldViewTest() override { Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    // Each shape gets an object of its own. The renderer is returned so that a test can still
    // change size, scale or components before it collects.
    ShapeRenderer& AddShape(ShapeType shape, Vector3 position, Color color = {1, 1, 1, 1},
                            int layer = 0) {
        GameObject& object = scene->CreateGameObject("Shape");
        object.transform().SetPosition(position);
        auto& renderer = object.AddComponent<ShapeRenderer>();
        renderer.shape = shape;
        renderer.color = color;
        renderer.sortingLayer = layer;
        return renderer;
    }
    // Runs a frame before collecting, so a playing effect is one frame older with each call.
    std::vector<WorldDrawItem> Collect() {
        RunFrames(1);
        return WorldView::Collect(*scene, *camera);
    }

    Camera* camera{nullptr};
};

TEST_F(WorldViewTest, OpaqueShapesComeFirstThenTransparentOnesByLayerAndFarToNear) {
    const Color opaque{1, 0, 0, 1};
    const Color glass{0, 0, 1, 0.5f};
    AddShape(ShapeType::Sphere, {0.0f, 0.0f, 0.0f}, glass);    // near, layer 0
    AddShape(ShapeType::Box, {0.0f, 0.0f, 3.0f}, glass);       // far, layer 0
    AddShape(ShapeType::Plane, {0.0f, 0.0f, 0.0f}, glass, -1); // lies under them
    AddShape(ShapeType::Box, {0.0f, 0.0f, 1.0f}, opaque);
    AddShape(ShapeType::Plane, {0.0f, -0.5f, 0.0f}, opaque, -2);
    const auto items = Collect();
    // Must hold before the loop, which uses the item index to read the five expected entries.
    ASSERT_EQ(items.size(), 5u);
    struct Expected {
        ShapeType shape;
        bool isTransparent;
        int layer;
    };
    // Among the transparent shapes the layer decides before the distance: the plane on layer -1
    // comes first although the sphere stands at the same spot. Within layer 0 the box, about 7.2
    // from the camera, precedes the sphere, about 4.3 away.
    const Expected order[] = {{ShapeType::Plane, false, -2},
                              {ShapeType::Box, false, 0},
                              {ShapeType::Plane, true, -1},
                              {ShapeType::Box, true, 0},
                              {ShapeType::Sphere, true, 0}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].Shape, order[i].shape);
        EXPECT_EQ(items[i].IsTransparent(), order[i].isTransparent);
        EXPECT_EQ(items[i].Layer, order[i].layer);
    }
    EXPECT_GT(items[3].Depth, items[4].Depth);
}

TEST_F(WorldViewTest, AShapeIsDrawnThroughItsObjectsMatrixCentreAndSize) {
    ShapeRenderer& post = AddShape(ShapeType::Cylinder, {1.0f, 0.0f, 2.0f});
    post.size = {0.2f, 1.5f, 0.2f};
    post.center = {0.0f, 0.75f, 0.0f};
    post.transform().SetLocalScale({2.0f, 1.0f, 1.0f});
    const auto items = Collect();
    ASSERT_EQ(items.size(), 1u);
    const glm::mat4& matrix = items[0].ShapeToWorld;
    // The unit shape ends at 0.5 above its middle, so its top lands at 0.5 * 1.5 + 0.75 = 1.5 over
    // the object, which stands at (1, 0, 2).
    const Vector3 top(matrix * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_NEAR(glm::distance(top, Vector3{1.0f, 1.5f, 2.0f}), 0.0f, 1e-5f);
    // The first column is the shape's x axis in the world; its length is size times object scale,
    // 0.2 * 2.
    EXPECT_NEAR(glm::length(Vector3(matrix[0])), 0.4f, 1e-5f);
}

TEST_F(WorldViewTest, HiddenDisabledShapelessAndStillEffectShapesAreLeftOut) {
    AddShape(ShapeType::Box, {0.0f, 0.0f, 0.0f}).gameObject().SetActive(false);
    AddShape(ShapeType::Cylinder, {0.0f, 0.0f, 0.0f}).SetEnabled(false);
    AddShape(ShapeType::Box, {0.0f, 0.0f, 0.0f}).size = {0.0f, 0.0f, 1.0f}; // a line: no area
    ShapeRenderer& effectShape = AddShape(ShapeType::Box, {0.0f, 0.0f, 0.0f});
    effectShape.size = Vector3{0.1f};
    // An effect takes over the renderer beside it: standing still it draws nothing, and playing it
    // gives ten particle items but none for the box itself.
    auto& effect = effectShape.gameObject().AddComponent<ParticleSystem>();
    EXPECT_TRUE(Collect().empty());
    effect.Play();
    EXPECT_EQ(Collect().size(), 10u); // its particles, while it plays
    // A flat shape keeps its area.
    AddShape(ShapeType::Plane, {0.0f, 0.0f, 0.0f}).size = {3.0f, 0.0f, 3.0f};
    // The ten particles still live a frame later, and the plane is the eleventh item. One side of
    // zero leaves an area, two do not.
    EXPECT_EQ(Collect().size(), 11u);
}

TEST_F(WorldViewTest, TheProjectionPutsPointsWhereTheCameraSeesThem) {
    RunFrames(1);
    const WorldCamera view = WorldView::CameraFor(*camera, 540.0f, 960.0f);
    // The points must be listed from near to far for this check; along the view axis they lie
    // about 4.3, 5.1, 7.2 and 13.3 from the camera.
    float lastDepth = -1.0f;
    for (const Vector3 point : {Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.5f, 0.3f, 1.0f},
                                Vector3{-1.0f, -0.2f, 3.0f}, Vector3{2.0f, 1.0f, 10.0f}}) {
        SCOPED_TRACE(point.x);
        const glm::vec4 clip = view.ViewProjection * glm::vec4(point, 1.0f);
        // Dividing by a negative w would mirror a point from behind the camera into the view, so
        // this is settled first.
        ASSERT_GT(clip.w, 0.0f);
        const Vector3 ndc = Vector3(clip) / clip.w;
        const auto screen = camera->WorldToScreenPoint(point);
        ASSERT_TRUE(screen.has_value());
        // Half the screen size turns -1..1 into pixels. The origin, at which the camera looks, has
        // 0 on both axes and lands at (270, 480).
        EXPECT_NEAR((ndc.x + 1.0f) * 270.0f, screen->x, 0.01f);
        EXPECT_NEAR((ndc.y + 1.0f) * 480.0f, screen->y, 0.01f);
        EXPECT_GT(ndc.z, lastDepth) << "farther points lie deeper";
        EXPECT_LT(ndc.z, 1.0f);
        lastDepth = ndc.z;
    }
    // Behind the camera: outside the view.
    const glm::vec4 behind = view.ViewProjection * glm::vec4(0.0f, 1.5f, -6.0f, 1.0f);
    // In a perspective projection w is the distance along the view axis; this point lies about 1.9
    // behind the camera.
    EXPECT_LT(behind.w, 0.0f);
}

TEST_F(WorldViewTest, OnlyAnOpaquePanelOverTheWholeScreenCoversTheWorld) {
    GameObject& canvas = scene->CreateGameObject("Canvas");
    canvas.AddComponent<UI::Canvas>();
    struct Case {
        const char* name;
        float alpha;
        bool isFullScreen;
        bool isButton;
        bool isCovering;
    };
    for (const Case& c :
         {Case{"opaque", 1.0f, true, false, true}, Case{"translucent", 0.9f, true, false, false},
          Case{"smaller", 1.0f, false, false, false},
          Case{"a button, which may fade", 1.0f, true, true, false}}) {
        SCOPED_TRACE(c.name);
        GameObject& object = canvas.CreateChild(c.name);
        auto& rect = object.AddComponent<UI::RectTransform>();
        if (c.isFullScreen) {
            rect.Stretch();
        } else {
            // The screen is half the reference size, so this panel is 500 x 950 pixels and leaves
            // a narrow rim of the world visible.
            rect.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 1900.0f});
        }
        object.AddComponent<UI::Panel>().BackgroundColor = Color{0.1f, 0.1f, 0.1f, c.alpha};
        if (c.isButton) {
            object.AddComponent<UI::Button>();
        }
        RunFrames(1);
        EXPECT_EQ(WorldView::IsCovered(UiTree::Collect(*scene), 540.0f, 960.0f), c.isCovering);
        // The panels share one canvas; left active, the opaque first one would cover the world in
        // the later cases too.
        object.SetActive(false);
    }
}

TEST_F(WorldViewTest, ParticlesUnderAPanelAreLeftOutAndTheOthersKept) {
    // A burst at the origin, which the camera sees in the middle of the
    // screen, and a dark panel over the top half of the screen.
    ShapeRenderer& sparks = AddShape(ShapeType::Sphere, {0.0f, 0.0f, 0.0f});
    sparks.size = Vector3{0.05f};
    sparks.gameObject().AddComponent<ParticleSystem>().Play();
    AddShape(ShapeType::Box, {0.0f, 2.0f, 0.0f}); // under the panel, not an effect
    GameObject& canvas = scene->CreateGameObject("Canvas");
    canvas.AddComponent<UI::Canvas>();
    GameObject& panel = canvas.CreateChild("Top panel");
    panel.AddComponent<UI::RectTransform>().Place({0.5f, 1.0f}, {0.0f, 0.0f}, {1080.0f, 0.0f});
    // Translucent on purpose: such a panel does not cover the world, yet particles under it are
    // dropped.
    panel.AddComponent<UI::Panel>().BackgroundColor = Color{0.1f, 0.1f, 0.1f, 0.7f};
    const WorldCamera view = WorldView::CameraFor(*camera, 540.0f, 960.0f);
    // The panel's lower edge, in reference pixels from the top: clear of the
    // burst, then over every particle of it.
    for (const auto& [height, kept] : {std::pair{400.0f, 11U}, std::pair{1400.0f, 1U}}) {
        SCOPED_TRACE(height);
        // On this screen 400 becomes 200 pixels from the top and 1400 becomes 700, well past the
        // middle at 480 where the burst is.
        panel.GetComponent<UI::RectTransform>()->SizeDelta.y = height;
        std::vector<WorldDrawItem> items = Collect();
        ASSERT_EQ(items.size(), 11U);
        // Removes items from the list in place, which is why each round collects a new one. The
        // single item left under the tall panel is the box.
        WorldView::HideEffectsUnderPanels(items, UiTree::Collect(*scene), view, 540.0f, 960.0f);
        EXPECT_EQ(items.size(), kept);
    }
}

// Each screen of the game on its own: the menus hide the world (so it is not
// drawn behind them), the screens of the AR part show it.
TEST(WorldViewGameTest, TheGamesMenusCoverTheWorldAndItsArScreensDoNot) {
    PlayerPrefs prefs{""};
    // Set before the runner exists and unset after the inner block has destroyed it, so the game
    // runs entirely within the lifetime of the local prefs.
    Persistence::UseStore(&prefs);
    Screen::SetSize(540, 960);
    {
        HeadlessRunner runner(&GameScene::Build);
        runner.RunFrame();
        GameObject* canvas = runner.scene().Find("Canvas");
        ASSERT_NE(canvas, nullptr);
        struct Case {
            const char* screen;
            bool isCovering;
        };
        for (const Case& c : {Case{"SettingsScreen", true}, Case{"HomeScreen", true},
                              Case{"CreateGroupScreen", true}, Case{"JoinGroupScreen", true},
                              Case{"GameInfoScreen", true}, Case{"ChallengeFinishedScreen", true},
                              Case{"SelectAreaScreen", false}, Case{"CheckCornerScreen", false},
                              Case{"GameplayScreen", false}}) {
            SCOPED_TRACE(c.screen);
            // Find has to return inactive screens as well, since the round before switched this
            // one off.
            GameObject* shown = runner.scene().Find(std::string("Canvas/") + c.screen);
            ASSERT_NE(shown, nullptr);
            // Switches off whatever else lies on the canvas, so that only the screen under test
            // can cover the world.
            for (std::size_t i = 0; i < canvas->ChildCount(); ++i) {
                GameObject& child = canvas->GetChild(i);
                child.SetActive(&child == shown);
            }
            // No frame runs after the switch, which leaves the game no chance to change screens
            // before the check.
            EXPECT_EQ(WorldView::IsCovered(UiTree::Collect(runner.scene()), 540.0f, 960.0f),
                      c.isCovering);
        }
    }
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    Persistence::UseStore(nullptr);
}

} // namespace
} // namespace Engine::Desktop
