#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>
#include <set>

namespace nolk::audio
{
class SafeAudioDeviceCoordinator;
}

namespace nolk::desktop
{

// Opens the output device at start-up (no inputs, two outputs, any output when the usual one
// fails) and logs one line when that did not go cleanly. Returns the coordinator's text.
juce::String openDesktopAudioDevice(audio::SafeAudioDeviceCoordinator& coordinator);

// The render-ahead block size for a device buffer when none is stored: 512 up to 512 frames,
// 1024 up to 1024, 2048 up to 2048, 4096 above.
int automaticRenderAheadBlockSize(int deviceBufferSize);
// The stored size when there is one (above 0), else the automatic one.
int effectiveRenderAheadBlockSize(int storedProcessBlockSize, int deviceBufferSize);

// What decides how many device inputs the timeline needs.
struct HardwareInputNeeds
{
    std::set<std::uint64_t> armedTrackIds;
    // An armed id may outlive its track (an undo, a load): only tracks of the project count.
    std::function<bool(std::uint64_t trackId)> isProjectTrack;
    std::function<juce::String(std::uint64_t trackId)> inputSourceId;
    // A take is being recorded and at least one of its tracks reads a device input.
    bool recordingDeviceTake = false;
};

// The device inputs the timeline needs: for each armed project track recording from the device,
// its channel + 1 (mono) or + 2 (pair); the highest of these, at most 16. When none needs any
// while a take still reads the device (its tracks disarmed mid-take), all 16.
int requiredHardwareInputChannels(const HardwareInputNeeds& needs);

struct HardwareInputSyncResult
{
    // False when nothing had to be looked at: the device already matched.
    bool checked = false;
    juce::String error;
};

// Opens exactly input channels 0..required-1 of the device for the armed timeline tracks, or
// closes the input when none is needed. A failure is logged.
HardwareInputSyncResult syncTimelineHardwareInputs(audio::SafeAudioDeviceCoordinator& coordinator,
                                                   juce::AudioDeviceManager& deviceManager, int requiredInputs);

} // namespace nolk::desktop
