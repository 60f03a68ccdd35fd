#pragma once

#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/packets/BasePacket.h"
#include "screens/GameScreenSingleton.h"
#include "screens/GroupResultWidget.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Group;

// The results when the whole group has finished: the success version with
// the group's total time, or the failed version with the flags left; the
// group's flags of its goal; the members with their flags and times; the
// event's high scores, one row per group in the server's order (the own
// group's row marked); and a home button. Every time on it reads alike,
// minutes, seconds and hundredths ("04:55.58"). Shown by the finish state.
// Main loop only.
//
// Widgets (made by ResultScreenBuilder::BuildChallengeFinishedScreen):
//   ChallengeFinishedScreen                              this component, with the panel
//   ChallengeFinishedScreen/Success                      successContainer
//   ChallengeFinishedScreen/Success/SuccessText          Text: successText ("07:42")
//   ChallengeFinishedScreen/Fail                         failContainer
//   ChallengeFinishedScreen/Fail/FailText                Text: failText (rich text)
//   ChallengeFinishedScreen/GroupFlagsText               Text: groupFlagsText ("12/12")
//   ChallengeFinishedScreen/MembersCard/Member<i>        row i (0 …), hidden when unused, with
//     …/NameText, …/FlagsText, …/TimeText                Text: memberRows
//   ChallengeFinishedScreen/Highscores                   the list; its children are the rows
//   ChallengeFinishedScreen/Highscores/GroupResultWidget the template row, hidden
//   ChallengeFinishedScreen/Highscores/GroupResultWidget1 … N   the rows, rank 1 … N
//   ChallengeFinishedScreen/HomeButton                   Button -> Button_Home
class ChallengeFinishedScreen : public GameScreenSingleton<ChallengeFinishedScreen> {
public:
    using Highscores =
        NorvanePacketLibrary::Packets::ListPtr<NorvanePacketLibrary::Packets::Objects::GroupResult>;
    using RunResults = NorvanePacketLibrary::Packets::ListPtr<
        NorvanePacketLibrary::Packets::Objects::PlayerRunResult>;

    // One member's line: none where it is not known.
    struct MemberResult {
        std::string Name;
        std::optional<std::uint32_t> Flags;
        std::optional<float> Time; // seconds of all the member's runs
        bool IsLocal{false};
    };
    struct MemberRow {
        Engine::ObjectRef<Engine::GameObject> Row;
        Engine::ObjectRef<Engine::UI::Text> NameText;
        Engine::ObjectRef<Engine::UI::Text> FlagsText;
        Engine::ObjectRef<Engine::UI::Text> TimeText;
    };

    // The members' lines from the server's results (names and times, those
    // who left included) and the client's own count of each member's flags
    // (the server sends none), matched by name; without the server's
    // results, the group's members as the client counted them.
    static std::vector<MemberResult> MemberResults(const RunResults& runResults,
                                                   const ::Group* group);

    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> successContainer;
    Engine::ObjectRef<Engine::UI::Text> successText;
    Engine::ObjectRef<Engine::GameObject> failContainer;
    Engine::ObjectRef<Engine::UI::Text> failText;
    std::string sizePercentage{"167%"}; // size of the number of flags left
    Engine::ObjectRef<Engine::UI::Text> groupFlagsText;
    std::vector<MemberRow> memberRows; // in order; members beyond them are left out
    Engine::Color localMemberColor{0.0F, 0.0F, 0.0F, 1.0F};
    Engine::Color memberColor{0.0F, 0.0F, 0.0F, 1.0F};
    // The template row, and the template that builds one like it: the
    // engine copies an object by building it again from its template.
    Engine::ObjectRef<UI::Widgets::GroupResultWidget> groupResultWidgetTemplate;
    Engine::Template groupResultWidgetBuilder;

    // completionTime: the group's total run time in seconds ("07:42.25", or
    // "01:02:05.00" from one hour on). highscores may be nullptr (no list).
    void ActivateSuccessVersion(float completionTime, const Highscores& highscores,
                                std::function<void()> onHomeButtonPressed);
    // remainingTargets: the group's goal minus the flags it removed.
    void ActivateFailedVersion(int remainingTargets, const Highscores& highscores,
                               std::function<void()> onHomeButtonPressed);
    // Replaces the rows: one per entry, ranked 1 … N in the given order.
    void ShowHighscores(const Highscores& highscores);
    // "12/12": the flags the group removed of its goal.
    void ShowGroupFlags(std::int32_t removedTargets, std::int32_t targetGoal);
    void ShowMembers(const std::vector<MemberResult>& members);
    void Button_Home();

    // The rows of the current list, in rank order.
    const std::vector<Engine::ObjectRef<UI::Widgets::GroupResultWidget>>&
    GroupResultWidgets() const {
        return groupResultWidgets;
    }

private:
    void ShowVersion(bool isSuccess);
    // The part both versions share, after their own text.
    void ShowListAndActivate(const Highscores& highscores,
                             std::function<void()> onHomeButtonPressed);
    // rank of count rows, from 1.
    UI::Widgets::GroupResultWidget* CopyTemplateRow(int rank, int count);

    std::vector<Engine::ObjectRef<UI::Widgets::GroupResultWidget>> groupResultWidgets;
    std::function<void()> onHomeButtonCallback;
};
