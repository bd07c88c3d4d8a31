// cliprender: renders the game's sound clips from a General MIDI SoundFont, one WAV per recipe
// line, each scaled to the integrated loudness its recipe asks for.
//   cliprender --soundfont FILE.sf2 --recipe clips.recipe --out DIR [--report]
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

#include "loudness.h"
#include "engine/audio/sound_clip.h"
#include "recipe.h"

namespace {

constexpr int kSampleRate = 44100;
// No clip's true peak goes above -1 dBTP, so neither the resampler nor a lossy encoder clips it;
// the small margin covers the rounding to 16 bits.
constexpr double kTruePeakCeilingDb = -1.05;
// More limiting than this dulls an attack audibly: such a clip stays quieter than asked.
constexpr double kMaxLimitDb = 6.0;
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
        // Only the samples of the one instrument played are read (and, in an SF3 font, decoded):
        // a large font then costs what its instrument costs, not the whole file per clip.
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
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

struct Level {
    double loudness = 0;  // LUFS
    double truePeak = 0;  // dBTP
    double limited = 0;   // dB the limiter took off the loudest peak
};

// Trims silence at both ends (a clip must sound at once when played), fades the last few
// milliseconds so that a cut-off tail does not click, and scales the clip to the recipe's
// loudness, its peaks limited to the true-peak ceiling.
bool finishClip(const cliprender::ClipRecipe& clip, std::vector<float>* samples, Level* before,
                Level* after, std::string* error) {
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

    const size_t fade = std::min(trimmed.size(), static_cast<size_t>(kFadeSeconds * kSampleRate));
    for (size_t i = trimmed.size() - fade; i < trimmed.size(); ++i)
        trimmed[i] *= static_cast<float>(trimmed.size() - i - 1) / static_cast<float>(fade);

    *before = {cliprender::integratedLoudness(trimmed, kSampleRate),
               cliprender::truePeakDb(trimmed)};
    if (!std::isfinite(before->loudness) || !std::isfinite(before->truePeak)) {
        *error = "the instrument rendered silence";
        return false;
    }
    // The gate's absolute threshold does not move with the clip's level, and the limiter takes
    // a little of the loudness it holds back, so the finished clip is measured again until its
    // loudness settles on the target.
    auto finish = [&](double gainDb, std::vector<float>* out) {
        const float gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
        *out = trimmed;
        for (float& s : *out) s *= gain;
        after->limited = cliprender::limitTruePeak(out, kTruePeakCeilingDb, kSampleRate);
        after->loudness = cliprender::integratedLoudness(*out, kSampleRate);
    };
    std::vector<float> out;
    double gainDb = clip.loudness - before->loudness;
    bool overLimit = false;
    for (int pass = 0; pass < 6; ++pass) {
        finish(gainDb, &out);
        overLimit = after->limited > kMaxLimitDb;
        if (overLimit || std::fabs(after->loudness - clip.loudness) < 0.01) break;
        gainDb += clip.loudness - after->loudness;
    }
    if (overLimit) {
        // The target needs more limiting than is allowed: the loudest clip within the allowance,
        // found by halving the range between no limiting and too much.
        double low = kTruePeakCeilingDb - before->truePeak, high = gainDb;
        for (int step = 0; step < 10; ++step) {
            const double middle = 0.5 * (low + high);
            finish(middle, &out);
            (after->limited > kMaxLimitDb || after->loudness > clip.loudness ? high : low) = middle;
        }
        finish(low, &out);
    }
    after->truePeak = cliprender::truePeakDb(out);
    trimmed = std::move(out);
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
    std::fprintf(stderr,
                 "usage: cliprender --soundfont FILE.sf2 --recipe FILE --out DIR [--report]\n");
    return 2;
}

// FluidSynth's warnings about the SoundFont are noise in a build log; its errors are not.
void quietLog(int level, const char* message, void*) {
    if (level <= FLUID_ERR) std::fprintf(stderr, "fluidsynth: %s\n", message);
}

}  // namespace

int main(int argc, char** argv) {
    std::string soundfont, recipePath, outDir;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--report") {
            report = true;
            continue;
        }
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
        Level before{}, after{};
        if (!render(clip, soundfont, &samples, &error) ||
            !finishClip(clip, &samples, &before, &after, &error)) {
            std::fprintf(stderr, "cliprender: %s:%d: clip '%s': %s\n", recipePath.c_str(),
                         clip.line, clip.name.c_str(), error.c_str());
            return 1;
        }
        // A clip held down by its peaks is quieter than the others: say so, and by how much.
        if (std::fabs(after.loudness - clip.loudness) > 0.05)
            std::fprintf(stderr,
                         "cliprender: warning: clip '%s' is at %.1f LUFS, not %.1f: reaching it "
                         "would limit its peaks by more than %.0f dB\n",
                         clip.name.c_str(), after.loudness, clip.loudness, kMaxLimitDb);
        if (report)
            std::printf(
                "%-12s rendered %6.1f LUFS %5.1f dBTP  ->  %6.1f LUFS %5.1f dBTP, limited %.1f "
                "dB\n",
                clip.name.c_str(), before.loudness, before.truePeak, after.loudness, after.truePeak,
                after.limited);
        const std::string path = (std::filesystem::path(outDir) / (clip.name + ".wav")).string();
        if (!platform::writeWav(path, kSampleRate, 1, toPcm(samples), &error)) {
            std::fprintf(stderr, "cliprender: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("cliprender: %zu clips in %s\n", clips.size(), outDir.c_str());
    return 0;
}
