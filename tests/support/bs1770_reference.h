#pragma once
// A second, deliberately separate measure of loudness for tests, to check the clip renderer's
// against: the K-weighting filter is taken from the recommendation's published 48 kHz
// coefficients and carried to other sample rates through its analog prototype, and the true peak
// comes from band-limited interpolation in the frequency domain rather than from a filter.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "support/wav_analysis.h"

namespace test_support::bs1770 {

struct Biquad {
    std::array<double, 3> b;  // numerator, z^0 z^-1 z^-2
    std::array<double, 3> a;  // denominator, a[0] == 1
};

// ITU-R BS.1770's two K-weighting stages at 48 kHz, as published.
inline constexpr Biquad kShelf48k{{1.53512485958697, -2.69169618940638, 1.19839281085285},
                                  {1.0, -1.69065929318241, 0.73248077421585}};
inline constexpr Biquad kHighPass48k{{1.0, -2.0, 1.0}, {1.0, -1.99004745483398, 0.99007225036621}};

// The same filter at another sample rate: back to the analog prototype through the inverse
// bilinear transform at 48 kHz, then forward again at the new rate.
inline Biquad resample(const Biquad& f, double rate) {
    auto toAnalog = [](const std::array<double, 3>& c, double k) {
        // c0 + c1 z^-1 + c2 z^-2 with z^-1 = (k - s) / (k + s), times (k + s)^2; s^2, s, 1.
        return std::array<double, 3>{c[0] - c[1] + c[2], 2.0 * k * (c[0] - c[2]),
                                     k * k * (c[0] + c[1] + c[2])};
    };
    auto toDigital = [](const std::array<double, 3>& s, double k) {
        // s = k (1 - z^-1) / (1 + z^-1), times (1 + z^-1)^2; z^0, z^-1, z^-2.
        return std::array<double, 3>{s[0] * k * k + s[1] * k + s[2], 2.0 * (s[2] - s[0] * k * k),
                                     s[0] * k * k - s[1] * k + s[2]};
    };
    const double k48 = 2.0 * 48000.0, k = 2.0 * rate;
    std::array<double, 3> b = toDigital(toAnalog(f.b, k48), k);
    std::array<double, 3> a = toDigital(toAnalog(f.a, k48), k);
    const double a0 = a[0];
    for (double& x : b) x /= a0;
    for (double& x : a) x /= a0;
    return {b, a};
}

inline std::vector<double> filter(const Biquad& f, const std::vector<double>& x) {
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = f.b[0] * x[i] + f.b[1] * x1 + f.b[2] * x2 - f.a[1] * y1 - f.a[2] * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

// Integrated loudness in LUFS of one channel: 400 ms blocks every 100 ms, an absolute gate at
// -70 LUFS and a relative gate 10 LU under the absolutely gated loudness. A sound shorter than a
// block is one block of its own length.
inline double integratedLoudness(const Sound& sound) {
    std::vector<double> x(sound.samples.begin(), sound.samples.end());
    const std::vector<double> y = filter(resample(kHighPass48k, sound.sampleRate),
                                         filter(resample(kShelf48k, sound.sampleRate), x));
    const size_t block = static_cast<size_t>(0.4 * sound.sampleRate + 0.5);
    const size_t hop = static_cast<size_t>(0.1 * sound.sampleRate + 0.5);
    std::vector<double> loudness;  // of each block
    auto blockAt = [&](size_t begin, size_t length) {
        double sum = 0.0;
        for (size_t i = begin; i < begin + length; ++i) sum += y[i] * y[i];
        loudness.push_back(-0.691 + 10.0 * std::log10(sum / static_cast<double>(length)));
    };
    if (y.empty()) return -std::numeric_limits<double>::infinity();
    if (y.size() < block) blockAt(0, y.size());
    for (size_t begin = 0; begin + block <= y.size(); begin += hop) blockAt(begin, block);
    auto meanAbove = [&](double gate) {
        double power = 0.0;
        int count = 0;
        for (const double l : loudness)
            if (l > gate) {
                power += std::pow(10.0, (l + 0.691) / 10.0);
                ++count;
            }
        return count ? -0.691 + 10.0 * std::log10(power / count)
                     : -std::numeric_limits<double>::infinity();
    };
    const double absolute = meanAbove(-70.0);
    return meanAbove(std::max(-70.0, absolute - 10.0));
}

// True peak in dBTP: the sound interpolated to four times its rate by zero-padding its spectrum.
inline double truePeakDb(const Sound& sound) {
    const size_t n = sound.samples.size();
    size_t size = 1;
    while (size < n + 64) size <<= 1;  // room after the end, so the wrap-around stays quiet
    std::vector<std::complex<double>> spectrum(size);
    for (size_t i = 0; i < n; ++i) spectrum[i] = sound.samples[i];
    detail::fft(spectrum);
    const size_t up = 4 * size;
    std::vector<std::complex<double>> wide(up);
    for (size_t k = 0; k < size / 2; ++k) {
        wide[k] = spectrum[k];
        wide[up - size / 2 + k] = spectrum[size / 2 + k];
    }
    // Nyquist's bin is shared by both halves.
    wide[size / 2] = 0.5 * spectrum[size / 2];
    wide[up - size / 2] = 0.5 * spectrum[size / 2];
    // The inverse transform as the forward one of the conjugate.
    for (auto& c : wide) c = std::conj(c);
    detail::fft(wide);
    double peak = 0.0;
    for (const auto& c : wide)
        peak = std::max(peak, std::fabs(c.real()) / static_cast<double>(size));
    return 20.0 * std::log10(peak);
}

}  // namespace test_support::bs1770
