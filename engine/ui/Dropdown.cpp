/*
 * Holds the options and the selected index. Each change of either clamps the index or resets it to
 * 0, so CaptionText needs to check only for an empty list. Select refuses an index outside the
 * options, where SetValue pulls it inside.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

namespace Engine::UI {

int Dropdown::Clamped(int value) const {
    if (optionTexts.empty()) {
        return 0;
    }
    // With three options, 7 becomes 2 and -1 becomes 0. An empty list must return earlier, as
    // std::clamp is undefined for an upper bound of -1.
    return std::clamp(value, 0, static_cast<int>(optionTexts.size()) - 1);
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    optionTexts = std::move(options);
    index = Clamped(index);
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    optionTexts.insert(optionTexts.end(), options.begin(), options.end());
    index = Clamped(index);
}

void Dropdown::ClearOptions() {
    optionTexts.clear();
    index = 0;
}

void Dropdown::SetValue(int value) {
    const int next = Clamped(value);
    if (next == index) {
        return;
    }
    // Stored before raising, so a listener that calls value() sees the new index.
    index = next;
    RaiseLogged(onValueChanged, "a value-changed listener", index);
}

void Dropdown::SetValueWithoutNotify(int value) {
    index = Clamped(value);
}

bool Dropdown::Select(int value) {
    if (!IsOperable() || value < 0 || value >= static_cast<int>(optionTexts.size())) {
        return false;
    }
    SetValue(value);
    return true;
}

std::string Dropdown::CaptionText() const {
    return optionTexts.empty() ? std::string() : optionTexts[static_cast<std::size_t>(index)];
}

} // namespace Engine::UI
