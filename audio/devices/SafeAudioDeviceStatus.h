#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// What the device coordinator last did with the audio device, for the settings page, the
// header, the watchdog and the diagnostics.
struct SafeAudioDeviceStatus
{
    static constexpr const char* uninitialisedState = "UNINITIALISED";
    static constexpr const char* recoveringState = "RECOVERING";
    static constexpr const char* activeState = "ACTIVE";
    static constexpr const char* activeWithWarningState = "ACTIVE WITH WARNING";
    static constexpr const char* errorState = "ERROR";

    juce::String state { uninitialisedState };
    juce::String reason; // the operation or recovery that produced the state
    juce::String error;  // its error or warning text; empty when there is none
    int generation = 0;  // recoveries started since construction
    bool recovering = false;
};

} // namespace nolk::audio
