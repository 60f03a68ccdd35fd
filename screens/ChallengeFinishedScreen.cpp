/*
 * Fills the results screen from the server's data and the client's own view of the group. Both
 * activation methods choose the visible version, write its text, and then share one path that
 * stores the home callback, rebuilds the high-score rows and shows the screen. The group's flags
 * and the members' lines are not part of that path; they are filled by separate calls, with
 * MemberResults preparing the lines that ShowMembers displays. Widgets are reached through
 * references that may be empty, and an empty label is skipped without holding up the rest.
 */
#include "screens/ChallengeFinishedScreen.h"

#include "common/StringHelper.h"
#include "engine/Debug.h"
#include "engine/ui/RectTransform.h"
#include "group/GroupConnection.h"
#include "group/ServerNumbers.h"
#include "screens/InvokeCallback.h"

#include <algorithm>
#include <cmath>
#include <utility>

using UI::Widgets::GroupResultWidget;

void ChallengeFinishedScreen::ActivateSuccessVersion(float completionTime,
                                                     const Highscores& highscores,
                                                     std::function<void()> onHomeButtonPressed) {
    ShowVersion(true);
    if (Engine::UI::Text* label = successText.Get()) {
        // The time comes from the server; a bad one must not keep the
        // results from showing.
        label->SetText(std::isfinite(completionTime)
                           ? Common::StringHelper::GetTimerText(completionTime, 2)
                           : "--:--.--");
    }
    ShowListAndActivate(highscores, std::move(onHomeButtonPressed));
}

void ChallengeFinishedScreen::ActivateFailedVersion(int remainingTargets,
                                                    const Highscores& highscores,
                                                    std::function<void()> onHomeButtonPressed) {
    ShowVersion(false);
    if (Engine::UI::Text* label = failText.Get()) {
        // With the default size and 3 targets left the text is "There were <size=167%>3</size>
        // flags left!", so the label has to interpret rich text.
        label->SetText("There were <size=" + sizePercentage + ">" +
                       std::to_string(remainingTargets) + "</size> flags left!");
    }
    ShowListAndActivate(highscores, std::move(onHomeButtonPressed));
}

void ChallengeFinishedScreen::ShowListAndActivate(const Highscores& highscores,
                                                  std::function<void()> onHomeButtonPressed) {
    // The callback and the rows are in place before the screen is activated, so it does not appear
    // with the previous list or an old home action.
    onHomeButtonCallback = std::move(onHomeButtonPressed);
    ShowHighscores(highscores);
    GameScreen::Activate();
}

// Old rows go first, even when there is no template or no list to show, so a null list leaves the
// screen without rows.
void ChallengeFinishedScreen::ShowHighscores(const Highscores& highscores) {
    for (const Engine::ObjectRef<GroupResultWidget>& row : groupResultWidgets) {
        // A row may already have been destroyed elsewhere; its reference then yields null and
        // there is nothing left to remove.
        if (GroupResultWidget* live = row.Get()) {
            // Destruction waits for the end of the frame; hidden at once.
            live->gameObject().SetActive(false);
            scene().Destroy(live->gameObject());
        }
    }
    groupResultWidgets.clear();

    GroupResultWidget* templateRow = groupResultWidgetTemplate.Get();
    if (templateRow == nullptr) {
        Engine::Debug::LogWarning("No high-score row template is set", this);
        return;
    }
    // From here on the method must reach its last line, which hides the template again. That is
    // why a failed copy breaks out of the loop instead of returning.
    templateRow->gameObject().SetActive(true);
    if (highscores != nullptr) {
        // Counts only the entries that get a row, since the row height is derived from it. For A,
        // null, B the count is 2 and B gets rank 2, so null entries leave no gap in ranks or
        // positions.
        const auto count =
            static_cast<int>(std::count_if(highscores->begin(), highscores->end(),
                                           [](const auto& entry) { return entry != nullptr; }));
        const std::shared_ptr<::Group>& group = GroupConnection::Instance().Group();
        int rank = 0;
        for (const auto& entry : *highscores) {
            if (entry == nullptr) {
                continue;
            }
            ++rank;
            GroupResultWidget* row = CopyTemplateRow(rank, count);
            // The same builder makes every row, so one failure ends the list after a single
            // warning.
            if (row == nullptr) {
                break;
            }
            const std::string name = entry->GroupName.value_or("");
            row->Show(rank, name, entry->TotalTimeSeconds);
            // An entry without a name is shown as "", so an own group with an empty name must not
            // count as a match.
            row->SetOwnGroup(group != nullptr && !group->GroupName.empty() &&
                             group->GroupName == name);
            groupResultWidgets.emplace_back(row);
        }
    }
    templateRow->gameObject().SetActive(false);
}

void ChallengeFinishedScreen::ShowGroupFlags(std::int32_t removedTargets, std::int32_t targetGoal) {
    if (Engine::UI::Text* label = groupFlagsText.Get()) {
        label->SetText(std::to_string(removedTargets) + "/" + std::to_string(targetGoal));
    }
}

void ChallengeFinishedScreen::ShowMembers(const std::vector<MemberResult>& members) {
    // Runs over the rows, not the members, so that rows left from a longer list are hidden: with 5
    // rows and 3 members, the last two are switched off.
    for (std::size_t i = 0; i < memberRows.size(); ++i) {
        const MemberRow& row = memberRows[i];
        const bool isUsed = i < members.size();
        if (Engine::GameObject* object = row.Row.Get()) {
            object->SetActive(isUsed);
        }
        if (!isUsed) {
            continue;
        }
        const MemberResult& member = members[i];
        if (Engine::UI::Text* label = row.NameText.Get()) {
            label->SetLiteralText(member.Name); // chosen by the player
            label->TextColor = member.IsLocal ? localMemberColor : memberColor;
        }
        if (Engine::UI::Text* label = row.FlagsText.Get()) {
            // A dash stands for an unknown count; a known count of none shows as "0".
            label->SetText(member.Flags ? std::to_string(*member.Flags) : "-");
        }
        if (Engine::UI::Text* label = row.TimeText.Get()) {
            label->SetText(member.Time ? Common::StringHelper::GetTimerText(*member.Time, 2) : "-");
        }
    }
    if (members.size() > memberRows.size()) {
        Engine::Debug::Log("Left out " + std::to_string(members.size() - memberRows.size()) +
                               " members of the results beyond the rows",
                           this);
    }
}

// The server's list decides who appears and in what order; the client's data only adds to it. When
// the server gave nothing usable, the lines come from the client's members alone, present ones
// before departed ones.
std::vector<ChallengeFinishedScreen::MemberResult>
ChallengeFinishedScreen::MemberResults(const RunResults& runResults, const ::Group* group) {
    std::vector<std::shared_ptr<PlayerData>> known;
    if (group != nullptr) {
        // A copy of the pointers, so entries can be struck off below without touching the group.
        // Present players come first and are therefore matched before a departed one of the same
        // name.
        known.assign(group->Players().begin(), group->Players().end());
        known.insert(known.end(), group->Departed().begin(), group->Departed().end());
    }
    const auto isLocal = [group](const PlayerData& member) {
        return group != nullptr && member.Identifier == group->LocalPlayerIdentifier;
    };
    std::vector<MemberResult> lines;
    // A list holding nothing but null entries counts as no results, the same as a missing list.
    const bool hasServerResults =
        runResults != nullptr &&
        std::any_of(runResults->begin(), runResults->end(), [](const auto& r) { return r; });
    if (!hasServerResults) {
        for (const auto& member : known) {
            lines.push_back(
                {member->Name, member->TotalRemovedTargets,
                 member->RunCount > 0 ? std::optional(member->TotalRunTime) : std::nullopt,
                 isLocal(*member)});
        }
        return lines;
    }
    for (const auto& result : *runResults) {
        if (!result) {
            continue;
        }
        MemberResult line;
        line.Name = result->PlayerName.value_or(std::string());
        // Each of the client's members stands for one line at most.
        const auto match = std::find_if(known.begin(), known.end(), [&](const auto& member) {
            return member != nullptr && member->Name == line.Name;
        });
        if (match != known.end()) {
            line.Flags = (*match)->TotalRemovedTargets;
            line.IsLocal = isLocal(**match);
            if ((*match)->RunCount > 0) {
                line.Time = (*match)->TotalRunTime;
            }
            // Strikes the member off, hence the null check in the search. Of two players both
            // called "Sam", the first result takes the first one's flags and the second result the
            // other's.
            match->reset();
        }
        // The server's time replaces the client's, but only if it has a run and passes the check
        // for seconds. Otherwise the client's time stays, or none if no member matched.
        if (result->RunCount > 0 && ServerNumbers::IsSeconds(result->TotalRunTime)) {
            line.Time = result->TotalRunTime;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void ChallengeFinishedScreen::Button_Home() {
    InvokeCallback(onHomeButtonCallback);
}

// Sets both containers each time, so a screen shown earlier in the other version switches over
// completely.
void ChallengeFinishedScreen::ShowVersion(bool isSuccess) {
    if (Engine::GameObject* success = successContainer.Get()) {
        success->SetActive(isSuccess);
    }
    if (Engine::GameObject* fail = failContainer.Get()) {
        fail->SetActive(!isSuccess);
    }
}

// Returns nullptr when no row could be made. The template reference is used unchecked, so the
// caller must have made sure that it is set, as ShowHighscores does.
GroupResultWidget* ChallengeFinishedScreen::CopyTemplateRow(int rank, int count) {
    if (!groupResultWidgetBuilder) {
        Engine::Debug::LogWarning("No builder is set for the high-score rows", this);
        return nullptr;
    }
    GroupResultWidget& templateRow = *groupResultWidgetTemplate.Get();
    // The copy becomes a sibling of the template, inside the list, and is named after it with the
    // rank appended.
    Engine::GameObject& copy =
        scene().Instantiate(groupResultWidgetBuilder, templateRow.gameObject().parent());
    copy.SetName(templateRow.gameObject().name() + std::to_string(rank));
    // One row height below the previous one, the first where the template
    // lies; rows get lower when more than the list's height holds come, so
    // that the list never runs into what lies below it.
    const auto* templateRect = templateRow.GetComponent<Engine::UI::RectTransform>();
    const auto* listRect =
        templateRow.gameObject().parent() != nullptr
            ? templateRow.gameObject().parent()->GetComponent<Engine::UI::RectTransform>()
            : nullptr;
    if (auto* rect = copy.GetComponent<Engine::UI::RectTransform>(); rect && templateRect) {
        float height = templateRect->SizeDelta.y;
        if (listRect != nullptr && count > 0) {
            // With a list 300 high and a template of 60, 4 rows keep 60, because 75 would be more;
            // 10 rows shrink to 30, and rank 3 then lies 60 below the first. SizeDelta.y equals
            // the list's height only while its anchors do not stretch it vertically.
            height = std::min(height, listRect->SizeDelta.y / static_cast<float>(count));
        }
        rect->AnchoredPosition = templateRect->AnchoredPosition;
        rect->SizeDelta = {templateRect->SizeDelta.x, height};
        rect->AnchoredPosition.y -= static_cast<float>(rank - 1) * height;
    }
    GroupResultWidget* row = copy.GetComponent<GroupResultWidget>();
    // The copy already hangs in the list at this point, so it is destroyed rather than left behind
    // as a row that nothing fills or tracks.
    if (row == nullptr) {
        Engine::Debug::LogWarning("The high-score row builder made no GroupResultWidget", this);
        scene().Destroy(copy);
    }
    return row;
}
