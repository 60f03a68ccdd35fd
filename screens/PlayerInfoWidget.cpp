/*
 * Fills one row of labels from a member's data and counts a running member's time down frame by
 * frame. Show sets the remaining time; Update lowers it and rewrites the time label until it
 * reaches zero.
 */
#include "screens/PlayerInfoWidget.h"

#include "engine/Culture.h"
#include "engine/Time.h"
#include "protocol/packets/EnumNames.h"

#include <algorithm>
#include <string>

using NorvanePacketLibrary::Packets::PlayerState;

namespace {

void SetLabel(const Engine::ObjectRef<Engine::UI::Text>& label, std::string text) {
    if (Engine::UI::Text* live = label.Get()) {
        live->SetText(std::move(text));
    }
}

} // namespace

void PlayerInfoWidget::Show(const PlayerData& player, float runTimeLimit) {
    if (Engine::UI::Text* label = nameText.Get()) {
        label->SetLiteralText(player.Name); // typed by another player
    }
    SetLabel(startNumberText, std::to_string(player.StartIndex));
    SetLabel(playerStateText, NorvanePacketLibrary::Packets::ToString(player.State));
    const auto stateIndex = static_cast<std::size_t>(player.State);
    // Both colour arrays have the same length, so one check covers both; a negative state would
    // become a huge index and fail it too.
    if (stateIndex < stateColors.size()) {
        if (Engine::UI::Panel* badge = stateBadge.Get()) {
            badge->BackgroundColor = stateColors[stateIndex];
        }
        if (Engine::UI::Text* label = playerStateText.Get()) {
            label->TextColor = stateTextColors[stateIndex];
        }
    }

    // Each Show replaces the count, so a repeated call for a running member starts again from the
    // limit given.
    remainingRunTime = player.State == PlayerState::Running ? runTimeLimit : 0.0F;

    SetLabel(targetInfoText, player.RunTargetLimit != 0
                                 ? std::to_string(player.RemovedTargets) + "/" +
                                       std::to_string(player.RunTargetLimit)
                                 : std::string("-"));
    SetLabel(lastTimeText, runTimeLimit == 0.0F && player.LastRunTime > 0.0F
                               ? Engine::Culture::Current().FormatNumber(player.LastRunTime)
                               : std::string("-"));
}

void PlayerInfoWidget::Update() {
    // Negated so that NaN ends here as well.
    if (!(remainingRunTime > 0.0F)) {
        return;
    }
    // The clamp makes the last step land on exactly zero; that text then stays until the next
    // Show.
    remainingRunTime = std::max(remainingRunTime - Engine::Time::deltaTime(), 0.0F);
    SetLabel(lastTimeText, Engine::Culture::Current().FormatFixed(remainingRunTime, 1));
}
