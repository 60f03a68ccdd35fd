#include "ar/ARTarget.h"
#include "ar/AreaCorner.h"
#include "ar/ChallengeMonitor.h"
#include "ar/HitCornerAssignment.h"
#include "ar/PlayerController.h"
#include "autoplay/AutoplayBot.h"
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

// The bot's play on the floor: the area, its corners, the runs and the results.

namespace Autoplay {

using namespace ScreenReading;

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
        Say("group time: --:--.-- (" + TextOf(screen.failText) + ")");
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

} // namespace Autoplay
