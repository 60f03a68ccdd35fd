/*
 * Tests a base class that keeps one registered component of a type per scene. Asking for the
 * instance returns the registered one, finds one placed in the scene, or creates an object named
 * after the class. A component whose creation handler finds another one registered is removed, but
 * its object stays. The tests cover both the building phase and the running game, where removal
 * completes at the end of a frame.
 */
#include "common/SingletonComponent.h"

#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace SingletonComponentTests {

// Records what a derived class sees in its own creation step, after the base class has done its
// part.
class Jukebox : public Common::SingletonComponent<Jukebox> {
public:
    int volume{1}; // a scene-set field
    bool hasRunOwnStep{false};
    bool wasRegisteredInOwnStep{false};

protected:
    void Awake() override {
        // The base step comes first, because it decides whether this component is the registered
        // one; the flag below would be read too early otherwise.
        SingletonComponent::Awake();
        hasRunOwnStep = true;
        wasRegisteredInOwnStep = IsRegisteredInstance();
    }
};

// No frame is run here, so each test chooses whether it acts during building or in a running game.
class SingletonComponentTest : public ::testing::Test {
protected:
    Engine::Scene scene;
    Engine::FrameLoop loop{scene, std::make_unique<Engine::VirtualTimeSource>()};
};

TEST_F(SingletonComponentTest, InstanceCreatesAnObjectNamedAfterTheClassOnce) {
    loop.RunFrame();
    Jukebox& created = Jukebox::Instance();
    EXPECT_EQ(created.gameObject().name(), "Jukebox");
    EXPECT_TRUE(created.IsRegisteredInstance());
    EXPECT_EQ(created.volume, 1);
    EXPECT_EQ(&Jukebox::Instance(), &created);
    loop.RunFrame();
    EXPECT_EQ(&Jukebox::Instance(), &created);
    EXPECT_EQ(scene.FindObjectsOfType<Jukebox>().size(), 1U);
}

TEST_F(SingletonComponentTest, DuplicateInTheSceneIsRemovedAndTheFirstStays) {
    auto& first = scene.CreateGameObject("First").AddComponent<Jukebox>();
    first.volume = 7;
    Engine::GameObject& secondObject = scene.CreateGameObject("Second");
    auto& second = secondObject.AddComponent<Jukebox>();
    scene.FinishBuilding(); // creation handlers; the duplicate is freed at the end of the frame
    // The duplicate still runs the rest of its own creation step, so derived classes must check
    // whether they are registered before acting as the instance.
    EXPECT_TRUE(second.hasRunOwnStep);
    EXPECT_FALSE(second.wasRegisteredInOwnStep);
    EXPECT_TRUE(first.wasRegisteredInOwnStep);
    loop.RunFrame();

    EXPECT_EQ(&Jukebox::Instance(), &first);
    EXPECT_EQ(secondObject.GetComponent<Jukebox>(), nullptr); // the component alone is gone
    EXPECT_EQ(scene.Find("Second"), &secondObject);
}

TEST_F(SingletonComponentTest, DuplicateAddedLaterIsRemoved) {
    loop.RunFrame();
    Jukebox& registered = Jukebox::Instance();
    Engine::GameObject& other = scene.CreateGameObject("Other");
    other.AddComponent<Jukebox>();
    // The creation step finds the registered instance, and the duplicate is gone once this frame
    // has ended.
    loop.RunFrame();
    EXPECT_EQ(other.GetComponent<Jukebox>(), nullptr);
    EXPECT_EQ(&Jukebox::Instance(), &registered);
}

TEST_F(SingletonComponentTest, DestroyedInstanceIsReplaced) {
    loop.RunFrame();
    // Tracked references, because the objects are freed during the test and plain ones would
    // dangle.
    const Engine::ObjectRef<Jukebox> first(Jukebox::Instance());
    scene.Destroy(first->gameObject());
    // Pending destruction already counts as none: the replacement is not
    // taken for a duplicate and lost with it.
    const Engine::ObjectRef<Jukebox> replacement(Jukebox::Instance());
    EXPECT_NE(replacement.Get(), first.Get());
    loop.RunFrame();
    EXPECT_FALSE(first);
    ASSERT_TRUE(replacement);
    // The replacement is still registered after the old instance has really gone, so the late
    // cleanup does not clear it.
    EXPECT_EQ(&Jukebox::Instance(), replacement.Get());

    scene.Destroy(*replacement); // the component alone
    loop.RunFrame();
    Jukebox& third = Jukebox::Instance();
    EXPECT_NE(&third, replacement.Get());
    EXPECT_TRUE(third.IsRegisteredInstance());
}

TEST_F(SingletonComponentTest, InstanceWhileBuildingFindsThePlacedComponent) {
    auto& placed = scene.CreateGameObject("Placed").AddComponent<Jukebox>();
    placed.volume = 5;
    ASSERT_FALSE(placed.hasRunOwnStep);
    // The creation step has not run yet, so nothing is registered; the placed component has to be
    // found by searching the scene, or a second one would be created.
    EXPECT_EQ(&Jukebox::Instance(), &placed);
    loop.RunFrame();
    EXPECT_TRUE(placed.wasRegisteredInOwnStep);
    EXPECT_EQ(&Jukebox::Instance(), &placed);
    EXPECT_EQ(scene.FindObjectsOfType<Jukebox>().size(), 1U);
}

} // namespace SingletonComponentTests
