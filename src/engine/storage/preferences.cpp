/*
 * Keeps named integers in a map and mirrors them to a JSON file. The constructor loads that file
 * once, reads are answered from the map alone, and each set or delete changes the map first and
 * then rewrites the whole file from it. A failed write is logged and the new value stays in
 * memory.
 */
#include "engine/storage/preferences.h"

#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/storage/files.h"
#include "engine/core/log.h"

namespace platform {

Preferences::Preferences(std::string path) : path_(std::move(path)) {
    load();
}

void Preferences::load() {
    values_.clear();
    if (path_.empty()) return;
    std::error_code ec;
    // If the check itself fails, loading goes on, so that readFile supplies the reason for the
    // log.
    if (!std::filesystem::exists(path_, ec) && !ec)
        return;  // no file yet: every key has its default
    auto keepAside = [&](const std::string& why) {
        // Kept, not written over: the next save would otherwise replace what the player had.
        std::string aside = moveAsideFile(path_, ".damaged");
        log("preferences: " + why + "; using defaults" +
            (aside.empty() ? " (it could not be kept aside)" : " (kept as " + aside + ")"));
    };
    std::string why;
    auto data = readFile(path_, 1 << 20, &why);
    if (!data) return keepAside(why);
    auto doc = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    // With exceptions off, a syntax error gives a discarded value, which is not an object. One
    // value that is not an integer, such as 1.5 or "on", rejects the whole file, while an
    // out-of-range integer costs its own key alone.
    bool ok = doc.is_object();
    if (ok)
        for (auto& [k, v] : doc.items())
            if (!v.is_number_integer()) ok = false;
    if (!ok) return keepAside(path_ + " is damaged");
    for (auto& [k, v] : doc.items()) {
        // An integer beyond int would wrap into another, valid-looking value: it counts as absent.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t{INT_MAX}
                                   : v.get<int64_t>() < INT_MIN || v.get<int64_t>() > INT_MAX) {
            log("preferences: " + k + " = " + v.dump() + " is out of range; using its default");
            continue;
        }
        values_[k] = v.get<int>();
    }
}

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Preferences::setInt(const std::string& key, int value) {
    values_[key] = value;
    save();
}

void Preferences::deleteKey(const std::string& key) {
    values_.erase(key);
    save();
}

void Preferences::save() const {
    if (path_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    std::string text = doc.dump(2) + "\n";
    std::string error;
    if (!writeFileAtomic(path_, text.data(), text.size(), &error))
        log("preferences: cannot save: " + error);
}

}  // namespace platform
