#pragma once

#include "sequencer/PadEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::sequencer
{

// The members a pad event carries wherever it is saved: in a pattern's phrases and in the
// arrangement's local phrases. Ticks are each owner's own business.
void writePadEventFields(juce::DynamicObject& object, const PadEvent& event, std::int64_t lengthTicks);

// Reads the id, velocity, nudge, key, pan and slice into `event`. False, with `event` left
// partly filled, when the id is missing or any value lies outside its range.
bool readPadEventFields(const juce::var& object, PadEvent& event);

} // namespace nolk::sequencer
