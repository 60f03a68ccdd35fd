/*
 * Runs one frame of the bot at a time: record a change of screen or countdown, check the time
 * limit, then hand the active screen to the function that plays it. That function answers whether
 * the bot is acting or waiting, and a waiting frame sleeps. Presses and typing push one shared
 * deadline, nextActionTime, forward, and presses are refused until game time reaches it. The scene
 * objects the bot needs are looked up through cached references, and giving up ends its work for
 * good.
 */
#include "autoplay/AutoplayBot.h"

#include "ar/ARTarget.h"
#include "ar/AreaCorner.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "ar/PlayerController.h"
#include "autoplay/ScreenReading.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "screens/ARWarningScreen.h"
#include "screens/ChallengeFinishedScreen.h"
#include "screens/CheckCornerScreen.h"
#include "screens/ConfirmAreaScreen.h"
#include "screens/CountdownPopUp.h"
#include "screens/CreateGroupScreen.h"
#include "screens/GameInfoScreen.h"
#include "screens/GameScreen.h"
#include "screens/GameplayScreen.h"
#include "screens/GroupResultWidget.h"
#include "screens/HomeScreen.h"
#include "screens/JoinGroupScreen.h"
#include "screens/ScreenStateMachine.h"
#include "screens/SelectAreaScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/WaitingScreen.h"
#include "screens/WarningOverlay.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

namespace Autoplay {

using namespace ScreenReading;

// Fail and PlayResults write through outcome without a null check, so one is created here when the
// owner supplied none. The name gets its default here because GroupNameToCreate builds on it.
void AutoplayBot::Start() {
    if (!outcome) {
        outcome = std::make_shared<AutoplayOutcome>();
    }
    if (options.Name.empty()) {
        options.Name = "Bot";
    }
}

void AutoplayBot::Update() {
    if (hasGivenUp) {
        return;
    }
    // The screen is noted before the time limit is checked, so that a failure names the screen the
    // bot is on now.
    const auto active = ScreenStateMachine::ActiveScreenState();
    GameScreen* screen = active ? active->screen() : nullptr;
    NoticeScreen(screen);
    NoticeCountdown();
    // Once the results are in, the limit no longer applies: a bot told to stay on the results
    // screen must not fail there. The message cuts the limit to whole seconds, so 90.5 reads as
    // 90.
    if (!hasResults && Engine::Time::time() >= options.TimeLimit) {
        Fail("gave up after " + std::to_string(static_cast<int>(options.TimeLimit)) +
             " s of game time on " + (screenName.empty() ? "no screen" : screenName));
        return;
    }
    if (Play(screen) == Pace::Waiting) {
        std::this_thread::sleep_for(IDLE_SLEEP);
    }
}

// The first matching cast wins, so a screen class derived from another one listed here has to be
// tested before its base.
AutoplayBot::Pace AutoplayBot::Play(GameScreen* screen) {
    if (screen == nullptr) {
        // Between two steps of the scanning state, or before the first screen.
        return Pace::Waiting;
    }
    if (auto* settings = dynamic_cast<SettingsScreen*>(screen)) {
        return PlaySettings(*settings);
    }
    if (auto* home = dynamic_cast<HomeScreen*>(screen)) {
        return PlayHome(*home);
    }
    if (auto* create = dynamic_cast<CreateGroupScreen*>(screen)) {
        return PlayCreate(*create);
    }
    if (auto* join = dynamic_cast<JoinGroupScreen*>(screen)) {
        return PlayJoin(*join);
    }
    if (auto* info = dynamic_cast<GameInfoScreen*>(screen)) {
        return PlayGameInfo(*info);
    }
    if (auto* room = dynamic_cast<WaitingScreen*>(screen)) {
        return PlayWaitingRoom(*room);
    }
    if (auto* warning = dynamic_cast<ARWarningScreen*>(screen)) {
        return PlayARWarning(*warning);
    }
    if (auto* select = dynamic_cast<SelectAreaScreen*>(screen)) {
        return PlaySelectArea(*select);
    }
    if (auto* corners = dynamic_cast<CheckCornerScreen*>(screen)) {
        return PlayCornerWalk(*corners);
    }
    if (auto* confirm = dynamic_cast<ConfirmAreaScreen*>(screen)) {
        return PlayConfirmArea(*confirm);
    }
    if (auto* run = dynamic_cast<GameplayScreen*>(screen)) {
        return PlayRun(*run);
    }
    if (auto* results = dynamic_cast<ChallengeFinishedScreen*>(screen)) {
        return PlayResults(*results);
    }
    // Only the last unknown screen is remembered: the same one again stays silent, even after
    // known screens in between, while a different one is logged.
    if (unexpectedScreen != screenName) {
        unexpectedScreen = screenName;
        Say("unexpected screen " + screenName + "; waiting");
        Engine::Debug::LogWarning("Autoplay does not know the screen " + screenName + " and waits",
                                  this);
    }
    return Pace::Waiting;
}

// Screens are told apart by type name, so a direct change between two of the same type goes
// unnoticed. With no screen the name becomes empty, and the same type coming back afterwards
// counts as new.
void AutoplayBot::NoticeScreen(GameScreen* screen) {
    const std::string name = screen != nullptr ? screen->TypeName() : std::string();
    if (name == screenName) {
        return;
    }
    // screenName still holds the screen being left. This has to run before runRemovedCount returns
    // to −1 below, since ReportRemovedFlags says nothing while the count is negative.
    if (screenName == "GameplayScreen") {
        const HitCornerAssignment* area = PlayArea();
        if (const auto* monitor =
                area != nullptr ? area->GetComponent<ChallengeMonitor>() : nullptr) {
            ReportRemovedFlags(*monitor);
        }
    }
    screenName = name;
    // A gap without a screen leaves the per-screen state alone; it is reset when the next screen
    // appears.
    if (screen == nullptr) {
        return;
    }
    Say(name);
    isRequestPending = false;
    runRemovedCount = -1;
    placedSince = -1.0f;
    WaitFor(REACTION_SECONDS);
}

void AutoplayBot::NoticeCountdown() {
    const CountdownPopUp* countdown = Find(countdownPopUp);
    const bool isCounting = countdown != nullptr && countdown->IsCounting();
    if (isCounting && !wasCountdownCounting) {
        Say("CountdownPopUp");
    }
    // Keeping the last state makes the line above appear once per countdown, on the frame it
    // starts counting.
    wasCountdownCounting = isCounting;
}

std::optional<std::string> AutoplayBot::ShownWarning() const {
    const WarningOverlay* overlay = Overlay();
    const Engine::UI::Text* label = overlay != nullptr ? overlay->warningText.Get() : nullptr;
    if (label == nullptr || !label->isActiveAndEnabled() || label->text().empty()) {
        return std::nullopt;
    }
    return label->text();
}

// The pending mark is cleared on both paths, because the refusal is the answer the request was
// waiting for.
bool AutoplayBot::TakeRefusal(const std::string& what, const std::string& warning, bool canRetry) {
    isRequestPending = false;
    if (!canRetry) {
        Fail(what + " was refused: " + warning);
        return false;
    }
    Say(what + " was refused (" + warning + "); trying again");
    WaitFor(RETRY_SECONDS);
    return true;
}

bool AutoplayBot::CanAct() const {
    return Engine::Time::time() >= nextActionTime;
}

// The deadline is tested before Click, so an early call never reaches the button. Only a
// successful click starts a new wait: pressed at 10.0 s, the next press is possible from 10.8 s.
bool AutoplayBot::Press(Engine::UI::Button* button) {
    if (button == nullptr || !CanAct() || !button->Click()) {
        return false;
    }
    WaitFor(REACTION_SECONDS);
    return true;
}

bool AutoplayBot::Press(GameScreen& screen, const char* buttonName) {
    return Press(ButtonOf(screen, buttonName));
}

// Typing does not wait for the deadline but sets it, so a press after it comes at least
// REACTION_SECONDS later. A field that already holds the text returns false, which lets callers
// run this every frame.
bool AutoplayBot::Type(Engine::UI::InputField* field, const std::string& text) {
    if (field == nullptr || field->text() == text) {
        return false;
    }
    field->SetTextAsTyped(text);
    WaitFor(REACTION_SECONDS);
    return true;
}

// Replaces the deadline rather than adding to it; the latest call decides.
void AutoplayBot::WaitFor(float seconds) {
    nextActionTime = Engine::Time::time() + seconds;
}

PlayerController* AutoplayBot::Controller() {
    return Find(controller);
}

HitCornerAssignment* AutoplayBot::PlayArea() {
    return Find(playArea);
}

const WarningOverlay* AutoplayBot::Overlay() const {
    return Find(warningOverlay);
}

bool AutoplayBot::TakePose() {
    PlayerController* rig = Controller();
    const IPlayer* player = rig != nullptr ? rig->Player().Get() : nullptr;
    if (player == nullptr) {
        return false;
    }
    // The rig's pose is read only while the walker has none; from then on the walker's own pose is
    // the one carried forward.
    if (!walker.HasPose()) {
        walker.Reset(player->Position(), player->Forward());
    }
    return true;
}

// With the name "Bot" and no CreateName, the first try gives "Bot's group" and, after one taken
// name, "Bot's group 2".
std::string AutoplayBot::GroupNameToCreate() const {
    const std::string base = options.CreateName.value_or(options.Name + "'s group");
    return groupNameTries == 0 ? base : base + " " + std::to_string(groupNameTries + 1);
}

void AutoplayBot::Say(const std::string& line) {
    std::ostream& stream = output != nullptr ? *output : std::cout;
    stream << "autoplay: " << line << std::endl;
}

void AutoplayBot::Fail(const std::string& reason) {
    // Set first, so that any Update after the quit request returns at once and the failure is
    // reported a single time.
    hasGivenUp = true;
    outcome->Failure = reason;
    Say("failed: " + reason);
    Engine::Debug::LogError("Autoplay gave up: " + reason, this);
    Engine::Application::Quit();
}

} // namespace Autoplay
