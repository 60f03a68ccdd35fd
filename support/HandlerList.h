#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Support {

// An event's list of handlers. Adding and removing are safe from any thread,
// also from inside a handler: the list is copied, changed and published as a
// new immutable snapshot, so a raise that is in progress keeps calling the
// snapshot it started with. Handlers run in the order in which they were added.
//
// Raising takes no lock and changes no reference count: it announces itself
// in a reader count, reads the current snapshot and calls it. A snapshot that
// has been replaced is freed at once when no raise is in progress, otherwise
// by the last raise to finish; until then it waits in a retired list. Changes
// are serialised by a mutex that a raise takes only to free retired snapshots.
// Snapshots are always freed outside the mutex, so a handler's captures may
// add or remove handlers of the same list from their destructors.
template <class Signature>
class HandlerList;

template <class... Args>
class HandlerList<void(Args...)> {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t; // never 0, so 0 can mean "not subscribed"

    HandlerList() = default;
    ~HandlerList() = default; // no raise can be in progress any more
    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;

    Token Add(Handler handler) {
        Garbage garbage;
        const std::lock_guard lock{changeMutex};
        const Token token = nextToken++;
        auto next = std::make_unique<List>(*current);
        next->push_back(Entry{token, std::move(handler)});
        garbage = Publish(std::move(next));
        return token;
    }

    // Returns whether a handler with this token was registered.
    bool Remove(Token token) {
        Garbage garbage;
        const std::lock_guard lock{changeMutex};
        auto next = std::make_unique<List>(*current);
        if (std::erase_if(*next, [token](const Entry& e) { return e.token == token; }) == 0) {
            return false;
        }
        garbage = Publish(std::move(next));
        return true;
    }

    void Clear() {
        Garbage garbage;
        const std::lock_guard lock{changeMutex};
        if (!current->empty()) {
            garbage = Publish(std::make_unique<List>());
        }
    }

    bool IsEmpty() const {
        const ReadScope scope{*this};
        return scope.List().empty();
    }

    // Calls every handler of the current snapshot; an exception of a handler
    // propagates to the caller and skips the handlers after it.
    void Raise(Args... args) const {
        const ReadScope scope{*this};
        for (const Entry& entry : scope.List()) {
            entry.handler(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;
    using Garbage = std::vector<std::unique_ptr<List>>;

    // While one exists, no snapshot that it may have read is freed.
    // Sequentially consistent on both sides: a change that sees no reader
    // after publishing knows that every later reader reads the new snapshot.
    class ReadScope {
    public:
        explicit ReadScope(const HandlerList& owner)
            : owner{owner} {
            owner.readers.fetch_add(1);
            list = owner.snapshot.load();
        }
        ~ReadScope() {
            if (owner.readers.fetch_sub(1) == 1 && owner.hasRetired.load()) {
                owner.FreeRetired();
            }
        }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
        const HandlerList::List& List() const { return *list; }

    private:
        const HandlerList& owner;
        const HandlerList::List* list;
    };

    // Under changeMutex. Returns what no raise can be reading any more.
    Garbage Publish(std::unique_ptr<List> next) {
        snapshot.store(next.get());
        retired.push_back(std::exchange(current, std::move(next)));
        hasRetired.store(true);
        if (readers.load() != 0) {
            return {}; // the last of those raises frees it
        }
        hasRetired.store(false);
        return std::exchange(retired, {});
    }

    void FreeRetired() const {
        Garbage garbage;
        const std::lock_guard lock{changeMutex};
        if (readers.load() == 0 && hasRetired.load()) {
            hasRetired.store(false);
            garbage = std::exchange(retired, {});
        }
    }

    mutable std::mutex changeMutex;
    std::unique_ptr<List> current{std::make_unique<List>()}; // what snapshot points to
    mutable Garbage retired;                                 // replaced, perhaps still being raised
    Token nextToken{1};
    std::atomic<const List*> snapshot{current.get()};
    mutable std::atomic<int> readers{0};
    mutable std::atomic<bool> hasRetired{false};
};

} // namespace Support
