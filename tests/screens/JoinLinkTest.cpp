/*
 * Checks how a join link is put together from a base address and a key, and which strings SetBase
 * accepts. The base is static state shared by the whole test program.
 */
#include "screens/JoinLink.h"

#include <gtest/gtest.h>

#include <string>

namespace ScreensTests {
namespace {

// Puts the base back for the suites that follow.
class JoinLinkTest : public ::testing::Test {
protected:
    ~JoinLinkTest() override { JoinLink::SetBase(JoinLink::DEFAULT_BASE); }
};

TEST_F(JoinLinkTest, TheKeyFollowsTheBaseAndCannotEndOrExtendTheAddress) {
    ASSERT_TRUE(JoinLink::SetBase("https://192.168.1.5:8443/"));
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
        // Encoding works on bytes: the space in "K Y&x=1#" becomes %20 and the two bytes \xC3\xA9
        // become %C3%A9, while - _ . ~ stay as they are.
        EXPECT_EQ(JoinLink::For(entry.key), entry.link) << entry.key;
    }
}

TEST_F(JoinLinkTest, OnlyAPlainWebAddressBecomesTheBase) {
    for (const char* refused : {"", "https://", "ftp://host/", "javascript:alert(1)",
                                "https://host/#x", "https://ho st/", "https://host/\n"}) {
        EXPECT_FALSE(JoinLink::SetBase(refused)) << refused;
        // A refused string must leave the earlier base in force, which is the default here because
        // no call has succeeded yet.
        EXPECT_EQ(JoinLink::Base(), JoinLink::DEFAULT_BASE) << refused;
    }
    EXPECT_TRUE(JoinLink::SetBase("http://localhost:8080/play/"));
    EXPECT_EQ(JoinLink::For("K3Y9"), "http://localhost:8080/play/#join=K3Y9");
}

} // namespace
} // namespace ScreensTests
