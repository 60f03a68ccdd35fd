/*
 * Checks when an effect counts as playing, how its playback time advances and how often it was
 * started. Time moves only through the fixture's frames of 0.25 s, so two frames use up the
 * duration of 0.5 s.
 */
#include "engine/effects/ParticleSystem.h"

#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace EngineTests {
namespace {

using Engine::ParticleSystem;

class ParticleSystemTest : public testing::Test {
protected:
    ParticleSystemTest() {
        effect.duration = 0.5f;
        fixture.RunFrames(1);
    }

    // Must stay above the two references, which are initialised from it in order of declaration.
    SceneFixture fixture{0.25}; // frames of 0.25 s, exact in binary
    Engine::GameObject& object{fixture.scene->CreateGameObject("Effect")};
    ParticleSystem& effect{object.AddComponent<ParticleSystem>()};
};

TEST_F(ParticleSystemTest, StopsByItselfWhenItsDurationOfGameTimeIsOver) {
    effect.Play();
    EXPECT_TRUE(effect.isPlaying());
    fixture.RunFrames(1);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_FLOAT_EQ(effect.playbackTime(), 0.25f);
    fixture.RunFrames(1); // 0.5 s after Play
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_FLOAT_EQ(effect.playbackTime(), 0.0f);

    effect.isLooping = true;
    effect.Play();
    // 2 s, four times the duration, so an effect that did not loop would have ended.
    fixture.RunFrames(8);
    EXPECT_TRUE(effect.isPlaying());
    effect.Stop();
    EXPECT_FALSE(effect.isPlaying());
}

TEST_F(ParticleSystemTest, PlayStartsOverAndHidingStops) {
    effect.Play();
    fixture.RunFrames(1);
    effect.Play(); // from the beginning again: a full duration from now
    fixture.RunFrames(1);
    // 0.5 s after the first Play, so without the restart it would have stopped here.
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_EQ(effect.playCount(), 2);

    object.SetActive(false);
    EXPECT_FALSE(effect.isPlaying());
    effect.Play(); // hidden: nothing happens
    object.SetActive(true);
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_EQ(effect.playCount(), 2);
}

} // namespace
} // namespace EngineTests
