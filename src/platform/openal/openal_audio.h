#pragma once
// Sound through OpenAL Soft: the machine's speakers, or a loopback device that renders into a WAV
// file on the game's own timeline (headless and recorded runs; it needs no sound card).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/audio_device.h"

namespace platform {

// The default output device with small buffers, so a note sounds soon after the touch that asked
// for it. Returns null when the machine has no sound device; the caller then runs silent.
std::unique_ptr<AudioDevice> openSpeakerAudioDevice();

// Renders stereo 16-bit sound at sampleRate into wavPath: each advance(seconds) renders exactly the
// samples that bring the total to round(total time x sampleRate), so the same run gives the same
// file. The WAV is complete after finish() (or the destructor). Returns null and sets *error when
// the device or the file cannot be opened.
std::unique_ptr<AudioDevice> openRecordingAudioDevice(const std::string& wavPath, int sampleRate,
                                                      std::string* error);

// A [general] setting of OpenAL Soft as the user's own files give it, the later file winning as
// OpenAL Soft reads them (/etc/openal/alsoft.conf, alsoft.conf in the folders of XDG_CONFIG_DIRS,
// ~/.alsoftrc, $XDG_CONFIG_HOME/alsoft.conf, ALSOFT_CONF); nullopt where none sets it.
std::optional<std::string> userOpenAlSetting(std::string_view key);

}  // namespace platform
