#pragma once

#include <juce_core/juce_core.h>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::desktop
{

// "timelineItems": each item's seven fixed members in timeline order, then the members of its
// kind while the arrangement still holds the entry.
juce::var timelineItemsVar(const sequencer::SequencerArrangementEngine& arrangement);

} // namespace nolk::desktop
