#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace nolk::runtime
{

// A sample's audio as the analysis reads it: the first channels mixed to mono and decimated
// to about 11025 Hz. errorMessage is empty on success.
struct SampleAnalysisAudio
{
    std::vector<float> samples;
    double sampleRate { 0.0 };      // the rate of `samples`
    double analyzedSeconds { 0.0 }; // duration of the part read
    double sourceSeconds { 0.0 };   // duration of the whole file
    float peak { 0.0f };            // largest absolute value among `samples`
    juce::String errorMessage;
};

// Reads at most maxSeconds of a file for analysis; the cancel flag may be null.
using SampleAnalysisAudioReader =
    std::function<SampleAnalysisAudio(const juce::File& file, std::atomic<bool>* cancel, double maxSeconds)>;

} // namespace nolk::runtime
