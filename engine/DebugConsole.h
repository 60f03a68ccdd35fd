#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The in-app console's named actions: the program registers them, the
// desktop overlay and the automation list and run them. Main loop only.
class DebugConsole {
public:
    using Action = std::function<void()>;

    // The program's console, which the overlay and the automation use.
    static DebugConsole& Instance();

    // Registering a name that is already there replaces its action and keeps
    // its place in the list.
    void AddAction(std::string name, Action action);
    // False when no action has that name.
    bool RemoveAction(std::string_view name);
    bool HasAction(std::string_view name) const;
    // Names in the order of registration.
    std::vector<std::string> ActionNames() const;
    // Runs the action; false when no action has that name. An exception of the
    // action reaches the caller. The action may add or remove actions,
    // itself included.
    bool Invoke(std::string_view name);
    void Clear();

private:
    struct Entry {
        std::string name;
        Action action;
    };

    std::vector<Entry>::iterator Find(std::string_view name);
    std::vector<Entry>::const_iterator Find(std::string_view name) const;

    std::vector<Entry> entries;
};

} // namespace Engine
