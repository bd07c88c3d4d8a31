#pragma once
// The browser's OpenAL (Web Audio underneath) has none of OpenAL Soft's extensions: no alext.h, no
// loopback device. These stand-ins keep openal_audio.cpp one file; the extension checks there
// report the extensions missing, so none of these is reached for real. Recording is native-only.
#include <AL/al.h>
#include <AL/alc.h>

#define AL_DIRECT_CHANNELS_SOFT 0x1033
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define AL_NUM_RESAMPLERS_SOFT 0x1210
#define AL_SOURCE_RESAMPLER_SOFT 0x1212
#define AL_RESAMPLER_NAME_SOFT 0x1213
#define ALC_OUTPUT_LIMITER_SOFT 0x199A

inline ALCdevice* alcLoopbackOpenDeviceSOFT(const ALCchar*) {
    return nullptr;
}
inline ALCboolean alcIsRenderFormatSupportedSOFT(ALCdevice*, ALCsizei, ALCenum, ALCenum) {
    return ALC_FALSE;
}
inline void alcRenderSamplesSOFT(ALCdevice*, ALCvoid*, ALCsizei) {}
inline const ALchar* alGetStringiSOFT(ALenum, ALsizei) {
    return nullptr;
}
