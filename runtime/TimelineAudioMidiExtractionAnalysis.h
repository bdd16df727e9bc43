#pragma once

#include "runtime/SampleAnalysisAudio.h"
#include "runtime/TimelineAudioMidiExtraction.h"

#include <atomic>
#include <vector>

namespace nolk::runtime
{

// The seconds of a clip's source range that the extraction analyses at most.
inline constexpr double maximumExtractionAnalysisSeconds = 900.0;

// The detector of the mode: drums, chords or melody; nothing for any other value.
std::vector<TimelineAudioMidiExtractionNote> extractMidiNotesForMode(TimelineAudioMidiExtractionMode mode,
                                                                     const SampleAnalysisAudio& audio,
                                                                     const sequencer::AudioClip& clip,
                                                                     const std::atomic<bool>* cancelFlag);

// The analysis step: renders the clip's source range (reversed when the clip is) to a temporary
// file, reads it as analysis audio and runs the mode's detector. Reads no session or engine, so
// it runs on any thread; the temporary file is gone when it returns. The cancel flag may be null.
TimelineAudioMidiExtractionAnalysisResult analyzeTimelineAudioMidiExtractionSource(
    const TimelineAudioMidiExtractionSource& source, std::atomic<bool>* cancelFlag);

} // namespace nolk::runtime
