#pragma once

#include <functional>
#include <utility>

// Invokes a screen's stored callback, if it has one. The callback runs on a
// copy, since it may activate the same screen again and so replace the
// stored one while it runs.
template <class... Params, class... Args>
void InvokeCallback(const std::function<void(Params...)>& callback, Args&&... args) {
    if (const std::function<void(Params...)> copy = callback) {
        copy(std::forward<Args>(args)...);
    }
}
