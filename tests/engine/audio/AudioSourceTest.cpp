/*
 * Checks how an audio source plays a main clip and one-shots, and what reaches the audio log and
 * the backend. The fixture runs a scene at 0.25 seconds a frame, so the lengths of clips can be
 * counted in frames. The log and the backend are shared by the whole program, so the fixture
 * clears them around each test. One test puts in a backend that writes each call down as text, in
 * order to compare the calls and their order.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioLog.h"
#include "testkit/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace EngineTests {
namespace {

using Engine::AudioClip;
using Engine::AudioLog;
using Engine::AudioPlayKind;
using Engine::AudioSource;
using testing::ElementsAre;

// Writes "PlayMain Clip 0.8 loop", "PlayOneShot Clip 0.4", "StopMain", "StopAll".
class RecordingBackend : public Engine::IAudioBackend {
public:
    void PlayMain(const AudioSource& /*source*/, std::shared_ptr<const AudioClip> clip,
                  float volume, bool isLooping) override {
        calls.push_back("PlayMain " + clip->name() + " " + Text(volume) +
                        (isLooping ? " loop" : ""));
    }
    void PlayOneShot(const AudioSource& /*source*/, std::shared_ptr<const AudioClip> clip,
                     float volume) override {
        calls.push_back("PlayOneShot " + clip->name() + " " + Text(volume));
    }
    void StopMain(const AudioSource& /*source*/) override { calls.push_back("StopMain"); }
    void StopAll(const AudioSource& /*source*/) override { calls.push_back("StopAll"); }

    std::vector<std::string> calls;

private:
    // std::to_string writes six decimals, so 0.8 comes out as "0.800000" and is cut to "0.8". Only
    // zeros are cut: a whole number keeps its point, and 1 would read "1.".
    static std::string Text(float value) {
        std::string text = std::to_string(value);
        return text.substr(0, text.find_last_not_of('0') + 1);
    }
};

class AudioSourceTest : public testing::Test {
protected:
    // Clears what an earlier test may have logged, then runs one frame so that the source is live
    // in the scene before a test uses it.
    AudioSourceTest() {
        AudioLog::Clear();
        source.clip = music;
        fixture.RunFrames(1);
    }
    ~AudioSourceTest() override {
        // Takes out the backend a test may have set, so that the next test does not play into it.
        Engine::AudioBackend::Set(nullptr);
        AudioLog::Clear();
    }

    // The order of the members matters: the object is created in the fixture's scene and the
    // source on that object. Four frames make up the one second of the "Menu" clip.
    SceneFixture fixture{0.25};
    std::shared_ptr<const AudioClip> music{AudioClip::Create("Menu", 1.0f)};
    std::shared_ptr<const AudioClip> click{
        AudioClip::Create("Click", 0.1f, Engine::AudioTone{880.0f})};
    Engine::GameObject& object{fixture.scene->CreateGameObject("Audio")};
    AudioSource& source{object.AddComponent<AudioSource>()};
};

TEST_F(AudioSourceTest, OneShotsAreOverlaidAndLoggedApartFromTheMainClip) {
    source.Play();
    // The frame between the two calls gives their log entries times 0.25 seconds apart.
    fixture.RunFrames(1);
    source.PlayOneShot(click, 0.5f);
    source.PlayOneShot(nullptr, 1.0f); // nothing to hear, nothing logged

    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.playingClip(), music);
    EXPECT_EQ(source.clip, music);
    // Taking the entries also empties the log, which the last line of the test checks.
    const std::vector<Engine::AudioLogEntry> entries = AudioLog::TakeEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].SourceName, "Audio");
    EXPECT_EQ(entries[0].ClipName, "Menu");
    EXPECT_EQ(entries[0].Kind, AudioPlayKind::Main);
    EXPECT_FLOAT_EQ(entries[0].VolumeScale, 1.0f);
    EXPECT_EQ(entries[1].ClipName, "Click");
    EXPECT_EQ(entries[1].Kind, AudioPlayKind::OneShot);
    EXPECT_FLOAT_EQ(entries[1].VolumeScale, 0.5f);
    EXPECT_FLOAT_EQ(entries[1].Time - entries[0].Time, 0.25f);
    EXPECT_TRUE(AudioLog::Entries().empty());
}

TEST_F(AudioSourceTest, MainClipEndsAfterItsLengthUnlessLoopingAndPlayStartsOver) {
    source.Play();
    fixture.RunFrames(3);
    source.Play(); // from the beginning: a full second from now
    // Six frames, 1.5 seconds, have now run since the first Play but only 0.75 since the second,
    // so the clip still plays only if Play started over. The next frame completes the full second
    // and ends it.
    fixture.RunFrames(3);
    EXPECT_TRUE(source.isPlaying());
    fixture.RunFrames(1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.playingClip(), nullptr);

    source.isLooping = true;
    source.Play();
    // Ten frames are 2.5 seconds, two and a half times the clip's length.
    fixture.RunFrames(10);
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    // One entry for each of the three Play calls; neither the repeats of the loop nor Stop add
    // any.
    EXPECT_EQ(AudioLog::Entries().size(), 3u);
}

TEST_F(AudioSourceTest, DisabledSourceIsSilencedAndRefusesToPlay) {
    auto backend = std::make_shared<RecordingBackend>();
    Engine::AudioBackend::Set(backend);
    source.volume = 0.8f;
    source.isLooping = true;
    source.Play();
    // The backend gets the source's volume times the scale: 0.8 × 0.5 = 0.4.
    source.PlayOneShot(click, 0.5f);
    // Disabling has to silence the one-shot as well as the main clip, hence the StopAll in the
    // expected calls. The two plays after it reach neither the backend nor the log.
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    source.Play();
    source.PlayOneShot(click);
    EXPECT_THAT(backend->calls,
                ElementsAre("PlayMain Menu 0.8 loop", "PlayOneShot Click 0.4", "StopAll"));
    EXPECT_EQ(AudioLog::Entries().size(), 2u);
    EXPECT_TRUE(
        fixture.capture->Contains(Engine::LogLevel::Warning, "disabled or hidden audio source"));
}

TEST(AudioClipTest, LengthIsNeverNegative) {
    EXPECT_FLOAT_EQ(AudioClip::Create("A", -1.0f)->length(), 0.0f);
    // NaN compares false with everything, so a plain test for a length below zero would let it
    // through.
    EXPECT_FLOAT_EQ(AudioClip::Create("B", std::nanf(""))->length(), 0.0f);
    EXPECT_FLOAT_EQ(AudioClip::Create("C", 2.5f)->length(), 2.5f);
}

} // namespace
} // namespace EngineTests
