#pragma once

#include "runtime/SampleAnalysisAudio.h"
#include "runtime/TimelineAudioMidiExtraction.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace nolk::runtime
{

// The chords of a clip's analysis audio as block chords (keys 60..82) in segment order, the
// notes of one chord in the order of its intervals. Nothing when the cancel flag is raised
// while it runs, for fewer than 2048 samples, a peak of 0.0001 or less, or a clip without length.
std::vector<TimelineAudioMidiExtractionNote> extractChordMidiNotes(const SampleAnalysisAudio& audio,
                                                                   std::int64_t clipLengthTicks,
                                                                   const std::atomic<bool>* cancelFlag);

} // namespace nolk::runtime
