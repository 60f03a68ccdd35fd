#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"

#include <string>

namespace UI::Widgets {

// One row of the results' high-score list: rank, group name and time.
// Main loop only.
//
// Widgets (made by ResultScreenBuilder::BuildGroupResultWidget):
//   GroupResultWidget                         this component
//   GroupResultWidget/GroupIndexText          Text: groupIndexText ("1.")
//   GroupResultWidget/GroupNameText           Text: groupNameText
//   GroupResultWidget/CompletionTimeText      Text: completionTimeText ("07:42.25")
class GroupResultWidget : public Engine::Component {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> groupIndexText;
    Engine::ObjectRef<Engine::UI::Text> groupNameText;
    Engine::ObjectRef<Engine::UI::Text> completionTimeText;

    // rank from 1; completionTime in seconds, shown with two decimals cut,
    // not rounded. A time that is not a number shows as "--:--.--".
    void Show(int rank, const std::string& groupName, float completionTime);
};

} // namespace UI::Widgets
