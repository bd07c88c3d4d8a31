// cliprender: renders the game's sound clips from a General MIDI SoundFont, one WAV per recipe
// line.
//   cliprender --soundfont FILE.sf2 --recipe clips.recipe --out DIR
// The game itself loads only the WAVs; this runs at build time.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound_clip.h"
#include "recipe.h"

namespace {

constexpr int kSampleRate = 44100;
// Peak after normalising: 1 dB below full scale leaves room for the resampler's overshoot.
constexpr float kPeak = 0.891f;
// Below this share of the peak a tail is inaudible and is trimmed (-60 dB).
constexpr float kSilence = 0.001f;
constexpr double kFadeSeconds = 0.04;
constexpr double kMaxReleaseSeconds = 0.25;
constexpr int kBlock = 64;

struct Event {
    long frame;
    bool on;
    int note;
};

// One synth per clip, so that no clip depends on what was rendered before it.
class Synth {
public:
    Synth() {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
        // Dry clips: the game's mixer decides on any room sound, and no tail hides the clip's end.
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
    }
    ~Synth() {
        if (synth_) delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    fluid_synth_t* get() const { return synth_; }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

bool render(const cliprender::ClipRecipe& clip, const std::string& soundfont,
            std::vector<float>* mono, std::string* error) {
    Synth synth;
    if (!synth.get()) {
        *error = "cannot create a FluidSynth synthesizer";
        return false;
    }
    if (fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        *error = soundfont + ": cannot load SoundFont";
        return false;
    }
    if (fluid_synth_program_change(synth.get(), 0, clip.program) == FLUID_FAILED) {
        *error = "program " + std::to_string(clip.program) + " is not in " + soundfont;
        return false;
    }

    const long total = std::lround(clip.seconds * kSampleRate);
    const double release = std::min(kMaxReleaseSeconds, clip.seconds * 0.2);
    const long noteOff = std::lround((clip.seconds - release) * kSampleRate);
    std::vector<Event> events;
    for (size_t i = 0; i < clip.notes.size(); ++i) {
        const long start = std::lround(clip.stagger * static_cast<double>(i) * kSampleRate);
        events.push_back({start, true, clip.notes[i]});
        events.push_back({std::max(noteOff, start + 1), false, clip.notes[i]});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });

    std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
    size_t next = 0;
    for (long frame = 0; frame < total;) {
        while (next < events.size() && events[next].frame <= frame) {
            const Event& e = events[next++];
            if (e.on)
                fluid_synth_noteon(synth.get(), 0, e.note, clip.velocity);
            else
                fluid_synth_noteoff(synth.get(), 0, e.note);
        }
        long until = std::min(total, frame + kBlock);
        if (next < events.size()) until = std::min(until, std::max(frame + 1, events[next].frame));
        const int count = static_cast<int>(until - frame);
        if (fluid_synth_write_float(synth.get(), count, left.data(), static_cast<int>(frame), 1,
                                    right.data(), static_cast<int>(frame), 1) == FLUID_FAILED) {
            *error = "FluidSynth failed to render";
            return false;
        }
        frame = until;
    }

    mono->resize(static_cast<size_t>(total));
    for (size_t i = 0; i < mono->size(); ++i) (*mono)[i] = 0.5f * (left[i] + right[i]);
    return true;
}

// Trims silence at both ends (a clip must sound at once when played), normalises its peak and
// fades the last few milliseconds so that a cut-off tail does not click.
bool finishClip(std::vector<float>* samples, std::string* error) {
    float peak = 0.f;
    for (const float s : *samples) peak = std::max(peak, std::fabs(s));
    if (!(peak > 0.f) || !std::isfinite(peak)) {
        *error = "the instrument rendered silence";
        return false;
    }
    const float threshold = peak * kSilence;
    auto loud = [&](float s) { return std::fabs(s) > threshold; };
    const auto first = std::find_if(samples->begin(), samples->end(), loud);
    const auto last = std::find_if(samples->rbegin(), samples->rend(), loud).base();
    std::vector<float> trimmed(first, last);

    const float gain = kPeak / peak;
    const size_t fade = std::min(trimmed.size(), static_cast<size_t>(kFadeSeconds * kSampleRate));
    for (size_t i = 0; i < trimmed.size(); ++i) {
        float g = gain;
        const size_t fromEnd = trimmed.size() - i;
        if (fromEnd <= fade) g *= static_cast<float>(fromEnd - 1) / static_cast<float>(fade);
        trimmed[i] *= g;
    }
    *samples = std::move(trimmed);
    return true;
}

std::vector<int16_t> toPcm(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.f, 1.f) * 32767.f));
    return pcm;
}

int usage() {
    std::fprintf(stderr, "usage: cliprender --soundfont FILE.sf2 --recipe FILE --out DIR\n");
    return 2;
}

// FluidSynth's warnings about the SoundFont are noise in a build log; its errors are not.
void quietLog(int level, const char* message, void*) {
    if (level <= FLUID_ERR) std::fprintf(stderr, "fluidsynth: %s\n", message);
}

}  // namespace

int main(int argc, char** argv) {
    std::string soundfont, recipePath, outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--soundfont")
            soundfont = argv[++i];
        else if (arg == "--recipe")
            recipePath = argv[++i];
        else if (arg == "--out")
            outDir = argv[++i];
        else
            return usage();
    }
    if (soundfont.empty() || recipePath.empty() || outDir.empty()) return usage();

    std::ifstream in(recipePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cliprender: %s: cannot open recipe\n", recipePath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<cliprender::ClipRecipe> clips;
    std::string error;
    if (!cliprender::parseRecipe(text.str(), recipePath, &clips, &error)) {
        std::fprintf(stderr, "cliprender: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(soundfont, ec)) {
        std::fprintf(stderr, "cliprender: %s: no such SoundFont file\n", soundfont.c_str());
        return 1;
    }
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "cliprender: %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    fluid_set_log_function(FLUID_WARN, quietLog, nullptr);
    fluid_set_log_function(FLUID_INFO, quietLog, nullptr);
    fluid_set_log_function(FLUID_DBG, quietLog, nullptr);
    for (const cliprender::ClipRecipe& clip : clips) {
        std::vector<float> samples;
        if (!render(clip, soundfont, &samples, &error) || !finishClip(&samples, &error)) {
            std::fprintf(stderr, "cliprender: %s:%d: clip '%s': %s\n", recipePath.c_str(),
                         clip.line, clip.name.c_str(), error.c_str());
            return 1;
        }
        const std::string path = (std::filesystem::path(outDir) / (clip.name + ".wav")).string();
        if (!platform::writeWav(path, kSampleRate, 1, toPcm(samples), &error)) {
            std::fprintf(stderr, "cliprender: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("cliprender: %zu clips in %s\n", clips.size(), outDir.c_str());
    return 0;
}
