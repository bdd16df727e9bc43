/*
 * Opens the audio device, chooses a render-ahead block size and adjusts the device's inputs to
 * what recording needs. requiredHardwareInputChannels() yields a channel count of the kind
 * syncTimelineHardwareInputs() takes. Device changes go through the coordinator, whose error text
 * is logged and handed back to the caller.
 */
#include "desktop/controller/DesktopAudioDeviceBringUp.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/RecordingInputSource.h"

namespace nolk::desktop
{

namespace
{
const juce::String logPrefix = "Nolk Studio desktop audio: ";
}

juce::String openDesktopAudioDevice(audio::SafeAudioDeviceCoordinator& coordinator)
{
    using Coordinator = audio::SafeAudioDeviceCoordinator;
    // Asks for no inputs and two outputs; inputs can be switched on later by
    // syncTimelineHardwareInputs().
    const auto text = coordinator.initialiseAudioDevice(0, 2, Coordinator::mayOpenFirstAvailableOutput);
    if (text.isNotEmpty())
    {
        // Text alone does not mean failure: the coordinator's state separates an error from a mere
        // warning.
        const bool failed = coordinator.status().state == audio::SafeAudioDeviceStatus::errorState;
        juce::Logger::writeToLog(logPrefix + (failed ? "device initialise failed error=" : "stored device settings warning=")
                                 + text);
    }
    return text;
}

// Rounds up to the next step: 480 gives 512, 513 gives 1024, and anything above 2048 gives 4096.
int automaticRenderAheadBlockSize(int deviceBufferSize)
{
    if (deviceBufferSize <= 512)
        return 512;
    if (deviceBufferSize <= 1024)
        return 1024;
    if (deviceBufferSize <= 2048)
        return 2048;
    return 4096;
}

int effectiveRenderAheadBlockSize(int storedProcessBlockSize, int deviceBufferSize)
{
    // Zero or a negative stored size means automatic.
    return storedProcessBlockSize > 0 ? storedProcessBlockSize : automaticRenderAheadBlockSize(deviceBufferSize);
}

int requiredHardwareInputChannels(const HardwareInputNeeds& needs)
{
    constexpr int maximumRecordedInputs = 16;
    int required = 0;
    for (const auto trackId : needs.armedTrackIds)
    {
        if (!needs.isProjectTrack(trackId))
            continue;
        const auto source = needs.inputSourceId(trackId);
        const int channel = audio::deviceRecordingInputSourceChannel(source);
        if (channel < 0)
            continue;
        const int count = audio::deviceRecordingInputSourceChannelCount(source);
        // Takes the furthest channel reached, not a sum: a two-channel source at channel 2 needs 4
        // inputs, and a mono one at channel 0 adds none. A start at 20 counts as 16, and the total
        // is capped at 16 below.
        required = juce::jmax(required, juce::jmin(channel, maximumRecordedInputs) + count);
    }
    // A device take without any armed device input asks for all 16.
    if (required == 0 && needs.recordingDeviceTake)
        return maximumRecordedInputs;
    return juce::jmin(required, maximumRecordedInputs);
}

HardwareInputSyncResult syncTimelineHardwareInputs(audio::SafeAudioDeviceCoordinator& coordinator,
                                                   juce::AudioDeviceManager& deviceManager, int requiredInputs)
{
    HardwareInputSyncResult result;
    auto& settings = coordinator.settings();
    if (requiredInputs <= 0)
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        if (device == nullptr || device->getActiveInputChannels().isZero())
            return result;
        if (!settings.inputChannelsMatchActive(false))
            result.error = coordinator.setInputChannelsActive(false);
    }
    else
    {
        if (settings.inputChannelsMatchActiveRange(requiredInputs))
            return result;
        result.error = coordinator.setInputChannelsActiveRange(requiredInputs);
    }

    // The early returns leave checked false: no input was open to close, or the wanted range was
    // already active.
    result.checked = true;
    if (result.error.isNotEmpty())
        juce::Logger::writeToLog(logPrefix + (requiredInputs > 0 ? "enable" : "disable")
                                 + " timeline hardware input failed requiredInputs=" + juce::String(requiredInputs)
                                 + " error=" + result.error);
    return result;
}

} // namespace nolk::desktop
