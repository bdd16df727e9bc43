/*
 * Builds the timeline's row list from the project and answers questions about single rows. The
 * rebuild walks the groups first and the audio tracks after them, asking the callbacks for heights
 * and lanes, and returns a fresh result without keeping anything. The height helpers supply the
 * limits such callbacks can use. Pad rows and clips meet through one global pad index, which both
 * the rebuild's filter and the clip match rely on.
 */
#include "desktop/timeline/TimelineRow.h"

#include "domain/ProjectModel.h"
#include "platform/UnicodeText.h"
#include "sequencer/PadClip.h"
#include "sequencer/realtime/PadAddress.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// Goes through a UTF-8 decoded string, so letters of several bytes are handled as characters and
// not byte by byte.
std::string upperCase(const std::string& text)
{
    return platform::upperCaseText(juce::String::fromUTF8(text.c_str())).toStdString();
}

// Pads to at least two digits without cutting longer numbers: 7 gives "07", 12 stays "12", 100
// stays "100".
std::string twoDigitSlot(std::uint16_t slot)
{
    auto text = std::to_string(slot);
    return text.size() < 2 ? "0" + text : text;
}

// An instrument track shows its plugin's descriptive name, or the plain plugin name when that is
// empty. With no plugin source it falls through to the track's own name, as audio tracks do.
std::string trackName(const domain::AudioTrackModel& track)
{
    if (track.isInstrumentTrack())
        if (const auto* plugin = track.instrumentPluginSource())
            return plugin->descriptiveName.empty() ? plugin->name : plugin->descriptiveName;
    return track.name();
}
} // namespace

TimelineRowsRebuildResult rebuildTimelineRows(const domain::ProjectModel& project,
                                              const std::set<std::int32_t>& padIndicesInUse,
                                              const TimelineGroupIdSet& expandedGroups,
                                              std::int32_t groupRowBaseHeight, std::int32_t padRowBaseHeight,
                                              const std::function<std::int32_t(std::int32_t)>& scaledRowHeight,
                                              const std::function<std::int32_t(std::uint64_t)>& audioTrackRowHeight,
                                              const std::function<std::uint64_t(std::uint64_t)>& audioLaneIdForTrack)
{
    TimelineRowsRebuildResult result;
    for (const auto& group : project.groups())
    {
        std::vector<const domain::PadTrackModel*> used;
        for (const auto& pad : group.padTracks())
        {
            const auto index = timelineGlobalPadIndex(pad.id());
            // Pads with an incomplete id have index -1 and are left out even if the set happens to
            // hold -1.
            if (index >= 0 && padIndicesInUse.count(index) != 0)
                used.push_back(&pad);
        }
        // A group with no pad in use gets no header either, so it vanishes from the timeline even
        // when it is marked expanded.
        if (used.empty())
            continue;

        TimelineRow header;
        header.type = TimelineRowType::group;
        header.groupId = group.id();
        header.padTrackId = domain::PadTrackId(group.id(), 1);
        header.title = group.name();
        header.subtitle = std::to_string(used.size()) + " PAD TRACKS";
        header.height = scaledRowHeight(groupRowBaseHeight);
        result.rows.push_back(std::move(header));

        // The header is already in the list here, so a collapsed group keeps its header and its
        // pad count but adds no pad rows.
        if (expandedGroups.count(group.id()) == 0)
            continue;
        for (const auto* pad : used)
        {
            TimelineRow row;
            row.type = TimelineRowType::padTrack;
            row.groupId = group.id();
            row.padTrackId = pad->id();
            row.title = twoDigitSlot(pad->padIndex()) + "  " + pad->name();
            row.height = scaledRowHeight(padRowBaseHeight);
            result.rows.push_back(std::move(row));
        }
    }

    for (const auto& track : project.audioTracks())
    {
        result.audioTrackIds.insert(track.id());
        const bool instrument = track.isInstrumentTrack();
        TimelineRow row;
        row.type = instrument ? TimelineRowType::instrumentTrack : TimelineRowType::audioTrack;
        row.title = upperCase(trackName(track));
        row.subtitle = instrument ? "MIDI TRACK"
                                  : (track.channelMode() == domain::AudioTrackChannelMode::mono ? "MONO TRACK"
                                                                                                  : "STEREO TRACK");
        row.height = audioTrackRowHeight(track.id());
        row.audioTrackId = track.id();
        // Instrument rows keep lane 0 and the lane callback isn't asked about them.
        row.audioLaneId = instrument ? 0 : audioLaneIdForTrack(track.id());
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Gives a zero-based index with 16 pads to a group: group 2, pad 3 is (2 - 1) * 16 + (3 - 1) = 18.
// The numbers are widened to signed before 1 is taken off.
std::int32_t timelineGlobalPadIndex(const domain::PadTrackId& id) noexcept
{
    if (id.groupNumber() == 0 || id.padNumber() == 0)
        return -1;
    return (static_cast<std::int32_t>(id.groupNumber()) - 1) * 16 + (static_cast<std::int32_t>(id.padNumber()) - 1);
}

// A base of 44 at scale 1.25 gives 55; at 0.3 it rounds to 13 and is raised to 16.
std::int32_t timelineScaledRowHeight(std::int32_t baseHeight, float rowHeightScale) noexcept
{
    return std::max(16, static_cast<std::int32_t>(std::lround(static_cast<double>(baseHeight) * rowHeightScale)));
}

// A stored height is used as it is, without the scale, so zooming the rows doesn't change it. Both
// sources are then limited: a stored 300 becomes 250, and the default at scale 0.5 goes from 22 to
// 26.
std::int32_t timelineTrackRowHeight(const std::map<std::uint64_t, std::int32_t>& storedHeights,
                                    std::uint64_t trackId, float rowHeightScale) noexcept
{
    const auto stored = storedHeights.find(trackId);
    const auto height = stored != storedHeights.end()
                            ? stored->second
                            : static_cast<std::int32_t>(std::lround(44.0 * static_cast<double>(rowHeightScale)));
    return std::clamp(height, 26, 250);
}

std::int32_t timelineBottomMarginRowHeight(float rowHeightScale) noexcept
{
    return timelineScaledRowHeight(44, rowHeightScale);
}

std::string timelineRowTargetLabel(const TimelineRow& row)
{
    const auto title = upperCase(row.title);
    switch (row.type)
    {
        case TimelineRowType::group:
            // The title is upper-cased before the prefix test, so "Group A" counts as having it
            // and stays "GROUP A", while "Drums" becomes "GROUP DRUMS".
            return title.rfind("GROUP ", 0) == 0 ? title : "GROUP " + title;
        case TimelineRowType::padTrack:
            return "PAD " + title;
        case TimelineRowType::audioTrack:
            return "AUDIO TRACK " + title;
        case TimelineRowType::instrumentTrack:
            return "MIDI TRACK " + title;
    }
    return "TIMELINE ROW";
}

bool timelineRowMatchesPadClip(const TimelineRow& row, const sequencer::PadClip& clip) noexcept
{
    const int index = clip.globalPadIndex;
    // Must come before the comparison below: a pad row with an empty id has index -1 and would
    // otherwise match a clip whose index is also -1.
    if (!sequencer::isValidGlobalPadIndex(index))
        return false;
    switch (row.type)
    {
        case TimelineRowType::group:
            // The group index counts from 0 and the row's group id from 1, hence the added 1.
            return sequencer::groupIndexFromGlobalPadIndex(index) + 1 == row.groupId.value;
        case TimelineRowType::padTrack:
            return timelineGlobalPadIndex(row.padTrackId) == index;
        default:
            return false;
    }
}

} // namespace nolk::desktop
