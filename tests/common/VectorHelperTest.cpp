/*
 * Checks how VectorHelper turns packet vectors, targets and lists into engine vectors, given
 * either as plain values or through shared pointers. Converted components and list order are
 * compared with values written out by hand. Absent input has to end in a std::invalid_argument
 * whose text names the parameter or list element at fault.
 */
#include "common/VectorHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using Common::VectorHelper;
namespace Objects = NorvanePacketLibrary::Packets::Objects;

namespace {

TEST(VectorHelperTest, ComponentsAreCopiedUnchanged) {
    // Distinct, non-symmetric values catch swapped or negated axes.
    EXPECT_EQ(VectorHelper::ToVector3(Objects::Vector3(1.5F, -2.25F, 3.0F)),
              Engine::Vector3(1.5F, -2.25F, 3.0F));
    EXPECT_EQ(VectorHelper::ToVector3(std::make_shared<Objects::Vector3>(-0.5F, 0.0F, 7.0F)),
              Engine::Vector3(-0.5F, 0.0F, 7.0F));
    EXPECT_EQ(VectorHelper::ToVector3(Objects::Target(4.0F, 0.25F, -6.5F)),
              Engine::Vector3(4.0F, 0.25F, -6.5F));
    EXPECT_EQ(VectorHelper::ToVector3(std::make_shared<Objects::Target>(1.0F, 2.0F, 3.0F)),
              Engine::Vector3(1.0F, 2.0F, 3.0F));
    EXPECT_EQ(VectorHelper::ToVector2(Objects::Vector2(5.0F, 8.5F)), Engine::Vector2(5.0F, 8.5F));
    EXPECT_EQ(VectorHelper::ToVector2(std::make_shared<Objects::Vector2>(-1.0F, 2.0F)),
              Engine::Vector2(-1.0F, 2.0F));
}

TEST(VectorHelperTest, ArrayKeepsOrderAndLength) {
    const VectorHelper::WireVector3List wire{
        std::make_shared<Objects::Vector3>(1.0F, 2.0F, 3.0F),
        std::make_shared<Objects::Vector3>(4.0F, 5.0F, 6.0F),
        std::make_shared<Objects::Vector3>(-1.0F, -2.0F, -3.0F)};
    const std::vector<Engine::Vector3> expected{
        {1.0F, 2.0F, 3.0F}, {4.0F, 5.0F, 6.0F}, {-1.0F, -2.0F, -3.0F}};
    EXPECT_EQ(VectorHelper::ToVector3Array(wire), expected);
    // The pointer overload gets its own copy of the list with the same elements, so one expected
    // vector serves both calls.
    EXPECT_EQ(VectorHelper::ToVector3Array(std::make_shared<VectorHelper::WireVector3List>(wire)),
              expected);
    // An empty list is valid input and gives an empty result, unlike a null list pointer, which
    // has to throw.
    EXPECT_TRUE(VectorHelper::ToVector3Array(VectorHelper::WireVector3List{}).empty());
}

TEST(VectorHelperTest, AbsentValuesThrowNamingTheParameter) {
    // Passes only if the call throws std::invalid_argument with name somewhere in its message. A
    // call that returns is recorded as a failure, and an exception of another type leaves the
    // lambda and fails the test through the framework.
    const auto expectThrowMentioning = [](auto&& call, const std::string& name) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << name;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    };
    expectThrowMentioning([] { VectorHelper::ToVector3(std::shared_ptr<Objects::Vector3>{}); },
                          "vector3");
    expectThrowMentioning([] { VectorHelper::ToVector3(std::shared_ptr<Objects::Target>{}); },
                          "target");
    expectThrowMentioning([] { VectorHelper::ToVector3(Objects::Target{}); }, "Position");
    expectThrowMentioning([] { VectorHelper::ToVector2(std::shared_ptr<Objects::Vector2>{}); },
                          "vector2");
    expectThrowMentioning(
        [] { VectorHelper::ToVector3Array(std::shared_ptr<VectorHelper::WireVector3List>{}); },
        "array");
    // Element 0 is a valid pointer, so the error has to come from the null behind it, and the
    // message must carry its zero-based index.
    expectThrowMentioning(
        [] {
            VectorHelper::ToVector3Array(
                VectorHelper::WireVector3List{std::make_shared<Objects::Vector3>(), nullptr});
        },
        "array[1]");
}

} // namespace
