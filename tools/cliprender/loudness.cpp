#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cliprender {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;

    double step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting filter designed for any sample rate from their analog
// corner frequencies, gains and Q (at 48 kHz they give the recommendation's coefficients).
Biquad highShelf(double fs) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / fs);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highPass(double fs) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / fs);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double lufs(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

}  // namespace

double integratedLoudness(const std::vector<float>& samples, int sampleRate) {
    const size_t n = samples.size();
    if (n == 0 || sampleRate <= 0) return -std::numeric_limits<double>::infinity();
    // Running sums of the K-weighted signal's square, so each block's power is one subtraction.
    Biquad shelf = highShelf(sampleRate), pass = highPass(sampleRate);
    std::vector<double> sum(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const double y = pass.step(shelf.step(samples[i]));
        sum[i + 1] = sum[i] + y * y;
    }
    const size_t block = static_cast<size_t>(std::lround(0.4 * sampleRate));
    const size_t hop = static_cast<size_t>(std::lround(0.1 * sampleRate));
    std::vector<double> powers;
    if (n < block) {
        powers.push_back(sum[n] / static_cast<double>(n));
    } else {
        for (size_t start = 0; start + block <= n; start += hop)
            powers.push_back((sum[start + block] - sum[start]) / static_cast<double>(block));
    }
    // Absolute gate at -70 LUFS, then a relative gate 10 LU below the loudness of what passed.
    auto gatedMean = [&](double threshold) {
        double total = 0.0;
        size_t count = 0;
        for (const double p : powers)
            if (p > 0.0 && lufs(p) > threshold) {
                total += p;
                ++count;
            }
        return count ? total / static_cast<double>(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (!(absolute > 0.0)) return -std::numeric_limits<double>::infinity();
    const double relative = gatedMean(std::max(-70.0, lufs(absolute) - 10.0));
    return lufs(relative);
}

namespace {
double truePeakLinear(const std::vector<float>& samples);
}

double truePeakDb(const std::vector<float>& samples) {
    const double peak = truePeakLinear(samples);
    if (!(peak > 0.0)) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(peak);
}

double limitTruePeak(std::vector<float>* samples, double ceilingDb, int sampleRate) {
    const double ceiling = std::pow(10.0, ceilingDb / 20.0);
    double peak = truePeakLinear(*samples);
    if (peak <= ceiling) return 0.0;
    const std::vector<float> source = *samples;
    const size_t n = source.size();
    // 5 ms either side of a peak for the gain to dip, 50 ms for it to come back: short enough to
    // touch only an attack's first transient, long enough not to be heard as distortion.
    const size_t reach = static_cast<size_t>(0.005 * sampleRate);
    const double recover = 1.0 - std::exp(-1.0 / (0.05 * sampleRate));
    double threshold = ceiling, deepest = 1.0;
    // The gain follows the samples; what lies between them can still pass, so the threshold is
    // lowered by what the true peak overshot, until it holds.
    for (int pass = 0; pass < 6 && peak > ceiling; ++pass) {
        if (pass > 0) threshold *= 0.999 * ceiling / peak;
        std::vector<double> low(n, 1.0);
        for (size_t i = 0; i < n; ++i) {
            const double magnitude = std::fabs(source[i]);
            if (magnitude <= threshold) continue;
            const double need = threshold / magnitude;
            const size_t from = i > reach ? i - reach : 0, to = std::min(n, i + reach + 1);
            for (size_t j = from; j < to; ++j) low[j] = std::min(low[j], need);
        }
        // A moving average as wide as the minimum's reach never rises above what a sample needs.
        std::vector<double> total(n + 1, 0.0);
        for (size_t i = 0; i < n; ++i) total[i + 1] = total[i] + low[i];
        double gain = 1.0;
        deepest = 1.0;
        for (size_t i = 0; i < n; ++i) {
            const size_t from = i > reach ? i - reach : 0, to = std::min(n, i + reach + 1);
            const double smooth = (total[to] - total[from]) / static_cast<double>(to - from);
            gain = std::min(smooth, gain + (1.0 - gain) * recover);
            deepest = std::min(deepest, gain);
            (*samples)[i] = static_cast<float>(source[i] * gain);
        }
        peak = truePeakLinear(*samples);
    }
    return -20.0 * std::log10(deepest);
}

namespace {
double truePeakLinear(const std::vector<float>& samples) {
    // A 4x polyphase interpolator: a Kaiser-windowed sinc of 32 taps per phase.
    constexpr int kFactor = 4, kTaps = 32;
    constexpr int kLength = kFactor * kTaps;
    static const std::vector<double> kernel = [] {
        std::vector<double> h(kLength);
        const double beta = 8.0;
        auto bessel0 = [](double x) {
            double term = 1.0, total = 1.0;
            for (int k = 1; k < 30; ++k) {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                total += term;
            }
            return total;
        };
        const double centre = (kLength - 1) / 2.0;
        for (int i = 0; i < kLength; ++i) {
            const double t = (i - centre) / kFactor;
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double r = (i - centre) / centre;
            h[static_cast<size_t>(i)] =
                sinc * bessel0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel0(beta);
        }
        return h;
    }();
    double peak = 0.0;
    for (const float s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    const long n = static_cast<long>(samples.size());
    for (long m = 0; m < n + kTaps; ++m) {
        for (int phase = 0; phase < kFactor; ++phase) {
            double y = 0.0;
            for (int k = 0; k < kTaps; ++k) {
                const long index = m - k;
                if (index < 0 || index >= n) continue;
                y += samples[static_cast<size_t>(index)] *
                     kernel[static_cast<size_t>(k * kFactor + phase)];
            }
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}
}  // namespace

}  // namespace cliprender
