#pragma once
// A sound clip: 16-bit PCM decoded from an Ogg Vorbis file (the shipped clips) or read from a WAV
// file (what the clip renderer writes, and recordings).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SoundClip {
    std::string name;        // asset name, e.g. "marimba"
    int sampleRate = 44100;  // frames per second
    int channels = 1;        // 1 or 2, interleaved
    std::vector<int16_t> samples;
    // True while the samples are still to come: the game reads its clips after its first frame
    // (AssetStore::loadPendingClip), and a sound asked for before then waits for them.
    bool pending = false;

    // Length in seconds at pitch 1.
    float length() const {
        return channels > 0 && sampleRate > 0
                   ? static_cast<float>(samples.size() / channels) / static_cast<float>(sampleRate)
                   : 0.f;
    }
};

using ClipPtr = std::shared_ptr<const SoundClip>;

// Reads a PCM WAV file (8/16/24/32-bit integer or 32-bit float, mono or stereo) into 16-bit
// samples. On failure returns null and sets *error to a message naming the file and the reason.
ClipPtr loadWav(const std::string& path, std::string* error);

// Decodes an Ogg Vorbis file (mono or stereo) into 16-bit samples; null and *error on failure.
ClipPtr loadOgg(const std::string& path, std::string* error);
// The same from bytes in memory; name is used in messages and gives the clip's name.
ClipPtr decodeOgg(const std::string& name, const unsigned char* bytes, size_t size,
                  std::string* error);
// loadOgg for a name ending in .ogg, else loadWav.
ClipPtr loadClip(const std::string& path, std::string* error);

// Writes 16-bit PCM. Returns false and sets *error on failure.
bool writeWav(const std::string& path, int sampleRate, int channels,
              const std::vector<int16_t>& samples, std::string* error);

}  // namespace platform
