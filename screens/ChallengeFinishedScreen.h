#pragma once

#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/packets/BasePacket.h"
#include "screens/GameScreenSingleton.h"
#include "screens/GroupResultWidget.h"

#include <functional>
#include <string>
#include <vector>

// The results when the whole group has finished: the success version with
// the group's total time, or the failed version with the flags left, and
// below either the event's high scores, one row per group in the server's
// order (the own group's row marked), and a home button. Shown by the finish
// state. Main loop only.
//
// Widgets (made by ResultScreenBuilder::BuildChallengeFinishedScreen):
//   ChallengeFinishedScreen                              this component, with the panel
//   ChallengeFinishedScreen/Success                      successContainer
//   ChallengeFinishedScreen/Success/SuccessText          Text: successText ("07:42")
//   ChallengeFinishedScreen/Fail                         failContainer
//   ChallengeFinishedScreen/Fail/FailText                Text: failText (rich text)
//   ChallengeFinishedScreen/Highscores                   the list; its children are the rows
//   ChallengeFinishedScreen/Highscores/GroupResultWidget the template row, hidden
//   ChallengeFinishedScreen/Highscores/GroupResultWidget1 … N   the rows, rank 1 … N
//   ChallengeFinishedScreen/HomeButton                   Button -> Button_Home
class ChallengeFinishedScreen : public GameScreenSingleton<ChallengeFinishedScreen> {
public:
    using Highscores =
        NorvanePacketLibrary::Packets::ListPtr<NorvanePacketLibrary::Packets::Objects::GroupResult>;

    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> successContainer;
    Engine::ObjectRef<Engine::UI::Text> successText;
    Engine::ObjectRef<Engine::GameObject> failContainer;
    Engine::ObjectRef<Engine::UI::Text> failText;
    std::string sizePercentage{"167%"}; // size of the number of flags left
    // The template row, and the template that builds one like it: the
    // engine copies an object by building it again from its template.
    Engine::ObjectRef<UI::Widgets::GroupResultWidget> groupResultWidgetTemplate;
    Engine::Template groupResultWidgetBuilder;

    // completionTime: the group's total run time in seconds ("07:42", or
    // "01:02:05" from one hour on). highscores may be nullptr (no list).
    void ActivateSuccessVersion(float completionTime, const Highscores& highscores,
                                std::function<void()> onHomeButtonPressed);
    // remainingTargets: the group's goal minus the flags it removed.
    void ActivateFailedVersion(int remainingTargets, const Highscores& highscores,
                               std::function<void()> onHomeButtonPressed);
    // Replaces the rows: one per entry, ranked 1 … N in the given order.
    void ShowHighscores(const Highscores& highscores);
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
