/*
 * Draws the level meters beside the rows and keeps their values current. refreshTimelineMeters
 * updates the shared meterLevels, and paintSidebarMeters reads them later without asking the
 * engine. Painting walks the rows from the scrolled top, fills each background, adds tint and
 * separator, and puts the bars on top, so the order of the fills matters.
 */
#include "desktop/timeline/TimelineTrackArea.h"

// The sidebar meters: the engine's meters read and smoothed on each timer tick while the area
// shows, and the opaque strip at the list's right edge with one meter per row.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineCanvasRows.h"
#include "desktop/timeline/TimelineSidebarMeterGeometry.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

// Without an engine, or while hidden, the levels are cleared, so old peaks do not linger when the
// area shows again. The result is whatever clear or refresh reports.
bool TimelineTrackArea::refreshTimelineMeters()
{
    if (auditionEngine == nullptr || !isShowing())
        return meterLevels.clear();
    return meterLevels.refresh(auditionEngine->currentMixerMeters());
}

void TimelineTrackArea::paintSidebarMeters(juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    // Opaque: the strip repaints its own row backgrounds, so the rows below need no repaint.
    g.setColour(theme.colour(ui::ThemeColourRole::timelineTrackListBackground));
    g.fillRect(area);
    const auto& levels = meterLevels.levels();
    // Finds the level for a row by its type and gives a default peak when there is no matching
    // slot, so an odd id never indexes outside the arrays.
    const auto levelFor = [&](const TimelineRow& row) -> audio::MixerStereoPeak {
        switch (row.type)
        {
            case TimelineRowType::group:
                // Group ids count from 1 and the array from 0: group 3 reads slot 2.
                if (row.groupId.value >= 1 && row.groupId.value <= 8)
                    return levels.groups[static_cast<std::size_t>(row.groupId.value - 1)];
                return {};
            case TimelineRowType::padTrack:
            {
                const auto index = timelineGlobalPadIndex(row.padTrackId);
                if (index >= 0 && index < static_cast<int>(levels.pads.size()))
                    return levels.pads[static_cast<std::size_t>(index)];
                return {};
            }
            case TimelineRowType::audioTrack:
            case TimelineRowType::instrumentTrack: return meterLevels.audioTrackLevel(row.audioTrackId);
        }
        return {};
    };
    const auto inactive = theme.colour(ui::ThemeColourRole::meterInactive).withAlpha(0.3f);
    const auto active = theme.colour(ui::ThemeColourRole::meterActive).withAlpha(0.95f);
    const auto clip = g.getClipBounds();
    int top = -viewState.scrollY;
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        const int rowTop = top;
        // Advanced before the visibility tests, so rows skipped above the clip still push the
        // later ones down.
        top += row.height;
        if (top <= clip.getY())
            continue;
        // Rows run downwards without gaps, so once one starts below the clip, none after it can be
        // visible.
        if (rowTop >= clip.getBottom())
            break;
        const juce::Rectangle<int> strip(area.getX(), rowTop, area.getWidth(), row.height);
        g.setColour(sidebarRowFill(row, static_cast<int>(index)));
        g.fillRect(strip);
        // The row in scope, group or pad, gets a faint tint over its fill, before the separator
        // and the meter are drawn.
        const bool scoped = (row.type == TimelineRowType::group && row.groupId == scopeGroupId)
                            || (row.type == TimelineRowType::padTrack && row.padTrackId == scopePadTrackId);
        if (scoped)
        {
            g.setColour(theme.colour(ui::ThemeColourRole::selectedControlBackground).withAlpha(0.12f));
            g.fillRect(strip);
        }
        g.setColour(theme.colour(ui::ThemeColourRole::timelineGridMinor)
                        .withAlpha(row.type == TimelineRowType::group ? 0.6f : 0.38f));
        g.fillRect(strip.getX(), strip.getBottom() - 1, strip.getWidth(), 1);

        const auto meter = timelineMeterColumn(trackListWidth, sidebarMeterOverlay.getX(), rowTop, row.height);
        // Only the bars are skipped here; the row's background and separator are already painted.
        if (!meter.intersects(clip))
            continue;
        // Only audio tracks are looked up for their channel mode. Other rows, and a track the
        // session cannot find, are passed on as not mono.
        const auto* track = row.type == TimelineRowType::audioTrack ? session.findAudioTrack(row.audioTrackId) : nullptr;
        const bool mono = track != nullptr && track->channelMode() == domain::AudioTrackChannelMode::mono;
        const auto level = levelFor(row);
        for (const auto& bar : timelineMeterBars(meter, mono, level.left, level.right))
        {
            g.setColour(inactive);
            g.fillRect(bar.background);
            if (!bar.level.isEmpty())
            {
                g.setColour(active);
                g.fillRect(bar.level);
            }
        }
    }
    // Drawn last, or the row fills would cover the border line at the right edge.
    g.setColour(theme.colour(ui::ThemeColourRole::timelineTrackListBorder));
    g.fillRect(area.getRight() - 1, area.getY(), 1, area.getHeight());
}

} // namespace nolk::desktop
