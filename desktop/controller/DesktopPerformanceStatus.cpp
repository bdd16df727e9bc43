/*
 * Merges the device status, the running device's figures and the engine's health into one
 * snapshot, without changing any of them.
 */
#include "desktop/controller/DesktopPerformanceStatus.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::desktop
{

runtime::PerformanceStatusSnapshot buildPerformanceStatus(const audio::SafeAudioDeviceStatus& deviceStatus,
                                                          juce::AudioIODevice* device,
                                                          const audio::AudioEngineHealthSnapshot& engineHealth)
{
    runtime::PerformanceStatusSnapshot status;
    status.deviceState = deviceStatus.state;
    status.deviceReason = deviceStatus.reason;
    status.deviceError = deviceStatus.error;
    status.recoveryAttempts = deviceStatus.generation;
    status.engineHealth = engineHealth;
    // A missing or closed device leaves the fields below at their defaults, while the state,
    // reason and error above are still reported.
    if (device != nullptr && device->isOpen())
    {
        status.deviceOpen = true;
        status.deviceName = device->getName();
        status.sampleRate = device->getCurrentSampleRate();
        status.bufferSize = device->getCurrentBufferSizeSamples();
        status.inputLatencySamples = device->getInputLatencyInSamples();
        status.outputLatencySamples = device->getOutputLatencyInSamples();
        // Guards the division, since a device may report no rate. At 48000 Hz, 256 samples are
        // about 5.33 ms.
        if (status.sampleRate > 0.0)
        {
            status.inputLatencyMs = 1000.0 * status.inputLatencySamples / status.sampleRate;
            status.outputLatencyMs = 1000.0 * status.outputLatencySamples / status.sampleRate;
        }
    }
    return status;
}

} // namespace nolk::desktop
