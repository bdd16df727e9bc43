#include "desktop/timeline/TimelineTrackArea.h"

// The sidebar meters: the engine's meters read and smoothed on each timer tick while the area
// shows, and two thin bars at the right edge of each row that has a channel.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineCanvasRows.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

bool TimelineTrackArea::refreshTimelineMeters()
{
    if (auditionEngine == nullptr || !isShowing())
        return meterLevels.clear();
    return meterLevels.refresh(auditionEngine->currentMixerMeters());
}

void TimelineTrackArea::paintSidebarMeters(juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& levels = meterLevels.levels();
    const auto levelFor = [&](const TimelineRow& row) -> std::optional<audio::MixerStereoPeak> {
        switch (row.type)
        {
            case TimelineRowType::group:
                // Group ids count from 1.
                if (row.groupId.value >= 1 && row.groupId.value <= levels.groups.size())
                    return levels.groups[static_cast<std::size_t>(row.groupId.value - 1)];
                return std::nullopt;
            case TimelineRowType::padTrack:
            {
                const auto index = timelineGlobalPadIndex(row.padTrackId);
                if (index >= 0 && index < static_cast<int>(levels.pads.size()))
                    return levels.pads[static_cast<std::size_t>(index)];
                return std::nullopt;
            }
            case TimelineRowType::audioTrack:
                return meterLevels.audioTrackLevel(row.audioTrackId);
            default:
                return std::nullopt;
        }
    };
    const auto inactive = theme.colour(ui::ThemeColourRole::meterInactive);
    const auto active = theme.colour(ui::ThemeColourRole::meterActive);
    forEachRowOnCanvas(rows, viewState.scrollY, area, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
        const auto level = levelFor(row);
        if (!level || rowRect.getHeight() < 8)
            return;
        const int barHeight = rowRect.getHeight() - 8;
        const int bottom = rowRect.getBottom() - 4;
        const float values[] = { level->left, level->right };
        for (int channel = 0; channel < 2; ++channel)
        {
            const int x = rowRect.getRight() - 8 + channel * 3;
            g.setColour(inactive.withAlpha(0.35f));
            g.fillRect(x, bottom - barHeight, 2, barHeight);
            const int lit = juce::roundToInt(std::clamp(values[channel], 0.0f, 1.0f) * static_cast<float>(barHeight));
            if (lit <= 0)
                continue;
            g.setColour(active);
            g.fillRect(x, bottom - lit, 2, lit);
        }
    });
}

} // namespace nolk::desktop
