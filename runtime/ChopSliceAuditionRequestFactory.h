#pragma once

#include "audio/engine/PadAuditionRequest.h"
#include "runtime/PadPlaybackDescriptor.h"

#include <optional>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::runtime
{

struct ChopSliceAuditionRequestResult
{
    std::int32_t status { padPlaybackStatus::noSource };
    std::optional<audio::PadAuditionRequest> request; // only for status 0
};

// Turns one chop slice of a sample pad into a one-off engine request: the slice once,
// monophonic, with the pad's pitch, reverse and colour but none of its envelope, loop,
// trigger mode, voices or mute group. Stateless: build one per call.
class ChopSliceAuditionRequestFactory
{
public:
    // `sliceNumber` counts from 1. Statuses as the descriptor factory's, plus 4 for a slice
    // outside 1..cue count, which is decided before the file is looked at. The pad's mix
    // state and inserts are not examined.
    ChopSliceAuditionRequestResult create(const domain::PadTrackModel& pad, int sliceNumber,
                                          const ProjectAssetResolver& resolver) const;
};

} // namespace nolk::runtime
