// Writes the seed corpus of the save reader: files as the game writes them, via its own writer.
#include <cstdio>
#include <fstream>
#include <string>

#include "progress/save_codec.h"

using namespace Assets::Scripts::Utils;

namespace {
void put(const std::string& dir, const char* name, const PlayerProgress& progress) {
    std::vector<uint8_t> bytes = encodeProgress(progress);
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_corpus DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    put(dir, "first_run.sav", firstRunProgress());
    put(dir, "reset.sav", resetProgress());
    PlayerProgress grown = firstRunProgress();
    for (int32_t rank : {3, 2, 1, 3, 0}) grown.LevelsStars.Add(rank);
    put(dir, "grown.sav", grown);
    PlayerProgress named = firstRunProgress();
    named.Name = "J\xC3\xB6ran, " + std::string(130, 'x');  // a two-byte length prefix
    put(dir, "named.sav", named);
    return 0;
}
