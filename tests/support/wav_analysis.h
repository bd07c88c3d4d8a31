#pragma once
// Measurements on recorded or rendered sound, for tests: when a sound starts, how loud a stretch
// is, which pitch it has and how much of a given tone it holds. Times are in seconds from the
// start.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/sound_clip.h"

namespace test_support {

// One channel of sound as floats in [-1, 1].
struct Sound {
    int sampleRate = 0;
    std::vector<float> samples;

    double duration() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
};

enum class Channel { Mix, Left, Right };

// Mixes a clip down to one channel (or takes one side of a stereo clip).
inline Sound toSound(const platform::SoundClip& clip, Channel channel = Channel::Mix) {
    Sound sound;
    sound.sampleRate = clip.sampleRate;
    const size_t channels = static_cast<size_t>(std::max(clip.channels, 1));
    const size_t frames = clip.samples.size() / channels;
    sound.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const int16_t* frame = &clip.samples[i * channels];
        float value;
        if (channels == 1)
            value = frame[0];
        else if (channel == Channel::Left)
            value = frame[0];
        else if (channel == Channel::Right)
            value = frame[1];
        else
            value = 0.5f * (static_cast<float>(frame[0]) + static_cast<float>(frame[1]));
        sound.samples[i] = value / 32768.f;
    }
    return sound;
}

// Reads a WAV file with the game's own loader; throws std::runtime_error with its message.
inline Sound readSound(const std::string& path, Channel channel = Channel::Mix) {
    std::string error;
    const platform::ClipPtr clip = platform::loadWav(path, &error);
    if (!clip) throw std::runtime_error(error);
    return toSound(*clip, channel);
}

namespace detail {
// The sample range [begin, end) that a time window covers, clipped to the sound.
inline std::pair<size_t, size_t> range(const Sound& sound, double start, double duration) {
    const double n = static_cast<double>(sound.samples.size());
    const double b = std::clamp(std::floor(start * sound.sampleRate), 0.0, n);
    const double e = std::clamp(std::floor((start + duration) * sound.sampleRate), b, n);
    return {static_cast<size_t>(b), static_cast<size_t>(e)};
}
}  // namespace detail

// The time of the first sample at or after `after` whose magnitude reaches threshold (a share of
// full scale); none if the sound stays below it.
inline std::optional<double> onsetTime(const Sound& sound, double after, double threshold) {
    const auto [begin, end] = detail::range(sound, after, sound.duration());
    for (size_t i = begin; i < end; ++i)
        if (std::fabs(sound.samples[i]) >= threshold)
            return static_cast<double>(i) / sound.sampleRate;
    return std::nullopt;
}

// Root mean square of a window; 0 for an empty one.
inline double rms(const Sound& sound, double start, double duration) {
    const auto [begin, end] = detail::range(sound, start, duration);
    if (end == begin) return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += double(sound.samples[i]) * sound.samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

// Largest magnitude in a window.
inline double peak(const Sound& sound, double start, double duration) {
    const auto [begin, end] = detail::range(sound, start, duration);
    double p = 0.0;
    for (size_t i = begin; i < end; ++i) p = std::max(p, double(std::fabs(sound.samples[i])));
    return p;
}

// Amplitude of the sinusoid at hz in a window (a Hann-windowed single-bin transform): a sine of
// amplitude A gives about A; tones more than a few bins away give about 0.
inline double toneAmplitude(const Sound& sound, double start, double duration, double hz) {
    const auto [begin, end] = detail::range(sound, start, duration);
    const size_t n = end - begin;
    if (n < 2) return 0.0;
    const double pi = 3.14159265358979323846;
    const double step = 2.0 * pi * hz / sound.sampleRate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / double(n - 1));
        const double x = w * sound.samples[begin + i];
        re += x * std::cos(step * static_cast<double>(i));
        im -= x * std::sin(step * static_cast<double>(i));
    }
    // The Hann window's sum is n/2, and a real sine puts half its amplitude in each sign of hz.
    return 4.0 * std::hypot(re, im) / static_cast<double>(n);
}

namespace detail {
// In-place radix-2 transform; data.size() must be a power of two.
inline void fft(std::vector<std::complex<double>>& data) {
    const size_t n = data.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    const double pi = 3.14159265358979323846;
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> a = data[i + k], b = data[i + k + len / 2] * w;
                data[i + k] = a + b;
                data[i + k + len / 2] = a - b;
                w *= step;
            }
        }
    }
}
}  // namespace detail

// The fundamental frequency of a window: the lowest spectral peak between minHz and maxHz that
// reaches a quarter of the strongest peak above minHz. Taking the lowest strong peak, rather than
// the strongest or the period of the waveform, keeps a piano's octave partial, a marimba's fourth
// or a celesta's inharmonic partials from being taken for the note. Needs a window of a few
// periods (0.1 s is plenty above 80 Hz); none for a window too quiet or too short to tell.
inline std::optional<double> fundamental(const Sound& sound, double start, double duration,
                                         double minHz = 50.0, double maxHz = 2500.0) {
    const auto [begin, end] = detail::range(sound, start, duration);
    const size_t n = end - begin;
    if (sound.sampleRate <= 0 || static_cast<double>(n) < 3.0 * sound.sampleRate / minHz)
        return std::nullopt;
    if (rms(sound, start, duration) < 1e-4) return std::nullopt;

    // Zero-padded to at least four times the window, so that the bins are fine enough to
    // interpolate between.
    size_t size = 1;
    while (size < 4 * n) size <<= 1;
    std::vector<std::complex<double>> bins(size);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / double(n - 1));
        bins[i] = w * sound.samples[begin + i];
    }
    detail::fft(bins);
    const double binHz = static_cast<double>(sound.sampleRate) / static_cast<double>(size);
    std::vector<double> magnitude(size / 2);
    for (size_t k = 0; k < magnitude.size(); ++k) magnitude[k] = std::abs(bins[k]);

    const size_t low = std::max<size_t>(1, static_cast<size_t>(std::ceil(minHz / binHz)));
    const size_t high = std::min(magnitude.size() - 2, static_cast<size_t>(maxHz / binHz));
    if (low >= high) return std::nullopt;
    double strongest = 0.0;
    for (size_t k = low; k + 1 < magnitude.size(); ++k)
        strongest = std::max(strongest, magnitude[k]);
    for (size_t k = low; k <= high; ++k) {
        const double a = magnitude[k - 1], b = magnitude[k], c = magnitude[k + 1];
        if (b < 0.25 * strongest || b <= a || b < c) continue;
        // A parabola through the log magnitudes places a Hann-windowed peak between bins.
        const double la = std::log(a + 1e-300), lb = std::log(b), lc = std::log(c + 1e-300);
        const double denom = la - 2.0 * lb + lc;
        const double offset = denom < 0.0 ? 0.5 * (la - lc) / denom : 0.0;
        return (static_cast<double>(k) + offset) * binHz;
    }
    return std::nullopt;
}

// Semitones from `reference` to `hz` (positive when higher).
inline double semitones(double hz, double reference) {
    return 12.0 * std::log2(hz / reference);
}

// The frequency of a MIDI note in equal temperament, A4 (69) at 440 Hz.
inline double midiNoteHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace test_support
