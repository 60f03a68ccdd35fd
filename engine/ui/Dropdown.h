#pragma once

#include "engine/ui/Selectable.h"
#include "support/HandlerList.h"

#include <string>
#include <vector>

namespace Engine::UI {

// A choice of one option out of a list. The selected index (value) always
// lies inside the options, or is 0 while there are none.
class Dropdown : public Selectable {
public:
    // Raised with the new index whenever it changes through Select or SetValue.
    Support::HandlerList<void(int)> onValueChanged;

    const std::vector<std::string>& options() const { return optionTexts; }
    // Replaces the options; the index is pulled inside them without a
    // notification.
    void SetOptions(std::vector<std::string> options);
    void AddOptions(const std::vector<std::string>& options);
    void ClearOptions();

    int value() const { return index; }
    // The game's setter, pulled inside the options; raises onValueChanged
    // when the index changes.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    // The player's choice: refused (false) unless the dropdown is operable
    // and index names an option; otherwise as SetValue.
    bool Select(int index);

    // The text of the selected option; empty while there are none.
    std::string CaptionText() const;

private:
    int Clamped(int value) const;

    std::vector<std::string> optionTexts;
    int index{0};
};

} // namespace Engine::UI
