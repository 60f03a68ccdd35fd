#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine {

// JSON text whose arrays and objects nest deeper than the reader allows.
class JsonTooDeepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses JSON text from outside (a file, a request) whose arrays and objects
// nest at most `maxDepth` levels, so that no later walk over the document
// (dump, copy, comparison) can run out of stack. Throws JsonTooDeepError for a
// deeper text, before more than `maxDepth` levels are built, and the parser's
// own errors for malformed text.
template <class Json = nlohmann::json>
Json ParseJsonWithDepthLimit(std::string_view text, int maxDepth) {
    return Json::parse(text, [maxDepth](int depth, typename Json::parse_event_t event,
                                        Json& /*parsed*/) {
        // `depth` counts the containers around the one that starts.
        const bool isStart =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (isStart && depth >= maxDepth) {
            throw JsonTooDeepError("nested deeper than " + std::to_string(maxDepth) + " levels");
        }
        return true;
    });
}

} // namespace Engine
