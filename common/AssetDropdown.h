#pragma once

#include <string>
#include <typeindex>
#include <utility>

namespace Common {

// Editor annotation: offer the assets of `ResourceType` below `ResourcePath`
// as a dropdown. Nothing at run time reads it.
struct AssetDropdown {
    AssetDropdown(std::string resourcePath, std::type_index resourceType, bool showTitle)
        : ResourcePath{std::move(resourcePath)}
        , ResourceType{resourceType}
        , ShowTitle{showTitle} {}

    std::string ResourcePath;
    std::type_index ResourceType;
    bool ShowTitle{false};
};

} // namespace Common
