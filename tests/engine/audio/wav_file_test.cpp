/*
 * Checks the WAV reader and writer against files built byte by byte. Small helpers assemble
 * little-endian numbers into chunks and chunks into a RIFF file, which the fixture writes to a
 * temporary folder for loadWav to read. Building the bytes by hand keeps the reading tests
 * independent of writeWav and allows files that writeWav would refuse to make. Every refusal must
 * name the file first and then give its reason.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/sound_clip.h"
#include "support/temp_dir.h"

namespace {

using platform::loadWav;
using platform::writeWav;

// Low byte first, as RIFF stores its numbers: 44100 is 0xAC44 and becomes 44 AC. Shifting gives
// this order on any host.
std::string u16(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
std::string u32(uint32_t v) {
    return u16(v & 0xFFFF) + u16(v >> 16);
}

// An odd body gets a zero byte after it that the size field does not count: "abc" states 3 bytes
// but takes 4 after the header. A reader that forgets the padding looks for the next chunk one
// byte too early.
std::string chunk(const std::string& id, const std::string& body) {
    std::string c = id + u32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() % 2) c += '\0';
    return c;
}

// The 16-byte PCM form. Block align and byte rate are derived from the other values, so 16-bit
// stereo at 44100 Hz gives 4 and 176400. A test that needs a wrong align has to spell the fields
// out itself.
std::string fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return u16(tag) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
}

std::string riff(const std::string& chunks) {
    // The stated size covers "WAVE" and the chunks but not the first 8 bytes. The first chunk
    // therefore starts at byte 12, which the offsets in the expected messages rely on.
    return "RIFF" + u32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string pcm16(std::initializer_list<int16_t> values) {
    std::string s;
    // The cast keeps the two's complement bits: -7 becomes 0xFFF9, stored as F9 FF.
    for (const int16_t v : values) s += u16(static_cast<uint16_t>(v));
    return s;
}

std::string floatBytes(std::initializer_list<float> values) {
    std::string s;
    for (const float v : values) {
        uint32_t u;
        // Copies the float's bit pattern, where a cast would convert its value. This also carries
        // a NaN through to the file.
        std::memcpy(&u, &v, 4);
        s += u32(u);
    }
    return s;
}

class WavFileTest : public TempDirTest {
protected:
    std::string writeBytes(const std::string& bytes) {
        const std::string p = path("clip.wav");
        // Binary mode keeps bytes that look like line ends unchanged. The temporary stream closes
        // with this statement, so the file is complete when its path is returned. Each call
        // overwrites the previous case's file.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

// The samples include both ends of the 16-bit range, where a scaling or sign error would show. The
// stereo case holds three whole frames, and the clip's name must be the file name without folder
// or extension.
TEST_F(WavFileTest, WrittenClipsReadBackExactly) {
    struct Case {
        int rate;
        int channels;
        std::vector<int16_t> samples;
    };
    const Case cases[] = {
        {44100, 1, {0, 1, -1, 32767, -32768, 1234}},
        {22050, 2, {100, -100, 32767, -32768, 0, 7}},
        {48000, 1, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        std::string error;
        ASSERT_TRUE(writeWav(path("round.wav"), c.rate, c.channels, c.samples, &error)) << error;
        const auto clip = loadWav(path("round.wav"), &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name, "round");
        EXPECT_EQ(clip->sampleRate, c.rate);
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->samples, c.samples);
    }
}

// Every format ends up as 16-bit samples. An 8-bit value is centred on 128 and scaled by 256, so
// 255 gives 127 * 256 = 32512. Wider integers keep their top 16 bits. Floats are scaled by 32767
// and rounded, so 0.5 gives 16383.5 and then 16384, while 2.0 is held at 32767. With fmt after
// data, the samples cannot be interpreted until both chunks have been found. Three stereo samples
// make one and a half frames, so the third is dropped.
TEST_F(WavFileTest, ReadsEveryStoredSampleFormat) {
    struct Case {
        const char* what;
        std::string bytes;
        int channels;
        std::vector<int16_t> expected;
    };
    // The extension states 22 bytes: 2 + 4 + 2 and the 14 of the literal. The explicit length is
    // needed because the literal contains zero bytes, at which a plain C string would end.
    const std::string extensibleFmt =
        fmtBody(0xFFFE, 1, 44100, 16) + u16(22) + u16(16) + u32(0x4) + u16(1) +
        std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const Case cases[] = {
        {"8-bit unsigned",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) +
              chunk("data", std::string("\x00\x80\xFF\x81", 4))),
         1,
         {-32768, 0, 32512, 256}},
        {"24-bit",
         riff(chunk("fmt ", fmtBody(1, 1, 44100, 24)) +
              chunk("data", std::string("\x00\x00\x80\xFF\xFF\x7F\x00\x01\x00", 9))),
         1,
         {-32768, 32767, 1}},
        {"32-bit integer",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 32)) +
              chunk("data", u32(0x7FFFFFFF) + u32(0x80000000))),
         2,
         {32767, -32768}},
        {"32-bit float, clamped, NaN silenced",
         riff(chunk("fmt ", fmtBody(3, 1, 44100, 32)) +
              chunk("data",
                    floatBytes({1.f, -1.f, 0.5f, 2.f, std::numeric_limits<float>::quiet_NaN()}))),
         1,
         {32767, -32767, 16384, 32767, 0}},
        {"extensible PCM",
         riff(chunk("fmt ", extensibleFmt) + chunk("data", pcm16({7, -7}))),
         1,
         {7, -7}},
        {"odd-sized chunk before the data is padded",
         riff(chunk("fmt ", fmtBody(1, 1, 44100, 16)) + chunk("LIST", "abc") +
              chunk("data", pcm16({1, 2}))),
         1,
         {1, 2}},
        {"data before fmt",
         riff(chunk("data", pcm16({3, 4})) + chunk("fmt ", fmtBody(1, 1, 44100, 16))),
         1,
         {3, 4}},
        {"partial last frame dropped",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", pcm16({1, 2, 3}))),
         2,
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto clip = loadWav(writeBytes(c.bytes), &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->samples, c.expected);
    }
}

// Each case breaks one thing in an otherwise sound file, so the reason is not in doubt. The format
// chunk takes 8 + 16 bytes from byte 12, which puts the next header at byte 36. The huge length
// checks that the bounds test does not wrap: in 32 bits, 20 + 4294967295 would come out as 19 and
// seem to fit. The wrong block align is 4 where 16-bit mono needs 2.
TEST_F(WavFileTest, BrokenFilesAreRefusedWithTheFileAndTheReason) {
    const std::string fmt16 = chunk("fmt ", fmtBody(1, 1, 44100, 16));
    const std::string data = chunk("data", pcm16({1, 2, 3, 4}));
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty file", "", "not a RIFF/WAVE file"},
        {"other container", "RIFX" + u32(4) + "WAVE", "not a RIFF/WAVE file"},
        {"not WAVE", "RIFF" + u32(4) + "AVI ", "not a RIFF/WAVE file"},
        {"truncated chunk header", riff(fmt16 + "dat"), "truncated chunk header at byte 36"},
        {"chunk longer than the file", riff(fmt16 + "data" + u32(1000) + pcm16({1})),
         "chunk 'data' at byte 36 claims 1000 bytes but only 2 remain"},
        {"huge chunk length", riff("fmt " + u32(0xFFFFFFFF) + fmtBody(1, 1, 44100, 16)),
         "chunk 'fmt ' at byte 12 claims 4294967295 bytes"},
        {"fmt too short", riff(chunk("fmt ", fmtBody(1, 1, 44100, 16).substr(0, 14)) + data),
         "'fmt ' chunk is 14 bytes, needs at least 16"},
        {"no fmt", riff(data), "no 'fmt ' chunk"},
        {"no data", riff(fmt16), "no 'data' chunk"},
        {"two fmt chunks", riff(fmt16 + fmt16 + data), "more than one 'fmt ' chunk"},
        {"two data chunks", riff(fmt16 + data + data), "more than one 'data' chunk"},
        {"compressed", riff(chunk("fmt ", fmtBody(2, 1, 44100, 16)) + data),
         "unsupported sample format 2"},
        {"three channels", riff(chunk("fmt ", fmtBody(1, 3, 44100, 16)) + data), "3 channels"},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 44100, 16)) + data), "0 channels"},
        {"rate zero", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data),
         "implausible sample rate 0"},
        {"12-bit", riff(chunk("fmt ", fmtBody(1, 1, 44100, 12)) + data),
         "12-bit samples are not supported"},
        {"64-bit float", riff(chunk("fmt ", fmtBody(3, 1, 44100, 64)) + data),
         "64-bit samples are not supported"},
        {"block align wrong",
         riff(chunk("fmt ", u16(1) + u16(1) + u32(44100) + u32(88200) + u16(4) + u16(16)) + data),
         "block align 4 does not match"},
        {"empty data", riff(fmt16 + chunk("data", "")), "'data' chunk holds no samples"},
        {"short extensible fmt", riff(chunk("fmt ", fmtBody(0xFFFE, 1, 44100, 16)) + data),
         "extensible 'fmt ' chunk is too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = writeBytes(c.bytes);
        std::string error;
        EXPECT_FALSE(loadWav(file, &error));
        // rfind with position 0 can match only at the start, so this means "begins with the file
        // name".
        EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
        // A substring match, so a case may list just the telling part of a longer message.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(WavFileTest, MissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(loadWav(path("absent.wav"), &error));
    EXPECT_EQ(error, path("absent.wav") + ": cannot open file");
}

// Each request has one fault: three samples in three channels are a whole frame, so the channel
// count alone is refused, while the same three in stereo leave half a frame. The writer applies
// the same sample rate rule as the reader, so it does not produce a file that loadWav would reject
// for a zero rate.
TEST_F(WavFileTest, WriteRefusesWhatItCannotStore) {
    struct Case {
        const char* what;
        std::string file;
        int rate;
        int channels;
        std::vector<int16_t> samples;
        const char* reason;
    };
    const Case cases[] = {
        {"no folder", path("no/such/dir/x.wav"), 44100, 1, {1}, "cannot create file"},
        {"three channels", path("x.wav"), 44100, 3, {1, 2, 3}, "only mono or stereo"},
        {"half a frame", path("x.wav"), 44100, 2, {1, 2, 3}, "not a whole number of frames"},
        {"rate zero", path("x.wav"), 0, 1, {1}, "implausible sample rate 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(writeWav(c.file, c.rate, c.channels, c.samples, &error));
        EXPECT_EQ(error.rfind(c.file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
