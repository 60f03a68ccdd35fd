#include "engine/JoinLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Engine::JoinLink;

class JoinLinkTest : public ::testing::Test {
protected:
    void TearDown() override {
        JoinLink::SetBase("");
        JoinLink::TakeStartKey();
    }
};

TEST_F(JoinLinkTest, TheStartKeyFromAnAddressIsAKeyOrNothingAndIsTakenOnce) {
    const struct {
        std::string offered;
        std::optional<std::string> taken;
    } cases[] = {
        {"MYS3M7", "MYS3M7"},
        {"#MYS3M7", "MYS3M7"},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"MYS 3M7", std::nullopt},
        {"MYS3M7\n", std::nullopt},
        {"<b>KEY</b>", std::nullopt},
        {"K\xC3\xA9Y", std::nullopt},
        {std::string(JoinLink::MAX_KEY_LENGTH, 'A'), std::string(JoinLink::MAX_KEY_LENGTH, 'A')},
        {std::string(JoinLink::MAX_KEY_LENGTH + 1, 'A'), std::nullopt},
    };
    for (const auto& c : cases) {
        JoinLink::OfferStartKey("EARLIER");
        JoinLink::OfferStartKey(c.offered);
        EXPECT_EQ(JoinLink::TakeStartKey(), c.taken) << c.offered;
        EXPECT_EQ(JoinLink::TakeStartKey(), std::nullopt) << c.offered;
    }
}

TEST_F(JoinLinkTest, ALinkNeedsABaseAndKeepsTheKeyOneAddress) {
    EXPECT_EQ(JoinLink::For("MYS3M7"), std::nullopt);
    JoinLink::SetBase("https://192.168.1.20:8080/");
    EXPECT_EQ(JoinLink::For("MYS3M7"), "https://192.168.1.20:8080/#join=MYS3M7");
    EXPECT_EQ(JoinLink::For("A B&c=#"), "https://192.168.1.20:8080/#join=A%20B%26c%3D%23");
}

} // namespace
