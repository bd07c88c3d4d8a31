#pragma once
// The preference store: named integers that survive a restart, kept in one small file of the
// persistent-data directory. A damaged file gives defaults and a log line; it is moved aside.
#include <map>
#include <string>

namespace platform {

class Preferences {
public:
    // path: the preferences file; empty keeps values in memory only.
    explicit Preferences(std::string path = {});
    int getInt(const std::string& key, int fallback = 0) const;
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    // Stores and writes the file at once, so a crash loses nothing.
    void setInt(const std::string& key, int value);
    void deleteKey(const std::string& key);
    const std::string& path() const { return path_; }

private:
    void load();
    void save() const;
    std::string path_;
    std::map<std::string, int> values_;
};

}  // namespace platform
