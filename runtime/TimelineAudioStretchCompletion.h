#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace nolk::runtime
{

// How a clip stretch or bend that was started ended; handed to the caller's completion
// function on the message thread, once.
struct TimelineAudioStretchCompletion
{
    static constexpr std::int32_t applied = 0;   // the clip now plays the new audio
    static constexpr std::int32_t failed = 1;    // message says why
    static constexpr std::int32_t discarded = 2; // the project or the clip changed meanwhile

    std::int32_t status { failed };
    juce::String message;
    // Applied only: the sequencer state the result replaced, taken just before, for the
    // caller's undo step.
    std::string sequencerStateBefore;
};

// What a stretch or bend request answers at once.
struct TimelineAudioStretchRequest
{
    static constexpr std::int32_t started = 0;        // the completion follows later
    static constexpr std::int32_t unchanged = 1;      // the clip already has that position and length
    static constexpr std::int32_t alreadyRunning = 2; // a job for the clip is running
    static constexpr std::int32_t refused = 3;        // no such clip, a bad range, or unusable audio
};

} // namespace nolk::runtime
