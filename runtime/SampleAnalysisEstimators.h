#pragma once

#include "domain/AudioSampleAnalysis.h"
#include "runtime/SampleAnalysisAudio.h"

#include <cstdint>

namespace nolk::runtime
{

// The pitch of one frame of audio. When valid is false the other fields mean nothing.
struct FramePitchEstimate
{
    double midiNote { 0.0 };   // fractional MIDI note number
    double confidence { 0.0 }; // 0..1
    double level { 0.0 };      // 0.18..1, how loud the frame is against the sample's peak
    bool valid { false };
};

// Frames the pitch estimator looks at; a shorter frame has no pitch.
inline constexpr std::int32_t framePitchLength = 2048;

// Autocorrelation pitch of the first 2048 samples of `frame`, 55..1200 Hz. Reads no more than
// `length` samples: a shorter frame is invalid. Pure; any thread.
FramePitchEstimate estimateFramePitch(const float* frame, std::int32_t length, double sampleRate, float peak);

// Tempo from the autocorrelation of an onset curve, preferring loops of a power of two beats.
// Sets bpm (rounded to 0.1) and bpmConfidence, or leaves them at 0 when no tempo is clear.
void estimateSampleTempo(const SampleAnalysisAudio& audio, domain::AudioSampleAnalysis& analysis);

// Key from a pitch-class histogram of per-frame pitches of the first 90 seconds, matched
// against the major and minor key profiles. Sets keyRoot, keyMode and keyConfidence, or
// leaves keyRoot at -1 when no key is clear.
void estimateSampleKey(const SampleAnalysisAudio& audio, domain::AudioSampleAnalysis& analysis);

} // namespace nolk::runtime
