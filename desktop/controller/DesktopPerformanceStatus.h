#pragma once

#include "audio/devices/SafeAudioDeviceStatus.h"
#include "audio/engine/AudioEngineHealthSnapshot.h"
#include "runtime/PerformanceStatusSnapshot.h"

namespace juce
{
class AudioIODevice;
}

namespace nolk::desktop
{

// The status the header and the diagnostics show: what the coordinator says of the device,
// what the device runs (when there is one) and the engine's health counters.
runtime::PerformanceStatusSnapshot buildPerformanceStatus(const audio::SafeAudioDeviceStatus& deviceStatus,
                                                          juce::AudioIODevice* device,
                                                          const audio::AudioEngineHealthSnapshot& engineHealth);

} // namespace nolk::desktop
