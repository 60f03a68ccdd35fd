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

// The bot's play from the first screen to the waiting room.

namespace Autoplay {

using namespace ScreenReading;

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
        return Pace::Acting;
    }
    // Not pressed: off while the connection is being made anew.
    return Pace::Waiting;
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
        return Pace::Acting;
    }
    // Not pressed: off while the connection is being made anew.
    return Pace::Waiting;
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

} // namespace Autoplay
