// makesave: writes a save file whose won levels add up to a led total, for screenshots and runs
// of the menu at a given progress.  Usage: makesave LEDS FILE.sav
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "progress/save_file.h"

namespace {
const char* const kUsage =
    "usage: makesave LEDS FILE.sav\n"
    "Writes a save whose won levels add up to LEDS (three a level, the rest on the last one);\n"
    "the file's folder is made when missing.\n";
}

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    int leds = -1;
    if (argc != 3 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), leds).ec != std::errc() ||
        leds < 0) {
        std::cerr << kUsage;
        return 2;
    }
    Assets::Scripts::Utils::PlayerProgress p = Assets::Scripts::Utils::resetProgress();
    // Three leds a level, the remainder on the last one won.
    for (int left = leds; left > 0; left -= 3) p.LevelsStars.Add(left >= 3 ? 3 : left);
    p.Level = p.LevelsStars.Count();
    const std::filesystem::path folder = std::filesystem::path(argv[2]).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::cerr << "makesave: cannot make " << folder.string() << ": " << ec.message() << "\n";
        return 1;
    }
    std::string error;
    if (!Assets::Scripts::Utils::writeSaveFile(argv[2], p, &error)) {
        std::cerr << "makesave: " << error << "\n";
        return 1;
    }
    return 0;
}
