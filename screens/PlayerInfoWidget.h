#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "group/PlayerData.h"

#include <array>

// One member's row in the waiting room: name, start number, state, flags of
// the current run and the last run time, or the remaining time while the
// member runs. Numbers use the device's number format. Main loop only.
//
// Widgets (made by WaitingScreenBuilder::BuildPlayerInfoWidget):
//   <row>                     this component, with the row's panel
//   <row>/StartNumberText     Text: startNumberText
//   <row>/NameText            Text: nameText
//   <row>/PlayerStateText     Text: playerStateText, on its Panel: stateBadge
//   <row>/TargetInfoText      Text: targetInfoText
//   <row>/LastTimeText        Text: lastTimeText
class PlayerInfoWidget : public Engine::Component {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> nameText;
    Engine::ObjectRef<Engine::UI::Text> startNumberText;
    Engine::ObjectRef<Engine::UI::Text> playerStateText;
    Engine::ObjectRef<Engine::UI::Text> lastTimeText;
    Engine::ObjectRef<Engine::UI::Text> targetInfoText;
    // The badge behind the state's word and its colours, by PlayerState
    // (Idle, Scanning, Ready, Running); a state outside keeps the badge as it is.
    Engine::ObjectRef<Engine::UI::Panel> stateBadge;
    std::array<Engine::Color, 4> stateColors{};
    std::array<Engine::Color, 4> stateTextColors{};

    // Fills the row from `player`. A running member with a positive
    // runTimeLimit (seconds) counts down from it, starting with the next
    // frame; otherwise the row shows the last run time, or "-" without one.
    void Show(const PlayerData& player, float runTimeLimit);

    // Seconds left of the member's run as the row counts it; 0 when the row
    // does not count down.
    float RemainingRunTime() const { return remainingRunTime; }

protected:
    void Update() override;

private:
    float remainingRunTime{0.0F}; // seconds
};
