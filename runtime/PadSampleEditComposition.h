#pragma once

#include "domain/AudioSampleSource.h"
#include "runtime/PadSampleEditRules.h"

#include <cstdint>

namespace nolk::runtime
{

// How each destructive edit puts together the pad's new sample from the one it captured at
// request time and the source the importer made for the stored file. Every edit keeps the
// pad's sample name. Pure functions; any thread.

// Only the region is left: a fresh source whose region is the whole file, the loop mapped
// into it, and neither cues nor analysis.
domain::AudioSampleSource composeTruncatedSource(const domain::AudioSampleSource& captured,
                                                 const domain::AudioSampleSource& imported);

// The same sound louder: everything kept but the analysis.
domain::AudioSampleSource composeNormalizedSource(const domain::AudioSampleSource& captured,
                                                  const domain::AudioSampleSource& imported);

// The sample without `removed` (frames of the captured sample): region 0..1, and the loop and
// the chop cues moved so they still mark the same audio. No analysis.
domain::AudioSampleSource composeRemovedSource(const domain::AudioSampleSource& captured,
                                               const domain::AudioSampleSource& imported, PadSampleRange removed);

// The region at a new length: the loop and the cues mapped into it as for a truncate; the
// analysis is dropped.
domain::AudioSampleSource composeStretchedSource(const domain::AudioSampleSource& captured,
                                                 const domain::AudioSampleSource& imported);

// A printed pad: the importer's source with the pad's sample name.
domain::AudioSampleSource composeResampledSource(const domain::AudioSampleSource& captured,
                                                 const domain::AudioSampleSource& imported);

// The loop of a sample of `oldLength` frames after `removed` was cut out of it. A loop that
// the cut leaves empty or inverted is switched off and reset.
domain::LoopSettings remapLoopAfterCut(const domain::LoopSettings& loop, std::int64_t oldLength,
                                       PadSampleRange removed, double newDurationSeconds);

// Cues behind the cut move back by its length; a cue inside the cut goes.
domain::ChopCuePoints remapChopCuesAfterCut(const domain::ChopCuePoints& cues, std::int64_t oldLength,
                                            PadSampleRange removed);

// Cues inside the kept region are mapped onto the new file made of it; the others go.
domain::ChopCuePoints remapChopCuesIntoRegion(const domain::ChopCuePoints& cues, domain::SampleRegion keptRegion,
                                              std::int64_t newLength);

} // namespace nolk::runtime
