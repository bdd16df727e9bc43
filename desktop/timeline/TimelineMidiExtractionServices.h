#pragma once

// The three steps of an audio-to-MIDI extraction as the track area calls them. Empty steps
// are the project session's own; tests put in steps they control.
#include "runtime/TimelineAudioMidiExtraction.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::desktop
{

struct TimelineMidiExtractionServices
{
    // Message thread.
    std::function<runtime::TimelineAudioMidiExtractionSource(audio::PadAuditionEngine&, std::uint64_t audioClipId,
                                                             runtime::TimelineAudioMidiExtractionMode)>
        prepare;
    // The pool thread; polls the flag.
    std::function<runtime::TimelineAudioMidiExtractionAnalysisResult(runtime::TimelineAudioMidiExtractionSource,
                                                                     std::atomic<bool>* cancelFlag)>
        analyse;
    // Message thread.
    std::function<runtime::TimelineAudioMidiExtractionCommitResult(
        audio::PadAuditionEngine&, const runtime::TimelineAudioMidiExtractionSource&,
        runtime::TimelineAudioMidiExtractionAnalysisResult)>
        commit;
};

} // namespace nolk::desktop
