#pragma once

// What makes two selected timeline items the same item, and the normalised list that copy,
// duplicate, delete and move act on so that nothing is done twice. Pure functions.
#include "desktop/timeline/TimelineTrackAreaTypes.h"

#include <vector>

namespace nolk::desktop
{

// Same kind and same identity for that kind: a block by its id, a pattern instance by block,
// pattern and start tick, a clip by its clip id; two empty items are the same.
bool sameTimelineItem(const SelectedTimelineItem& a, const SelectedTimelineItem& b) noexcept;

bool containsTimelineItem(const std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& item) noexcept;

// The items in order without empty items and repeats, without the pattern instances and pad
// clips of a listed sequence block, and without the pad clips of a listed pattern instance.
std::vector<SelectedTimelineItem> normalizeTimelineItems(const std::vector<SelectedTimelineItem>& items);

} // namespace nolk::desktop
