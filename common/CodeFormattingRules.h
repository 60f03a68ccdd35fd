#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

#include <string_view>

namespace Common {

// A style sample that shows the program's naming rules: UPPER_SNAKE_CASE
// constants, UpperCamelCase properties and methods, lowerCamelCase fields,
// booleans starting with is/can/has. Nothing in the game uses it.
class CodeFormattingRules : public Engine::Component {
public:
    static constexpr std::string_view CONSTANT_EXAMPLE = "example";

    // Nothing sets it, so it stays empty.
    static CodeFormattingRules* Instance() { return instance.Get(); }

    float Health() const { return health; }

    // Marks the component wounded and takes `damage` off Health.
    void ApplyDamage(float damage);

    float maxHealth{0.0F}; // set in the scene

protected:
    void Awake() override;

private:
    static void SetInstance(CodeFormattingRules* value) { instance = value; }
    void SetHealth(float value) { health = value; }

    static inline Engine::ObjectRef<CodeFormattingRules> instance;
    float health{0.0F};
    bool isWounded{false};
};

} // namespace Common
