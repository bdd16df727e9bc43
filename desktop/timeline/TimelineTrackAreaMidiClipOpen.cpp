// The double click that opens a MIDI clip's note editor.
#include "desktop/timeline/TimelineTrackArea.h"

namespace nolk::desktop
{

bool TimelineTrackArea::openMidiClipEditorAt(juce::Point<int> position)
{
    if (auditionEngine == nullptr)
        return false;
    auto item = sequenceBlockAt(position);
    if (!item)
        item = arrangementItemAt(position);
    if (!item || item->midiClipId == 0)
        return false;
    setTimelineSelection({ *item }, *item);
    repaint();
    if (onOpenMidiClipEditor)
        onOpenMidiClipEditor(item->midiClipId);
    return true;
}

} // namespace nolk::desktop
