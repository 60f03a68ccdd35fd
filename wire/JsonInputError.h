#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace NorvaneWire {

// JSON input that does not describe a packet or value object. The path names
// the field from the outermost object inwards ("PlayerData[1].Name"); it is
// built up while the error travels out of the nested conversions.
class JsonInputError : public std::runtime_error {
public:
    explicit JsonInputError(const std::string& problem, std::string fieldPath = {})
        : std::runtime_error(problem)
        , path(std::move(fieldPath)) {}

    const std::string& Path() const { return path; }

    // `segment` is a field name or an index in brackets ("[2]").
    void AddOuterSegment(std::string_view segment) {
        if (path.empty() || path.front() == '[') {
            path.insert(0, segment);
        } else {
            path.insert(0, std::string{segment} + ".");
        }
    }

    // "field 'Version.Major': <problem>", or the bare problem when no field is involved.
    std::string Describe() const {
        return path.empty() ? std::string{what()} : "field '" + path + "': " + what();
    }

private:
    std::string path;
};

} // namespace NorvaneWire
