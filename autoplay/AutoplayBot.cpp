#include "autoplay/AutoplayBot.h"

#include "ar/ARTarget.h"
#include "ar/AreaCorner.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "ar/PlayerController.h"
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

namespace {

bool IsShown(const Engine::GameObject* object) {
    return object != nullptr && object->activeInHierarchy();
}

std::string TextOf(const Engine::ObjectRef<Engine::UI::Text>& label) {
    const Engine::UI::Text* text = label.Get();
    return text != nullptr ? text->DisplayText() : std::string();
}

Engine::UI::Button* ButtonOf(const GameScreen& screen, const char* name) {
    Engine::GameObject* object = screen.gameObject().FindChild(name);
    return object != nullptr ? object->GetComponent<Engine::UI::Button>() : nullptr;
}

// The number in front of the "/" of a count such as "3/4"; none without one.
std::optional<int> CountBeforeSlash(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    int count = 0;
    for (std::size_t i = 0; i < slash; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        count = count * 10 + (text[i] - '0');
    }
    return count;
}

float LevelDistance(Engine::Vector3 a, Engine::Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

template <class T>
T* AutoplayBot::Find(Engine::ObjectRef<T>& cache) const {
    if (!cache) {
        cache = scene().FindObjectOfType<T>(true);
    }
    return cache.Get();
}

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
    const auto active = ScreenStateMachine::ActiveScreenState();
    GameScreen* screen = active ? active->screen() : nullptr;
    NoticeScreen(screen);
    NoticeCountdown();
    if (!hasResults && Engine::Time::time() >= options.TimeLimit) {
        Fail("gave up after " + std::to_string(static_cast<int>(options.TimeLimit)) +
             " s of game time on " + (screenName.empty() ? "no screen" : screenName));
        return;
    }
    if (Play(screen) == Pace::Waiting) {
        std::this_thread::sleep_for(IDLE_SLEEP);
    }
}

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
    if (unexpectedScreen != screenName) {
        unexpectedScreen = screenName;
        Say("unexpected screen " + screenName + "; waiting");
        Engine::Debug::LogWarning("Autoplay does not know the screen " + screenName + " and waits",
                                  this);
    }
    return Pace::Waiting;
}

// Connect with the bot's name; retry a failed connection a few times.
AutoplayBot::Pace AutoplayBot::PlaySettings(SettingsScreen& screen) {
    Engine::UI::Button* confirm = screen.confirmButton.Get();
    const std::string error = TextOf(screen.errorText);
    if (!error.empty() && error == screen.versionOutOfDateText) {
        Fail("the server turned this client down as out of date");
        return Pace::Waiting;
    }
    if (confirm == nullptr || !confirm->IsOperable()) {
        return Pace::Waiting; // connecting, or waiting for the version check
    }
    if (isRequestPending) {
        // The controls are usable again: the connection failed.
        isRequestPending = false;
        if (connectAttempts >= MAX_ATTEMPTS) {
            Fail("could not connect after " + std::to_string(connectAttempts) +
                 " attempts: " + error);
            return Pace::Waiting;
        }
        Say("connecting failed; trying again");
        WaitFor(RETRY_SECONDS);
    }
    if (!CanAct()) {
        return error.empty() ? Pace::Acting : Pace::Waiting;
    }
    if (Type(screen.usernameField.Get(), options.Name)) {
        return Pace::Acting;
    }
    if (Press(confirm)) {
        ++connectAttempts;
        isRequestPending = true;
    }
    return Pace::Acting;
}

AutoplayBot::Pace AutoplayBot::PlayHome(HomeScreen& screen) {
    if (CanAct()) {
        Press(screen, options.GroupKey ? "JoinGroupButton" : "CreateGroupButton");
    }
    return Pace::Acting;
}

// Pick the event that runs now, name the group and create it; a taken name
// gets a number, a missing event list is asked for again from the home screen.
AutoplayBot::Pace AutoplayBot::PlayCreate(CreateGroupScreen& screen) {
    Engine::UI::InputField* field = screen.textField.Get();
    if (isRequestPending) {
        const std::optional<std::string> warning = ShownWarning();
        if (!warning || field == nullptr || !field->IsOperable()) {
            return Pace::Waiting;
        }
        const WarningOverlay* overlay = Overlay();
        if (overlay != nullptr && *warning == overlay->duplicateGroupNameWarning) {
            ++groupNameTries;
            isRequestPending = false;
            Say("the group name is taken; trying \"" + GroupNameToCreate() + "\"");
            WaitFor(REACTION_SECONDS);
            return Pace::Acting;
        }
        // Only a lost connection or an event list that came late can pass.
        const bool canRetry = overlay == nullptr || *warning == overlay->noConnectionWarning ||
                              *warning == overlay->noSelectedEventWarning;
        TakeRefusal("creating the group", *warning, canRetry && createAttempts < MAX_ATTEMPTS);
        return Pace::Waiting;
    }
    if (!CanAct()) {
        return Pace::Waiting;
    }
    Engine::UI::Dropdown* events = screen.eventDropDown.Get();
    int current = -1;
    if (events != nullptr) {
        const std::vector<std::string>& choices = events->options();
        for (int i = static_cast<int>(choices.size()) - 1; i >= 0 && current < 0; --i) {
            if (choices[static_cast<std::size_t>(i)].rfind("Active", 0) == 0) {
                current = i;
            }
        }
    }
    if (current < 0 && screen.Events() == nullptr) {
        // No list heard yet: it comes when the server answers (on a slow or
        // lost line that takes a while), and the bot's time limit bounds
        // the wait as a player's patience would.
        return Pace::Waiting;
    }
    if (current < 0) {
        if (noEventSince < 0.0f) {
            noEventSince = Engine::Time::time();
        } else if (Engine::Time::time() - noEventSince >= EVENT_LIST_PATIENCE) {
            noEventSince = -1.0f;
            if (++createAttempts > MAX_ATTEMPTS) {
                Fail("no event is running now");
                return Pace::Waiting;
            }
            Say("no event is running now; asking again");
            Press(screen, "HomeButton");
        }
        return Pace::Waiting;
    }
    noEventSince = -1.0f;
    if (events->value() != current) {
        events->Select(current);
        WaitFor(REACTION_SECONDS);
        return Pace::Acting;
    }
    if (Type(field, GroupNameToCreate())) {
        return Pace::Acting;
    }
    if (Press(screen, "CreateButton")) {
        ++createAttempts;
        isRequestPending = true;
    }
    return Pace::Acting;
}

AutoplayBot::Pace AutoplayBot::PlayJoin(JoinGroupScreen& screen) {
    Engine::UI::InputField* field = screen.textField.Get();
    if (isRequestPending) {
        const std::optional<std::string> warning = ShownWarning();
        if (!warning || field == nullptr || !field->IsOperable()) {
            return Pace::Waiting;
        }
        const WarningOverlay* overlay = Overlay();
        // The group may not be there yet; a full group stays full.
        const bool canRetry = overlay == nullptr || *warning != overlay->groupIsFullWarning;
        TakeRefusal("joining the group", *warning, canRetry && joinAttempts < MAX_ATTEMPTS);
        return Pace::Waiting;
    }
    if (!CanAct()) {
        return Pace::Waiting;
    }
    if (Type(field, options.GroupKey.value_or(std::string()))) {
        return Pace::Acting;
    }
    if (Press(screen, "JoinButton")) {
        ++joinAttempts;
        isRequestPending = true;
    }
    return Pace::Acting;
}

AutoplayBot::Pace AutoplayBot::PlayGameInfo(GameInfoScreen& screen) {
    if (CanAct()) {
        Press(screen, "ContinueButton");
    }
    return Pace::Acting;
}

// Announce the group; press scan once the room is as full as asked; then
// wait for the own run and the end of the game.
AutoplayBot::Pace AutoplayBot::PlayWaitingRoom(WaitingScreen& screen) {
    const std::string key = TextOf(screen.groupKeyText);
    if (key.size() > 1 && key != announcedKey) {
        announcedKey = key;
        groupName = TextOf(screen.groupNameText);
        Say("group \"" + groupName + "\" key " + key.substr(1));
    }
    Engine::UI::Button* prepare = screen.prepareButton.Get();
    if (prepare == nullptr || !IsShown(&prepare->gameObject()) || !prepare->IsOperable()) {
        return Pace::Waiting;
    }
    const int members = CountBeforeSlash(TextOf(screen.playerCountText)).value_or(1);
    const int missing = options.WaitForMembers - members;
    if (missing > 0) {
        if (missing != announcedMissing) {
            announcedMissing = missing;
            Say("waiting for " + std::to_string(missing) + " more player" +
                (missing == 1 ? "" : "s"));
        }
        WaitFor(REACTION_SECONDS);
        return Pace::Waiting;
    }
    if (CanAct()) {
        Press(prepare);
    }
    return Pace::Acting;
}

AutoplayBot::Pace AutoplayBot::PlayARWarning(ARWarningScreen& screen) {
    if (CanAct()) {
        Press(screen, "AgreeButton");
    }
    return Pace::Acting;
}

// Point the phone at the floor ahead and hold it still until the area lies
// there with its confirm button, then confirm.
AutoplayBot::Pace AutoplayBot::PlaySelectArea(SelectAreaScreen& screen) {
    if (!TakePose()) {
        return Pace::Waiting;
    }
    // Once confirmed, the corner markers stand on the floor: walk them even
    // while this screen is still up.
    if (const HitCornerAssignment* area = PlayArea();
        area != nullptr && area->IsAssignmentActive()) {
        return WalkToCorners();
    }
    const Engine::Vector3 forward = walker.Forward();
    const float level = std::hypot(forward.x, forward.z);
    const Engine::Vector3 ahead = level > 1e-4f
                                      ? Engine::Vector3{forward.x / level, 0.0f, forward.z / level}
                                      : Engine::VECTOR3_FORWARD;
    const Engine::Vector3 here = walker.Position();
    walker.LookAt(Engine::Vector3{here.x, 0.0f, here.z} + ahead * AIM_DISTANCE,
                  Engine::Time::deltaTime());
    walker.Apply(*Controller());

    Engine::UI::Button* confirm = screen.confirmButton.Get();
    if (confirm == nullptr || !IsShown(&confirm->gameObject()) || !confirm->IsOperable()) {
        placedSince = -1.0f;
        return Pace::Acting;
    }
    if (placedSince < 0.0f) {
        placedSince = Engine::Time::time();
    }
    if (Engine::Time::time() - placedSince >= REACTION_SECONDS && Press(confirm)) {
        placedSince = -1.0f;
    }
    return Pace::Acting;
}

// Walk to the nearest corner not reached yet, until all four are.
AutoplayBot::Pace AutoplayBot::PlayCornerWalk(CheckCornerScreen&) {
    return WalkToCorners();
}

AutoplayBot::Pace AutoplayBot::WalkToCorners() {
    HitCornerAssignment* area = PlayArea();
    if (area == nullptr || !TakePose()) {
        return Pace::Waiting;
    }
    const AreaCorner* next = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (const Engine::ObjectRef<AreaCorner>& corner : area->corners) {
        bool isReached = false;
        for (const Engine::ObjectRef<AreaCorner>& reached : area->HittedCorners()) {
            isReached = isReached || reached == corner;
        }
        const float distance = corner ? LevelDistance(corner->Position(), walker.Position())
                                      : std::numeric_limits<float>::max();
        if (corner && !isReached && distance < nearest) {
            nearest = distance;
            next = corner.Get();
        }
    }
    if (next == nullptr) {
        return Pace::Waiting; // all reached: the confirm screen comes next
    }
    const Engine::Vector3 corner = next->Position();
    walker.StepTowards(Engine::Vector3{corner.x, EYE_HEIGHT, corner.z}, Engine::Time::deltaTime());
    walker.Apply(*Controller());
    return Pace::Acting;
}

AutoplayBot::Pace AutoplayBot::PlayConfirmArea(ConfirmAreaScreen& screen) {
    if (CanAct()) {
        Press(screen, "ConfirmButton");
    }
    return Pace::Acting;
}

// Go to the flag that shows and hold the phone at its top until it goes.
AutoplayBot::Pace AutoplayBot::PlayRun(GameplayScreen&) {
    HitCornerAssignment* area = PlayArea();
    const ChallengeMonitor* monitor =
        area != nullptr ? area->GetComponent<ChallengeMonitor>() : nullptr;
    if (monitor == nullptr || !TakePose()) {
        return Pace::Waiting;
    }
    ReportRemovedFlags(*monitor);
    const ARTarget* flag = monitor->SpawnedTarget();
    if (!monitor->IsChallengeActive() || flag == nullptr || !IsShown(&flag->gameObject())) {
        // The run is over; the server's confirmation is on its way.
        return Pace::Waiting;
    }
    walker.StepTowards(flag->target().position(), Engine::Time::deltaTime());
    walker.Apply(*Controller());
    return Pace::Acting;
}

// The last flag of a run can go in the frame before the server's confirmation
// changes the screen, so this runs once more as the run's screen goes.
void AutoplayBot::ReportRemovedFlags(const ChallengeMonitor& monitor) {
    const int removed = monitor.RemovedTargetCount();
    if (runRemovedCount >= 0 && removed > runRemovedCount) {
        Say("flag removed, " + std::to_string(removed) + " of " +
            std::to_string(removed + monitor.remainingTargetCount()));
    }
    runRemovedCount = removed;
}

AutoplayBot::Pace AutoplayBot::PlayResults(ChallengeFinishedScreen& screen) {
    if (!hasResults) {
        hasResults = true;
        PrintResults(screen);
        outcome->hasFinished = true;
        if (!options.isStaying) {
            Engine::Application::Quit();
        }
    }
    return Pace::Waiting;
}

void AutoplayBot::PrintResults(ChallengeFinishedScreen& screen) {
    if (IsShown(screen.successContainer.Get())) {
        Say("group time: " + TextOf(screen.successText));
    } else {
        Say("group time: --:-- (" + TextOf(screen.failText) + ")");
    }
    std::string removed = "?";
    if (const WaitingScreen* room = Find(waitingScreen)) {
        removed = TextOf(room->targetProgressText);
    }
    Say("removed targets: " + removed);
    std::string list;
    for (const auto& row : screen.GroupResultWidgets()) {
        if (const UI::Widgets::GroupResultWidget* widget = row.Get()) {
            list += (list.empty() ? "" : " | ") + TextOf(widget->groupIndexText) + " " +
                    TextOf(widget->groupNameText) + " " + TextOf(widget->completionTimeText);
        }
    }
    Say("high scores: " + (list.empty() ? std::string("none") : list));
}

void AutoplayBot::NoticeScreen(GameScreen* screen) {
    const std::string name = screen != nullptr ? screen->TypeName() : std::string();
    if (name == screenName) {
        return;
    }
    if (screenName == "GameplayScreen") {
        const HitCornerAssignment* area = PlayArea();
        if (const auto* monitor =
                area != nullptr ? area->GetComponent<ChallengeMonitor>() : nullptr) {
            ReportRemovedFlags(*monitor);
        }
    }
    screenName = name;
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

bool AutoplayBot::Type(Engine::UI::InputField* field, const std::string& text) {
    if (field == nullptr || field->text() == text) {
        return false;
    }
    field->SetTextAsTyped(text);
    WaitFor(REACTION_SECONDS);
    return true;
}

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
    if (!walker.HasPose()) {
        walker.Reset(player->Position(), player->Forward());
    }
    return true;
}

std::string AutoplayBot::GroupNameToCreate() const {
    const std::string base = options.CreateName.value_or(options.Name + "'s group");
    return groupNameTries == 0 ? base : base + " " + std::to_string(groupNameTries + 1);
}

void AutoplayBot::Say(const std::string& line) {
    std::ostream& stream = output != nullptr ? *output : std::cout;
    stream << "autoplay: " << line << std::endl;
}

void AutoplayBot::Fail(const std::string& reason) {
    hasGivenUp = true;
    outcome->Failure = reason;
    Say("failed: " + reason);
    Engine::Debug::LogError("Autoplay gave up: " + reason, this);
    Engine::Application::Quit();
}

} // namespace Autoplay
