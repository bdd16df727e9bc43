#pragma once

#include "runtime/SampleAnalysisAudio.h"
#include "runtime/TimelineAudioMidiExtractionMode.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace nolk::runtime
{

// What the three note detectors of the audio-to-MIDI extraction share. Pure; any thread.

inline bool extractionCancelled(const std::atomic<bool>* cancelFlag) noexcept
{
    return cancelFlag != nullptr && cancelFlag->load();
}

// The seconds the clip's timeline length stands for: the whole source when known, else the
// part that was read.
double extractionDurationSeconds(const SampleAnalysisAudio& audio) noexcept;

// A time in the analysis audio as a tick of the clip: round(clamp(t / D, 0, 1) × L), halves away
// from zero, within [0, L]. Tempo plays no part, so a clip stretched on the timeline stretches
// its notes with it. 0 when D or L is not positive.
std::int64_t extractionTickForSeconds(double seconds, double durationSeconds, std::int64_t lengthTicks) noexcept;

// 45 + 82 × strength (strength held to 0..1), rounded, within 1..127.
std::int32_t extractionVelocity(double strength) noexcept;

// The audio through a one-pole high-pass at lowHz and a one-pole low-pass at highHz (either
// left out when not above 0), clamped to [-1, 1], with its new peak. Everything else is
// copied; no samples or no rate gives no samples.
SampleAnalysisAudio bandpassedAnalysisAudio(const SampleAnalysisAudio& audio, double lowHz, double highHz);

// What the chord and melody detectors need before and after their band-pass: at least 2048
// samples, a rate, and a peak above 0.0001.
bool isUsableTonalAnalysisAudio(const SampleAnalysisAudio& audio) noexcept;

// "No extractable <mode> notes were detected in the selected audio clip."
juce::String noExtractableNotesMessage(TimelineAudioMidiExtractionMode mode);

} // namespace nolk::runtime
