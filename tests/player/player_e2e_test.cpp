// The program as a player runs it: muted sound, command-line conventions.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/wav_analysis.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

Outcome run(const std::string& args, const std::string& env = "") {
    std::string cmd = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + env + " " +
                      ECHOBAND_BINARY + " " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct TempDir {
    TempDir() {
        static int n = 0;
        path = (fs::temp_directory_path() /
                ("echoband-player-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(n++)))
                   .string();
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

float peak(const test_support::Sound& s) {
    float p = 0;
    for (float v : s.samples) p = std::max(p, std::abs(v));
    return p;
}

TEST(PlayerEndToEnd, MutedTheLevelIsWonAsBeforeAndTheRecordingIsSilent) {
    for (bool muted : {false, true}) {
        TempDir dir;
        if (muted) std::ofstream(dir.path + "/prefs.json") << "{\"SoundMuted\": 1}\n";
        const std::string wav = dir.path + "/play.wav";
        Outcome r =
            run("--headless --autoplay --scene 1 --level 1 --seed 1 --frames 700 "
                "--data-dir " +
                dir.path + " --record " + wav);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("won level 1 rank"), std::string::npos) << r.output;
        auto sound = test_support::readSound(wav);
        ASSERT_GT(sound.duration(), 10.0);
        if (muted)
            EXPECT_EQ(peak(sound), 0.f);
        else
            EXPECT_GT(peak(sound), 0.05f);
    }
}

}  // namespace
