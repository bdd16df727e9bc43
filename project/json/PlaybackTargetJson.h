#pragma once

#include "domain/PlaybackTarget.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

// project.json's "activePlaybackTarget": {"kind": "pattern" | "song" | "sequence"} with
// "sequenceNumber" for a sequence. A sequence target without a number is written as the
// pattern target.
juce::var serializePlaybackTarget(const domain::PlaybackTarget& target);

// The kind is compared exactly, case included. Anything unusable (not an object, an unknown
// kind, a sequence number outside 1..99) gives the default target, sequence 1.
domain::PlaybackTarget deserializePlaybackTarget(const juce::var& value);

} // namespace nolk::project
