#pragma once

#include "engine/Debug.h"
#include "engine/ObjectRef.h"
#include "engine/TypeName.h"
#include "screens/GameScreen.h"

#include <memory>
#include <string>

// The base of every concrete screen, with itself as T:
//
//     class HomeScreen : public GameScreenSingleton<HomeScreen> { ... };
//
// The screen registers itself as the class-wide Instance when the manager
// initialises it, although its panel is hidden from then on; a later panel
// of the same class replaces the earlier one. Main loop only.
template <class T>
class GameScreenSingleton : public GameScreen {
public:
    std::shared_ptr<GameScreenState> Initialize() override {
        instance = static_cast<T*>(this);
        return GameScreen::Initialize();
    }

    // The registered screen, or nullptr (none registered, or it was
    // destroyed) after a warning line naming T.
    static T* Instance() {
        T* registered = instance.Get();
        if (registered == nullptr) {
            Engine::Debug::LogWarning("GameScreenSingleton of type '" +
                                      Engine::FullTypeName(typeid(T)) + "' is not set...");
        }
        return registered;
    }
    static void SetInstance(T* value) { instance = value; }

protected:
    GameScreenSingleton() = default;

private:
    static inline Engine::ObjectRef<T> instance;
};
