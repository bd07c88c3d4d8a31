#pragma once
// OpenAL Soft, loaded when the first sound device opens (see loaded_library.h).
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include "platform/openal/openal_soft_absent.h"
#else
#include <AL/alext.h>
#endif

#include <string>

#include "platform/sdl/loaded_library.h"

#define ECHO_OPENAL_FUNCTIONS(X)                                                                \
    X(alcOpenDevice)                                                                            \
    X(alcCloseDevice)                                                                           \
    X(alcCreateContext) X(alcDestroyContext) X(alcMakeContextCurrent) X(alcGetCurrentContext)   \
        X(alcGetIntegerv) X(alcIsExtensionPresent) X(alcLoopbackOpenDeviceSOFT)                 \
            X(alcIsRenderFormatSupportedSOFT) X(alcRenderSamplesSOFT) X(alGetError)             \
                X(alIsExtensionPresent) X(alGetInteger) X(alGetStringiSOFT) X(alListenerf)      \
                    X(alGenSources) X(alDeleteSources) X(alGenBuffers) X(alDeleteBuffers)       \
                        X(alBufferData) X(alSourcei) X(alSourcef) X(alSource3f) X(alGetSourcei) \
                            X(alSourcePlay) X(alSourcePause) X(alSourceStop)

namespace platform {

ECHO_OPENAL_FUNCTIONS(ECHO_DECLARE_FUNCTION)

// Loads OpenAL Soft once; false, with the reason, when it is not on this machine.
bool loadOpenAl(std::string* error);

}  // namespace platform
