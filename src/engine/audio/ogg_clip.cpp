// Ogg Vorbis clips, decoded by stb_vorbis: the shipped clips are Vorbis, about a tenth of their WAV.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/sound_clip.h"

// The decoder's own code is compiled here, once; it reads from memory, never from a FILE.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace platform {

ClipPtr decodeOgg(const std::string& name, const unsigned char* bytes, size_t size,
                  std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = name + ": " + why;
        return ClipPtr();
    };
    if (size < 4 || std::string(reinterpret_cast<const char*>(bytes), 4) != "OggS")
        return fail("not an Ogg file");
    if (size > static_cast<size_t>(INT32_MAX)) return fail("too large for a sound clip");
    int channels = 0, rate = 0;
    short* output = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes, static_cast<int>(size), &channels, &rate,
                                                &output);
    // The decoder's buffer is its own (malloc); it is copied out and freed on every path.
    struct Free {
        short* p;
        ~Free() { std::free(p); }
    } owned{output};
    if (frames < 0 || !output) return fail("not a readable Ogg Vorbis stream");
    if (channels != 1 && channels != 2)
        return fail(std::to_string(channels) + " channels (only mono or stereo)");
    if (rate < 1000 || rate > 384000) return fail("implausible sample rate " + std::to_string(rate));
    if (frames == 0) return fail("the stream holds no samples");
    auto clip = std::make_shared<SoundClip>();
    clip->name = std::filesystem::path(name).stem().string();
    clip->sampleRate = rate;
    clip->channels = channels;
    clip->samples.assign(output, output + static_cast<size_t>(frames) * channels);
    return clip;
}

ClipPtr loadOgg(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open file";
        return nullptr;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = path + ": cannot read file";
        return nullptr;
    }
    return decodeOgg(path, bytes.data(), bytes.size(), error);
}

ClipPtr loadClip(const std::string& path, std::string* error) {
    return std::filesystem::path(path).extension() == ".ogg" ? loadOgg(path, error)
                                                             : loadWav(path, error);
}

}  // namespace platform
