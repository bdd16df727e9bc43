#pragma once

// What a pad dragged onto the song timeline to be rendered carries, read back by the drop.
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::ui
{

struct PadTimelineRenderDragInfo
{
    domain::PadTrackId padTrackId;
    juce::String label; // shown while dragging; the drop names the clip after the render
};

// Empty unless the value is an object of the pad-render type with a non-empty "padTrackId".
// Any other text is taken as it is, even one that names no pad: the drop reports that.
std::optional<PadTimelineRenderDragInfo> padTimelineRenderDragInfoFromDescription(const juce::var& description);

} // namespace nolk::ui
