#pragma once

#include "runtime/TimelineAudioMidiExtractionMode.h"
#include "sequencer/AudioClip.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::runtime
{

// The records of an audio-to-MIDI extraction of one timeline clip, which runs in three steps:
// prepare (message thread), analyse (any thread, touches only its arguments and files) and
// commit (message thread). Plain values: the source is copied into the worker job and the
// analysis result travels back by value.

// Everything the analysis needs, captured by the prepare step.
struct TimelineAudioMidiExtractionSource
{
    bool valid { false };
    // Analysis and commit treat a cancelled source like a raised cancel flag.
    bool cancelled { false };
    std::uint64_t audioClipId { 0 };
    TimelineAudioMidiExtractionMode mode { TimelineAudioMidiExtractionMode::drums };
    std::uint32_t modelGeneration { 0 };
    sequencer::AudioClip clip;
    juce::File sourceFile;
    juce::String clipName; // shown by progress displays
    juce::String errorMessage; // empty when valid
};

// One detected note. startTick counts from the start of the audio clip.
struct TimelineAudioMidiExtractionNote
{
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 0 };
    std::int32_t key { 0 };
    std::int32_t velocity { 0 };
    // The detector's strength for the note; carried along, not written to the MIDI clip.
    double confidence { 0.0 };

    bool operator==(const TimelineAudioMidiExtractionNote&) const = default;
};

struct TimelineAudioMidiExtractionAnalysisResult
{
    bool success { false };
    bool cancelled { false };
    std::uint64_t audioClipId { 0 };
    TimelineAudioMidiExtractionMode mode { TimelineAudioMidiExtractionMode::drums };
    std::vector<TimelineAudioMidiExtractionNote> notes;
    juce::String message; // empty on success
};

struct TimelineAudioMidiExtractionCommitResult
{
    bool success { false };
    std::uint64_t audioClipId { 0 };
    std::uint64_t instrumentTrackId { 0 };
    std::uint64_t midiClipId { 0 };
    std::int32_t noteCount { 0 }; // notes actually written
    juce::String message; // empty on success
};

} // namespace nolk::runtime
