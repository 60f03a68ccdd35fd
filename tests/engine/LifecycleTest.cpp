/*
 * Pins down the order in which a scene calls its components through building, running frames,
 * activation, destruction and quitting. Recorders append lines such as "a.Update" to one log in
 * the fixture; Take returns that log and empties it, so each expectation covers just the time
 * since the previous Take. A bare Take throws away setup callbacks that a test does not care
 * about. Because ElementsAre compares the whole list in order, a callback that is missing from an
 * expected list is asserted not to have happened.
 */
#include "engine/Application.h"
#include "engine/ObjectRef.h"
#include "testkit/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace EngineTests {
namespace {

using Engine::GameObject;
using Engine::ObjectRef;
using testing::ElementsAre;
using testing::IsEmpty;

// A designer-set field, filled after AddComponent, that Awake reads.
class Configured : public Engine::Component {
public:
    int value{0};
    // Starts at -1 so that three outcomes can be told apart: -1 if Awake never ran, 0 if it ran
    // before the field was set, and the configured value if it ran in time.
    int valueSeenInAwake{-1};
    bool sawSibling{false};

protected:
    void Awake() override {
        valueSeenInAwake = value;
        // The template adds the Recorder after this component, so this is true only if Awake
        // waited for the whole template.
        sawSibling = gameObject().GetComponent<Recorder>() != nullptr;
    }
};

// Fails in every Update, to show that one broken component stops neither the others nor its own
// later updates.
class Thrower : public Engine::Component {
protected:
    void Update() override { throw std::runtime_error("broken on purpose"); }
};

TEST(LifecycleTest, SceneAwakesEveryComponentBeforeAnyStartAndStartsBeforeFirstUpdate) {
    SceneFixture fixture;
    GameObject& a = fixture.scene->CreateGameObject("A");
    fixture.AddRecorder(a, "a");
    GameObject& b = fixture.scene->CreateGameObject("B", &a);
    fixture.AddRecorder(b, "b");
    EXPECT_THAT(fixture.Take(), IsEmpty()) << "no callbacks while the scene is building";

    fixture.scene->FinishBuilding();
    // Awake and OnEnable run as a pair for each object, parent before child, as soon as building
    // finishes; Start waits for a frame.
    EXPECT_THAT(fixture.Take(), ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"));

    fixture.RunFrames(1);
    EXPECT_THAT(fixture.Take(), ElementsAre("a.Start", "b.Start", "a.Update", "b.Update"));
    fixture.RunFrames(1);
    // The first frame had no FixedUpdate; from the second on it runs ahead of Update. Within a
    // phase, all components finish before the next phase begins.
    EXPECT_THAT(fixture.Take(),
                ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update"));
}

TEST(LifecycleTest, AwakeSeesTheWholeBuiltTemplateAndItsFields) {
    SceneFixture fixture;
    GameObject& effect = fixture.scene->CreateGameObject("Effect");
    fixture.AddRecorder(effect, "effect");
    // Deactivated before the scene runs, so its recorder has not awoken yet and can still do so
    // from inside the template.
    effect.SetActive(false);
    fixture.RunFrames(1); // the scene is running: AddComponent alone would awake at once
    Configured* configured = nullptr;
    const Engine::Template flag = [&](Engine::Scene& scene, GameObject* parent) -> GameObject& {
        effect.SetActive(true); // an object from outside awakes with the template
        GameObject& root = scene.CreateGameObject("Flag", parent);
        configured = &root.AddComponent<Configured>();
        // Set after AddComponent has returned. An Awake run inside that call, as happens in a
        // running scene outside a template, would have seen 0 instead of 7.
        configured->value = 7;
        fixture.AddRecorder(root, "flag");
        return root;
    };
    GameObject& copy = fixture.scene->Instantiate(flag);
    EXPECT_EQ(copy.name(), "Flag");
    EXPECT_EQ(configured->valueSeenInAwake, 7);
    EXPECT_TRUE(configured->sawSibling);
    EXPECT_THAT(fixture.Take(),
                ElementsAre("effect.Awake", "effect.OnEnable", "flag.Awake", "flag.OnEnable"));
}

TEST(LifecycleTest, InactiveObjectsGetNothingUntilFirstActivated) {
    SceneFixture fixture;
    GameObject& panel = fixture.scene->CreateGameObject("Panel");
    GameObject& child = panel.CreateChild("Child");
    fixture.AddRecorder(child, "child");
    // Only the parent is switched off: the child keeps its own active flag but is inactive in the
    // hierarchy, and that is what holds back its callbacks.
    panel.SetActive(false);
    fixture.scene->FinishBuilding();
    fixture.RunFrames(3);
    EXPECT_THAT(fixture.Take(), IsEmpty());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());

    panel.SetActive(true);
    // Activation calls Awake and OnEnable at once, with no frame in between; Start comes with the
    // next frame.
    EXPECT_THAT(fixture.Take(), ElementsAre("child.Awake", "child.OnEnable"));
    fixture.RunFrames(1);
    EXPECT_THAT(fixture.Take(), ElementsAre("child.Start", "child.Update"));

    panel.SetActive(false);
    // Nothing is taken after this frame, so the list below also proves that the hidden child got
    // no update in it.
    fixture.RunFrames(1);
    panel.SetActive(true);
    EXPECT_THAT(fixture.Take(), ElementsAre("child.OnDisable", "child.OnEnable"))
        << "Awake and Start run once only";
}

TEST(LifecycleTest, DisabledComponentGetsNoUpdatesAndNoStartUntilEnabled) {
    SceneFixture fixture;
    GameObject& object = fixture.scene->CreateGameObject("Object");
    Recorder& recorder = fixture.AddRecorder(object, "r");
    recorder.SetEnabled(false);
    fixture.scene->FinishBuilding();
    fixture.RunFrames(2);
    // A disabled component on an active object still awakes, unlike one on an inactive object;
    // OnEnable and Start wait until it is enabled.
    EXPECT_THAT(fixture.Take(), ElementsAre("r.Awake"));
    recorder.SetEnabled(true);
    fixture.RunFrames(1);
    recorder.SetEnabled(false);
    // This is the third frame, yet no FixedUpdate is listed: fixed steps come before Start within
    // a frame, so a component gets its first one in the frame after it starts.
    EXPECT_THAT(fixture.Take(), ElementsAre("r.OnEnable", "r.Start", "r.Update", "r.OnDisable"));
}

TEST(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesReadEmptyAfterwards) {
    SceneFixture fixture;
    GameObject& killer = fixture.scene->CreateGameObject("Killer");
    GameObject& victim = fixture.scene->CreateGameObject("Victim");
    GameObject& victimChild = victim.CreateChild("Child");
    Recorder& killerRecorder = fixture.AddRecorder(killer, "killer");
    fixture.AddRecorder(victim, "victim");
    fixture.AddRecorder(victimChild, "child");
    fixture.scene->FinishBuilding();
    fixture.RunFrames(1);
    fixture.Take();

    ObjectRef<GameObject> victimRef(victim);
    // Refers to a component on the victim's child, so the check below covers the whole subtree and
    // not just the destroyed object.
    ObjectRef<Recorder> childRecorderRef(victimChild.GetComponent<Recorder>());
    killerRecorder.onUpdate = [&] {
        // The killer was created first and so updates first. Victim and child are marked before
        // their turn, which is why neither has an Update in the list below.
        Engine::Destroy(victim);
        EXPECT_TRUE(victimRef) << "still there until the end of the frame";
        killerRecorder.onUpdate = nullptr;
    };
    fixture.RunFrames(1);
    // The whole subtree is disabled before any of it is destroyed, parent before child in both
    // passes.
    EXPECT_THAT(fixture.Take(),
                ElementsAre("killer.FixedUpdate", "victim.FixedUpdate", "child.FixedUpdate",
                            "killer.Update", "victim.OnDisable", "child.OnDisable",
                            "victim.OnDestroy", "child.OnDestroy"));
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRecorderRef);
    EXPECT_EQ(fixture.scene->Find("Victim"), nullptr);
    EXPECT_EQ(fixture.scene->RootCount(), 1U);
}

TEST(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    SceneFixture fixture;
    GameObject& object = fixture.scene->CreateGameObject("Object");
    Recorder& recorder = fixture.AddRecorder(object, "r");
    fixture.scene->FinishBuilding();
    ObjectRef<Recorder> ref(recorder);
    // Called between frames: the component is only marked, and the next frame removes it. That is
    // why the second call can still use the reference.
    Engine::Destroy(recorder);
    Engine::Destroy(recorder);
    fixture.RunFrames(1);
    EXPECT_THAT(fixture.Take(), ElementsAre("r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"))
        << "a pending destruction gets no Start or Update; destroying twice is harmless";
    EXPECT_FALSE(ref);
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(fixture.scene->Find("Object"), &object);
}

TEST(LifecycleTest, ObjectsAddedAndRemovedDuringUpdateJoinAndLeaveSafely) {
    SceneFixture fixture;
    GameObject& spawner = fixture.scene->CreateGameObject("Spawner");
    Recorder& spawnerRecorder = fixture.AddRecorder(spawner, "spawner");
    GameObject& after = fixture.scene->CreateGameObject("After");
    fixture.AddRecorder(after, "after");
    fixture.scene->FinishBuilding();
    fixture.RunFrames(1);
    fixture.Take();

    spawnerRecorder.onUpdate = [&] {
        // One spawned object stays and gets a recorder; the other 49 are destroyed in the same
        // Update that created them.
        for (int i = 0; i < 50; ++i) { // enough to grow the scene's lists
            GameObject& spawned = fixture.scene->CreateGameObject("Spawned");
            if (i == 0) {
                fixture.AddRecorder(spawned, "spawned");
            } else {
                Engine::Destroy(spawned);
            }
        }
        Engine::Destroy(after);
        // The next frame must not run this again: it would spawn 50 more objects and use `after`,
        // which is gone by then.
        spawnerRecorder.onUpdate = nullptr;
    };
    fixture.RunFrames(1);
    // In a running scene AddRecorder awakes the new component at once, inside the spawner's
    // Update, but its Start and first Update wait for the next frame. `after` was marked before
    // its turn and gets no Update.
    EXPECT_THAT(fixture.Take(), ElementsAre("spawner.FixedUpdate", "after.FixedUpdate",
                                            "spawner.Update", "spawned.Awake", "spawned.OnEnable",
                                            "after.OnDisable", "after.OnDestroy"));
    fixture.RunFrames(1);
    EXPECT_THAT(fixture.Take(), ElementsAre("spawner.FixedUpdate", "spawned.Start",
                                            "spawner.Update", "spawned.Update"));
    // 52 roots existed for a moment: the spawner, `after` and 50 spawned. Taking away 49 spawned
    // ones and `after` leaves 2.
    EXPECT_EQ(fixture.scene->RootCount(), 2U);
}

// Most of the scene goes at once (its lists close their holes), then an
// object created later and one shown later start in the same phase.
TEST(LifecycleTest, StartsAndUpdatesKeepCreationOrderWhileObjectsComeAndGo) {
    SceneFixture fixture;
    std::vector<GameObject*> objects;
    for (const char* tag : {"a", "b", "c", "d", "e", "f"}) {
        objects.push_back(&fixture.scene->CreateGameObject(tag));
        fixture.AddRecorder(*objects.back(), tag);
    }
    // This is "c". It stays in the scene without awaking, so it can join later from the middle of
    // the creation order.
    GameObject& hidden = *objects[2];
    hidden.SetActive(false);
    fixture.scene->FinishBuilding();
    fixture.RunFrames(1);
    // Removes "b", "d" and "e", leaving "a" and "f" running and "c" hidden.
    for (GameObject* gone : {objects[1], objects[3], objects[4]}) {
        Engine::Destroy(*gone);
    }
    fixture.RunFrames(1);
    fixture.Take();

    GameObject& late = fixture.scene->CreateGameObject("g");
    fixture.AddRecorder(late, "g");
    hidden.SetActive(true);
    // Drops the Awake and OnEnable lines of "g" and "c", so that only the frame itself is
    // compared.
    fixture.Take();
    fixture.RunFrames(1);
    // "g" awoke before "c" was shown, yet "c" starts first: the order follows creation, not
    // activation. Neither gets a FixedUpdate, since they had not started when that phase ran.
    EXPECT_THAT(fixture.Take(), ElementsAre("a.FixedUpdate", "f.FixedUpdate", "c.Start", "g.Start",
                                            "a.Update", "c.Update", "f.Update", "g.Update"));
}

TEST(LifecycleTest, ExceptionInUpdateIsLoggedWithContextAndTheFrameGoesOn) {
    SceneFixture fixture;
    GameObject& root = fixture.scene->CreateGameObject("Root");
    root.CreateChild("Bad").AddComponent<Thrower>();
    fixture.AddRecorder(root, "next");
    fixture.scene->FinishBuilding();
    fixture.Take();
    fixture.RunFrames(2);
    EXPECT_THAT(fixture.Take(),
                ElementsAre("next.Start", "next.Update", "next.FixedUpdate", "next.Update"));
    const auto entries = fixture.capture->Entries();
    // Two frames give two entries, so the component is called again after it has thrown.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].level, Engine::LogLevel::Error);
    EXPECT_THAT(entries[0].text, testing::HasSubstr("broken on purpose"));
    // The context is the object's path from its root, followed by the component type in brackets.
    EXPECT_EQ(entries[0].context, "Root/Bad (Thrower)");
    EXPECT_EQ(entries[1].frame, 2);
}

TEST(LifecycleTest, QuitFinishesTheFrameThenNotifiesQuitBeforeDisable) {
    SceneFixture fixture;
    GameObject& a = fixture.scene->CreateGameObject("A");
    Recorder& first = fixture.AddRecorder(a, "a");
    fixture.AddRecorder(fixture.scene->CreateGameObject("B"), "b");
    GameObject& hidden = fixture.scene->CreateGameObject("Hidden");
    fixture.AddRecorder(hidden, "hidden");
    hidden.SetActive(false);
    fixture.scene->FinishBuilding();
    fixture.RunFrames(1);
    fixture.Take();
    EXPECT_TRUE(Engine::Application::isPlaying());

    first.onUpdate = [] { Engine::Application::Quit(); };
    // Two frames are asked for but only one runs. The quit comes during a's Update, b still gets
    // its own, and then all quit notices precede the first OnDisable.
    fixture.RunFrames(2);
    EXPECT_THAT(fixture.Take(), ElementsAre("a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                            "b.Update", "a.OnApplicationQuit",
                                            "b.OnApplicationQuit", "a.OnDisable", "b.OnDisable"));
    EXPECT_TRUE(fixture.loop.isStopped());
    EXPECT_FALSE(Engine::Application::isPlaying());
    // Quitting only disables the components; OnDestroy follows when the scene itself goes. The log
    // lives in the fixture, so it can still be read afterwards.
    fixture.scene.reset();
    EXPECT_THAT(fixture.Take(), ElementsAre("a.OnDestroy", "b.OnDestroy"))
        << "the never-activated object never awoke, so it is not destroyed either";
}

} // namespace
} // namespace EngineTests
