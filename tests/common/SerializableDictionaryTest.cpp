/*
 * Tests a map that enumerates in insertion order, and a dictionary on top of it that can be saved
 * as two parallel arrays. Before saving, the map is copied into a key array and a value array;
 * after loading, the arrays are turned back into the map and dropped. Arrays that do not fit
 * together leave the map alone. A wrapper type can stand in for the values in the array, for
 * values that are lists themselves.
 */
#include "common/SerializableDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Common::InsertionOrderedMap;
using Common::SerializableDictionary;
using Common::SerializableDictionaryStorage;

namespace {

using Pairs = std::vector<std::pair<std::string, int>>;

// Copies the entries in enumeration order, so comparing the results checks order as well as
// content.
template <class TMap>
Pairs PairsOf(const TMap& map) {
    Pairs result;
    for (const auto& [key, value] : map) {
        result.emplace_back(key, value);
    }
    return result;
}

TEST(SerializableDictionaryTest, EnumeratesInInsertionOrder) {
    InsertionOrderedMap<std::string, int> map;
    map["zeta"] = 1;
    map["alpha"] = 2;
    map.insert_or_assign("mid", 3);
    map["zeta"] = 4; // an existing key keeps its place
    EXPECT_EQ(PairsOf(map), (Pairs{{"zeta", 4}, {"alpha", 2}, {"mid", 3}}));
    EXPECT_EQ(map.erase("zeta"), 1U);
    map["zeta"] = 5; // inserted again: at the end
    EXPECT_EQ(PairsOf(map), (Pairs{{"alpha", 2}, {"mid", 3}, {"zeta", 5}}));

    const InsertionOrderedMap<std::string, int> copy = map;
    map["alpha"] = 9; // the copy has its own entries
    EXPECT_EQ(copy.at("alpha"), 2);
    EXPECT_EQ(PairsOf(copy), (Pairs{{"alpha", 2}, {"mid", 3}, {"zeta", 5}}));
}

TEST(SerializableDictionaryTest, BeforeSerializeMirrorsTheMapInOrder) {
    SerializableDictionary<std::string, int> dictionary;
    dictionary.OnBeforeSerialize();
    // Even an empty map yields arrays that are present, which is different from having none. The
    // check also guards the dereferences below.
    ASSERT_TRUE(dictionary.m_keys && dictionary.m_values);
    EXPECT_TRUE(dictionary.m_keys->empty());
    EXPECT_TRUE(dictionary.m_values->empty());

    dictionary["b"] = 2;
    dictionary["a"] = 1;
    dictionary.OnBeforeSerialize();
    EXPECT_EQ(*dictionary.m_keys, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(*dictionary.m_values, (std::vector<int>{2, 1}));
}

TEST(SerializableDictionaryTest, AfterDeserializeRebuildsTheMapAndDropsTheArrays) {
    SerializableDictionary<std::string, int> dictionary;
    dictionary["old"] = 7;
    // Read pair by pair: x=1, y=2, then x=3 overwrites the first value but keeps its place, giving
    // x=3, y=2. The old entry is gone.
    dictionary.m_keys = std::vector<std::string>{"x", "y", "x"};
    dictionary.m_values = std::vector<int>{1, 2, 3};
    dictionary.OnAfterDeserialize();
    EXPECT_EQ(PairsOf(dictionary), (Pairs{{"x", 3}, {"y", 2}})); // the later value wins
    EXPECT_FALSE(dictionary.m_keys);
    EXPECT_FALSE(dictionary.m_values);
}

TEST(SerializableDictionaryTest, AfterDeserializeIgnoresMismatchedOrMissingArrays) {
    SerializableDictionary<std::string, int> dictionary;
    dictionary["kept"] = 1;
    // Three keys against two values cannot be paired, so nothing is loaded. The arrays stay as
    // they were, while a successful load drops them.
    dictionary.m_keys = std::vector<std::string>{"a", "b", "c"};
    dictionary.m_values = std::vector<int>{1, 2};
    dictionary.OnAfterDeserialize();
    EXPECT_EQ(PairsOf(dictionary), (Pairs{{"kept", 1}}));
    ASSERT_TRUE(dictionary.m_keys && dictionary.m_values);
    EXPECT_EQ(dictionary.m_keys->size(), 3U);
    EXPECT_EQ(dictionary.m_values->size(), 2U);

    // A single array without its partner is treated like a mismatch: the map keeps its entry and
    // the keys stay.
    dictionary.m_values.reset();
    dictionary.OnAfterDeserialize();
    EXPECT_EQ(PairsOf(dictionary), (Pairs{{"kept", 1}}));
    EXPECT_TRUE(dictionary.m_keys);
}

// Wraps a list as one element of the value array; the list itself sits in `data`.
struct IntListStorage : SerializableDictionaryStorage<std::vector<int>> {};

TEST(SerializableDictionaryTest, StorageFormRoundTripsThroughWrappers) {
    SerializableDictionary<int, std::vector<int>, IntListStorage> dictionary;
    dictionary[2] = {1, 2};
    // An empty list has to survive as an entry of its own, not vanish from the arrays.
    dictionary[1] = {};
    dictionary.OnBeforeSerialize();
    ASSERT_EQ(dictionary.m_values->size(), 2U);
    EXPECT_EQ((*dictionary.m_values)[0].data, (std::vector<int>{1, 2}));

    SerializableDictionary<int, std::vector<int>, IntListStorage> loaded;
    loaded.m_keys = dictionary.m_keys;
    loaded.m_values = dictionary.m_values;
    loaded.OnAfterDeserialize();
    EXPECT_EQ(loaded.at(2), (std::vector<int>{1, 2}));
    EXPECT_TRUE(loaded.at(1).empty());
    // Key 2 was inserted first and still comes first, so loading does not sort by key.
    EXPECT_EQ(loaded.begin()->first, 2);
}

TEST(SerializableDictionaryTest, CopyFromReplacesEverything) {
    SerializableDictionary<std::string, int> source;
    source["one"] = 1;
    source["two"] = 2;

    SerializableDictionary<std::string, int> target;
    target["stale"] = 9;
    target.CopyFrom(source);
    EXPECT_EQ(PairsOf(target), (Pairs{{"one", 1}, {"two", 2}}));

    target.CopyFrom(target); // copying from itself must not empty it
    EXPECT_EQ(PairsOf(target), (Pairs{{"one", 1}, {"two", 2}}));

    const SerializableDictionary<std::string, int> constructed(source);
    EXPECT_EQ(PairsOf(constructed), (Pairs{{"one", 1}, {"two", 2}}));

    // Any range of pairs will do as a source here, and the previous entries are dropped first.
    target.CopyFrom(Pairs{{"a", 1}, {"a", 2}}); // a repeated key keeps the later value
    EXPECT_EQ(PairsOf(target), (Pairs{{"a", 2}}));
}

} // namespace
