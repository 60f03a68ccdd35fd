#pragma once

#include <optional>
#include <string>

namespace DevServer {

// Group names as players see them: a high-score list must never show two
// groups of one event that look the same. Input is valid UTF-8 (the codec
// reads ill-formed bytes as U+FFFD).
class GroupName {
public:
    // The name without the spaces around it.
    static std::string Trimmed(const std::string& name);
    // Why the name cannot be a group's, or nullopt: control characters
    // (line breaks, NUL) have no place in a name on a list.
    static std::optional<std::string> FindProblem(const std::string& name);
    // Equal for names that read alike: compatibility forms (full-width
    // letters, ligatures) and case folded, invisible characters dropped
    // (NFKC case folding). Letters of other scripts that merely look alike
    // (Cyrillic "С" and Latin "C") stay apart: no normalisation merges them.
    static std::string ComparisonKey(const std::string& name);
};

} // namespace DevServer
