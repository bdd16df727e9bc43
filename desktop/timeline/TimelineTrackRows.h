#pragma once

#include "desktop/timeline/TimelineRow.h"

namespace nolk::desktop::detail
{

// The rows with track controls (input, arm, MUTE and SOLO): audio and instrument tracks.
inline bool isTrackRow(const TimelineRow& row)
{
    return row.type == TimelineRowType::audioTrack || row.type == TimelineRowType::instrumentTrack;
}

} // namespace nolk::desktop::detail
