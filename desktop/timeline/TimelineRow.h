#pragma once

// The rows of the song timeline: a header row per pad group with pads on the timeline, one row
// per such pad while its group is expanded, then one row per audio or instrument track. Rows are
// rebuilt wholesale from the project; their positions are never stored (every user stacks them
// from the canvas top).
#include "domain/GroupId.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::sequencer
{
struct PadClip;
}

namespace nolk::desktop
{

enum class TimelineRowType : std::int32_t
{
    group = 0,
    padTrack = 1,
    audioTrack = 2,
    instrumentTrack = 3,
};

struct TimelineRow
{
    TimelineRowType type = TimelineRowType::group;
    // Group and pad rows: the group; 0 for track rows.
    domain::GroupId groupId {};
    // Pad rows: the pad; group rows: the group's pad 1; track rows: empty.
    domain::PadTrackId padTrackId {};
    std::string title;
    std::string subtitle;
    std::int32_t height = 0;
    // Audio and instrument rows: the track; 0 otherwise.
    std::uint64_t audioTrackId = 0;
    // Audio rows: the arrangement lane playing through the track, 0 when none.
    std::uint64_t audioLaneId = 0;

    bool operator==(const TimelineRow&) const = default;
};

struct TimelineGroupIdLess
{
    bool operator()(domain::GroupId a, domain::GroupId b) const noexcept { return a.value < b.value; }
};
using TimelineGroupIdSet = std::set<domain::GroupId, TimelineGroupIdLess>;

struct TimelineRowsRebuildResult
{
    std::vector<TimelineRow> rows;
    // Every audio and instrument track of the project (each has a row).
    std::set<std::uint64_t> audioTrackIds;
};

// Pure: the project is read only through its accessors, heights and lanes only through the
// callbacks (an empty callback throws std::bad_function_call).
TimelineRowsRebuildResult rebuildTimelineRows(const domain::ProjectModel& project,
                                              const std::set<std::int32_t>& padIndicesInUse,
                                              const TimelineGroupIdSet& expandedGroups,
                                              std::int32_t groupRowBaseHeight, std::int32_t padRowBaseHeight,
                                              const std::function<std::int32_t(std::int32_t)>& scaledRowHeight,
                                              const std::function<std::int32_t(std::uint64_t)>& audioTrackRowHeight,
                                              const std::function<std::uint64_t(std::uint64_t)>& audioLaneIdForTrack);

// (group − 1) × 16 + (pad − 1); −1 when either number is 0.
std::int32_t timelineGlobalPadIndex(const domain::PadTrackId& id) noexcept;

// Row heights at a scale: group and pad rows never below 16, track rows 26..250 (a height the
// user stored for the track wins over the scaled default).
std::int32_t timelineScaledRowHeight(std::int32_t baseHeight, float rowHeightScale) noexcept;
std::int32_t timelineTrackRowHeight(const std::map<std::uint64_t, std::int32_t>& storedHeights,
                                    std::uint64_t trackId, float rowHeightScale) noexcept;
// The height every bottom margin and default track row uses: max(16, round(44 × scale)).
std::int32_t timelineBottomMarginRowHeight(float rowHeightScale) noexcept;

// The row's name inside undo step names and menus ("GROUP A", "PAD 01  KICK", ...). A group
// named "GROUP A" keeps its name rather than reading "GROUP GROUP A".
std::string timelineRowTargetLabel(const TimelineRow& row);

// Whether a pad clip belongs to a group or pad row; never for track rows or invalid pads.
bool timelineRowMatchesPadClip(const TimelineRow& row, const sequencer::PadClip& clip) noexcept;

} // namespace nolk::desktop
