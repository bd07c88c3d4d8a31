// Which of the user's OpenAL Soft files gives a setting: the order OpenAL Soft reads them in, the
// later winning, so that the game's defaults step aside for every one of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/openal/openal_audio.h"

namespace {

// Points the variables OpenAL Soft reads at a folder of the test's own, and puts them back.
class UserFolders {
public:
    // A variable that was unset beforehand gets no entry in saved_, which later tells the
    // destructor to unset it rather than set it to an empty string. ALSOFT_CONF is cleared so that
    // a value from the surrounding environment cannot override the files a test writes.
    UserFolders() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string and
        // holds the created folder's path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "echoband-alsoft-XXXXXX");
        if (::mkdtemp(pattern.data())) root = pattern;
        // Saving comes before the first setenv, and the values are copied because a later setenv
        // may invalidate the pointers getenv returned.
        for (const char* name : kNames)
            if (const char* v = std::getenv(name)) saved_[name] = v;
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root + "/xdg1:" + root + "/xdg2").c_str(), 1);
        ::unsetenv("ALSOFT_CONF");
    }
    ~UserFolders() {
        for (const char* name : kNames) {
            if (auto it = saved_.find(name); it != saved_.end())
                ::setenv(name, it->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& file, const std::string& text) const {
        const std::filesystem::path path = root + "/" + file;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test asks for the setting.
        std::ofstream(path) << text;
    }
    std::string root;

private:
    // Every variable a test changes must be listed here, or its change outlives the fixture and
    // reaches later tests.
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                             "ALSOFT_CONF"};
    std::map<std::string, std::string> saved_;
};

TEST(OpenAlUserSettings, TheFileOpenAlSoftReadsLastGivesTheSetting) {
    struct File {
        const char* path;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"a system folder", {{"xdg2/alsoft.conf", "[general]\necho-probe = 1\n"}}, "1"},
        {"the first system folder listed wins",
         {{"xdg1/alsoft.conf", "echo-probe = 1\n"}, {"xdg2/alsoft.conf", "echo-probe = 2\n"}},
         "1"},
        {"the home file over the system's",
         {{"xdg1/alsoft.conf", "echo-probe = 1\n"}, {"home/.alsoftrc", "echo-probe = 3\n"}}, "3"},
        {"the config folder over the home file",
         {{"home/.alsoftrc", "echo-probe = 3\n"}, {"config/alsoft.conf", "echo-probe = 4\n"}},
         "4"},
        {"ALSOFT_CONF over all",
         {{"config/alsoft.conf", "echo-probe = 4\n"}, {"own.conf", "echo-probe = 5\n"}}, "5"},
        {"another section's key is not general",
         {{"home/.alsoftrc", "[pulse]\necho-probe = 6\n"}}, std::nullopt},
        {"comments, spaces and a section named in capitals",
         {{"home/.alsoftrc", "# echo-probe = 9\n[ General ]\n  echo-probe   =  7  # why\n"}},
         "7"},
        {"an empty value in a later file unsets it",
         {{"home/.alsoftrc", "echo-probe = 3\n"}, {"config/alsoft.conf", "echo-probe =\n"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so files and an ALSOFT_CONF from one case are gone before the
        // next.
        UserFolders folders;
        for (const File& f : c.files) {
            folders.write(f.path, f.text);
            // Only this variable leads to own.conf, since the file lies outside the home, config
            // and system folders.
            if (std::string(f.path) == "own.conf")
                ::setenv("ALSOFT_CONF", (folders.root + "/own.conf").c_str(), 1);
        }
        EXPECT_EQ(platform::userOpenAlSetting("echo-probe"), c.expected);
    }
}

TEST(OpenAlUserSettings, WithoutXdgConfigHomeTheConfigFolderUnderHomeIsRead) {
    // The destructor also undoes the variable changes made below, as both names are in kNames.
    UserFolders folders;
    ::unsetenv("XDG_CONFIG_HOME");
    folders.write("home/.config/alsoft.conf", "echo-probe = 8\n");
    EXPECT_EQ(platform::userOpenAlSetting("echo-probe"), "8");
    // A relative folder in XDG_CONFIG_DIRS is skipped, as OpenAL Soft skips it.
    ::setenv("XDG_CONFIG_DIRS", "relative", 1);
    folders.write("relative/alsoft.conf", "echo-probe = 9\n");
    EXPECT_EQ(platform::userOpenAlSetting("echo-probe"), "8");
}

}  // namespace
