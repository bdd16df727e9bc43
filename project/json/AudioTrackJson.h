#pragma once

#include "domain/AudioTrackModel.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::project
{

// One element of project.json's "audioTracks": "id", "name", "kind", "channelMode", "mix",
// the optional "trackColour", "insertChain", then "instrumentMidiInputSourceId" and
// "instrumentPlugin" for an instrument track that has them, and "automation" with a lane.
// The id is written so that its exact 64-bit value survives.
juce::var serializeAudioTrack(const domain::AudioTrackModel& track);

// Nothing when the element has no usable id (missing, zero, negative or not a number or
// decimal text). An unnamed track is "AUDIO <id>"; an instrument track still carrying that
// automatic name becomes "INSTRUMENT <id>". Kind and channel mode are compared trimmed and
// lower-cased; a plug-in is kept only on an instrument track and only when usable.
std::optional<domain::AudioTrackModel> deserializeAudioTrack(const juce::var& value);

} // namespace nolk::project
