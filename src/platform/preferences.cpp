/*
 * Keeps integer settings in a map, filled from a JSON file at construction and written back whole
 * after each change. Lookups read only the map, so they never touch the disk. With an empty path
 * nothing is loaded or saved, and the values live in memory alone.
 */
#include "platform/preferences.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace platform {

Preferences::Preferences(std::string path) : path_(std::move(path)) {
    load();
}

void Preferences::load() {
    values_.clear();
    if (path_.empty()) return;
    auto data = readFile(path_, 1 << 20);
    if (!data) return;  // no file yet: every key has its default
    // With exceptions turned off, malformed text gives a discarded value, which fails the object
    // check below.
    auto doc = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    bool ok = doc.is_object();
    // One value that is not an integer rejects the whole file: {"a": 1, "b": 2.5} loads neither
    // key.
    if (ok)
        for (auto& [k, v] : doc.items())
            if (!v.is_number_integer()) ok = false;
    if (!ok) {
        std::string aside = moveAsideFile(path_, ".damaged");
        log("preferences: " + path_ + " is damaged; using defaults" +
            (aside.empty() ? "" : " (kept as " + aside + ")"));
        return;
    }
    for (auto& [k, v] : doc.items()) values_[k] = v.get<int>();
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
