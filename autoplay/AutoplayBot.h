#pragma once

// Index: the bot component; what it does on each screen is in the Play...
// functions of AutoplayBot.cpp, in the order a game reaches the screens.

#include "autoplay/AutoplayOptions.h"
#include "autoplay/PoseWalker.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

class ARWarningScreen;
class ChallengeFinishedScreen;
class ChallengeMonitor;
class CheckCornerScreen;
class ConfirmAreaScreen;
class CountdownPopUp;
class CreateGroupScreen;
class GameInfoScreen;
class GameScreen;
class GameplayScreen;
class HitCornerAssignment;
class HomeScreen;
class JoinGroupScreen;
class PlayerController;
class SelectAreaScreen;
class SettingsScreen;
class WaitingScreen;
class WarningOverlay;

namespace Engine::UI {
class Button;
class InputField;
} // namespace Engine::UI

namespace Autoplay {

// A bot that plays the game scene it is added to as a player would: it reads
// the active screen, types into its fields and presses its buttons (only
// those a player could press), and carries the phone around the play area
// with a PoseWalker. One line per screen change and the results go to
// `output`, each beginning with "autoplay: ". It gives up (outcome's
// Failure, and the game quits) on a refusal it cannot get past or once
// options.TimeLimit seconds of game time have passed; a screen it does not
// know is logged once and waited out.
//
// Pacing: frames in which the bot waits for the server sleep IDLE_SLEEP of
// real time, so that a waiting bot costs little and the virtual clock keeps
// roughly in step with the server; frames in which it walks or reads a
// screen run as fast as they can. Main loop only.
class AutoplayBot : public Engine::Component {
public:
    static constexpr float REACTION_SECONDS = 0.8f;    // a screen is read before a press
    static constexpr float RETRY_SECONDS = 3.0f;       // before trying a refused request again
    static constexpr float EVENT_LIST_PATIENCE = 8.0f; // seconds without a current event
    static constexpr int MAX_ATTEMPTS = 5;             // per request (connect, create, join)
    static constexpr float EYE_HEIGHT = 1.4f;          // metres: the phone while walking
    static constexpr float AIM_DISTANCE = 2.0f;        // metres ahead where the area is placed
    static constexpr std::chrono::milliseconds IDLE_SLEEP{4};

    AutoplayOptions options;                  // set before the scene finishes building
    std::shared_ptr<AutoplayOutcome> outcome; // set before the scene finishes building
    std::ostream* output{nullptr};            // progress and results; none: standard output

protected:
    void Start() override;
    void Update() override;

private:
    enum class Pace { Acting, Waiting };

    Pace Play(GameScreen* screen);
    Pace PlaySettings(SettingsScreen& screen);
    Pace PlayHome(HomeScreen& screen);
    Pace PlayCreate(CreateGroupScreen& screen);
    Pace PlayJoin(JoinGroupScreen& screen);
    Pace PlayGameInfo(GameInfoScreen& screen);
    Pace PlayWaitingRoom(WaitingScreen& screen);
    Pace PlayARWarning(ARWarningScreen& screen);
    Pace PlaySelectArea(SelectAreaScreen& screen);
    Pace PlayCornerWalk(CheckCornerScreen& screen);
    Pace WalkToCorners();
    Pace PlayConfirmArea(ConfirmAreaScreen& screen);
    Pace PlayRun(GameplayScreen& screen);
    void ReportRemovedFlags(const ChallengeMonitor& monitor);
    Pace PlayResults(ChallengeFinishedScreen& screen);

    void NoticeScreen(GameScreen* screen);
    void NoticeCountdown();
    // A refusal shown by the lobby's warning overlay, as its text.
    std::optional<std::string> ShownWarning() const;
    // The request of a create or join screen was refused: true when the bot
    // may try again after RETRY_SECONDS, false when it gave up.
    bool TakeRefusal(const std::string& what, const std::string& warning, bool canRetry);

    bool CanAct() const;
    // A press as a player makes it: only an operable button, only after the
    // reaction time; true when it was pressed.
    bool Press(Engine::UI::Button* button);
    bool Press(GameScreen& screen, const char* buttonName);
    // Types the whole text into the field unless it holds it already; true
    // while typing was needed.
    bool Type(Engine::UI::InputField* field, const std::string& text);
    void WaitFor(float seconds);

    // The scene's one T, found once and kept.
    template <class T>
    T* Find(Engine::ObjectRef<T>& cache) const;
    PlayerController* Controller();
    HitCornerAssignment* PlayArea();
    const WarningOverlay* Overlay() const;
    // The rig's pose source as the walker's start; false before the rig exists.
    bool TakePose();

    std::string GroupNameToCreate() const;
    void Say(const std::string& line);
    void Fail(const std::string& reason);
    void PrintResults(ChallengeFinishedScreen& screen);

    PoseWalker walker;
    Engine::ObjectRef<PlayerController> controller;
    Engine::ObjectRef<HitCornerAssignment> playArea;
    // Found on first use; mutable because finding them changes no state.
    mutable Engine::ObjectRef<WarningOverlay> warningOverlay;
    mutable Engine::ObjectRef<CountdownPopUp> countdownPopUp;
    mutable Engine::ObjectRef<WaitingScreen> waitingScreen;
    std::string screenName;       // the active screen's class; empty for none
    std::string unexpectedScreen; // the last unknown screen logged
    float nextActionTime{0.0f};   // game time from which the bot may press again
    bool isRequestPending{false}; // a connect, create or join awaits its answer
    int connectAttempts{0};
    int createAttempts{0};
    int joinAttempts{0};
    int groupNameTries{0};     // names taken so far
    float noEventSince{-1.0f}; // game time the create screen has shown no event since
    float placedSince{-1.0f};  // game time the placed area has shown its confirm since
    std::string announcedKey;
    std::string groupName;
    int announcedMissing{-1}; // members the room waits for, as last said
    bool wasCountdownCounting{false};
    int runRemovedCount{-1}; // flags of this run removed; −1 before its first frame
    bool hasResults{false};
    bool hasGivenUp{false};
};

template <class T>
T* AutoplayBot::Find(Engine::ObjectRef<T>& cache) const {
    if (!cache) {
        cache = scene().FindObjectOfType<T>(true);
    }
    return cache.Get();
}

} // namespace Autoplay
