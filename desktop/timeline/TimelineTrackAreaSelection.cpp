/*
 * Keeps track of which timeline items are selected and works out where an item lies on screen.
 * Additions to the selection pass through setTimelineSelection, which drops empty and duplicate
 * entries and picks a primary from the list. Geometry is a chain: an item gives a tick range, the
 * range and the item's row give a rectangle, and the select box tests its own rectangle against
 * that one. Running gestures and previews are asked for the range before the stored arrangement,
 * so the rectangle of a dragged item can follow the drag. Ranges need the audition engine, and
 * without it items have no bounds.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineSelectionItems.h"
#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "desktop/timeline/gestures/TimelineSelectBoxGesture.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

// The track area's selection: the list and its primary item, their notification, an item's
// range and rectangle (as a live gesture shows it), and the select box's items and drawing.
namespace nolk::desktop
{

// The new list is built apart from the member, so items may be the current selection itself. Order
// is kept, and the first of several equal items stays.
void TimelineTrackArea::setTimelineSelection(const std::vector<SelectedTimelineItem>& items,
                                             const SelectedTimelineItem& primary)
{
    // Copies of the old state are needed because both members are overwritten before the
    // comparison below.
    const auto oldPrimary = selectedTimelineItem;
    const auto oldItems = selectedTimelineItems;
    std::vector<SelectedTimelineItem> list;
    for (const auto& item : items)
        if (!item.isNone() && !containsTimelineItem(list, item))
            list.push_back(item);
    selectedTimelineItems = std::move(list);
    selectedTimelineItem = {};
    if (!selectedTimelineItems.empty())
    {
        // The primary has to be an entry of the list. With items A and B, primary B is found and
        // used, while an unlisted C falls back to A.
        const auto found = std::find_if(selectedTimelineItems.begin(), selectedTimelineItems.end(),
                                        [&primary](const SelectedTimelineItem& entry) {
                                            return sameTimelineItem(entry, primary);
                                        });
        selectedTimelineItem = found != selectedTimelineItems.end() ? *found : selectedTimelineItems.front();
    }
    // Setting the same selection again neither repaints nor calls the listener, so a listener that
    // sets it back unchanged does not start a loop.
    if (timelineSelectionChanged(oldPrimary, oldItems))
    {
        requestFullRepaint();
        if (onSelectionChanged)
            onSelectionChanged();
    }
}

void TimelineTrackArea::setTimelineSelection(const std::vector<SelectedTimelineItem>& items)
{
    setTimelineSelection(items, items.empty() ? SelectedTimelineItem {} : items.front());
}

// Compares position by position, so A, B turning into B, A counts as a change even if the primary
// stays the same. The size test comes first and keeps the index loop within both lists.
bool TimelineTrackArea::timelineSelectionChanged(const SelectedTimelineItem& oldPrimary,
                                                 const std::vector<SelectedTimelineItem>& oldItems) const
{
    if (!sameTimelineItem(oldPrimary, selectedTimelineItem) || oldItems.size() != selectedTimelineItems.size())
        return true;
    for (std::size_t i = 0; i < oldItems.size(); ++i)
        if (!sameTimelineItem(oldItems[i], selectedTimelineItems[i]))
            return true;
    return false;
}

bool TimelineTrackArea::isTimelineItemSelected(const SelectedTimelineItem& item) const
{
    return containsTimelineItem(selectedTimelineItems, item);
}

// Removing an item makes the first remaining one primary, whichever was primary before: with A, B,
// C and primary C, toggling B off leaves A, C with A as primary. Adding an item puts it last and
// makes it primary.
void TimelineTrackArea::toggleTimelineItemSelection(const SelectedTimelineItem& item)
{
    if (item.isNone())
        return;
    if (isTimelineItemSelected(item))
    {
        std::vector<SelectedTimelineItem> rest;
        for (const auto& entry : selectedTimelineItems)
            if (!sameTimelineItem(entry, item))
                rest.push_back(entry);
        // The selection held the toggled item until now, so this is a change for certain and the
        // listener is called without a comparison.
        if (rest.empty())
        {
            selectedTimelineItems.clear();
            selectedTimelineItem = {};
            if (onSelectionChanged)
                onSelectionChanged();
            requestFullRepaint();
            return;
        }
        setTimelineSelection(rest, rest.front());
        return;
    }
    auto list = selectedTimelineItems;
    list.push_back(item);
    setTimelineSelection(list, item);
}

void TimelineTrackArea::clearTimelineSelection()
{
    // Read before the members are cleared. Clearing an empty selection still repaints but does not
    // call the listener.
    const bool had = !selectedTimelineItem.isNone() || !selectedTimelineItems.empty();
    selectedTimelineItem = {};
    selectedTimelineItems.clear();
    if (had && onSelectionChanged)
        onSelectionChanged();
    requestFullRepaint();
}

std::vector<SelectedTimelineItem>
TimelineTrackArea::normalizedTimelineItems(const std::vector<SelectedTimelineItem>& items) const
{
    return normalizeTimelineItems(items);
}

// A pattern instance is not stored as a list of clips. Its clips are those of its sequence block
// that share both its source pattern and its start tick, so one pattern placed twice in a block,
// at ticks 0 and 3840, gives two separate instances. The result is empty without an engine, for
// other item kinds and for an unknown block.
std::vector<std::uint64_t> TimelineTrackArea::clipIdsForPatternInstance(const SelectedTimelineItem& item) const
{
    std::vector<std::uint64_t> ids;
    if (auditionEngine == nullptr || !item.isPatternInstance() || item.sequenceBlockId == 0)
        return ids;
    const auto& model = arrangementViewModel();
    const auto block = model.sequenceBlocksById.find(item.sequenceBlockId);
    if (block == model.sequenceBlocksById.end() || block->second == nullptr)
        return ids;
    for (const auto id : block->second->padClipIds)
    {
        // A block may name a clip id that the model does not hold; such ids are skipped.
        const auto clip = model.padClipsById.find(id);
        if (clip != model.padClipsById.end() && clip->second != nullptr
            && clip->second->sourcePatternId == item.sourcePatternId
            && clip->second->timelineStartTick == item.startTick)
            ids.push_back(id);
    }
    return ids;
}

const sequencer::PadClip* TimelineTrackArea::firstClipForPatternInstance(const SelectedTimelineItem& item) const
{
    const auto& model = arrangementViewModel();
    for (const auto id : clipIdsForPatternInstance(item))
        if (const auto clip = model.padClipsById.find(id); clip != model.padClipsById.end() && clip->second != nullptr)
            return clip->second;
    return nullptr;
}

// Gives the start tick first and the end tick second, or no value when the item cannot be found.
// The order of the checks is a priority: resize, bend, stretch and move previews win over the
// stored position, so the range is the one the user sees while dragging.
std::optional<std::pair<std::int64_t, std::int64_t>>
TimelineTrackArea::selectedItemRange(const SelectedTimelineItem& item) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    // A preview whose start is not before its end is passed over, and the later checks decide.
    if (const auto* resize = gesturePreview<TimelineResizeGesture>(); resize != nullptr
        && sameTimelineItem(resize->item, item) && resize->previewStartTick < resize->previewEndTick)
        return std::make_pair(resize->previewStartTick, resize->previewEndTick);
    // The bent part cannot have negative length. With a clip start of 960, a target of 1920 and a
    // tail of 480 the end is 2400. With the target at 900 the bent part counts as 0 and the end is
    // 1440.
    if (const auto* bend = gesturePreview<TimelineAudioBendGesture>();
        item.isAudioClip() && bend != nullptr && bend->item.audioClipId == item.audioClipId)
        return std::make_pair(bend->clipStartTick,
                              bend->clipStartTick + std::max<std::int64_t>(0, bend->targetTick - bend->clipStartTick)
                                  + bend->tailTicks);
    // The stretch preview holds a start and a length, not a start and an end: 960 and 480 stand
    // for the range 960 to 1440.
    if (item.isAudioClip())
        if (const auto stretch = audioStretchPreviews.find(item.audioClipId); stretch != audioStretchPreviews.end())
            return std::make_pair(stretch->second.first, stretch->second.first + stretch->second.second);
    if (const auto moved = movePreviewRangeForItem(item))
        return moved;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
            if (const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId))
                return std::make_pair(block->timelineStartTick, block->timelineStartTick + block->timelineLengthTicks);
            return std::nullopt;
        case TimelineItemKind::patternInstance:
        {
            const auto& model = arrangementViewModel();
            std::optional<std::pair<std::int64_t, std::int64_t>> range;
            // The range grows to cover the paint ranges of the instance's clips, gaps included.
            // Clips painted from 0 to 480 and from 720 to 960 give 0 to 960. A clip without a
            // paint range adds nothing.
            for (const auto id : clipIdsForPatternInstance(item))
            {
                const auto clip = model.padClipsById.find(id);
                if (clip == model.padClipsById.end() || clip->second == nullptr)
                    continue;
                if (const auto paint = padClipPaintRange(*clip->second))
                {
                    const auto end = paint->startTick + paint->lengthTicks;
                    range = range ? std::make_pair(std::min(range->first, paint->startTick), std::max(range->second, end))
                                  : std::make_pair(paint->startTick, end);
                }
            }
            // An instance whose clips cover no ticks is treated as having no range.
            if (range && range->first < range->second)
                return range;
            return std::nullopt;
        }
        case TimelineItemKind::padClip:
            if (const auto* clip = arrangement.findPadClip(item.padClipId))
                return visiblePadClipRange(*clip);
            return std::nullopt;
        case TimelineItemKind::audioClip:
            if (const auto* clip = arrangement.findAudioClip(item.audioClipId))
                return std::make_pair(clip->timelineStartTick, clip->timelineStartTick + clip->timelineLengthTicks);
            return std::nullopt;
        case TimelineItemKind::midiClip:
            if (const auto* clip = arrangement.findMidiClip(item.midiClipId))
                return std::make_pair(clip->timelineStartTick, clip->timelineStartTick + clip->timelineLengthTicks);
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Returns the bounds of the first row that fits the item. Sequence blocks and audio clips give no
// value here, because selectedItemBounds places them itself.
std::optional<juce::Rectangle<int>>
TimelineTrackArea::rowBoundsForSelectedArrangementItem(const SelectedTimelineItem& item) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    const auto canvas = canvasBounds();
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    // The row's position in the list is needed as well as the row, since its vertical place
    // depends on the rows above it and on the scroll offset.
    const auto rowWhere = [&](auto&& matches) -> std::optional<juce::Rectangle<int>> {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (matches(rows[i]))
                return timelineRowBounds(canvas, rows, viewState.scrollY, i);
        return std::nullopt;
    };
    switch (item.kind)
    {
        case TimelineItemKind::midiClip:
        {
            const auto* clip = arrangement.findMidiClip(item.midiClipId);
            if (clip == nullptr)
                return std::nullopt;
            return rowWhere([&](const TimelineRow& row) {
                return row.type == TimelineRowType::instrumentTrack && row.audioTrackId == clip->audioTrackId;
            });
        }
        case TimelineItemKind::padClip:
        {
            const auto* clip = arrangement.findPadClip(item.padClipId);
            if (clip == nullptr)
                return std::nullopt;
            return rowWhere([&](const TimelineRow& row) {
                return row.type == TimelineRowType::padTrack && rowMatchesPadClip(row, *clip);
            });
        }
        case TimelineItemKind::patternInstance:
        {
            const auto* clip = firstClipForPatternInstance(item);
            if (clip == nullptr)
                return std::nullopt;
            // An instance has a row only while its group is collapsed. In an expanded group no row
            // matches and the instance has no bounds, while its single pad clips can match pad
            // rows.
            return rowWhere([&](const TimelineRow& row) {
                return row.type == TimelineRowType::group
                       && (expandedGroups.empty() || expandedGroups.count(row.groupId) == 0)
                       && rowMatchesPadClip(row, *clip);
            });
        }
        default: return std::nullopt;
    }
}

// The range lookup comes first and fails without an engine, which is why the cases below use
// auditionEngine with no check of their own.
std::optional<juce::Rectangle<int>> TimelineTrackArea::selectedItemBounds(const SelectedTimelineItem& item) const
{
    const auto range = selectedItemRange(item);
    if (!range)
        return std::nullopt;
    const auto rects = areaRects();
    const int W = rects.innerWidth;
    const int H = rects.innerHeight;
    const int L = rects.sidebarWidth;
    const auto ticksPerBar = songTicksPerBar();
    // Ticks become pixels through the bar width, then shift by the sidebar and the scroll offset.
    // With a 200 pixel sidebar, 100 pixels per bar, 3840 ticks per bar and a scroll of 30, tick
    // 5760 lies at 200 + 150 - 30 = 320.
    const auto x = [&](std::int64_t tick) {
        return static_cast<int>(std::lround(L + static_cast<double>(viewState.pixelsPerBar) * static_cast<double>(tick)
                                                    / static_cast<double>(ticksPerBar)
                                            - viewState.scrollX));
    };
    // The floor of 8 pixels leaves even a very short item a rectangle the select box can touch.
    const auto width = std::max(8, timelineWidthForTicks(viewState, ticksPerBar, range->second - range->first));
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
            // Blocks lie in a strip starting 6 pixels from the top and need no row. The strip is
            // 30 pixels high from an inner height of 42 upwards and shrinks below that: 40 gives
            // 28. At 12 or less the height is no longer positive, and appendItemIfIntersects
            // leaves the block out.
            if (L >= W || H <= 0)
                return std::nullopt;
            return juce::Rectangle<int>(x(range->first), 6, width, H < 42 ? H - 12 : 30);
        case TimelineItemKind::patternInstance:
        case TimelineItemKind::padClip:
        {
            const auto row = rowBoundsForSelectedArrangementItem(item);
            if (!row)
                return std::nullopt;
            // An inset of 3 pixels at the top and bottom keeps the item inside its row, so a row
            // 32 pixels high gives a height of 26.
            return juce::Rectangle<int>(x(range->first), row->getY() + 3, width, row->getHeight() - 6);
        }
        case TimelineItemKind::audioClip:
        {
            const auto* clip = auditionEngine->getSequencerArrangement().findAudioClip(item.audioClipId);
            if (clip == nullptr)
                return std::nullopt;
            const auto canvas = canvasBounds();
            // An audio clip finds its row by lane, not by track. Lane id 0 marks a row without a
            // lane and must not match a clip whose lane id is also 0.
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].type == TimelineRowType::audioTrack && rows[i].audioLaneId != 0
                    && rows[i].audioLaneId == clip->audioLaneId)
                    return audioClipBounds(canvas, timelineRowBounds(canvas, rows, viewState.scrollY, i), *clip);
            return std::nullopt;
        }
        case TimelineItemKind::midiClip:
        {
            const auto* clip = auditionEngine->getSequencerArrangement().findMidiClip(item.midiClipId);
            const auto row = rowBoundsForSelectedArrangementItem(item);
            if (clip == nullptr || !row)
                return std::nullopt;
            return midiClipBounds(canvasBounds(), *row, *clip);
        }
        default: return std::nullopt;
    }
}

// Gathers candidates from the model's item list and then from its pad, audio and MIDI clip lists.
// The same item can turn up in more than one pass, so each candidate goes through
// appendItemIfIntersects, which refuses duplicates. The result keeps the order in which items were
// found, so a caller that takes the front as primary depends on the order of these passes.
std::vector<SelectedTimelineItem> TimelineTrackArea::timelineItemsIntersecting(juce::Rectangle<int> box) const
{
    std::vector<SelectedTimelineItem> found;
    if (auditionEngine == nullptr || box.getWidth() <= 0 || box.getHeight() <= 0)
        return found;
    const auto& model = arrangementViewModel();
    model.checkCurrent();
    for (const auto& view : model.items)
    {
        // A fresh item for each view keeps ids of one kind from leaking into the next. break leads
        // to the intersection test, while continue in the default case skips to the next view.
        SelectedTimelineItem item;
        switch (view.kind)
        {
            case DesktopTimelineItemKind::sequenceBlock:
                item.kind = TimelineItemKind::sequenceBlock;
                item.sequenceBlockId = view.id;
                break;
            case DesktopTimelineItemKind::padClip:
                item.kind = TimelineItemKind::padClip;
                item.sequenceBlockId = view.parentId;
                item.startTick = view.timelineStartTick;
                item.padClipId = view.id;
                break;
            case DesktopTimelineItemKind::audioClip:
                item.kind = TimelineItemKind::audioClip;
                item.startTick = view.timelineStartTick;
                item.audioClipId = view.id;
                break;
            case DesktopTimelineItemKind::midiClip:
                item.kind = TimelineItemKind::midiClip;
                item.startTick = view.timelineStartTick;
                item.midiClipId = view.id;
                break;
            default: continue;
        }
        appendItemIfIntersects(found, item, box);
    }
    for (const auto* clip : model.padClips)
    {
        if (clip == nullptr)
            continue;
        // Each pad clip offers two candidates: the pattern instance it belongs to and the clip
        // alone. Clips of one instance produce the same instance candidate, which is kept once.
        // The instance can only match a collapsed group row and the single clip only a pad row, so
        // the rows decide which of them has bounds.
        SelectedTimelineItem instance;
        instance.kind = TimelineItemKind::patternInstance;
        instance.sequenceBlockId = clip->sequenceBlockId;
        instance.sourcePatternId = clip->sourcePatternId;
        instance.startTick = clip->timelineStartTick;
        appendItemIfIntersects(found, instance, box);
        // Copying the instance carries over the block, pattern and start tick, so only the kind
        // and the clip id have to change.
        auto single = instance;
        single.kind = TimelineItemKind::padClip;
        single.padClipId = clip->clipId;
        appendItemIfIntersects(found, single, box);
    }
    for (const auto* clip : model.audioClips)
    {
        if (clip == nullptr)
            continue;
        SelectedTimelineItem item;
        item.kind = TimelineItemKind::audioClip;
        item.audioClipId = clip->audioClipId;
        item.startTick = audioClipPaintRange(*clip).startTick;
        appendItemIfIntersects(found, item, box);
    }
    for (const auto* clip : model.midiClips)
    {
        if (clip == nullptr)
            continue;
        SelectedTimelineItem item;
        item.kind = TimelineItemKind::midiClip;
        item.midiClipId = clip->midiClipId;
        item.startTick = clip->timelineStartTick;
        appendItemIfIntersects(found, item, box);
    }
    return found;
}

// The duplicate test runs before the bounds are worked out, which spares a scan of the rows for an
// item already found.
void TimelineTrackArea::appendItemIfIntersects(std::vector<SelectedTimelineItem>& items,
                                               const SelectedTimelineItem& item, juce::Rectangle<int> box) const
{
    if (containsTimelineItem(items, item))
        return;
    const auto bounds = selectedItemBounds(item);
    if (!bounds || bounds->getWidth() <= 0 || bounds->getHeight() <= 0 || box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    // The comparisons are strict, so edges that merely touch do not count: a box whose right edge
    // is 100 misses an item starting at 100.
    if (bounds->getX() < box.getRight() && box.getX() < bounds->getRight() && bounds->getY() < box.getBottom()
        && box.getY() < bounds->getBottom())
        items.push_back(item);
}

void TimelineTrackArea::drawSelectBox(juce::Graphics& g, juce::Rectangle<int>)
{
    // With no select box gesture running there is nothing to draw, and a box without area is
    // skipped as well.
    const auto* selectBox = gesturePreview<TimelineSelectBoxGesture>();
    if (selectBox == nullptr)
        return;
    const auto box = selectBox->box();
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    // The saved state is restored on every way out of the method, so the clip to the content area
    // does not affect what is drawn afterwards.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(timelineContentBounds());
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    g.setColour(accent.withAlpha(0.14f));
    g.fillRect(box);
    g.setColour(accent.withAlpha(0.9f));
    g.drawRect(box, 1);
}

} // namespace nolk::desktop
