#pragma once

#include <string>
#include <utility>

namespace Common {

// Editor annotation: a tooltip text for a field. Nothing at run time reads it.
struct StarTooltip {
    explicit StarTooltip(std::string text)
        : Text{std::move(text)} {}

    std::string Text;
};

} // namespace Common
