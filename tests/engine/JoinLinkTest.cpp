/*
 * Checks how JoinLink screens a start key, builds a link from a key, and accepts or refuses a base
 * address. The base and the start key are static state that outlives a test, so the fixture resets
 * both after each one.
 */
#include "engine/JoinLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Engine::JoinLink;

class JoinLinkTest : public ::testing::Test {
protected:
    void TearDown() override {
        JoinLink::SetBase(JoinLink::DEFAULT_BASE);
        // Taking the key empties it, so a test that stops early leaves none for the next.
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
        // With an earlier key waiting, a refused offer must do more than be ignored: it has to
        // clear that key, or the first take would return EARLIER.
        JoinLink::OfferStartKey("EARLIER");
        JoinLink::OfferStartKey(c.offered);
        EXPECT_EQ(JoinLink::TakeStartKey(), c.taken) << c.offered;
        EXPECT_EQ(JoinLink::TakeStartKey(), std::nullopt) << c.offered;
    }
}

TEST_F(JoinLinkTest, TheKeyFollowsTheBaseAndCannotEndOrExtendTheAddress) {
    EXPECT_EQ(JoinLink::For("K3Y9"), std::string(JoinLink::DEFAULT_BASE) + "#join=K3Y9");
    ASSERT_TRUE(JoinLink::SetBase("https://192.168.1.5:8443/"));
    // Bytes that could end or extend the address become % and two hex digits: in the third key the
    // space, &, = and # turn into %20, %26, %3D and %23. A two-byte character gives two such
    // groups.
    const struct {
        const char* key;
        const char* link;
    } CASES[] = {
        {"RARKGE", "https://192.168.1.5:8443/#join=RARKGE"},
        {"a-b_c.d~", "https://192.168.1.5:8443/#join=a-b_c.d~"},
        {"K Y&x=1#", "https://192.168.1.5:8443/#join=K%20Y%26x%3D1%23"},
        {"\xC3\xA9\n", "https://192.168.1.5:8443/#join=%C3%A9%0A"},
        {"", "https://192.168.1.5:8443/#join="},
    };
    for (const auto& entry : CASES) {
        EXPECT_EQ(JoinLink::For(entry.key), entry.link) << entry.key;
    }
}

TEST_F(JoinLinkTest, OnlyAPlainWebAddressBecomesTheBase) {
    for (const char* refused : {"", "https://", "ftp://host/", "javascript:alert(1)",
                                "https://host/#x", "https://ho st/", "https://host/\n"}) {
        EXPECT_FALSE(JoinLink::SetBase(refused)) << refused;
        // A refused address must leave the base as it was, here still the default.
        EXPECT_EQ(JoinLink::Base(), JoinLink::DEFAULT_BASE) << refused;
    }
    EXPECT_TRUE(JoinLink::SetBase("http://localhost:8080/play/"));
    EXPECT_EQ(JoinLink::For("K3Y9"), "http://localhost:8080/play/#join=K3Y9");
}

} // namespace
