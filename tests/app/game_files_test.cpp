// An installed program finds its files under ../share/echoband, wherever the prefix was moved;
// anywhere else it keeps the build tree's.
#include "app/game_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/core/build_paths.h"

namespace fs = std::filesystem;

namespace {

// Makes a uniquely named folder and deletes it with all its contents when it goes out of scope,
// also when an ASSERT leaves the test early. If the folder can't be made, dir stays empty.
struct TempDir {
    TempDir() {
        std::string pattern = fs::temp_directory_path() / "echoband-files-XXXXXX";
        // mkdtemp writes the real name over the X's in place, so pattern holds the finished path
        // afterwards.
        if (::mkdtemp(pattern.data())) dir = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form reports failure without a filesystem_error, which must not escape a
        // destructor.
        fs::remove_all(dir, ec);
    }
    const fs::path& path() const { return dir; }
    fs::path dir;
};

void touch(const fs::path& file) {
    // The parents are made first, since ofstream creates a file but no folders.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(GameFiles, FoundBesideTheProgramOrInTheBuildTree) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // made under the prefix
        bool installed;
        bool ownFonts;
    };
    // Assets and fonts are decided separately: the second row uses the installed scenes with the
    // build's fonts. The third has a share/echoband folder but no menu.json, so it doesn't count
    // as installed.
    const Case cases[] = {
        {"installed with font copies",
         {"share/echoband/assets/scenes/menu.json", "share/echoband/fonts/DejaVuSans.ttf",
          "share/echoband/fonts/DejaVuSans-Bold.ttf"},
         true,
         true},
        {"installed, the system's fonts", {"share/echoband/assets/scenes/menu.json"}, true, false},
        {"a share folder without scenes", {"share/echoband/clips/a.wav"}, false, false},
        {"nothing beside the program", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path prefix = tmp.path() / "moved" / "prefix";
        for (const char* f : c.files) touch(prefix / f);
        // The program's folder is made even when a case lists no files, so the path handed over
        // exists in all four.
        fs::create_directories(prefix / "games");
        const echoband::GameFiles found = echoband::findGameFiles(
            prefix / "games", {platform::buildAssetDir(), platform::buildClipDir(),
                               platform::buildFont(), platform::buildFontBold(),
                               platform::buildLocaleDir(), platform::buildFirstRasterDir()});
        EXPECT_EQ(found.installed, c.installed);
        // Paths are compared as text, so the expected one is put in normal form; a result still
        // holding "games/.." would name the same folder and yet differ.
        const fs::path share = (prefix / "share" / "echoband").lexically_normal();
        if (c.installed) {
            EXPECT_EQ(found.assetDir, (share / "assets").string());
            EXPECT_EQ(found.clipDir, (share / "clips").string());
            EXPECT_EQ(found.localeDir, (share / "locale").string());
            EXPECT_EQ(found.rasterDir, (share / "rasters").string());
        } else {
            EXPECT_EQ(found.assetDir, platform::buildAssetDir());
            EXPECT_EQ(found.clipDir, platform::buildClipDir());
            EXPECT_EQ(found.localeDir, platform::buildLocaleDir());
            EXPECT_EQ(found.rasterDir, platform::buildFirstRasterDir());
        }
        EXPECT_EQ(found.regularFont, c.ownFonts ? (share / "fonts" / "DejaVuSans.ttf").string()
                                                : platform::buildFont());
        EXPECT_EQ(found.boldFont, c.ownFonts ? (share / "fonts" / "DejaVuSans-Bold.ttf").string()
                                             : platform::buildFontBold());
    }
}

}  // namespace
