/*
 * Keeps named callbacks in a vector and runs them by name. Adding, removing, querying and invoking
 * go through Find, a linear search for an exact, case-sensitive match, and take its end iterator
 * to mean an unknown name. AddAction appends only when Find has no match, so a name occurs at most
 * once.
 */
#include "engine/DebugConsole.h"

#include <algorithm>
#include <utility>

namespace Engine {

DebugConsole& DebugConsole::Instance() {
    static DebugConsole console;
    return console;
}

void DebugConsole::AddAction(std::string name, Action action) {
    const auto existing = Find(name);
    if (existing != entries.end()) {
        existing->action = std::move(action);
        return;
    }
    entries.push_back(Entry{std::move(name), std::move(action)});
}

bool DebugConsole::RemoveAction(std::string_view name) {
    const auto existing = Find(name);
    if (existing == entries.end()) {
        return false;
    }
    entries.erase(existing);
    return true;
}

bool DebugConsole::HasAction(std::string_view name) const {
    return Find(name) != entries.end();
}

std::vector<std::string> DebugConsole::ActionNames() const {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

bool DebugConsole::Invoke(std::string_view name) {
    const auto existing = Find(name);
    if (existing == entries.end()) {
        return false;
    }
    // A copy, because the action may remove or replace itself while it runs.
    const Action action = existing->action;
    // Calling an empty std::function would throw std::bad_function_call; a name registered with
    // one still counts as found.
    if (action) {
        // The iterator must not be used from here on: adding or removing entries inside the action
        // can invalidate it.
        action();
    }
    return true;
}

void DebugConsole::Clear() {
    entries.clear();
}

std::vector<DebugConsole::Entry>::iterator DebugConsole::Find(std::string_view name) {
    return std::find_if(entries.begin(), entries.end(),
                        [name](const Entry& entry) { return entry.name == name; });
}

std::vector<DebugConsole::Entry>::const_iterator DebugConsole::Find(std::string_view name) const {
    return std::find_if(entries.begin(), entries.end(),
                        [name](const Entry& entry) { return entry.name == name; });
}

} // namespace Engine
