/*
 * Reads and writes two stored text settings with one cached value for each; the getters and
 * setters share Read and Write, which choose the store anew whenever they need it.
 */
#include "group/Persistence.h"

#include "engine/PlayerPrefs.h"

std::string Persistence::Username() {
    return Read(username, USERNAME_SETTING);
}

void Persistence::SetUsername(std::string_view value) {
    Write(username, USERNAME_SETTING, value);
}

std::string Persistence::GroupKey() {
    return Read(groupKey, GROUP_KEY_SETTING);
}

void Persistence::SetGroupKey(std::string_view value) {
    Write(groupKey, GROUP_KEY_SETTING, value);
}

void Persistence::UseStore(Engine::PlayerPrefs* newStore) {
    store = newStore;
    // The cached values belong to the previous store and would otherwise hide those of the new
    // one.
    ClearCache();
}

void Persistence::ClearCache() {
    username.reset();
    groupKey.reset();
}

std::string Persistence::Read(std::optional<std::string>& cache, std::string_view key) {
    if (!cache || cache->empty()) {
        cache = Store().GetString(key);
    }
    return *cache;
}

void Persistence::Write(std::optional<std::string>& cache, std::string_view key,
                        std::string_view value) {
    cache = std::string(value);
    Store().SetString(key, value);
}

Engine::PlayerPrefs& Persistence::Store() {
    return store != nullptr ? *store : Engine::PlayerPrefs::Default();
}
