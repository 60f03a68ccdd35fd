#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

#include <array>
#include <string>

namespace UI::Widgets {

// One row of the results' high-score list: rank, group name and time.
// Main loop only.
//
// Widgets (made by ResultScreenBuilder::BuildGroupResultWidget):
//   GroupResultWidget                         this component, its Panel: rowPanel
//   GroupResultWidget/GroupIndexText          Text: groupIndexText ("1."), Panel: rankBadge
//   GroupResultWidget/GroupNameText           Text: groupNameText
//   GroupResultWidget/CompletionTimeText      Text: completionTimeText ("07:42.25")
class GroupResultWidget : public Engine::Component {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> groupIndexText;
    Engine::ObjectRef<Engine::UI::Text> groupNameText;
    Engine::ObjectRef<Engine::UI::Text> completionTimeText;
    // Ranks 1 to 3 on a badge of their colour; the own group's row marked.
    Engine::ObjectRef<Engine::UI::Panel> rankBadge;
    Engine::ObjectRef<Engine::UI::Panel> rowPanel;
    std::array<Engine::Color, 3> topRankColors{};
    Engine::Color topRankTextColor{1.0F, 1.0F, 1.0F, 1.0F};
    Engine::Color rankTextColor{0.0F, 0.0F, 0.0F, 1.0F};
    Engine::Color rowColor{0.0F, 0.0F, 0.0F, 0.0F};
    Engine::Color ownGroupColor{0.0F, 0.0F, 0.0F, 0.0F};

    // Whether this row is the player's own group.
    void SetOwnGroup(bool isOwnGroup);

    // rank from 1; completionTime in seconds, shown with two decimals cut,
    // not rounded. A time that is not a number shows as "--:--.--".
    void Show(int rank, const std::string& groupName, float completionTime);
};

} // namespace UI::Widgets
