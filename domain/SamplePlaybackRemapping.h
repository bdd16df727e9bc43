#pragma once

#include "domain/AudioSamplePlaybackSettings.h"
#include "domain/LoopSettings.h"
#include "domain/SampleRegion.h"

namespace nolk::domain
{

// Fits a loop inside a region after part of the sample was removed. Loop positions stay
// normalised to the whole sample; the crossfade is limited to half the loop's length.
// An empty (or NaN) region returns the loop unchanged.
LoopSettings clampLoopToRegion(LoopSettings loop, SampleRegion region, double sampleDurationSeconds);

// Rewrites playback settings for a new file made of `keptRegion` of the old one alone
// (destructive truncate or stretch): the region becomes the whole new file and the loop is
// mapped onto it. Everything else is kept.
AudioSamplePlaybackSettings remapPlaybackSettingsAfterTruncate(const AudioSamplePlaybackSettings& settings,
                                                               SampleRegion keptRegion,
                                                               double newDurationSeconds);

} // namespace nolk::domain
