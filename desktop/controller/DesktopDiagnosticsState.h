#pragma once

#include "audio/engine/AudioEngineHealthSnapshot.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "ui/pages/DesktopPages.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::desktop
{

// What the controller knows at one moment that a support engineer wants in the session marker.
struct DiagnosticsSessionInputs
{
    juce::String audioDeviceSummary;
    juce::StringArray midiInputSummaries;
    juce::StringArray midiOutputSummaries;
    juce::String projectDisplayName;
    juce::File projectLocation;
    Page activeLowerPage = Page::PADS;
    bool renderExportRunning = false;
    bool inputRecording = false;
    audio::AudioEngineHealthSnapshot health;
};

// The marker's record: the texts built from the inputs and the engine's counters copied over.
DesktopDiagnosticsService::SessionRuntimeState buildDiagnosticsSessionState(const DiagnosticsSessionInputs& inputs);

// "path-hash:<hex>" for a saved project's folder, "unsaved" otherwise; the path itself never
// leaves this function.
juce::String diagnosticsProjectFingerprint(const juce::File& projectLocation);

// "name [identifier]" for every device, enabled or not.
juce::StringArray diagnosticsMidiDeviceSummaries(const juce::Array<juce::MidiDeviceInfo>& devices);

// One line of callback times, render-ahead fill, xruns (deadline misses), dropouts (render-ahead
// underruns) and hosted plug-in times.
juce::String diagnosticsPerformanceSummary(const audio::AudioEngineHealthSnapshot& health);

// One object per hosted insert, in the snapshot's order; an empty array without any.
juce::var externalPluginProcessMetricsVar(const std::vector<audio::ExternalPluginProcessMetricEntry>& entries);

} // namespace nolk::desktop
