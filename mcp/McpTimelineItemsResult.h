#pragma once

#include "mcp/DesktopTimelineItemView.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::desktop
{

// What one item of "timelineItems" shows: its place and the members of its kind, read from the
// arrangement while it still holds the entry (`found`). Equal contents are written alike.
struct TimelineItemContent
{
    DesktopTimelineItemView view;
    bool found = false;
    // The kind's members in the order they are written.
    std::array<std::uint64_t, 6> kindFields {};

    bool operator==(const TimelineItemContent&) const = default;
};

std::vector<TimelineItemContent> timelineItemContents(const sequencer::SequencerArrangementEngine& arrangement);
// One item: its seven fixed members, then the members of its kind when found.
juce::var timelineItemVar(const TimelineItemContent& item);

// "timelineItems": each item's seven fixed members in timeline order, then the members of its
// kind while the arrangement still holds the entry.
juce::var timelineItemsVar(const sequencer::SequencerArrangementEngine& arrangement);

} // namespace nolk::desktop
