#include "screens/GroupResultWidget.h"

#include "common/StringHelper.h"

#include <cmath>

namespace UI::Widgets {

void GroupResultWidget::Show(int rank, const std::string& groupName, float completionTime) {
    if (Engine::UI::Text* label = groupIndexText.Get()) {
        label->SetText(std::to_string(rank) + ".");
    }
    if (Engine::UI::Text* label = groupNameText.Get()) {
        label->SetLiteralText(groupName); // chosen by another group
    }
    if (Engine::UI::Text* label = completionTimeText.Get()) {
        // The time comes from the server; one bad entry must not cost the
        // whole list.
        label->SetText(std::isfinite(completionTime)
                           ? Common::StringHelper::GetTimerText(completionTime, 2)
                           : "--:--.--");
    }
}

} // namespace UI::Widgets
