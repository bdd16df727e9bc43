#pragma once

#include "domain/PadTrackId.h"
#include "ui/drag/DragDescriptionTypes.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::ui
{

// What a pad dragged onto the song timeline carries: {"type", "padTrackId", "label"}, all text.
juce::var padTimelineRenderDragDescription(const domain::PadTrackId& padTrackId, const juce::String& label);

// What a dragged pad is called: its sample's display name, else its name (both trimmed), else
// "PAD " and the two-digit slot.
juce::String padTimelineRenderDragLabel(const domain::PadTrackModel& pad);

// The pad a description names, when it is exactly such a drag with a pad id.
std::optional<domain::PadTrackId> padTimelineRenderDragPadTrackId(const juce::var& description);

} // namespace nolk::ui
