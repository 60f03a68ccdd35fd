#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ModuleGrid.h"
#include "engine/ui/Text.h"
#include "group/IWaitingRoomScreen.h"
#include "screens/GameScreenSingleton.h"
#include "screens/PlayerInfoWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

// The group's waiting room: name and key, the challenge, the group's
// progress and one row per member. Used before scanning (activated with the
// scan callback: background shown, prepare button live) and while waiting
// for the own run and watching the others (activated without one: no
// challenge sentence, no background). The group connection keeps the rows
// current through IWaitingRoomScreen. Main loop only.
//
// The other members' rows are copies of the template row, built with
// playerWidgetBuilder into the template's parent and laid out from the
// template's place downwards, playerWidgetStep apart, in member order; each
// copy is named "Player" + the member's identifier ("Player7"). A row lives
// as long as its member is in the group: UpdateGroup refreshes and moves
// the rows it has, and builds or removes only those of members who came or
// went. The local member's row is a fixed object that is only shown and
// hidden.
//
// Widgets (made by WaitingScreenBuilder::BuildWaitingScreen):
//   WaitingScreen                             this component, with the panel
//   WaitingScreen/Background                  object: background
//   WaitingScreen/HeaderCard                  the card behind the header (readable
//                                             over the camera view)
//   WaitingScreen/GroupNameText               Text: groupNameText
//   WaitingScreen/GroupKeyText                Text: groupKeyText
//   WaitingScreen/CopyKeyButton               Button -> Button_CopyGroupKey; its
//                                             Label says "Copied" for a moment
//   WaitingScreen/JoinCodeCard                the card behind the join code
//   WaitingScreen/JoinCodeCard/JoinCode       ModuleGrid: joinCode, the join link as a QR code
//   WaitingScreen/JoinCodeCard/JoinCaption    Text: its caption
//   WaitingScreen/LeaveButton                 Button -> Button_Leave
//   WaitingScreen/RunSummary                  runSummaryContainer, in the join code's
//                                             place for a moment after the own run
//   WaitingScreen/RunSummary/TitleText        Text: runSummaryTitle ("Time's up!")
//   WaitingScreen/RunSummary/DetailText       Text: runSummaryDetail ("4/4 flags in 44.6 s")
//   WaitingScreen/ChallengeDescriptionText    Text: challengeDescriptionText
//   WaitingScreen/PlayerCountText             Text: playerCountText
//   WaitingScreen/GroupTimeText               Text: groupTimeText
//   WaitingScreen/TargetProgressText          Text: targetProgressText
//   WaitingScreen/PlayersCaption, …/FlagsCaption          Text: the numbers' captions
//   WaitingScreen/StateColumnCaption, …/FlagsColumnCaption, …/TimeColumnCaption
//                                             Text: captions over the rows' columns
//   WaitingScreen/PlayerList/LocalPlayer      PlayerInfoWidget: localPlayerWidget,
//                                             marked by …/AccentBar and …/YouText
//   WaitingScreen/PlayerList/PlayerTemplate   PlayerInfoWidget: playerWidgetTemplate
//   WaitingScreen/PlayerList/Player<id>       PlayerInfoWidget: the copies
//   WaitingScreen/PrepareButton               Button -> Button_StartScanning
//   WaitingScreen/WaitForScanInfoContainer    object: waitForScanInfoContainer, in
//                                             the join code's place while shown
//   WaitingScreen/WaitForScanInfoContainer/InfoText   Text
// (the rows' own widgets: see PlayerInfoWidget.h)
class WaitingScreen : public GameScreenSingleton<WaitingScreen>, public IWaitingRoomScreen {
public:
    // The places in a group: the denominator of the player count.
    static constexpr std::uint8_t ROOM_SIZE = 4;

    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> background;
    Engine::ObjectRef<Engine::UI::Text> groupNameText;
    Engine::ObjectRef<Engine::UI::Text> groupKeyText;
    Engine::ObjectRef<Engine::UI::Text> challengeDescriptionText;
    Engine::ObjectRef<Engine::UI::Text> playerCountText;
    Engine::ObjectRef<Engine::UI::Text> groupTimeText;
    Engine::ObjectRef<Engine::UI::Text> targetProgressText;
    std::string challengeTextColorCode; // as the colour tag takes it: "#FFAA00"
    Engine::ObjectRef<Engine::UI::Button> prepareButton;
    Engine::ObjectRef<Engine::UI::Button> leaveButton;
    Engine::ObjectRef<Engine::UI::Text> copyButtonLabel;
    std::string copyText{"Copy"};
    std::string copiedText{"Copied"};
    float copiedSeconds{2.0F}; // how long the button says it copied
    // The group's join link (JoinLink) as a QR code.
    Engine::ObjectRef<Engine::UI::ModuleGrid> joinCode;
    Engine::ObjectRef<Engine::GameObject> runSummaryContainer;
    Engine::ObjectRef<Engine::UI::Text> runSummaryTitle;
    Engine::ObjectRef<Engine::UI::Text> runSummaryDetail;
    std::string timeUpText{"Time's up!"};
    std::string allFlagsText{"All flags removed!"};
    Engine::Color timeUpColor{0.0F, 0.0F, 0.0F, 1.0F};
    Engine::Color allFlagsColor{0.0F, 0.0F, 0.0F, 1.0F};
    float runSummarySeconds{4.0F}; // game time it stays after the run's end
    Engine::ObjectRef<Engine::GameObject> waitForScanInfoContainer;
    Engine::ObjectRef<PlayerInfoWidget> localPlayerWidget;
    Engine::ObjectRef<PlayerInfoWidget> playerWidgetTemplate;
    // Builds one copy of the template row under the given parent and returns
    // the copy's object, which carries its PlayerInfoWidget.
    Engine::Template playerWidgetBuilder;
    // From one row's anchored position to the next one's, reference pixels.
    Engine::Vector2 playerWidgetStep{0.0F, -120.0F};

    // Registers this screen with the group connection as well.
    std::shared_ptr<GameScreenState> Initialize() override;

    // Fills the header from the group connection's group and shows the
    // screen. With onScanButton: the before-scanning phase (challenge
    // sentence, empty time, "0/" + goal, prepare button live, background
    // shown). Without: the challenge sentence is emptied, background hidden,
    // time and progress keep their texts. The leave button shows only with
    // onLeaveButton.
    void Activate(std::function<void()> onScanButton, std::function<void()> onLeaveButton = {});

    void UpdateGroup(std::span<const std::shared_ptr<PlayerData>> playerData) override;
    void UpdatePlayerVisuals(const PlayerData& playerData, float runTimeLimit) override;
    void UpdateProgressVisuals(std::int32_t removedTargets, float remainingTime) override;
    void HideScanInfoContainer();
    // How the own run went, from its end for runSummarySeconds: removed of
    // total flags in time seconds; the run ended at its limit unless every
    // flag was removed.
    void ShowRunSummary(int removed, int total, float time);
    bool IsShowingRunSummary() const { return runSummaryShownAt >= 0.0F; }

    void Button_StartScanning();
    // Puts the key label's text ("#" and the key) on the clipboard; the
    // button says so for copiedSeconds.
    void Button_CopyGroupKey();
    void Button_Leave();

    // The other members' rows by identifier; none before the first UpdateGroup.
    const std::optional<std::unordered_map<std::uint16_t, Engine::ObjectRef<PlayerInfoWidget>>>&
    PlayerWidgets() const {
        return playerWidgets;
    }

protected:
    void Awake() override;
    void Update() override;

private:
    // A new copy of the template row at list position `index` (0: the
    // template's own place); nullptr without a builder.
    PlayerInfoWidget* CopyTemplateRow(std::size_t index, std::uint16_t identifier);
    // Moves a row to list position `index`.
    void PlaceRow(PlayerInfoWidget& row, std::size_t index) const;

    std::optional<std::unordered_map<std::uint16_t, Engine::ObjectRef<PlayerInfoWidget>>>
        playerWidgets;
    void ShowJoinCode(const std::string& groupKey);
    void ShowScanInfo(bool isShown);

    std::function<void()> onScanButtonCallback;
    std::function<void()> onLeaveButtonCallback;
    // Who has the place under the list: the wait for the scan, the run's
    // summary or the join code, in that order.
    void ShowBelowList();

    float copiedAt{-1.0F};          // game time of the last copy; < 0: the button says copyText
    float runSummaryShownAt{-1.0F}; // game time; < 0: no summary
    bool isScanInfoShown{false};
};
