/*
 * Checks how a scene's objects and components are found, held and destroyed, using a small tree: a
 * canvas with two children, one of them inactive and holding a child of its own. Lookups by path
 * see inactive objects, while lookups by name or type skip them unless asked. Destruction is
 * deferred to the end of the frame, so those tests run a frame before they look at weak handles,
 * recorded calls or the remaining tree.
 */
#include "engine/ObjectRef.h"
#include "engine/Transform.h"
#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace EngineTests {
namespace {

using Engine::GameObject;

class Screen : public Engine::Component {};
class SettingsScreen : public Screen {};
class Manager : public Engine::Component {};

namespace Widgets {
class Button : public Engine::Component {};
} // namespace Widgets

class SceneTest : public testing::Test {
protected:
    // The objects come from the member initializers below, which depend on their declaration
    // order: canvas needs the fixture, and the children need their parents.
    SceneTest() {
        settings.AddComponent<SettingsScreen>();
        nameInput.AddComponent<Widgets::Button>();
        canvas.AddComponent<Manager>();
        settings.SetActive(false);
    }

    SceneFixture fixture;
    GameObject& canvas{fixture.scene->CreateGameObject("Canvas")};
    GameObject& home{canvas.CreateChild("Home")};
    GameObject& settings{canvas.CreateChild("SettingsScreen")};
    GameObject& nameInput{settings.CreateChild("NameInput")};
};

TEST_F(SceneTest, FindsObjectsByPathAndName) {
    struct Case {
        const char* path;
        GameObject* expected;
    };
    const Case cases[] = {
        {"Canvas", &canvas},
        {"Canvas/SettingsScreen/NameInput", &nameInput}, // under an inactive object
        {"/Canvas/Home", &home},
        {"Canvas/Missing", nullptr},
        {"NameInput", nullptr}, // paths start at a root
        {"", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.scene->Find(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(settings.FindChild("NameInput"), &nameInput);
    EXPECT_EQ(nameInput.HierarchyPath(), "Canvas/SettingsScreen/NameInput");

    // A sibling of the same name does not hide the path through the second one.
    GameObject& secondHome = canvas.CreateChild("Home");
    GameObject& deep = secondHome.CreateChild("Deep");
    EXPECT_EQ(fixture.scene->Find("Canvas/Home/Deep"), &deep);

    // NameInput was never switched off itself. It counts as inactive because its parent is.
    EXPECT_EQ(fixture.scene->FindByName("NameInput"), nullptr) << "inactive by default";
    EXPECT_EQ(fixture.scene->FindByName("NameInput", true), &nameInput);
    // Two objects are called Home by now, and the one created first is returned.
    EXPECT_EQ(fixture.scene->FindByName("Home"), &home);
}

TEST_F(SceneTest, FindsComponentsOnChildrenAndParents) {
    EXPECT_NE(settings.GetComponent<Screen>(), nullptr) << "found through its base class";
    EXPECT_EQ(canvas.GetComponentInChildren<Screen>(), nullptr) << "the screen is inactive";
    EXPECT_EQ(canvas.GetComponentInChildren<Screen>(true), settings.GetComponent<Screen>());
    // The search includes canvas itself: with the Transforms, Manager, SettingsScreen and Button
    // make 7.
    EXPECT_EQ(canvas.GetComponentsInChildren<Engine::Component>(true).size(), 7U)
        << "four Transforms among them";
    EXPECT_EQ(nameInput.GetComponentInParent<SettingsScreen>(), nullptr);
    EXPECT_NE(nameInput.GetComponentInParent<SettingsScreen>(true), nullptr);
    // The climb does not stop at the direct parent: Manager sits two levels up, beyond the
    // inactive SettingsScreen.
    EXPECT_EQ(nameInput.GetComponentInParent<Manager>(true), canvas.GetComponent<Manager>());
    EXPECT_EQ(home.GetComponentInParent<Manager>(), canvas.GetComponent<Manager>());
    EXPECT_EQ(fixture.scene->FindObjectOfType<Widgets::Button>(), nullptr);
    EXPECT_NE(fixture.scene->FindObjectOfType<Widgets::Button>(true), nullptr);

    const auto all = settings.Components();
    // The Transform comes first although only SettingsScreen was added by hand.
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0], &settings.transform());
    EXPECT_EQ(all[1]->TypeName(), "SettingsScreen");
    // The type name leaves out the Widgets namespace, and the log description puts it in brackets
    // after the hierarchy path.
    EXPECT_EQ(nameInput.GetComponent<Widgets::Button>()->TypeName(), "Button");
    EXPECT_EQ(nameInput.GetComponent<Widgets::Button>()->DescribeForLog(),
              "Canvas/SettingsScreen/NameInput (Button)");
}

TEST_F(SceneTest, WeakHandlesFollowTheirTargetsLife) {
    Engine::ObjectRef<Screen> screen(settings.GetComponent<Screen>());
    // Converting a handle to a base type keeps the same target, so both compare equal and both go
    // empty together.
    Engine::ObjectRef<Engine::Component> asBase = screen;
    Engine::ObjectRef<Engine::Transform> transform(nameInput.transform());
    EXPECT_TRUE(screen);
    EXPECT_TRUE(asBase == screen);
    EXPECT_FALSE(Engine::ObjectRef<Screen>());

    Engine::Destroy(settings);
    EXPECT_TRUE(screen) << "until the end of the frame";
    fixture.scene->FinishBuilding();
    // After this frame the references settings and nameInput must not be used any more. The checks
    // below rely on the handles, canvas and home alone.
    fixture.RunFrames(1);
    EXPECT_FALSE(screen);
    EXPECT_FALSE(asBase);
    EXPECT_FALSE(transform) << "children go with their parent";
    EXPECT_EQ(screen.Get(), nullptr);
    EXPECT_EQ(canvas.ChildCount(), 1U);

    // Destroying a Transform alone is refused; the object stays.
    Engine::Destroy(home.transform());
    fixture.RunFrames(1);
    EXPECT_EQ(fixture.scene->Find("Canvas/Home"), &home);
    EXPECT_TRUE(
        fixture.capture->Contains(Engine::LogLevel::Error, "Transform cannot be destroyed"));
}

TEST_F(SceneTest, DestroyInsideOnDestroyAndOfAChildAndItsParentInOneFrame) {
    fixture.scene->FinishBuilding();
    GameObject& first = fixture.scene->CreateGameObject("First");
    GameObject& firstChild = first.CreateChild("Child");
    GameObject& second = fixture.scene->CreateGameObject("Second");
    Recorder& recorder = fixture.AddRecorder(first, "first");
    fixture.AddRecorder(second, "second");
    // Runs while the first object is being torn down, so the second joins a round of destruction
    // already under way.
    recorder.onDestroy = [&] { Engine::Destroy(second); };
    Engine::Destroy(firstChild); // then its parent: freed once, with the parent
    Engine::Destroy(first);
    // Discards the calls recorded during setup, so that the next Take holds those of one frame.
    fixture.Take();
    fixture.RunFrames(1);
    // The first object was destroyed before its first frame, so it gets neither Start nor Update,
    // while the second is still alive then and gets both. Its own destruction follows within the
    // same frame, with OnDisable ahead of OnDestroy.
    EXPECT_EQ(fixture.Take(), (Calls{"second.Start", "second.Update", "first.OnDisable",
                                     "first.OnDestroy", "second.OnDisable", "second.OnDestroy"}));
    EXPECT_EQ(fixture.scene->Find("First"), nullptr);
    EXPECT_EQ(fixture.scene->Find("Second"), nullptr);
}

} // namespace
} // namespace EngineTests
