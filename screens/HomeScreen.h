#pragma once

#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"
#include "screens/GameScreenSingleton.h"
#include "support/DateTime.h"

#include <functional>
#include <optional>
#include <string>

// The lobby's first screen: the player's name, the current or next event,
// and the ways to join or create a group. Driven by the lobby state. Texts
// carry rich-text tags for colour and bold. Main loop only.
//
// Widgets (made by ScreenBuilder::BuildHomeScreen):
//   HomeScreen                       this component, with the panel
//   HomeScreen/NameText              Text: nameText
//   HomeScreen/ChallengeInfoText     Text: challengeInfoText
//   HomeScreen/JoinGroupButton       Button -> Button_JoinGroup
//   HomeScreen/CreateGroupButton     Button -> Button_CreateGroup
class HomeScreen : public GameScreenSingleton<HomeScreen> {
public:
    static constexpr const char* LOADING_TEXT = "Loading event data...";

    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> challengeInfoText;
    Engine::ObjectRef<Engine::UI::Text> nameText;
    std::string challengeHoursColorCode; // as the colour tag takes it: "#FFAA00"
    std::string eventNameColorCode;

    // Keeps the callbacks, shows the stored user name and the loading text,
    // and shows the screen.
    void Activate(std::function<void()> onJoinGroupButtonPressed,
                  std::function<void()> onCreateGroupButtonPressed);

    // challengeStart is printed as day/month/year as passed in (UTC, not
    // converted); remainingTime is the time until the start.
    void SetFutureEventInfo(const std::optional<std::string>& eventName,
                            const Support::DateTime& challengeStart,
                            Support::TimeSpan remainingTime);
    // remainingTime is the time until the end (negative once it has ended).
    void SetActiveEventInfo(const std::optional<std::string>& eventName,
                            Support::TimeSpan remainingTime);

    // The name, first character capitalised, in bold and eventNameColorCode;
    // an absent or empty name gives empty text inside the tags.
    std::string GetEventNameText(const std::optional<std::string>& eventName) const;
    // "HH:MMh" in bold and challengeHoursColorCode: the whole span in hours
    // (so beyond 23), then the minutes component, each at least two characters.
    std::string GetTimeText(Support::TimeSpan timeSpan) const;

    void Button_JoinGroup();
    void Button_CreateGroup();

private:
    void SetChallengeInfo(std::string text);

    std::function<void()> onJoinGroupButtonCallback;
    std::function<void()> onCreateGroupButtonCallback;
};
