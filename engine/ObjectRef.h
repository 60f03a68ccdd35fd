#pragma once

#include "engine/Object.h"

#include <concepts>
#include <memory>

namespace Engine {

// A weak handle to a game object or component. It reads as empty once the
// target has been destroyed (from the end of the frame of its Destroy on), so
// it can be kept across frames where a raw pointer could dangle. Main loop only.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* target)
        : target(target)
        , token(target != nullptr ? target->LifeToken() : std::weak_ptr<const int>()) {}
    ObjectRef(T& target)
        : ObjectRef(&target) {}
    template <class U>
    requires std::convertible_to<U*, T*> ObjectRef(const ObjectRef<U>& other)
        : ObjectRef(static_cast<T*>(other.Get())) {}

    // The target, or nullptr when there is none or it was destroyed.
    T* Get() const { return token.expired() ? nullptr : target; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Handles compare by target; two empty handles are equal.
    template <class U>
    bool operator==(const ObjectRef<U>& other) const {
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset() { *this = ObjectRef(); }

private:
    T* target{nullptr};
    std::weak_ptr<const int> token;
};

} // namespace Engine
