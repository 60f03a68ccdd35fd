/*
 * Shows the group and keeps its member rows, progress texts and the place under the list up to
 * date. Activate sets the phase, then UpdateGroup matches the rows to the members, and
 * UpdatePlayerVisuals looks up a row by identifier to refresh it in between. Scan info, run
 * summary and join code share one place: the methods that affect it change isScanInfoShown or
 * runSummaryShownAt and then let ShowBelowList decide. Update ends the summary and the "Copied"
 * caption when their time has passed.
 */
#include "screens/WaitingScreen.h"

#include "common/StringHelper.h"
#include "engine/Clipboard.h"
#include "engine/Culture.h"
#include "engine/Debug.h"
#include "engine/JoinLink.h"
#include "engine/Time.h"
#include "engine/ui/QrCode.h"
#include "engine/ui/RectTransform.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "screens/InvokeCallback.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

void SetLabel(const Engine::ObjectRef<Engine::UI::Text>& label, std::string text) {
    if (Engine::UI::Text* live = label.Get()) {
        live->SetText(std::move(text));
    }
}

void SetShown(const Engine::ObjectRef<Engine::GameObject>& object, bool isShown) {
    if (Engine::GameObject* live = object.Get()) {
        live->SetActive(isShown);
    }
}

// Takes references to components and switches the whole object the component sits on. References
// to a GameObject pick the plain overload above.
template <class T>
void SetShown(const Engine::ObjectRef<T>& component, bool isShown) {
    if (T* live = component.Get()) {
        live->gameObject().SetActive(isShown);
    }
}

} // namespace

std::shared_ptr<GameScreen::GameScreenState> WaitingScreen::Initialize() {
    // The locator captures no pointer; it looks the instance up whenever it is called.
    IWaitingRoomScreen::SetLocator(
        []() -> IWaitingRoomScreen* { return WaitingScreen::Instance(); });
    return GameScreenSingleton::Initialize();
}

void WaitingScreen::Awake() {
    // The template stays hidden and serves as the model for place and parent; the copies are
    // switched on one by one in CopyTemplateRow.
    SetShown(playerWidgetTemplate, false);
    SetLabel(groupTimeText, std::string());
}

void WaitingScreen::Activate(std::function<void()> onScanButton,
                             std::function<void()> onLeaveButton) {
    const std::shared_ptr<::Group>& group = GroupConnection::Instance().Group();
    // Both come from other players, through the server: text, never markup.
    if (Engine::UI::Text* label = groupNameText.Get()) {
        label->SetLiteralText(group ? group->GroupName : std::string());
    }
    // Without a group the key is empty: the label then reads just "#" and ShowJoinCode clears the
    // code.
    const std::string key = group ? group->GroupKey : std::string();
    if (Engine::UI::Text* label = groupKeyText.Get()) {
        label->SetLiteralText("#" + key);
    }
    ShowJoinCode(key);
    onLeaveButtonCallback = std::move(onLeaveButton);
    if (Engine::UI::Button* button = leaveButton.Get()) {
        button->gameObject().SetActive(static_cast<bool>(onLeaveButtonCallback));
    }

    // Read before the callback is moved away below, because a moved-from std::function has no
    // specified content.
    const bool hasScanButton = static_cast<bool>(onScanButton);
    if (hasScanButton) {
        // Must precede ShowScanInfo, which decides from this value what lies under the list.
        // Without a scan callback the value is kept, so a summary just started stays for the rest
        // of its time.
        runSummaryShownAt = -1.0F; // before the scan: no run of this group yet
    }
    onScanButtonCallback = std::move(onScanButton);
    ShowScanInfo(false);
    SetShown(background, hasScanButton);

    if (hasScanButton) {
        const RunData& runData = RunData::Instance();
        SetLabel(challengeDescriptionText,
                 "<b><color=" + challengeTextColorCode + ">Challenge:</color></b> reach " +
                     std::to_string(runData.TargetGoal) + " flags in " +
                     Engine::Culture::Current().FormatNumber(runData.TimeLimit) + " seconds!");
        SetLabel(groupTimeText, std::string());
        // Written here because UpdateProgressVisuals ignores a count of zero and would leave an
        // earlier count standing.
        SetLabel(targetProgressText, "0/" + std::to_string(runData.TargetGoal));
        if (Engine::UI::Button* button = prepareButton.Get()) {
            button->SetInteractable(true);
        }
    } else {
        SetLabel(challengeDescriptionText, std::string());
    }
    GameScreen::Activate();
}

void WaitingScreen::UpdateGroup(std::span<const std::shared_ptr<PlayerData>> playerData) {
    // Rows are kept by member and refreshed in place: a change of the
    // membership builds only the rows of new members and removes only those
    // of members who left.
    std::unordered_map<std::uint16_t, Engine::ObjectRef<PlayerInfoWidget>> rows;
    // From here on the optional holds a map, even for an empty group; before the first update it
    // holds none.
    if (!playerWidgets) {
        playerWidgets.emplace();
    }
    bool hasLocal = false;
    const std::uint16_t localIdentifier = RunData::Instance().PlayerID;
    // A row's position is the number of other members placed so far, so empty entries, repeats and
    // the local member leave no gap. With local identifier 2 and members 1, 2, 3, member 1 gets
    // index 0 and member 3 index 1.
    for (const std::shared_ptr<PlayerData>& member : playerData) {
        if (!member) {
            continue;
        }
        if (member->Identifier == localIdentifier) {
            hasLocal = true;
            SetShown(localPlayerWidget, true);
            if (PlayerInfoWidget* local = localPlayerWidget.Get()) {
                local->Show(*member, 0.0F);
            }
            continue;
        }
        // The first entry of an identifier wins; a repeat would otherwise take the same row and
        // move it.
        if (rows.contains(member->Identifier)) {
            continue;
        }
        PlayerInfoWidget* row = nullptr;
        if (const auto found = playerWidgets->find(member->Identifier);
            found != playerWidgets->end()) {
            // Yields nullptr when the row's object has been destroyed meanwhile; a new copy is
            // then built below.
            row = found->second.Get();
        }
        if (row != nullptr) {
            // A kept row is moved too, since members ahead of it may have left.
            PlaceRow(*row, rows.size());
        } else {
            row = CopyTemplateRow(rows.size(), member->Identifier);
        }
        // A member whose row could not be built stays out of the map, and the next member takes
        // the index.
        if (row != nullptr) {
            row->Show(*member, 0.0F);
            rows[member->Identifier] = row;
        }
    }
    // The old map is still in place here: whatever it holds that the new one lacks belongs to a
    // member who left. Replacing it first would lose track of those rows.
    for (const auto& [identifier, row] : *playerWidgets) {
        PlayerInfoWidget* live = row.Get();
        if (live != nullptr && !rows.contains(identifier)) {
            // Hidden at once: the object itself goes at the end of the frame.
            live->gameObject().SetActive(false);
            scene().Destroy(live->gameObject());
        }
    }
    *playerWidgets = std::move(rows);
    if (!hasLocal) {
        SetShown(localPlayerWidget, false);
    }

    // The map holds the others, so one is added for the local member: three rows give "4/4".
    SetLabel(playerCountText,
             std::to_string(playerWidgets->size() + 1) + "/" + std::to_string(ROOM_SIZE));
}

// Anchors, pivot and size are copied along with the position, because an anchored position means a
// different place under other anchors. The offset is counted from the template, not from the
// previous row: with the default step, index 2 lies 240 pixels below it. If either transform is
// missing, the row stays where it is.
void WaitingScreen::PlaceRow(PlayerInfoWidget& row, std::size_t index) const {
    const PlayerInfoWidget* templateRow = playerWidgetTemplate.Get();
    auto* placed = row.GetComponent<Engine::UI::RectTransform>();
    const auto* original =
        templateRow != nullptr ? templateRow->GetComponent<Engine::UI::RectTransform>() : nullptr;
    if (placed == nullptr || original == nullptr) {
        return;
    }
    const float steps = static_cast<float>(index);
    placed->AnchorMin = original->AnchorMin;
    placed->AnchorMax = original->AnchorMax;
    placed->Pivot = original->Pivot;
    placed->SizeDelta = original->SizeDelta;
    placed->AnchoredPosition = {original->AnchoredPosition.x + playerWidgetStep.x * steps,
                                original->AnchoredPosition.y + playerWidgetStep.y * steps};
}

PlayerInfoWidget* WaitingScreen::CopyTemplateRow(std::size_t index, std::uint16_t identifier) {
    PlayerInfoWidget* templateRow = playerWidgetTemplate.Get();
    if (templateRow == nullptr || !playerWidgetBuilder) {
        Engine::Debug::LogWarning("WaitingScreen has no template row to copy", this);
        return nullptr;
    }
    Engine::GameObject& copy =
        scene().Instantiate(playerWidgetBuilder, templateRow->gameObject().parent());
    copy.SetName("Player" + std::to_string(identifier));
    // Switched on explicitly, whatever state the builder leaves the copy in.
    copy.SetActive(true);
    PlayerInfoWidget* row = copy.GetComponent<PlayerInfoWidget>();
    if (row == nullptr) {
        Engine::Debug::LogWarning("The copied player row has no PlayerInfoWidget", this);
        // Without its component the copy could not be filled or tracked in the map, so it is
        // removed again.
        scene().Destroy(copy);
        return nullptr;
    }
    PlaceRow(*row, index);
    return row;
}

// The own player is handled first and returns even without a widget, so the warning below concerns
// other members: an unknown identifier, a row that is gone, or no UpdateGroup yet.
void WaitingScreen::UpdatePlayerVisuals(const PlayerData& playerData, float runTimeLimit) {
    if (playerData.Identifier == RunData::Instance().PlayerID) {
        // The own row never counts down: the run screen shows the own time.
        if (PlayerInfoWidget* local = localPlayerWidget.Get()) {
            local->Show(playerData, 0.0F);
        }
        return;
    }
    if (playerWidgets) {
        const auto found = playerWidgets->find(playerData.Identifier);
        if (found != playerWidgets->end()) {
            if (PlayerInfoWidget* row = found->second.Get()) {
                row->Show(playerData, runTimeLimit);
                return;
            }
        }
    }
    Engine::Debug::LogWarning("Player widget not found for player " + playerData.Name +
                                  ". Failed to update player info for this player!",
                              this);
}

// Values of zero or less leave the label as it is: the last remaining time stays readable at the
// end, and "0/" with the goal stays until the first flag is removed.
void WaitingScreen::UpdateProgressVisuals(std::int32_t removedTargets, float remainingTime) {
    if (remainingTime > 0.0F) {
        SetLabel(groupTimeText,
                 "Remaining time: " + Common::StringHelper::GetTimerText(remainingTime, 0));
    }
    if (removedTargets > 0) {
        SetLabel(targetProgressText, std::to_string(removedTargets) + "/" +
                                         std::to_string(RunData::Instance().TargetGoal));
    }
}

void WaitingScreen::HideScanInfoContainer() {
    ShowScanInfo(false);
}

void WaitingScreen::Button_StartScanning() {
    if (Engine::UI::Button* button = prepareButton.Get()) {
        // Disabled before the callback so that a second press cannot start the scan again;
        // Activate with a scan callback enables it again.
        button->SetInteractable(false);
    }
    // Shown before the callback runs, so a callback that hides the info at once has the last word.
    ShowScanInfo(true);
    InvokeCallback(onScanButtonCallback);
}

void WaitingScreen::Button_CopyGroupKey() {
    if (const Engine::UI::Text* label = groupKeyText.Get()) {
        Engine::Clipboard::SetText(label->text());
        if (Engine::UI::Text* caption = copyButtonLabel.Get()) {
            caption->SetText(copiedText);
        }
        // A further press restarts the time: with presses at 10.0 and 11.5 and the default 2
        // seconds, the caption changes back after 13.5.
        copiedAt = Engine::Time::time();
    }
}

void WaitingScreen::Button_Leave() {
    InvokeCallback(onLeaveButtonCallback);
}

void WaitingScreen::Update() {
    if (runSummaryShownAt >= 0.0F && Engine::Time::time() - runSummaryShownAt > runSummarySeconds) {
        // Reset before ShowBelowList, which would otherwise still find a summary to show. A
        // negative value also keeps this branch from running again in the next frame.
        runSummaryShownAt = -1.0F;
        ShowBelowList();
    }
    if (copiedAt >= 0.0F && Engine::Time::time() - copiedAt > copiedSeconds) {
        copiedAt = -1.0F;
        if (Engine::UI::Text* caption = copyButtonLabel.Get()) {
            caption->SetText(copyText);
        }
    }
}

void WaitingScreen::ShowScanInfo(bool isShown) {
    isScanInfoShown = isShown;
    ShowBelowList();
}

void WaitingScreen::ShowBelowList() {
    // Scan info covers the summary without stopping its clock. If it is hidden 3 seconds into a
    // summary of 4, the summary returns for the last second.
    const bool isSummaryShown = !isScanInfoShown && runSummaryShownAt >= 0.0F;
    SetShown(waitForScanInfoContainer, isScanInfoShown);
    SetShown(runSummaryContainer, isSummaryShown);
    if (Engine::UI::ModuleGrid* grid = joinCode.Get()) {
        // The parent is the card around the code, so the background and caption go with it.
        if (Engine::GameObject* card = grid->gameObject().parent()) {
            card->SetActive(!isScanInfoShown && !isSummaryShown);
        }
    }
}

void WaitingScreen::ShowRunSummary(int removed, int total, float time) {
    // The outcome follows from the counts, not from the time: 3 of 4 is a run out of time, 4 of 4
    // a full success.
    const bool isTimeUp = removed < total;
    if (Engine::UI::Text* label = runSummaryTitle.Get()) {
        label->SetText(isTimeUp ? timeUpText : allFlagsText);
        label->TextColor = isTimeUp ? timeUpColor : allFlagsColor;
    }
    if (Engine::UI::Text* label = runSummaryDetail.Get()) {
        // An infinite, undefined or negative time is shown as zero.
        const float seconds = std::isfinite(time) ? std::max(time, 0.0F) : 0.0F;
        label->SetText(std::to_string(removed) + "/" + std::to_string(total) + " flags in " +
                       Engine::Culture::Current().FormatFixed(seconds, 1) + " s");
    }
    // Set before ShowBelowList, which reads it. A later call restarts the full display time.
    runSummaryShownAt = Engine::Time::time();
    ShowBelowList();
}

void WaitingScreen::ShowJoinCode(const std::string& groupKey) {
    Engine::UI::ModuleGrid* grid = joinCode.Get();
    if (grid == nullptr) {
        return;
    }
    // An empty key is not encoded, as its link would lead to no group.
    const std::optional<Engine::UI::QrCode> code =
        groupKey.empty() ? std::nullopt
                         : Engine::UI::QrCode::Encode(Engine::JoinLink::For(groupKey));
    if (!code) {
        // Covers both a missing key and a failed encoding, so the code of an earlier group does
        // not stay on screen.
        grid->Clear();
        return;
    }
    grid->SetModules(code->Side, code->Modules);
}
