#pragma once

#include "engine/GameObject.h"
#include "engine/Scene.h"

class ChallengeFinishedScreen;

namespace UI::Widgets {
class GroupResultWidget;
}

// Builds the results screen with its template high-score row, in the
// manner of ScreenBuilder (read its notes; widget names are listed in
// ChallengeFinishedScreen.h and GroupResultWidget.h). The texts of the two
// panels around the numbers are the scene's to set. Main loop only.
class ResultScreenBuilder {
public:
    ResultScreenBuilder() = delete;

    static ChallengeFinishedScreen& BuildChallengeFinishedScreen(Engine::GameObject& parent);
    // A template (Engine::Template) of one high-score row under parent,
    // named "GroupResultWidget".
    static Engine::GameObject& BuildGroupResultWidget(Engine::Scene& scene,
                                                      Engine::GameObject* parent);
};
