/*
 * Shows the lobby's texts and passes button presses to the callbacks of the latest Activate.
 * Activate puts up the loading text, which SetFutureEventInfo or SetActiveEventInfo then replaces.
 * Both build their sentence from GetEventNameText and GetTimeText, which return tagged text, and
 * write it through SetChallengeInfo.
 */
#include "screens/HomeScreen.h"

#include "common/StringHelper.h"
#include "engine/ui/RichText.h"
#include "group/Persistence.h"
#include "screens/InvokeCallback.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// An integer, so that GetTimeText can take whole minutes and their remainder; the hours constant
// is a double because WholeHours needs the fraction before rounding.
constexpr std::int64_t TICKS_PER_MINUTE = Support::DateTime::TICKS_PER_SECOND * 60;
constexpr double TICKS_PER_HOUR = static_cast<double>(TICKS_PER_MINUTE) * 60.0;

// Decimal, with a "0" in front of a single character ("7" -> "07", "-7"
// and "123" stay as they are).
std::string TwoCharacterText(std::int64_t value) {
    std::string text = std::to_string(value);
    if (text.size() == 1) {
        text.insert(text.begin(), '0');
    }
    return text;
}

// The span's total hours in single precision, rounded down; saturated at the
// 32-bit range, which no real span reaches.
std::int64_t WholeHours(Support::TimeSpan span) {
    const float hours =
        std::floor(static_cast<float>(static_cast<double>(span.count()) / TICKS_PER_HOUR));
    constexpr auto LOWEST = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    // The largest 32-bit value has no exact float and rounds up to 2147483648, so anything below
    // HIGHEST is within the range.
    constexpr auto HIGHEST = static_cast<float>(std::numeric_limits<std::int32_t>::max());
    if (!(hours > LOWEST)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (!(hours < HIGHEST)) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int64_t>(hours);
}

} // namespace

void HomeScreen::Activate(std::function<void()> onJoinGroupButtonPressed,
                          std::function<void()> onCreateGroupButtonPressed) {
    onJoinGroupButtonCallback = std::move(onJoinGroupButtonPressed);
    onCreateGroupButtonCallback = std::move(onCreateGroupButtonPressed);
    if (Engine::UI::Text* label = nameText.Get()) {
        label->SetLiteralText(Persistence::Username());
    }
    // Set before the screen is shown, so that event text from an earlier visit does not appear.
    SetChallengeInfo(LOADING_TEXT);
    // Named with its class because the two-parameter Activate hides the base's.
    GameScreen::Activate();
}

void HomeScreen::SetFutureEventInfo(const std::optional<std::string>& eventName,
                                    const Support::DateTime& challengeStart,
                                    Support::TimeSpan remainingTime) {
    SetChallengeInfo("No active event. Next event=\n" + GetEventNameText(eventName) +
                     " on: " + std::to_string(challengeStart.Day()) + "/" +
                     std::to_string(challengeStart.Month()) + "/" +
                     std::to_string(challengeStart.Year()) + "\n" + GetTimeText(remainingTime) +
                     " until the event starts!");
}

void HomeScreen::SetActiveEventInfo(const std::optional<std::string>& eventName,
                                    Support::TimeSpan remainingTime) {
    SetChallengeInfo("Event " + GetEventNameText(eventName) + " has started!\n" +
                     GetTimeText(remainingTime) + " until the event ends");
}

// Capitalising runs before escaping, so that it acts on the name's own first character and not on
// something the escaping put there.
std::string HomeScreen::GetEventNameText(const std::optional<std::string>& eventName) const {
    // The organiser's name for the event is text inside this label's tags.
    return "<color=" + eventNameColorCode + "><b>" +
           Engine::RichText::Escape(
               Common::StringHelper::CapitalizeFirstChar(eventName).value_or(std::string())) +
           "</b></color>";
}

std::string HomeScreen::GetTimeText(Support::TimeSpan timeSpan) const {
    // The minutes component truncates toward zero, as the span's own does.
    const std::int64_t minutes = (timeSpan.count() / TICKS_PER_MINUTE) % 60;
    // For 1565 minutes the hours come to 26 and the remainder to 5, shown as "26:05h".
    return "<color=" + challengeHoursColorCode + "><b>" + TwoCharacterText(WholeHours(timeSpan)) +
           ":" + TwoCharacterText(minutes) + "h</b></color>";
}

void HomeScreen::Button_JoinGroup() {
    InvokeCallback(onJoinGroupButtonCallback);
}

void HomeScreen::Button_CreateGroup() {
    InvokeCallback(onCreateGroupButtonCallback);
}

// This label interprets tags, so outside text must be escaped before it gets here, as
// GetEventNameText does.
void HomeScreen::SetChallengeInfo(std::string text) {
    if (Engine::UI::Text* label = challengeInfoText.Get()) {
        label->SetText(std::move(text));
    }
}
