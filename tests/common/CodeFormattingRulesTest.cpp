/*
 * Checks that health is filled from a maximum set before the creation handler runs, and that
 * damage adds up.
 */
#include "common/CodeFormattingRules.h"

#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace {

TEST(CodeFormattingRulesTest, HealthStartsAtMaxHealthAndDamageTakesItOff) {
    Engine::Scene scene;
    auto& rules = scene.CreateGameObject("Rules").AddComponent<Common::CodeFormattingRules>();
    rules.maxHealth = 100.0F; // set in the scene, before its creation handler
    scene.FinishBuilding();
    EXPECT_EQ(rules.Health(), 100.0F);
    rules.ApplyDamage(30.0F);
    rules.ApplyDamage(5.5F);
    // 100 - 30 - 5.5 = 64.5, exact in binary, so plain equality is fine.
    EXPECT_EQ(rules.Health(), 64.5F);
    EXPECT_EQ(Common::CodeFormattingRules::Instance(), nullptr);
    EXPECT_EQ(Common::CodeFormattingRules::CONSTANT_EXAMPLE, "example");
}

} // namespace
