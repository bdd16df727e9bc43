#pragma once

#include "domain/GroupId.h"
#include "domain/PadTrackModel.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace nolk::project
{

// One element of a group's "padTracks": "id", "index", "name", "nameMode" (only "custom"),
// "source", "mix", then the optional "trackColour", "insertChain", then "automation" when
// the pad has a lane.
juce::var serializePadTrack(const domain::PadTrackModel& pad);

// Reads a pad object, the older layouts included ("padIndex", "state" with
// "audioSampleSource", a pad-level "pitchSemitones"). Without an index the pad takes the
// next slot after the `padsAlreadyRead` pads of its group; without an id it is named after
// `groupId` and its slot. Slots and ids are not checked here: the validator judges them.
domain::PadTrackModel deserializePadTrack(const juce::var& value, domain::GroupId groupId, std::size_t padsAlreadyRead);

} // namespace nolk::project
