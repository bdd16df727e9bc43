#pragma once

// What a song render plays: the end of the song's content and the arrangement items a master
// or one stem takes from a tick range. None of these changes the arrangement.
#include "runtime/TimelineExportRenderRequest.h"

#include <cstdint>
#include <set>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::mcp
{

// The largest start + length over every sequence block, pad clip, audio clip and MIDI clip; 0
// for an empty song.
std::int64_t songTimelineContentEndTick(const sequencer::SequencerArrangementEngine& arrangement);

// The clips, still present, of every audio lane that plays into one of the tracks and that
// overlap [startTick, endTick).
std::set<std::uint64_t> overlappingAudioClipsOfTracks(const sequencer::SequencerArrangementEngine& arrangement,
                                                      const std::set<std::uint64_t>& audioTrackIds,
                                                      std::int64_t startTick, std::int64_t endTick);

// Adds every item that overlaps the request's range to its four id sets.
void addAllRenderableClips(const sequencer::SequencerArrangementEngine& arrangement,
                           runtime::TimelineExportRenderRequest& request);

// Adds the overlapping pad clips of the pads and the overlapping audio clips of the lanes that
// play into the tracks. Sequence blocks and MIDI clips never belong to a stem.
void addClipsForRenderStem(const sequencer::SequencerArrangementEngine& arrangement,
                           runtime::TimelineExportRenderRequest& request, const std::set<int>& globalPadIndices,
                           const std::set<std::uint64_t>& audioTrackIds);

} // namespace nolk::mcp
