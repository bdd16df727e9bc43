// The SEQUENCE page's layout, its pool and timeline cards, and the playhead.
#include "desktop/patterns/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/ViewPlayheads.h"
#include "desktop/workspace/PadsLeftColumnLayout.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Turns the page's bounds and the engine's patterns into the rectangles and card lists that hit
// testing reads, and keeps the playhead line in step. resized() sets timelineArea and calls
// layoutPools(), which must set the pool columns before rebuildPoolItems() places cards in them.
// Slot cards are rebuilt on their own, because they depend on the selected sequence as well as on
// timelineArea. updateTimerState() attaches or drops a per-frame callback, and
// syncPlayheadOverlay() moves the line on each of its calls.
constexpr int playheadLineWidth = 4;
constexpr int playheadPadding = 5;

// The column cut to end where the pad column's mode row ends.
juce::Rectangle<int> downTo(juce::Rectangle<int> column, int bottom)
{
    // A bottom above the column's top gives height 0 instead of a negative one: y 12 and bottom
    // 200 give 188, bottom 5 gives 0.
    return { column.getX(), column.getY(), column.getWidth(), std::max(0, bottom - column.getY()) };
}
} // namespace

void DesktopSequenceWorkspace::resized()
{
    const auto local = getLocalBounds();
    // Margins of 14 at the sides and 12 above and below, so 1000 x 600 leaves 972 x 576. A page
    // smaller than its margins gets an empty area.
    const juce::Rectangle<int> content { 14, 12, std::max(0, local.getWidth() - 28), std::max(0, local.getHeight() - 24) };
    const auto metrics = ui::calculateDesktopPadsWorkspaceLayoutMetrics(content, false);
    layoutPadsLeftColumn(padsHost, padsWorkspace, local);

    const int bottom = metrics.padBottomBar.getBottom();
    const auto middle = downTo(metrics.detailsColumn, bottom);
    timelineArea = { middle.getX() + 2, middle.getY(), std::max(0, middle.getWidth() - 4), middle.getHeight() };
    layoutPools(downTo(metrics.sideColumn, bottom));

    playhead.setBounds(timelineArea);
    // The stored x was worked out for the old timelineArea, so it is computed again at once rather
    // than at the next frame.
    syncPlayheadOverlay(juce::Time::getMillisecondCounterHiRes() / 1000.0);
    if (rename != nullptr)
        rename->setBounds(local);
}

void DesktopSequenceWorkspace::layoutPools(juce::Rectangle<int> right)
{
    // Kept so that a scroll bar drag can lay the pools out again without a resize.
    poolsArea = right;
    pools = calculateSequencePoolsLayout(right, poolsScrollX);
    // The layout hands back the offset it used; storing it makes the next drag start from what is
    // shown.
    poolsScrollX = pools.scrollX;
    options.setBounds(pools.optionsButton);
    selector.setBounds(pools.selectorButton);
    rebuildPoolItems();
    layoutSequenceControlsPopup();
}

int DesktopSequenceWorkspace::poolPatternCount(int group) const
{
    return engine != nullptr ? engine->sequencerPatternEngine().getPatternCountForGroup(group) : 0;
}

void DesktopSequenceWorkspace::clampPoolColumnScroll(int group)
{
    auto& scroll = poolColumnScroll[static_cast<std::size_t>(group)];
    // The limit follows the column's current size and pattern count, so pools must be laid out
    // first. It must not be negative, as std::clamp needs its upper bound to be at least the
    // lower.
    scroll = std::clamp(scroll, 0,
                        sequencePoolMaximumScroll(pools.columns[static_cast<std::size_t>(group)], poolPatternCount(group)));
}

void DesktopSequenceWorkspace::rebuildPoolItems()
{
    poolItems.clear();
    if (engine == nullptr)
        return;
    const auto& patterns = engine->sequencerPatternEngine();
    for (int group = 0; group < 8; ++group)
    {
        // Comes before the offset is read: the wheel and the column drag store unclamped values
        // and rely on this call to bring them into range.
        clampPoolColumnScroll(group);
        const auto column = pools.columns[static_cast<std::size_t>(group)];
        const int scroll = poolColumnScroll[static_cast<std::size_t>(group)];
        const int count = patterns.getPatternCountForGroup(group);
        for (int index = 0; index < count; ++index)
            poolItems.push_back({ patterns.getPatternIdForGroupAt(group, index), group,
                                  sequencePoolCardBounds(column, index, scroll) });
    }
}

std::int64_t DesktopSequenceWorkspace::patternPlacementLengthTicks(std::uint64_t patternId) const
{
    const auto* pattern = engine != nullptr ? engine->sequencerPatternEngine().findPattern(patternId) : nullptr;
    if (pattern == nullptr)
        return 384;
    // The pattern's bars are counted in the sequence's bar length: 2 bars cover 768 ticks at 384
    // per bar, but 576 at 288. The minimum of 1 keeps a pattern with no bars from having an empty
    // length.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(pattern->bars) * selectedTicksPerBar());
}

juce::Rectangle<int> DesktopSequenceWorkspace::clipBoundsForSlot(const sequencer::SequencePatternSlot& slot) const
{
    return sequenceSlotCardBounds(timelineArea, slot.groupIndex, slot.startTick, patternPlacementLengthTicks(slot.patternId),
                                  selectedTicksPerBar(), sequenceLengthTicks());
}

void DesktopSequenceWorkspace::rebuildSlotItems()
{
    slotItems.clear();
    const auto* sequence = selectedSequence();
    if (sequence == nullptr)
        return;
    for (const auto& slot : sequence->patternSlots)
    {
        if (slot.groupIndex > 7)
            continue;
        const auto card = clipBoundsForSlot(slot);
        // A card without width could not be hit, so it gets no item.
        if (card.getWidth() <= 0)
            continue;
        slotItems.push_back({ slot.patternId, static_cast<int>(slot.groupIndex), slot.startTick, card,
                              sequenceTrashIconBounds(card) });
    }
}

// --- Playhead -----------------------------------------------------------------------------------

void DesktopSequenceWorkspace::updateTimerState()
{
    if (uiActive && engine != nullptr && isShowing())
    {
        // Repeated calls keep the attachment that is already running. The page owns it, so the
        // captured this does not outlive the page.
        if (vblankAttachment == nullptr)
            vblankAttachment = std::make_unique<juce::VBlankAttachment>(
                this, [this] { syncPlayheadOverlay(juce::Time::getMillisecondCounterHiRes() / 1000.0); });
        return;
    }
    // No frame callback follows this, so a line still on screen has to be erased below.
    vblankAttachment.reset();
    stopTimer();
    if (playhead.playheadVisible)
    {
        const auto old = playhead.playheadX;
        playhead.playheadVisible = false;
        ui::repaintPlayheadDirtyRegions(playhead, old, std::nullopt, playheadLineWidth, playheadPadding);
    }
}

void DesktopSequenceWorkspace::syncPlayheadOverlay(double now)
{
    playhead.setBounds(timelineArea);
    std::optional<double> x;
    if (uiActive && engine != nullptr && isShowing())
        x = sequencePlayheadX(timelineArea,
                              sequencePlayheadTickExactForView(session, *engine, selectedSequenceNumber, now),
                              sequenceLengthTicks());

    const bool visible = x.has_value();
    // Frames that change nothing stop here without a repaint. The x is compared only while
    // visible, since playheadX keeps its last value when the line is hidden.
    if (visible == playhead.playheadVisible && (!visible || *x == playhead.playheadX))
        return;
    // Taken before the fields are overwritten, so the strip the line leaves can be repainted too;
    // it is empty when the line was hidden.
    const auto old = playhead.playheadVisible ? std::optional<double>(playhead.playheadX) : std::nullopt;
    playhead.playheadVisible = visible;
    if (visible)
        playhead.playheadX = *x;
    ui::repaintPlayheadDirtyRegions(playhead, old, x, playheadLineWidth, playheadPadding);
}

} // namespace nolk::desktop
