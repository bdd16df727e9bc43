/*
 * Gathers the selected clips into one set of ids with a common tick range and passes it on, either
 * to a bounce callback or into a drag. The menu commands and any drag of more than a single audio
 * clip rely on buildBounceSelection, so an empty or rangeless selection stops them all in the same
 * way. Bouncing in place also needs a lane to land on, which is looked up from the selected audio
 * clips. A drag may change the selection before it reads it, so that order matters.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/drag/TimelineDragInfo.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <limits>

// The selection as one bounce: its ids and tick range, the Edit menu's two bounces, and the
// Shift drag that takes one audio clip or the whole selection out of the area.
namespace nolk::desktop
{

namespace
{
constexpr int dragCardWidth = 180;
constexpr int dragCardHeight = 44;
} // namespace

// Returns nothing without an engine, without selected items or when no item yields a range of
// positive length.
std::optional<TimelineBounceSelection> TimelineTrackArea::buildBounceSelection() const
{
    if (auditionEngine == nullptr || selectedTimelineItems.empty())
        return std::nullopt;
    TimelineBounceSelection selection;
    // Both limits start at the opposite extreme, so the first range found replaces them. Ranges of
    // 0 to 384 and 768 to 1152 give 0 to 1152, with the gap included.
    auto start = std::numeric_limits<std::int64_t>::max();
    auto end = std::numeric_limits<std::int64_t>::min();
    bool sawRange = false;
    for (const auto& item : normalizedTimelineItems(selectedTimelineItems))
    {
        switch (item.kind)
        {
            case TimelineItemKind::sequenceBlock: selection.sequenceBlockIds.insert(item.sequenceBlockId); break;
            // A pattern instance is broken down into its pad clips, so the result has no separate
            // list for patterns.
            case TimelineItemKind::patternInstance:
                for (const auto id : clipIdsForPatternInstance(item))
                    selection.padClipIds.insert(id);
                break;
            case TimelineItemKind::padClip: selection.padClipIds.insert(item.padClipId); break;
            case TimelineItemKind::audioClip: selection.audioClipIds.insert(item.audioClipId); break;
            case TimelineItemKind::midiClip: selection.midiClipIds.insert(item.midiClipId); break;
            // This continues the for loop, not just the switch: an item of another kind adds
            // neither an id nor a range.
            default: continue;
        }
        if (const auto range = selectedItemRange(item))
        {
            start = std::min(start, range->first);
            end = std::max(end, range->second);
            sawRange = true;
        }
    }
    if (!sawRange || start >= end)
        return std::nullopt;
    selection.startTick = start;
    selection.endTick = end;
    return selection;
}

// Picks the lane for a bounce in place: that of the primary selected item if it is an audio clip,
// otherwise the first one found in the selection. 0 means there is none, as with a selection of
// MIDI clips only.
std::uint64_t TimelineTrackArea::bounceInPlaceTargetLaneId() const
{
    if (auditionEngine == nullptr)
        return 0;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto laneOf = [&arrangement](const SelectedTimelineItem& item) -> std::uint64_t {
        if (!item.isAudioClip())
            return 0;
        const auto* clip = arrangement.findAudioClip(item.audioClipId);
        return clip != nullptr ? clip->audioLaneId : 0;
    };
    if (const auto lane = laneOf(selectedTimelineItem); lane != 0)
        return lane;
    for (const auto& item : selectedTimelineItems)
        if (const auto lane = laneOf(item); lane != 0)
            return lane;
    return 0;
}

bool TimelineTrackArea::bounceSelectionToNewTrackFromMenu()
{
    const auto selection = buildBounceSelection();
    if (!selection || !onBounceSelectionToNewTrack)
        return false;
    onBounceSelectionToNewTrack(*selection);
    return true;
}

// Returns true only when the callback was called. The lane is checked first, so a selection
// without audio clips never gets as far as gathering ids.
bool TimelineTrackArea::bounceSelectionInPlaceFromMenu()
{
    const auto lane = bounceInPlaceTargetLaneId();
    if (lane == 0)
        return false;
    const auto selection = buildBounceSelection();
    if (!selection || !onBounceSelectionInPlace)
        return false;
    onBounceSelectionInPlace(*selection, lane);
    return true;
}

// Applies the same two selection conditions as bounceSelectionInPlaceFromMenu but does not look at
// the callback.
bool TimelineTrackArea::canBounceSelectionInPlace() const
{
    return bounceInPlaceTargetLaneId() != 0 && buildBounceSelection().has_value();
}

// Starts a drag that other components can accept and returns whether it began. A pending stretch
// or a missing drag container is refused before the selection is touched.
bool TimelineTrackArea::startTimelineAudioClipDrag(const SelectedTimelineItem& item, const juce::MouseEvent& event)
{
    if (auditionEngine == nullptr || item.isNone())
        return false;
    if (item.isAudioClip() && isAudioStretchPending(item.audioClipId))
    {
        if (onShowMessage)
            onShowMessage("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP.");
        return false;
    }
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return false;
    // Dragging an unselected item makes it the whole selection, while dragging a selected one
    // takes everything selected along. The list below must therefore be read after this step.
    if (!isTimelineItemSelected(item))
        setTimelineSelection({ item });

    const auto normalized = normalizedTimelineItems(selectedTimelineItems);
    juce::var description;
    juce::String label;
    // A lone audio clip travels as itself, by id. Anything else, including a single clip of
    // another kind, travels as a bounce.
    if (normalized.size() == 1 && normalized.front().isAudioClip())
    {
        const auto clipId = normalized.front().audioClipId;
        if (auditionEngine->getSequencerArrangement().findAudioClip(clipId) == nullptr)
            return false;
        label = juce::String(cachedAudioClipLabel(arrangementViewModel(), clipId));
        description = ui::timelineAudioClipDragDescription(clipId, label);
    }
    else
    {
        const auto selection = buildBounceSelection();
        if (!selection)
            return false;
        ui::TimelineBounceDragInfo info;
        info.startTick = selection->startTick;
        info.endTick = selection->endTick;
        info.sequenceBlockIds.assign(selection->sequenceBlockIds.begin(), selection->sequenceBlockIds.end());
        info.padClipIds.assign(selection->padClipIds.begin(), selection->padClipIds.end());
        info.audioClipIds.assign(selection->audioClipIds.begin(), selection->audioClipIds.end());
        info.midiClipIds.assign(selection->midiClipIds.begin(), selection->midiClipIds.end());
        // The count is that of the normalized items, so three of them read BOUNCE 3 CLIPS, while a
        // single one gets no number.
        info.label = normalized.size() == 1 ? juce::String("BOUNCE")
                                            : "BOUNCE " + juce::String(static_cast<int>(normalized.size())) + " CLIPS";
        label = info.label;
        description = ui::timelineBounceDragDescription(info);
    }
    // Minus half the card's size, here (-90, -22), centres the card on the pointer.
    const juce::Point<int> offset(-dragCardWidth / 2, -dragCardHeight / 2);
    container->startDragging(description, this, juce::ScaledImage(createTimelineExportDragImage(label), 1.0), true,
                             &offset, &event.source);
    requestFullRepaint();
    return true;
}

// Draws the card on a cleared, transparent image. The rectangles below are written out for a card
// of 180 by 44, so they must change together with the two constants.
juce::Image TimelineTrackArea::createTimelineExportDragImage(const juce::String& label) const
{
    juce::Image image(juce::Image::ARGB, dragCardWidth, dragCardHeight, true);
    juce::Graphics g(image);
    g.setColour(theme.colour(ui::ThemeColourRole::inactiveControlBackground).withAlpha(0.96f));
    g.fillRoundedRectangle(1.0f, 1.0f, 178.0f, 42.0f, 3.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.92f));
    g.drawRoundedRectangle(1.5f, 1.5f, 177.0f, 41.0f, 3.0f, 1.1f);
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawLeftSpacedText(g, label, { 10, 7, 160, 14 }, monoFont(10.5f, juce::Font::bold), 1.0f);
    // A stylised waveform: twenty bars whose heights repeat every ten.
    g.setColour(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.54f));
    for (int k = 0; k < 20; ++k)
    {
        // Heights run from 3 to 12, starting 8, 5, 12. As 7 and 10 share no factor, each height
        // occurs once in every ten bars.
        const int h = ((5 + 7 * k) % 10) + 3;
        g.fillRect(10 + 8 * k, 31 - h / 2, 4, h);
    }
    return image;
}

} // namespace nolk::desktop
