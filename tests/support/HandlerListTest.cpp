/*
 * Pins how a HandlerList behaves when it is raised and changed. The single-threaded tests let
 * handlers record their calls in locals captured by reference, then compare those locals after
 * each raise. One handler edits the list from inside its own call, and the last test adds from two
 * threads during raises and counts once all have joined.
 */
#include "support/HandlerList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Support::HandlerList;

// Removing the second handler leaves the order of the others alone: raise 1 gives a1, b1, c1 and
// raise 2 only a2, c2. Token 0 matches no handler, which fits Add giving nonzero tokens.
TEST(HandlerListTest, RaisesInOrderOfAddingAndRemovesByToken) {
    HandlerList<void(int)> list;
    std::vector<std::string> calls;
    const auto first = list.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    const auto second = list.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    list.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    EXPECT_NE(first, 0U);
    EXPECT_NE(first, second);

    list.Raise(1);
    EXPECT_TRUE(list.Remove(second));
    EXPECT_FALSE(list.Remove(second));
    EXPECT_FALSE(list.Remove(0));
    list.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));

    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    list.Raise(3);
    EXPECT_EQ(calls.size(), 5U);
}

TEST(HandlerListTest, AThrowingHandlerStopsTheRaiseButStaysListed) {
    HandlerList<void()> list;
    std::vector<int> calls;
    list.Add([&] { calls.push_back(1); });
    list.Add([] { throw std::runtime_error("handler failed"); });
    list.Add([&] { calls.push_back(3); });

    EXPECT_THROW(list.Raise(), std::runtime_error);
    // The same exception again shows that the handler was not dropped. No 3 is recorded, since the
    // exception leaves Raise before the third handler.
    EXPECT_THROW(list.Raise(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1, 1}));
}

// A change made by a handler applies from the next raise on, and what it
// removed is released once that raise is over.
TEST(HandlerListTest, ChangesDuringARaiseApplyToTheNextOne) {
    HandlerList<void()> list;
    int laterCalls = 0;
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = captured;
    HandlerList<void()>::Token self = 0;
    // The handler reads self by reference when it is called, because its token is known only after
    // Add has returned.
    self = list.Add([&, captured] {
        list.Remove(self);
        list.Add([&] { ++laterCalls; });
    });
    // Now the handler's copy is the only owner, so watch expires exactly when the list destroys
    // that handler.
    captured.reset();

    list.Raise();
    EXPECT_EQ(laterCalls, 0);
    EXPECT_TRUE(watch.expired());
    list.Raise();
    EXPECT_EQ(laterCalls, 1);
}

// Two threads add while a third raises: every handler that was added is
// called by a raise after the adding is done (ThreadSanitizer runs this suite).
TEST(HandlerListTest, HandlersAddedFromTwoThreadsWhileRaisingAreAllKept) {
    constexpr int PER_THREAD = 300;
    HandlerList<void(int&)> list;
    std::atomic<bool> isAdding{true};
    const auto add = [&] {
        for (int i = 0; i < PER_THREAD; ++i) {
            list.Add([](int& count) { ++count; });
        }
    };
    std::thread raiser([&] {
        while (isAdding.load()) {
            int count = 0;
            list.Raise(count);
        }
    });
    std::thread first(add);
    std::thread second(add);
    first.join();
    second.join();
    // Cleared only after both adders are joined, so the raiser keeps going for as long as handlers
    // are being added. The final count is then 2 * 300 = 600.
    isAdding.store(false);
    raiser.join();

    int count = 0;
    list.Raise(count);
    EXPECT_EQ(count, 2 * PER_THREAD);
}
