#pragma once
// Loudness of a mono clip as a listener hears it: integrated loudness (K-weighted and gated, the
// ITU-R BS.1770 measure, in LUFS) and true peak (the peak between samples, found at four times the
// sample rate, in dB of full scale).
#include <vector>

namespace cliprender {

// Integrated loudness in LUFS; a clip shorter than one 400 ms gating block is measured as one
// block of its own length. Silence gives -infinity.
double integratedLoudness(const std::vector<float>& samples, int sampleRate);

// Largest magnitude of the signal upsampled four times with a band-limited interpolator, in dB
// (0 dB is full scale). Silence gives -infinity.
double truePeakDb(const std::vector<float>& samples);

// Holds the clip's true peak at or below ceilingDb with a look-ahead limiter: the gain dips
// smoothly over a few milliseconds around each peak that would pass, and recovers over tens of
// milliseconds. Returns the largest gain reduction in dB (0 when nothing passed the ceiling).
double limitTruePeak(std::vector<float>* samples, double ceilingDb, int sampleRate);

}  // namespace cliprender
