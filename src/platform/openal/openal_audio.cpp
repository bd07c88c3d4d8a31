#include "platform/openal/openal_audio.h"

#include <stdlib.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "platform/openal/openal_library.h"

namespace platform {
namespace {

// Headroom: the win sound starts twice at once (an overlay beside the player's own clip), and
// clips are normalised near full scale, so their sum must not hit the limiter.
constexpr ALfloat kMasterGain = 0.55f;

// 256 frames x 3 periods is 16 ms at 48 kHz, against OpenAL Soft's default of about 70 ms: the
// shortest queue that played a long autoplay without a gap here (docs/performance.md).
[[maybe_unused]] constexpr int kSpeakerPeriodFrames = 256;  // the browser's OpenAL takes no hint
constexpr const char* kSpeakerSettings =
    "[general]\n"
    "period_size = 256\n"
    "periods = 3\n";

// Pins every setting that changes what a recording holds, so that a user's or a machine's OpenAL
// configuration cannot make the same run sound different.
constexpr const char* kRecordingSettings =
    "[general]\n"
    "hrtf = false\n"
    "stereo-encoding = panpot\n"
    "cf_level = 0\n"
    "volume-adjust = 0\n"
    "output-limiter = true\n"
    "dither = false\n"
    "resampler = cubic\n"
    "sources = 256\n";

// OpenAL Soft reads its configuration once per process, at the first call, from a list of files in
// order, a later one overriding an earlier: /etc/openal/alsoft.conf, alsoft.conf in each folder of
// XDG_CONFIG_DIRS from the least important (the last) on, ~/.alsoftrc, the user's
// $XDG_CONFIG_HOME/alsoft.conf, and the file named by ALSOFT_CONF. The speakers' settings are
// defaults, so they go in a folder put last in XDG_CONFIG_DIRS and every file of the user's wins;
// a recording's go in ALSOFT_CONF, since a recording must not depend on the machine. The variable
// is as it was once the device is open; the first device the process opens fixes the settings.
class OpenAlSettings {
public:
    enum class Rank { Defaults, Overrides };

    OpenAlSettings(const char* text, Rank rank) {
        static bool applied = false;
        if (applied) return;
        applied = true;
        std::error_code ec;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        tmp = std::filesystem::absolute(tmp, ec);
        // A colon would split the folder in two in XDG_CONFIG_DIRS.
        if (ec || tmp.string().find(':') != std::string::npos) tmp = "/tmp";
        std::string dir = (tmp / "echoband-openal-XXXXXX").string();
        if (!::mkdtemp(dir.data())) return;
        dir_ = dir;
        path_ = dir + "/alsoft.conf";
        FILE* f = std::fopen(path_.c_str(), "w");
        if (!f) return;
        const size_t length = std::strlen(text);
        const bool written = std::fwrite(text, 1, length, f) == length;
        if (std::fclose(f) != 0 || !written) return;
        variable_ = rank == Rank::Defaults ? "XDG_CONFIG_DIRS" : "ALSOFT_CONF";
        if (const char* old = std::getenv(variable_)) old_ = old;
        std::string value = path_;
        if (rank == Rank::Defaults) {
            // Unset or empty, OpenAL Soft reads /etc/xdg, which must keep its place above ours.
            value = (old_ && !old_->empty() ? *old_ : std::string("/etc/xdg")) + ":" + dir_;
        }
        ::setenv(variable_, value.c_str(), 1);
        set_ = true;
    }
    ~OpenAlSettings() {
        if (set_) {
            if (old_)
                ::setenv(variable_, old_->c_str(), 1);
            else
                ::unsetenv(variable_);
        }
        if (!path_.empty()) std::remove(path_.c_str());
        if (!dir_.empty()) ::rmdir(dir_.c_str());
    }
    OpenAlSettings(const OpenAlSettings&) = delete;
    OpenAlSettings& operator=(const OpenAlSettings&) = delete;

private:
    std::string dir_, path_;
    const char* variable_ = nullptr;
    std::optional<std::string> old_;
    bool set_ = false;
};

// One file's [general] key, as OpenAL Soft reads it: "#" starts a comment, a key before any
// section is general, an empty value leaves the key unset.
void readOpenAlSetting(const std::string& path, std::string_view key, std::optional<std::string>* out) {
    std::ifstream file(path);
    std::string line;
    bool general = true;
    auto trim = [](std::string s) {
        const size_t b = s.find_first_not_of(" \t\r");
        const size_t e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(file, line)) {
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (line.front() == '[') {
            const size_t end = line.find(']');
            std::string section = trim(line.substr(1, end == std::string::npos ? end : end - 1));
            std::transform(section.begin(), section.end(), section.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            general = section == "general";
            continue;
        }
        const size_t eq = line.find('=');
        if (!general || eq == std::string::npos || trim(line.substr(0, eq)) != key) continue;
        const std::string value = trim(line.substr(eq + 1));
        if (value.empty())
            out->reset();
        else
            *out = value;
    }
}

// The threads a device starts (its mixer, the sound server's client loop) take the scheduling of
// the thread that starts them. For the time of the open the caller asks for the lowest real-time
// priority, so that a sound thread's turn does not wait behind the drawing threads, which is a
// gap in the sound and a late note; where the system does not grant it, nothing changes.
class RealTimeSoundThreads {
public:
    RealTimeSoundThreads() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        if (::pthread_getschedparam(::pthread_self(), &policy_, &param_) != 0) return;
        if (policy_ != SCHED_OTHER) return;
        sched_param raised{};
        raised.sched_priority = ::sched_get_priority_min(SCHED_RR);
        raised_ = ::pthread_setschedparam(::pthread_self(), SCHED_RR, &raised) == 0;
#endif
    }
    bool raised() const {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        return raised_;
#else
        return false;
#endif
    }
    ~RealTimeSoundThreads() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        if (raised_) ::pthread_setschedparam(::pthread_self(), policy_, &param_);
#endif
    }
    RealTimeSoundThreads(const RealTimeSoundThreads&) = delete;
    RealTimeSoundThreads& operator=(const RealTimeSoundThreads&) = delete;

private:
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    bool raised_ = false;
#endif
};

// A stereo 16-bit WAV written as it is rendered; the sizes in the header are filled in at the end.
class WavStream {
public:
    bool open(const std::string& path, int sampleRate, std::string* error) {
        path_ = path;
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            if (error) *error = path + ": cannot create file: " + std::strerror(errno);
            return false;
        }
        unsigned char header[kHeaderBytes];
        makeHeader(header, sampleRate, 0);
        sampleRate_ = sampleRate;
        if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) ok_ = false;
        return true;
    }

    void append(const float* frames, size_t count) {
        if (!file_ || !ok_) return;
        if (dataBytes_ + count * kFrameBytes > kMaxDataBytes) {
            tooLong_ = true;
            ok_ = false;
            return;
        }
        bytes_.resize(count * kFrameBytes);
        for (size_t i = 0; i < count * 2; ++i) {
            const float v = std::isfinite(frames[i]) ? std::clamp(frames[i], -1.f, 1.f) : 0.f;
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767.f)));
            bytes_[2 * i] = static_cast<unsigned char>(s & 0xFF);
            bytes_[2 * i + 1] = static_cast<unsigned char>(s >> 8);
        }
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) ok_ = false;
        dataBytes_ += bytes_.size();
    }

    bool close(std::string* error) {
        if (!file_) return closedOk_;
        unsigned char header[kHeaderBytes];
        makeHeader(header, sampleRate_, static_cast<uint32_t>(dataBytes_));
        if (std::fseek(file_, 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof header, file_) != sizeof header)
            ok_ = false;
        if (std::fclose(file_) != 0) ok_ = false;
        file_ = nullptr;
        closedOk_ = ok_;
        if (!ok_ && error)
            *error = path_ + (tooLong_ ? ": recording too long for a WAV file; it was cut"
                                       : ": write failed");
        return closedOk_;
    }

    ~WavStream() {
        if (file_) std::fclose(file_);
    }

private:
    static constexpr size_t kHeaderBytes = 44;
    static constexpr size_t kFrameBytes = 4;
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36u;

    static void put32(unsigned char* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    static void put16(unsigned char* p, uint32_t v) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
    static void makeHeader(unsigned char* h, int sampleRate, uint32_t dataBytes) {
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, 36u + dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);  // PCM
        put16(h + 22, 2);
        put32(h + 24, static_cast<uint32_t>(sampleRate));
        put32(h + 28, static_cast<uint32_t>(sampleRate) * kFrameBytes);
        put16(h + 32, kFrameBytes);
        put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(h + 40, dataBytes);
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    int sampleRate_ = 0;
    uint64_t dataBytes_ = 0;
    bool ok_ = true;
    bool tooLong_ = false;
    bool closedOk_ = false;
    std::vector<unsigned char> bytes_;
};

class OpenAlAudioDevice final : public AudioDevice {
public:
    OpenAlAudioDevice(ALCdevice* device, ALCcontext* context, std::optional<ALint> resampler)
        : device_(device), context_(context), resampler_(resampler) {}

    ~OpenAlAudioDevice() override {
        if (recording_) {
            std::string error;
            if (!finish(&error)) log("audio: " + error);
        }
        makeCurrent();
        for (auto& [id, voice] : voices_)
            if (voice.source) alDeleteSources(1, &voice.source);
        for (Overlay& overlay : overlays_) alDeleteSources(1, &overlay.source);
        for (auto& [key, buffer] : buffers_) alDeleteBuffers(1, &buffer.name);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    OpenAlAudioDevice(const OpenAlAudioDevice&) = delete;
    OpenAlAudioDevice& operator=(const OpenAlAudioDevice&) = delete;

    bool startRecording(const std::string& path, int sampleRate, std::string* error) {
        recording_ = std::make_unique<WavStream>();
        if (!recording_->open(path, sampleRate, error)) {
            recording_.reset();
            return false;
        }
        sampleRate_ = sampleRate;
        mix_.resize(kRenderChunk * 2);
        return true;
    }

    Voice newVoice() override {
        makeCurrent();
        const Voice id = nextVoice_++;
        // A voice without a source (the device ran out of them) simply stays silent.
        voices_[id].source = newSource();
        return id;
    }

    void releaseVoice(Voice id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        makeCurrent();
        if (it->second.source) {
            alSourceStop(it->second.source);
            std::erase(held_, it->second.source);
            alDeleteSources(1, &it->second.source);
        }
        voices_.erase(it);
    }

    void play(Voice id, const ClipPtr& clip, float pitch) override {
        auto it = voices_.find(id);
        if (it == voices_.end() || !it->second.source) return;
        makeCurrent();
        start(it->second.source, it->second.clip, clip, pitch);
    }

    void stop(Voice id) override {
        auto it = voices_.find(id);
        if (it == voices_.end() || !it->second.source) return;
        makeCurrent();
        alSourceStop(it->second.source);
    }

    bool isPlaying(Voice id) const override {
        auto it = voices_.find(id);
        if (it == voices_.end() || !it->second.source) return false;
        makeCurrent();
        return sourcePlaying(it->second.source);
    }

    void playOverlay(const ClipPtr& clip, float pitch) override {
        makeCurrent();
        Overlay* overlay = freeOverlay();
        if (!overlay) return;
        overlay->started = ++overlayStarts_;
        start(overlay->source, overlay->clip, clip, pitch);
    }

    // The held sources render as silence; a sound started while held sounds as speakers would.
    void holdFor(double seconds) override { advance(seconds); }

    void advance(double seconds) override {
        if (!recording_ || finished_ || !std::isfinite(seconds) || seconds <= 0.0) return;
        time_ += seconds;
        // Rounding the running total, not each frame, keeps the recording from drifting.
        const auto target = static_cast<uint64_t>(std::llround(time_ * sampleRate_));
        while (rendered_ < target) {
            const auto count =
                static_cast<ALCsizei>(std::min<uint64_t>(target - rendered_, kRenderChunk));
            alcRenderSamplesSOFT(device_, mix_.data(), count);
            recording_->append(mix_.data(), static_cast<size_t>(count));
            rendered_ += static_cast<uint64_t>(count);
        }
    }

    // Every sound that plays stops where it is and goes on from there; a recording device goes on
    // rendering the held time (holdFor), silent but for sounds started meanwhile. Sources are paused one by one, which
    // every OpenAL offers (the device-wide pause is an extension the browser's may lack).
    void setPaused(bool paused) override {
        if (paused == paused_) return;
        paused_ = paused;
        makeCurrent();
        if (paused) {
            held_.clear();
            auto hold = [&](ALuint source) {
                if (source && sourcePlaying(source)) {
                    alSourcePause(source);
                    held_.push_back(source);
                }
            };
            for (auto& [id, voice] : voices_) hold(voice.source);
            for (Overlay& overlay : overlays_) hold(overlay.source);
        } else {
            for (ALuint source : held_) {
                ALint state = AL_STOPPED;
                alGetSourcei(source, AL_SOURCE_STATE, &state);
                if (state == AL_PAUSED) alSourcePlay(source);
            }
            held_.clear();
        }
    }

    void setVolume(float volume) override {
        volume_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
        makeCurrent();
        alListenerf(AL_GAIN, kMasterGain * volume_);
    }

    std::string describe() const override {
        ALCint rate = 0, refresh = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
        alcGetIntegerv(device_, ALC_REFRESH, 1, &refresh);
        if (recording_)
            return "OpenAL Soft loopback, " + std::to_string(sampleRate_) +
                   " Hz, rendered frame by frame into the recording";
        char text[160];
        std::snprintf(text, sizeof text, "OpenAL Soft speakers, %d Hz, period %d frames (%.2f ms)",
                      rate, refresh > 0 ? rate / refresh : 0, refresh > 0 ? 1000.0 / refresh : 0.0);
        return text;
    }

    bool finish(std::string* error) override {
        if (!recording_) return true;
        if (!finished_) {
            finished_ = true;
            finishedOk_ = recording_->close(&finishError_);
        }
        if (!finishedOk_ && error) *error = finishError_;
        return finishedOk_;
    }

private:
    static constexpr ALCsizei kRenderChunk = 1024;
    // Enough for a verdict, a win sound and a few notes ringing out at once.
    static constexpr size_t kMaxOverlays = 8;
    // Clips are few; past this many cached buffers, the ones nothing plays any more are dropped.
    static constexpr size_t kBufferCacheSweep = 64;

    struct VoiceState {
        ALuint source = 0;
        ClipPtr clip;  // keeps the clip, and so its cached buffer, alive while attached
    };
    struct Overlay {
        ALuint source = 0;
        ClipPtr clip;
        uint64_t started = 0;
    };
    struct Buffer {
        ClipPtr clip;  // pins the clip so that its address cannot be reused by another
        ALuint name = 0;
    };

    // Several devices may live in one process (tests); each call works on its own context.
    void makeCurrent() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    ALuint newSource() {
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return 0;
        // Heard as it is: no position, no distance, no Doppler shift.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.f, 0.f, 0.f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.f);
        if (resampler_) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, *resampler_);
        return source;
    }

    static bool sourcePlaying(ALuint source) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    static bool playable(const ClipPtr& clip, float pitch) {
        return clip && !clip->samples.empty() && (clip->channels == 1 || clip->channels == 2) &&
               clip->samples.size() % static_cast<size_t>(clip->channels) == 0 &&
               clip->sampleRate > 0 && std::isfinite(pitch) && pitch > 0.f;
    }

    // Stops source and starts clip on it; a clip that cannot sound leaves it stopped.
    void start(ALuint source, ClipPtr& attached, const ClipPtr& clip, float pitch) {
        alSourceStop(source);
        const ALuint buffer = playable(clip, pitch) ? bufferFor(clip) : 0;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        attached = buffer ? clip : nullptr;
        if (!buffer) return;
        alSourcef(source, AL_PITCH, pitch);
        // Stereo clips keep their channels instead of being placed as two virtual speakers.
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, clip->channels == 2 ? AL_TRUE : AL_FALSE);
        alSourcePlay(source);
    }

    ALuint bufferFor(const ClipPtr& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) return it->second.name;
        if (buffers_.size() >= kBufferCacheSweep) sweepBuffers();
        alGetError();
        ALuint name = 0;
        alGenBuffers(1, &name);
        if (alGetError() != AL_NO_ERROR) return 0;
        alBufferData(
            name, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
            static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &name);
            log("audio: cannot load clip '" + clip->name + "' into OpenAL");
            return 0;
        }
        buffers_[clip.get()] = Buffer{clip, name};
        return name;
    }

    void sweepBuffers() {
        for (Overlay& overlay : overlays_) {
            if (overlay.clip && !sourcePlaying(overlay.source)) {
                alSourcei(overlay.source, AL_BUFFER, 0);
                overlay.clip = nullptr;
            }
        }
        // A clip held only by the cache is attached to no source, so its buffer can go.
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.use_count() == 1) {
                alDeleteBuffers(1, &it->second.name);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    Overlay* freeOverlay() {
        for (Overlay& overlay : overlays_)
            if (!sourcePlaying(overlay.source)) return &overlay;
        if (overlays_.size() < kMaxOverlays) {
            if (const ALuint source = newSource()) {
                overlays_.push_back(Overlay{source, nullptr, 0});
                return &overlays_.back();
            }
        }
        if (overlays_.empty()) return nullptr;
        // All busy: the sound that started longest ago has been heard the most.
        return &*std::min_element(
            overlays_.begin(), overlays_.end(),
            [](const Overlay& a, const Overlay& b) { return a.started < b.started; });
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::optional<ALint> resampler_;
    Voice nextVoice_ = 1;
    std::unordered_map<Voice, VoiceState> voices_;
    std::vector<Overlay> overlays_;
    uint64_t overlayStarts_ = 0;
    std::unordered_map<const SoundClip*, Buffer> buffers_;
    std::vector<ALuint> held_;  // the sources paused with the app

    std::unique_ptr<WavStream> recording_;
    std::vector<float> mix_;
    int sampleRate_ = 0;
    double time_ = 0.0;
    uint64_t rendered_ = 0;
    bool finished_ = false;
    bool finishedOk_ = false;
    std::string finishError_;
};

// A fixed resampler, so that recordings do not follow the configured default.
std::optional<ALint> chooseResampler() {
    if (!alIsExtensionPresent("AL_SOFT_source_resampler")) return std::nullopt;
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    std::optional<ALint> linear;
    for (ALint i = 0; i < count; ++i) {
        const char* name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
        if (!name) continue;
        if (std::strncmp(name, "Cubic", 5) == 0) return i;
        if (std::strncmp(name, "Linear", 6) == 0) linear = i;
    }
    return linear;
}

}  // namespace

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// A machine without a sound card gets one line from the game; the sound libraries' own probing
// messages (a dozen lines of configuration errors) are for the debug level.
void quietSoundLibraries() {
    if (logLevel() == LogLevel::Debug) return;
    ::setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/0);
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The ALSA library prints its errors itself unless given a handler; it is looked up at run
    // time, since the game does not link it (OpenAL Soft loads it when it is there).
    if (void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(&ignoreAlsaMessage);
        // Kept loaded: the handler must outlive every ALSA call OpenAL Soft makes.
    }
#endif
}

}  // namespace

std::optional<std::string> userOpenAlSetting(std::string_view key) {
    std::optional<std::string> value;
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    readOpenAlSetting("/etc/openal/alsoft.conf", key, &value);
    std::string dirs = env("XDG_CONFIG_DIRS");
    if (dirs.empty()) dirs = "/etc/xdg";
    // The first folder listed is the most important, so it is read last.
    std::vector<std::string> folders;
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        folders.push_back(dirs.substr(at, colon - at));
        at = colon + 1;
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (!it->empty() && it->front() == '/') readOpenAlSetting(*it + "/alsoft.conf", key, &value);
    const std::string home = env("HOME");
    if (!home.empty()) readOpenAlSetting(home + "/.alsoftrc", key, &value);
    if (const std::string config = env("XDG_CONFIG_HOME"); !config.empty())
        readOpenAlSetting(config + "/alsoft.conf", key, &value);
    else if (!home.empty())
        readOpenAlSetting(home + "/.config/alsoft.conf", key, &value);
    if (const std::string own = env("ALSOFT_CONF"); !own.empty()) readOpenAlSetting(own, key, &value);
    return value;
}

std::unique_ptr<AudioDevice> openSpeakerAudioDevice() {
    quietSoundLibraries();
    std::string why;
    if (!loadOpenAl(&why)) {
        log("sound: " + why);
        return nullptr;
    }
    // OpenAL Soft's own switch for a real-time mixer: the player's rt-prio = 0 keeps every sound
    // thread at the normal priority.
    const std::optional<std::string> rtPrio = userOpenAlSetting("rt-prio");
    std::optional<RealTimeSoundThreads> realTime;
    if (!rtPrio || std::atoi(rtPrio->c_str()) > 0) realTime.emplace();
    debug(!realTime             ? "sound: the sound threads keep the normal priority, as rt-prio asks"
          : realTime->raised() ? "sound: the sound threads start at real-time priority"
                               : "sound: no real-time priority granted; the sound threads keep the "
                                 "normal one");
    ALCdevice* device = nullptr;
    {
        OpenAlSettings settings(kSpeakerSettings, OpenAlSettings::Rank::Defaults);
        device = alcOpenDevice(nullptr);
    }
    if (!device) return nullptr;
        // OpenAL Soft takes its period from the settings above and ignores this hint, which other
        // implementations may read. The browser's OpenAL refuses any attribute, and a refused
        // context would leave the game mute.
#ifdef __EMSCRIPTEN__
    const ALCint* attributes = nullptr;
#else
    const ALCint attributes[] = {ALC_REFRESH, 48000 / kSpeakerPeriodFrames, 0};
#endif
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    alcMakeContextCurrent(context);
    alListenerf(AL_GAIN, kMasterGain);
    return std::make_unique<OpenAlAudioDevice>(device, context, std::nullopt);
}

std::unique_ptr<AudioDevice> openRecordingAudioDevice(const std::string& wavPath, int sampleRate,
                                                      std::string* error) {
    auto failed = [&](const std::string& why) -> std::unique_ptr<AudioDevice> {
        if (error) *error = why;
        return nullptr;
    };
    if (sampleRate < 8000 || sampleRate > 192000)
        return failed("recording sample rate " + std::to_string(sampleRate) +
                      " is outside 8000 to 192000");
    if (std::string why; !loadOpenAl(&why)) return failed(why);
    ALCdevice* device = nullptr;
    {
        OpenAlSettings settings(kRecordingSettings, OpenAlSettings::Rank::Overrides);
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            device = alcLoopbackOpenDeviceSOFT(nullptr);
    }
    if (!device) return failed("OpenAL Soft offers no loopback device");
    if (!alcIsRenderFormatSupportedSOFT(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return failed("OpenAL Soft cannot render stereo at " + std::to_string(sampleRate) + " Hz");
    }
    // Float output: the rounding to 16 bits is ours, so OpenAL's dither cannot vary it. HRTF off
    // and the limiter on whatever the configuration says.
    // clang-format off
    const ALCint attributes[] = {
        ALC_FREQUENCY, sampleRate,
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE,
        0};
    // clang-format on
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return failed("OpenAL Soft cannot create a loopback context");
    }
    alcMakeContextCurrent(context);
    alListenerf(AL_GAIN, kMasterGain);
    auto audio = std::make_unique<OpenAlAudioDevice>(device, context, chooseResampler());
    if (!audio->startRecording(wavPath, sampleRate, error)) return nullptr;
    return audio;
}

}  // namespace platform
