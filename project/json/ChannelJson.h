#pragma once

#include "domain/MixerChannelState.h"
#include "domain/PadTrackMixState.h"
#include "domain/TrackColour.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

// The two small objects every channel of project.json shares: the mixer channel state
// ("mix", and the top-level "masterMix") and the optional custom "trackColour".

// {"levelDecibels", "pan", "sendALevel", "sendBLevel", "muted", "soloed"}, unclamped.
juce::var serializeMixerChannelState(const domain::MixerChannelState& mix);

// Lenient and unclamped: a value that is not an object reads as all zero and unmuted; the
// model's own rules judge the ranges.
domain::MixerChannelState deserializeMixerChannelState(const juce::var& value);

// A pad's mix: the channel keys followed by "outputRoute": "parentGroup". The route is never
// read back; a pad always feeds its group.
juce::var serializePadMixState(const domain::PadTrackMixState& mix);
domain::PadTrackMixState deserializePadMixState(const juce::var& value);

// Adds "trackColour" to `object` only for a custom colour.
void setTrackColourProperty(juce::var& object, const domain::TrackColour& colour);

// No custom colour (all zero) unless the value is an object whose "custom" flag is set; the
// components are clamped to 0..255.
domain::TrackColour deserializeTrackColour(const juce::var& value);

} // namespace nolk::project
