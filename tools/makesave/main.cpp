// makesave: writes a save file whose won levels add up to a led total, for screenshots and runs
// of the menu at a given progress.  Usage: makesave LEDS FILE.sav
#include <charconv>
#include <cstring>
#include <iostream>

#include "progress/save_file.h"

int main(int argc, char** argv) {
    int leds = -1;
    if (argc != 3 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), leds).ec != std::errc() ||
        leds < 0) {
        std::cerr << "usage: makesave LEDS FILE.sav\n";
        return 2;
    }
    Assets::Scripts::Utils::PlayerProgress p = Assets::Scripts::Utils::resetProgress();
    // Three leds a level, the remainder on the last one won.
    for (int left = leds; left > 0; left -= 3) p.LevelsStars.Add(left >= 3 ? 3 : left);
    p.Level = p.LevelsStars.Count();
    std::string error;
    if (!Assets::Scripts::Utils::writeSaveFile(argv[2], p, &error)) {
        std::cerr << "makesave: " << error << "\n";
        return 1;
    }
    return 0;
}
