/*
 * Reads a pad drag back from its description, checking the type before the pad id; a missing label
 * does not refuse the drag and simply comes out empty.
 */
#include "ui/drag/PadTimelineRenderDragInfo.h"

#include "ui/drag/DragDescriptionTypes.h"

namespace nolk::ui
{

std::optional<PadTimelineRenderDragInfo> padTimelineRenderDragInfoFromDescription(const juce::var& description)
{
    if (!description.isObject() || description["type"].toString() != padTimelineRenderDragType)
        return std::nullopt;
    const auto text = description["padTrackId"].toString();
    if (text.isEmpty())
        return std::nullopt;
    return PadTimelineRenderDragInfo { domain::PadTrackId(text.toStdString()), description["label"].toString() };
}

} // namespace nolk::ui
