/*
 * Fills one row of the list. Show writes rank, name and time, while the row's background is set
 * only by SetOwnGroup, so the two can be called in either order.
 */
#include "screens/GroupResultWidget.h"

#include "common/StringHelper.h"

#include <cmath>

namespace UI::Widgets {

void GroupResultWidget::Show(int rank, const std::string& groupName, float completionTime) {
    // Also guards the array index below: rank 1 takes colour 0 and rank 3 colour 2, while zero,
    // negative or larger ranks never reach the array.
    const bool isTopRank = rank >= 1 && rank <= static_cast<int>(topRankColors.size());
    if (Engine::UI::Text* label = groupIndexText.Get()) {
        label->SetText(std::to_string(rank) + ".");
        label->TextColor = isTopRank ? topRankTextColor : rankTextColor;
    }
    // Other ranks clear the badge to transparent, so a row filled again does not keep an earlier
    // top rank's colour.
    if (Engine::UI::Panel* badge = rankBadge.Get()) {
        badge->BackgroundColor = isTopRank ? topRankColors[static_cast<std::size_t>(rank - 1)]
                                           : Engine::Color{0.0F, 0.0F, 0.0F, 0.0F};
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

void GroupResultWidget::SetOwnGroup(bool isOwnGroup) {
    if (Engine::UI::Panel* panel = rowPanel.Get()) {
        panel->BackgroundColor = isOwnGroup ? ownGroupColor : rowColor;
    }
}

} // namespace UI::Widgets
