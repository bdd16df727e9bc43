#pragma once

#include "domain/AudioTrackModel.h"
#include "domain/AutomationState.h"
#include "runtime/TimelineTrackDuplicateResult.h"
#include "sequencer/AudioLane.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::runtime
{

// The pieces of a track copy that need no session: its name, its automation under the copied
// inserts' new ids, and its lanes, clips and MIDI clips in the arrangement.

// The trimmed name + " COPY"; for a blank name "AUDIO <id>" or "INSTRUMENT <id>".
std::string duplicatedTimelineTrackName(const domain::AudioTrackModel& source, std::uint64_t newTrackId);

// An "insert:<old id>:..." parameter id under the new id of its insert; any other id unchanged.
std::string automationParameterIdFollowingInsert(const std::string& parameterId,
                                                 const std::vector<std::pair<std::string, std::string>>& renamedIds);

// Every lane with its parameter id following the renamed inserts; none when a lane is refused.
std::optional<domain::AutomationState>
automationFollowingRenamedInserts(const domain::AutomationState& automation,
                                  const std::vector<std::pair<std::string, std::string>>& renamedIds);

// What a track has in the arrangement, taken before anything is changed.
struct TimelineTrackArrangementContent
{
    std::vector<sequencer::AudioLane> lanes;       // routed to the track, in arrangement order
    std::vector<std::uint64_t> midiClipIds;        // of the track, in arrangement order
    std::vector<std::int64_t> midiClipStartTicks;  // one per MIDI clip id
};

TimelineTrackArrangementContent timelineTrackArrangementContent(const sequencer::SequencerArrangementEngine& arrangement,
                                                                std::uint64_t trackId);

// Copies the content onto the new track: each lane with its clips at their own ticks, then each
// MIDI clip with its notes. An audio track without lanes gets one empty lane; an instrument
// track without lanes gets none. The new ids go into the result; the message of the first
// refusal comes back, empty when everything was copied. Stops at a refusal without undoing.
juce::String copyTimelineTrackArrangementContent(sequencer::SequencerArrangementEngine& arrangement,
                                                 const TimelineTrackArrangementContent& content,
                                                 std::uint64_t newTrackId, bool isInstrumentTrack,
                                                 TimelineTrackDuplicateResult& result);

} // namespace nolk::runtime
