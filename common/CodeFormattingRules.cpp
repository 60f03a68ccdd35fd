/*
 * Health starts at maxHealth in Awake, and ApplyDamage subtracts from it without a floor at zero.
 */
#include "common/CodeFormattingRules.h"

namespace Common {

void CodeFormattingRules::Awake() {
    SetHealth(maxHealth);
}

void CodeFormattingRules::ApplyDamage(float damage) {
    isWounded = true;
    SetHealth(health - damage);
}

} // namespace Common
