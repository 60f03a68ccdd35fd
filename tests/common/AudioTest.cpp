/*
 * Tests a scene's music player and the button component that plays a clip on click. The fixture
 * places an audio source and the player on one object and gives each music key its own clip. The
 * tests run a frame, call the player or click a button, then read the process-wide play log, which
 * tells main clips from one-shots, and the source's current clip. Warnings and errors are read
 * from a captured debug log. A last test runs outside the fixture, with a scene that holds no
 * audio object.
 */
#include "common/Audio.h"

#include "common/ButtonAudio.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/TimeSource.h"
#include "engine/audio/AudioLog.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Common::Audio;
using Common::ButtonAudio;
using Engine::AudioClip;
using Engine::AudioLog;
using Engine::AudioPlayKind;

namespace {

// A scene with an Audio object as the game scene places it.
class AudioTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the scene and clips already exist here. The
    // scene is still being built at this point: creation handlers run in the test's first frame,
    // after the clips below are set.
    AudioTest() {
        Engine::Debug::AddSink(log);
        // The play log is shared by the whole process, so entries from an earlier test would
        // otherwise count in this one.
        AudioLog::Clear();
        Engine::GameObject& object = scene.CreateGameObject("Audio");
        // The source goes on the same object as the player and is added before it, so it is there
        // when the player's creation handler runs.
        source = &object.AddComponent<Engine::AudioSource>();
        audio = &object.AddComponent<Audio>();
        audio->menuMusic = menu;
        audio->scanningMusic = scanning;
        audio->gameplayMusic = gameplay;
        audio->finishMusic = finish;
    }
    // The sink was registered globally, so it has to come out again or later tests would keep
    // writing to this fixture's log.
    ~AudioTest() override { Engine::Debug::RemoveSink(log); }

    // Clip names of what played, and of which kind.
    std::vector<std::string> Played(AudioPlayKind kind) const {
        // Keeps the order of the log, so a comparison checks the sequence of plays as well as
        // their names.
        std::vector<std::string> names;
        for (const auto& entry : AudioLog::Entries()) {
            if (entry.Kind == kind) {
                names.push_back(entry.ClipName);
            }
        }
        return names;
    }

    const Audio::Clip menu = AudioClip::Create("menu", 30.0F);
    const Audio::Clip scanning = AudioClip::Create("scanning", 30.0F);
    const Audio::Clip gameplay = AudioClip::Create("gameplay", 30.0F);
    const Audio::Clip finish = AudioClip::Create("finish", 30.0F);
    const Audio::Clip click = AudioClip::Create("click", 0.1F);
    // Declared before the scene, so it is destroyed after it and outlives messages logged while
    // the scene is torn down.
    std::shared_ptr<Engine::CaptureLogSink> log = std::make_shared<Engine::CaptureLogSink>();
    Engine::Scene scene;
    // Holds a reference to the scene and must therefore be declared after it. The virtual time
    // source keeps frames independent of real time.
    Engine::FrameLoop loop{scene, std::make_unique<Engine::VirtualTimeSource>()};
    Engine::AudioSource* source{nullptr};
    Audio* audio{nullptr};
};

TEST_F(AudioTest, PlayMusicStartsTheKeysClip) {
    // Runs the creation handlers; without this frame the player would not have started when the
    // test calls it.
    loop.RunFrame();
    const std::vector<std::pair<Audio::Music, Audio::Clip>> cases{
        {Audio::Music::Menu, menu},
        {Audio::Music::Scanning, scanning},
        {Audio::Music::Gameplay, gameplay},
        {Audio::Music::Finish, finish},
    };
    for (const auto& [key, clip] : cases) {
        Audio::Instance().PlayMusic(key);
        EXPECT_EQ(source->playingClip(), clip) << clip->name();
    }
    // Four calls give exactly four main entries, so no key starts its clip twice.
    EXPECT_EQ(Played(AudioPlayKind::Main),
              (std::vector<std::string>{"menu", "scanning", "gameplay", "finish"}));
}

TEST_F(AudioTest, UnknownMusicWarnsAndRestartsTheCurrentClip) {
    loop.RunFrame();
    audio->PlayMusic(Audio::Music::Scanning);
    // 9 matches none of the keys used here. The player warns and plays the current clip again,
    // hence two "scanning" entries.
    audio->PlayMusic(static_cast<Audio::Music>(9));
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Warning, "Unknown music: 9"));
    EXPECT_EQ(Played(AudioPlayKind::Main), (std::vector<std::string>{"scanning", "scanning"}));
}

TEST_F(AudioTest, MusicWithoutAClipStopsThePreviousMusic) {
    loop.RunFrame();
    // A key whose clip is unset is valid input: it silences the source, and no second main entry
    // is logged, so only "menu" remains.
    audio->finishMusic = nullptr;
    audio->PlayMusic(Audio::Music::Menu);
    audio->PlayMusic(Audio::Music::Finish);
    EXPECT_EQ(source->playingClip(), nullptr);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Played(AudioPlayKind::Main), std::vector<std::string>{"menu"});
}

TEST_F(AudioTest, OneShotsPlayOverTheMusic) {
    loop.RunFrame();
    audio->PlayMusic(Audio::Music::Gameplay);
    audio->Play(click, 0.5F);
    EXPECT_EQ(source->playingClip(), gameplay);
    const auto entries = AudioLog::Entries();
    // One entry for the music and one for the click, in call order; stop here if that fails, since
    // entries[1] is read next.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[1].Kind, AudioPlayKind::OneShot);
    EXPECT_EQ(entries[1].ClipName, "click");
    EXPECT_EQ(entries[1].VolumeScale, 0.5F);

    // With a single candidate the random choice is certain, so the result can be checked exactly.
    const std::vector<Audio::Clip> one{click};
    for (int i = 0; i < 5; ++i) {
        audio->PlayRandom(one, 1.0F);
    }
    // One click from Play plus five from PlayRandom make six.
    EXPECT_EQ(Played(AudioPlayKind::OneShot), std::vector<std::string>(6, "click"));
    EXPECT_THROW(audio->PlayRandom({}, 1.0F), std::invalid_argument);
}

TEST_F(AudioTest, ButtonAudioPlaysItsClipOnClick) {
    Engine::GameObject& object = scene.CreateGameObject("PlayButton");
    auto& button = object.AddComponent<Engine::UI::Button>();
    auto& buttonAudio = object.AddComponent<ButtonAudio>();
    // Clip and volume must be set before the first frame, because that is when a missing clip is
    // reported.
    buttonAudio.audioClip = click;
    buttonAudio.volumeScale = 0.25F;
    loop.RunFrame();
    EXPECT_FALSE(log->Contains(Engine::LogLevel::Warning, "Audio clip missing"));

    ASSERT_TRUE(button.Click());
    const auto entries = AudioLog::Entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].ClipName, "click");
    EXPECT_EQ(entries[0].Kind, AudioPlayKind::OneShot);
    EXPECT_EQ(entries[0].VolumeScale, 0.25F);

    // Once the component is gone, the button no longer calls it.
    scene.Destroy(buttonAudio);
    // Destruction takes effect at the end of a frame, so one has to pass before the next click.
    loop.RunFrame();
    ASSERT_TRUE(button.Click());
    EXPECT_EQ(AudioLog::Entries().size(), 1U);
}

TEST_F(AudioTest, ButtonAudioWithoutClipWarnsAndStaysSilent) {
    Engine::GameObject& object = scene.CreateGameObject("MuteButton");
    auto& button = object.AddComponent<Engine::UI::Button>();
    object.AddComponent<ButtonAudio>();
    loop.RunFrame();
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Warning, "Audio clip missing for MuteButton"));
    // The click itself still succeeds; only the sound is left out.
    ASSERT_TRUE(button.Click());
    EXPECT_TRUE(AudioLog::Entries().empty());
}

TEST(AudioWithoutSourceTest, ReplacementLogsInsteadOfPlaying) {
    auto log = std::make_shared<Engine::CaptureLogSink>();
    Engine::Debug::AddSink(log);
    {
        Engine::Scene scene;
        // Ends building with no player in the scene, so the call to Instance below has to create
        // one, on an object without a source.
        scene.FinishBuilding();
        Audio& made = Audio::Instance();
        EXPECT_EQ(made.gameObject().name(), "Audio");
        made.PlayMusic(Audio::Music::Menu);
        made.Play(AudioClip::Create("click", 0.1F), 1.0F);
    }
    Engine::Debug::RemoveSink(log);
    // The sink is shared, so its messages can still be read after the scene is gone.
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "no AudioSource"));
}

} // namespace
