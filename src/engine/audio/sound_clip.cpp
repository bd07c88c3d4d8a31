/*
 * Turns WAV bytes into clips of 16-bit samples and writes such samples back out as WAV. Loading
 * reads the whole file, walks its chunks once to note the format and where the sample bytes lie,
 * and judges the format only after the walk, so decoding runs on checked widths and sizes. Writing
 * checks its input, builds the complete file in memory and only then creates it on disk. Both
 * directions go through byte-by-byte little-endian helpers, so the host's own byte order does not
 * matter.
 */
#include "engine/audio/sound_clip.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace platform {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Rates outside this range are surely a damaged header, not a real recording.
constexpr uint32_t kMinRate = 1000;
// The loader and the writer share these limits, so no file is written with a rate the loader would
// refuse.
constexpr uint32_t kMaxRate = 384000;

// Works at odd addresses too, since it reads single bytes: 0x34 0x12 gives 0x1234. The caller has
// to know that the bytes are there.
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t readU32(const unsigned char* p) {
    // Each byte is widened to unsigned first; a byte of 0x80 or more shifted left by 24 would not
    // fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The 'fmt ' fields in file order, without the byte rate, which is not read. blockAlign is the
// size in bytes of one frame, that is, one sample for each channel.
struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// Returns null so that a caller can report and leave in one statement; error may be null when no
// message is wanted.
ClipPtr fail(const std::string& path, const std::string& why, std::string* error) {
    if (error) *error = path + ": " + why;
    return nullptr;
}

// Bytes that cannot be printed become '?', so a damaged id can still go into a message. Spaces are
// kept, which is why the format chunk is compared as "fmt " with its trailing blank.
std::string chunkName(const unsigned char* id) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = id[i];
        name += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return name;
}

int16_t floatToS16(float v) {
    // NaN and infinity become silence; the clamp and the rounding below need a finite value. 1
    // gives 32767 and -1 gives -32767, so -32768 does not occur here.
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.f, 1.f);
    return static_cast<int16_t>(std::lrint(v * 32767.f));
}

// Reads bits / 8 bytes at p and keeps the top 16 bits of wider integers. The width must have been
// checked before, because anything but 8, 16 or 24 is taken as 32.
int16_t decodeSample(const unsigned char* p, const Format& f) {
    switch (f.bits) {
        case 8:
            // 8-bit WAV samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives
            // 32512.
            return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
        case 16:
            return static_cast<int16_t>(readU16(p));
        case 24: {
            // The three bytes fill the upper part of the word, so the sample's sign bit becomes
            // the word's. Bytes 00 00 80 make 0x80000000, which shifts down to -32768.
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                   static_cast<uint32_t>(p[1]) << 16 |
                                                   static_cast<uint32_t>(p[2]) << 24);
            return static_cast<int16_t>(v >> 16);
        }
        default: {  // 32
            const uint32_t u = readU32(p);
            if (f.tag == kFormatFloat) {
                float v;
                // Copying the bits reads them as a float without breaking the aliasing rules.
                std::memcpy(&v, &u, sizeof v);
                return floatToS16(v);
            }
            return static_cast<int16_t>(static_cast<int32_t>(u) >> 16);
        }
    }
}

void putU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, as the format wants; putU16 ignores whatever is above its 16 bits.
void putU32(std::string& out, uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

}  // namespace

ClipPtr loadWav(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail(path, "cannot open file", error);
    // One read of the whole file: clips are loaded at start, where every millisecond shows.
    const std::streamoff length = in.tellg();
    // The file was opened at its end, so tellg() gives its size, or -1 when there is none to be
    // had.
    if (length < 0) return fail(path, "cannot read file", error);
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
        return fail(path, "cannot read file", error);

    const size_t size = bytes.size();
    const unsigned char* b = bytes.data();
    // The size is tested first, so neither comparison reads past a short or empty file.
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return fail(path, "not a RIFF/WAVE file", error);
    // Many writers get the RIFF size wrong; the chunks themselves are what we check.
    std::optional<Format> format;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // pos stays below size inside the loop, so size - pos cannot wrap around.
    while (pos < size) {
        if (size - pos < 8)
            return fail(path, "truncated chunk header at byte " + std::to_string(pos), error);
        const std::string id = chunkName(b + pos);
        const uint32_t length = readU32(b + pos + 4);
        const size_t body = pos + 8;
        // Compared with what remains instead of adding to body, so a huge claimed length cannot
        // overflow. After this test the whole body may be read.
        if (length > size - body)
            return fail(path,
                        "chunk '" + id + "' at byte " + std::to_string(pos) + " claims " +
                            std::to_string(length) + " bytes but only " +
                            std::to_string(size - body) + " remain",
                        error);
        if (id == "fmt ") {
            if (format) return fail(path, "more than one 'fmt ' chunk", error);
            // The fields read below end at byte 16 of the body.
            if (length < 16)
                return fail(
                    path, "'fmt ' chunk is " + std::to_string(length) + " bytes, needs at least 16",
                    error);
            Format f;
            f.tag = readU16(b + body);
            f.channels = readU16(b + body + 2);
            f.rate = readU32(b + body + 4);
            f.blockAlign = readU16(b + body + 12);
            f.bits = readU16(b + body + 14);
            if (f.tag == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (length < 40 || readU16(b + body + 16) < 22)
                    return fail(path, "extensible 'fmt ' chunk is too short", error);
                f.tag = readU16(b + body + 24);
            }
            format = f;
        } else if (id == "data") {
            if (data) return fail(path, "more than one 'data' chunk", error);
            // Points into bytes, so it is good only until this function returns. The format may
            // come after the data, so nothing is decoded yet.
            data = b + body;
            dataSize = length;
        }
        // Chunks are padded to an even length.
        pos = body + length + (length & 1u);
    }

    if (!format) return fail(path, "no 'fmt ' chunk", error);
    if (!data) return fail(path, "no 'data' chunk", error);
    const Format& f = *format;
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        return fail(
            path,
            "unsupported sample format " + std::to_string(f.tag) + " (only PCM and 32-bit float)",
            error);
    if (f.channels != 1 && f.channels != 2)
        return fail(path, std::to_string(f.channels) + " channels (only mono or stereo)", error);
    if (f.rate < kMinRate || f.rate > kMaxRate)
        return fail(path, "implausible sample rate " + std::to_string(f.rate), error);
    const bool bitsOk = f.tag == kFormatFloat
                            ? f.bits == 32
                            : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk)
        return fail(path, std::to_string(f.bits) + "-bit samples are not supported", error);
    const size_t bytesPerSample = f.bits / 8u;
    // Makes the stride used for decoding match the file: 16-bit stereo needs 2 x 2 = 4. It also
    // rules out zero, by which the data size is divided next.
    if (f.blockAlign != bytesPerSample * f.channels)
        return fail(path,
                    "block align " + std::to_string(f.blockAlign) + " does not match " +
                        std::to_string(f.channels) + " x " + std::to_string(f.bits) +
                        "-bit samples",
                    error);
    // A partial last frame is dropped rather than invented.
    const size_t frames = dataSize / f.blockAlign;
    if (frames == 0) return fail(path, "'data' chunk holds no samples", error);

    auto clip = std::make_shared<SoundClip>();
    clip->name = std::filesystem::path(path).stem().string();
    clip->sampleRate = static_cast<int>(f.rate);
    clip->channels = f.channels;
    clip->samples.resize(frames * f.channels);
    // Samples stay interleaved as in the file. The count comes from whole frames, so the last read
    // ends within the data chunk.
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = decodeSample(data + i * bytesPerSample, f);
    return clip;
}

// All input is checked before the file is opened, so a refused call leaves an existing file at
// path as it was.
bool writeWav(const std::string& path, int sampleRate, int channels,
              const std::vector<int16_t>& samples, std::string* error) {
    auto failed = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (channels < 1 || channels > 2) return failed("only mono or stereo can be written");
    if (sampleRate < static_cast<int>(kMinRate) || sampleRate > static_cast<int>(kMaxRate))
        return failed("implausible sample rate " + std::to_string(sampleRate));
    if (samples.size() % static_cast<size_t>(channels) != 0)
        return failed("sample count is not a whole number of frames");
    // Counted in 64 bits, because the size fields hold only 32 and the RIFF size is 36 more than
    // the data.
    const uint64_t dataBytes = static_cast<uint64_t>(samples.size()) * 2u;
    if (dataBytes > 0xFFFFFFFFull - 36u) return failed("too long for a WAV file");

    std::string out;
    out.reserve(44 + static_cast<size_t>(dataBytes));
    out += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    putU32(out, static_cast<uint32_t>(36u + dataBytes));
    out += "WAVEfmt ";
    putU32(out, 16);
    putU16(out, kFormatPcm);
    putU16(out, static_cast<uint32_t>(channels));
    putU32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    putU32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    putU16(out, static_cast<uint32_t>(channels * 2));
    putU16(out, 16);
    out += "data";
    putU32(out, static_cast<uint32_t>(dataBytes));
    // Two-byte samples keep the data length even, so no pad byte is needed.
    for (const int16_t s : samples) putU16(out, static_cast<uint16_t>(s));

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return failed(std::string("cannot create file: ") + std::strerror(errno));
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closed even after a short write, so the handle is not lost. Its result counts too, since
    // buffered bytes may reach the disk only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return failed("write failed");
    return true;
}

}  // namespace platform
