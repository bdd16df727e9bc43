#pragma once

#include "runtime/SampleAnalysisAudio.h"
#include "runtime/TimelineAudioMidiExtraction.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace nolk::runtime
{

// What the drum detector measures around one onset; levels are linear sample values.
struct DrumHitFeatures
{
    double zeroCrossingRate { 0.0 };
    double low85 { 0.0 };  // RMS after a one-pole low-pass at 85 Hz
    double low170 { 0.0 }; // the same at 170 Hz
    double brightness { 0.0 };
    double lowRatio { 0.0 };
    double lowLevel { 0.0 };
    double transient { 0.0 };
    double bodyLevel { 0.0 };
    double shortness { 0.0 };
    double decay { 0.0 };
    double relativePeak { 0.0 };
};

// One note a hit gives: 60 kick, 61 snare, 62 hi-hat, 63 anything else.
struct DrumHitNote
{
    std::int32_t key { 0 };
    double durationSeconds { 0.0 };
    double strength { 0.0 }; // the score of its class
};

// The notes of one hit, in key order; a hit that fits no class gives 63. `peak` is the
// largest absolute sample of the whole clip.
std::vector<DrumHitNote> classifyDrumHit(const DrumHitFeatures& features, double peak);

// The hits of a clip's analysis audio as drum notes sorted by tick, then key. Nothing when
// the cancel flag is raised while it runs, for fewer than 256 samples, a peak of 0.0001 or
// less, or a clip without length.
std::vector<TimelineAudioMidiExtractionNote> extractDrumMidiNotes(const SampleAnalysisAudio& audio,
                                                                  std::int64_t clipLengthTicks,
                                                                  const std::atomic<bool>* cancelFlag);

} // namespace nolk::runtime
