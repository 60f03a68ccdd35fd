/*
 * Checks that the user name and group key reach a real settings file and are cached on the way.
 * Each test runs once for each row of STORED_VALUES, with a new store that SetUp hands to
 * Persistence. Writing to the store directly, past Persistence, shows whether a read came from the
 * cache.
 */
#include "group/Persistence.h"

#include "engine/PlayerPrefs.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace GroupTests {
namespace {

// Pairs a store key with its accessors, so one test body serves every setting.
struct StoredValue {
    const char* key;
    std::function<std::string()> get;
    std::function<void(std::string_view)> set;
};

const StoredValue STORED_VALUES[] = {
    {"username", &Persistence::Username, &Persistence::SetUsername},
    {"groupKey", &Persistence::GroupKey, &Persistence::SetGroupKey},
};

// A settings file of its own for each test, in a fresh directory.
class PersistenceTest : public ::testing::TestWithParam<StoredValue> {
protected:
    void SetUp() override {
        file = directory / "settings.json";
        store = std::make_unique<Engine::PlayerPrefs>(file);
        Persistence::UseStore(store.get());
    }
    void TearDown() override {
        // Detached first, so that Persistence does not hold a pointer to a destroyed store.
        Persistence::UseStore(nullptr);
        store.reset();
    }

    Testkit::ScratchFolder directory{"persistence"};
    std::filesystem::path file;
    std::unique_ptr<Engine::PlayerPrefs> store;
};

TEST_P(PersistenceTest, NothingStoredReadsAsEmptyAndKeepsAskingTheStore) {
    const StoredValue& value = GetParam();
    EXPECT_EQ(value.get(), "");
    store->SetString(value.key, "later");
    EXPECT_EQ(value.get(), "later");
}

TEST_P(PersistenceTest, SetValueIsStoredAndReadBackFromTheCache) {
    const StoredValue& value = GetParam();
    value.set("Ärger#1");
    EXPECT_EQ(store->GetString(value.key), "Ärger#1");

    store->SetString(value.key, "changed behind its back");
    EXPECT_EQ(value.get(), "Ärger#1");
}

TEST_P(PersistenceTest, ValueSurvivesARestart) {
    const StoredValue& value = GetParam();
    value.set("runner");
    store.reset();
    Persistence::UseStore(nullptr);

    Engine::PlayerPrefs restarted(file);
    Persistence::UseStore(&restarted);
    EXPECT_EQ(value.get(), "runner");
    // The restarted store is a local that dies at the end of this body, before TearDown runs, so
    // it has to be detached here.
    Persistence::UseStore(nullptr);
}

TEST_P(PersistenceTest, EmptyCachedValueIsReadAgain) {
    const StoredValue& value = GetParam();
    value.set("");
    store->SetString(value.key, "from the store");
    EXPECT_EQ(value.get(), "from the store");
}

INSTANTIATE_TEST_SUITE_P(Keys, PersistenceTest, ::testing::ValuesIn(STORED_VALUES),
                         [](const auto& info) { return std::string(info.param.key); });

} // namespace
} // namespace GroupTests
