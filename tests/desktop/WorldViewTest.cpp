#include "engine/desktop/WorldView.h"

#include "desktop/TinyScene.h"
#include "engine/EngineTestSupport.h"
#include "engine/Screen.h"
#include "engine/effects/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Engine::Desktop {
namespace {

struct WorldViewTest : EngineTests::SceneFixture, ::testing::Test {
    WorldViewTest() {
        Screen::SetSize(540, 960);
        GameObject& cameraObject = scene->CreateGameObject("Camera");
        cameraObject.transform().SetPosition({0.0f, 1.5f, -4.0f});
        cameraObject.transform().LookAt({0.0f, 0.0f, 0.0f});
        camera = &cameraObject.AddComponent<Camera>();
    }
    ~WorldViewTest() override { Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    ShapeRenderer& AddShape(ShapeType shape, Vector3 position, int layer = 0) {
        GameObject& object = scene->CreateGameObject("Shape");
        object.transform().SetPosition(position);
        auto& renderer = object.AddComponent<ShapeRenderer>();
        renderer.shape = shape;
        renderer.sortingLayer = layer;
        return renderer;
    }
    std::vector<ProjectedFace> Project() {
        RunFrames(1);
        return WorldView::Project(*scene, *camera);
    }

    Camera* camera{nullptr};
};

TEST_F(WorldViewTest, AClosedShapeShowsOnlyTheFacesTowardsTheCamera) {
    AddShape(ShapeType::Box, {0.0f, 0.0f, 0.0f});
    const auto faces = Project();
    EXPECT_EQ(faces.size(), 2u); // front and top, seen from above and in front
    const Vector2 centre{270.0f, 480.0f};
    for (const ProjectedFace& face : faces) {
        for (const Vector2& point : face.Points) {
            EXPECT_LT(glm::distance(point, centre), 300.0f);
        }
    }
}

TEST_F(WorldViewTest, NearerFacesComeLaterAndLowerLayersFirst) {
    AddShape(ShapeType::Box, {0.0f, 0.0f, 3.0f}).color = Color{0, 0, 1, 1};    // far
    AddShape(ShapeType::Sphere, {0.0f, 0.0f, 0.0f}).color = Color{1, 0, 0, 1}; // near
    ShapeRenderer& floor = AddShape(ShapeType::Plane, {0.0f, -0.5f, 0.0f}, -1);
    floor.size = {10.0f, 0.0f, 10.0f};
    floor.color = Color{0, 1, 0, 1};
    const auto faces = Project();
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front().Layer, -1);
    for (const ProjectedFace& face : faces) {
        EXPECT_TRUE(face.FillColor.R >= 0.0f && face.FillColor.G >= 0.0f)
            << "lit colours are finite";
    }
    const auto firstRed = std::find_if(faces.begin(), faces.end(), [](const ProjectedFace& f) {
        return f.FillColor.R > 0.0f && f.FillColor.G == 0.0f;
    });
    const auto lastBlue = std::find_if(faces.rbegin(), faces.rend(), [](const ProjectedFace& f) {
        return f.FillColor.B > 0.0f && f.FillColor.G == 0.0f;
    });
    ASSERT_NE(firstRed, faces.end());
    ASSERT_NE(lastBlue, faces.rend());
    EXPECT_GT(firstRed - faces.begin(), faces.rend() - lastBlue - 1);
}

TEST_F(WorldViewTest, AFloorReachingBehindTheCameraIsCutAtTheNearPlane) {
    ShapeRenderer& floor = AddShape(ShapeType::Plane, {0.0f, 0.0f, 0.0f});
    floor.size = {1.0f, 0.0f, 40.0f}; // one tile wide, 40 long, through the camera's place
    const auto faces = Project();
    ASSERT_FALSE(faces.empty());
    for (const ProjectedFace& face : faces) {
        EXPECT_GT(face.Depth, 0.0f);
        for (const Vector2& point : face.Points) {
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
        }
    }
    // Behind the camera only: nothing at all.
    floor.transform().SetPosition({0.0f, 0.0f, -30.0f});
    floor.size = {1.0f, 0.0f, 10.0f};
    EXPECT_TRUE(WorldView::Project(*scene, *camera).empty());
}

TEST_F(WorldViewTest, HiddenDisabledAndEffectShapesAreLeftOutUntilTheyShow) {
    ShapeRenderer& hidden = AddShape(ShapeType::Box, {0.0f, 0.0f, 0.0f});
    hidden.gameObject().SetActive(false);
    ShapeRenderer& disabled = AddShape(ShapeType::Cylinder, {0.0f, 0.0f, 0.0f});
    disabled.SetEnabled(false);
    ShapeRenderer& effectShape = AddShape(ShapeType::Box, {0.0f, 0.0f, 0.0f});
    effectShape.size = Vector3{0.1f};
    auto& effect = effectShape.gameObject().AddComponent<ParticleSystem>();
    EXPECT_TRUE(Project().empty());
    effect.Play();
    EXPECT_FALSE(Project().empty()); // its particles, while it plays
}

} // namespace
} // namespace Engine::Desktop
