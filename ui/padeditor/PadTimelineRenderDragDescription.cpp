/*
 * Packs a dragged pad's identity into a generic value and lets the drop side recover it. The type
 * property marks the drag as this kind, so writer and reader must agree on the property names.
 */
#include "ui/padeditor/PadTimelineRenderDragDescription.h"

#include "domain/PadTrackModel.h"

namespace nolk::ui
{

juce::var padTimelineRenderDragDescription(const domain::PadTrackId& padTrackId, const juce::String& label)
{
    // The object is reference-counted; release() hands it to the var, which then keeps it alive.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("type", juce::String(padTimelineRenderDragType));
    object->setProperty("padTrackId", juce::String(padTrackId.value()));
    object->setProperty("label", label);
    return juce::var(object.release());
}

juce::String padTimelineRenderDragLabel(const domain::PadTrackModel& pad)
{
    juce::String label;
    if (const auto* sample = pad.audioSampleSource())
        label = juce::String(sample->asset.displayName).trim();
    if (label.isEmpty())
        label = juce::String(pad.name()).trim();
    // Reached when both names are blank after trimming; index 7 gives "PAD 07".
    if (label.isEmpty())
        label = "PAD " + juce::String(static_cast<int>(pad.padIndex())).paddedLeft('0', 2);
    return label;
}

std::optional<domain::PadTrackId> padTimelineRenderDragPadTrackId(const juce::var& description)
{
    // The object test comes before the property lookup, and a foreign drag type is refused before
    // its id is read.
    if (! description.isObject() || description["type"].toString() != padTimelineRenderDragType)
        return std::nullopt;
    domain::PadTrackId id(description["padTrackId"].toString().toStdString());
    if (! id.isValid())
        return std::nullopt;
    return id;
}

} // namespace nolk::ui
