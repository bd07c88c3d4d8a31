#pragma once
// Running the built program headless, and finding its controls through --dump-ui.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "support/test_paths.h"

namespace e2e {

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs the program with the offscreen video driver and no sound card; env holds more
// VAR=value settings for it; binary is another program of the build to run instead.
inline Outcome run(const std::string& args, const std::string& env = "",
                   const std::string& binary = echobandBinary()) {
    // The tests read the developer's log lines too.
    std::string cmd = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ECHOBAND_LOG=debug " + env +
                      " " + binary + " " + args + " 2>&1";
    Outcome r;
    // Under the sanitizers, the leak checker's own tracer now and then crashes at exit on a busy
    // machine ("Tracer caught signal 11"): that is the checker failing, not the game, so such a
    // run is made again, up to three times in all. A leak it reports still fails the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
        r = Outcome{};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        if (r.status == 0 || r.output.find("Tracer caught signal") == std::string::npos) break;
    }
    return r;
}

// A fresh folder of this test's own, removed afterwards.
struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "echoband-e2e-XXXXXX");
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// One entry of a --dump-ui file.
struct Control {
    std::string path, text;
    std::array<float, 4> rect{};  // x, y, w, h in canvas units from the lower left
    float fontSize = 0;           // a text's drawn letter size in canvas units
    bool interactable = false;
    std::vector<std::string> calls;
    bool isCase = false;         // an instrument's case, not a control
    float scale = 0;             // a case's canvas units per unit of its own size
    bool isSlider = false;       // a block slider: rect is where a finger takes it
    std::array<float, 4> bar{};  // a slider's blocks as drawn
    int lit = 0;                 // a slider's lit blocks
    // The middle of the rectangle, as a script's "tap X Y" wants it.
    std::string centre() const {
        return std::to_string(rect[0] + rect[2] / 2) + " " + std::to_string(rect[1] + rect[3] / 2);
    }
};

inline std::vector<Control> readUiDump(const std::string& file) {
    std::vector<Control> out;
    std::ifstream f(file);
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& e : j) {
        Control c;
        c.path = e.value("path", "");
        c.text = e.value("text", "");
        c.interactable = e.value("interactable", false);
        c.fontSize = e.value("fontSize", 0.f);
        c.isCase = e.value("case", false);
        c.scale = e.value("scale", 0.f);
        c.isSlider = e.value("slider", false);
        c.lit = e.value("lit", 0);
        if (c.isSlider)
            for (int i = 0; i < 4; ++i) c.bar[i] = e["bar"][i].get<float>();
        for (int i = 0; i < 4; ++i) c.rect[i] = e["rect"][i].get<float>();
        if (e.contains("calls"))
            for (const auto& k : e["calls"]) c.calls.push_back(k.get<std::string>());
        out.push_back(std::move(c));
    }
    return out;
}

// The first control whose path ends with suffix, or that makes the call "Type.Operation".
inline std::optional<Control> findControl(const std::vector<Control>& dump,
                                          const std::string& pathSuffixOrCall) {
    const std::string& k = pathSuffixOrCall;
    for (const Control& c : dump) {
        if (c.path.size() >= k.size() && c.path.compare(c.path.size() - k.size(), k.size(), k) == 0)
            return c;
        for (const std::string& call : c.calls)
            if (call == k) return c;
    }
    return std::nullopt;
}

}  // namespace e2e
