#pragma once

#include "audio/engine/AudioEngineHealthSnapshot.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// The audio device and engine as the header and diagnostics show them. A
// snapshot with nothing to report is all zeros and empty texts.
struct PerformanceStatusSnapshot
{
    juce::String deviceState;
    juce::String deviceReason;
    juce::String deviceError;
    int recoveryAttempts = 0;
    bool deviceOpen = false;
    juce::String deviceName;
    double sampleRate = 0.0;
    int bufferSize = 0;
    int inputLatencySamples = 0;
    int outputLatencySamples = 0;
    double inputLatencyMs = 0.0;
    double outputLatencyMs = 0.0;
    audio::AudioEngineHealthSnapshot engineHealth;
};

} // namespace nolk::runtime
