/*
 * Copies a track in separate steps: a name, automation ids moved over to the copied inserts, and
 * the lanes and clips. The arrangement part works in two phases: a snapshot of what the source
 * track holds is taken first, then written onto the new track through the engine's own create and
 * duplicate calls. New ids are recorded as soon as they exist, so the result of a failed copy
 * still tells what was added.
 */
#include "runtime/TimelineTrackDuplication.h"

#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::runtime
{

namespace
{
constexpr const char* insertParameterPrefix = "insert:";
// Must equal the number of characters in the prefix, as the insert's id is cut out from this
// position.
constexpr std::size_t insertParameterPrefixLength = 7;
} // namespace

std::string duplicatedTimelineTrackName(const domain::AudioTrackModel& source, std::uint64_t newTrackId)
{
    const auto name = juce::String::fromUTF8(source.name().c_str()).trim();
    if (name.isNotEmpty())
        return (name + " COPY").toStdString();

    return (source.isInstrumentTrack() ? "INSTRUMENT " : "AUDIO ") + std::to_string(newTrackId);
}

std::string automationParameterIdFollowingInsert(const std::string& parameterId,
                                                 const std::vector<std::pair<std::string, std::string>>& renamedIds)
{
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with test.
    if (parameterId.rfind(insertParameterPrefix, 0) != 0)
        return parameterId;

    const auto idEnd = parameterId.find(':', insertParameterPrefixLength);
    if (idEnd == std::string::npos)
        return parameterId;

    // For "insert:abc:gain" the second colon is at 10, so the id is the 3 characters from 7,
    // "abc"; renamed to "xyz" the result is "insert:xyz:gain", because the tail is kept with its
    // colon.
    const auto effectId = parameterId.substr(insertParameterPrefixLength, idEnd - insertParameterPrefixLength);
    const auto renamed = std::find_if(renamedIds.begin(), renamedIds.end(),
                                      [&effectId](const auto& pair) { return pair.first == effectId; });
    if (renamed == renamedIds.end())
        return parameterId;

    return insertParameterPrefix + renamed->second + parameterId.substr(idEnd);
}

std::optional<domain::AutomationState>
automationFollowingRenamedInserts(const domain::AutomationState& automation,
                                  const std::vector<std::pair<std::string, std::string>>& renamedIds)
{
    domain::AutomationState copied;
    // Taken by value so that the source automation stays untouched while the id is rewritten.
    for (auto lane : automation.lanes)
    {
        lane.parameterId = automationParameterIdFollowingInsert(lane.parameterId, renamedIds);
        if (! copied.setLane(std::move(lane)))
            return std::nullopt;
    }
    return copied;
}

TimelineTrackArrangementContent timelineTrackArrangementContent(const sequencer::SequencerArrangementEngine& arrangement,
                                                                std::uint64_t trackId)
{
    TimelineTrackArrangementContent content;

    // The ids were just read from this same unchanged arrangement, so each lookup finds its lane.
    // The lane is copied whole, with its list of clip ids.
    for (const auto laneId : timelineAudioLaneIdsForTrack(arrangement, trackId))
        content.lanes.push_back(*arrangement.findAudioLane(laneId));

    for (int i = 0; i < arrangement.getMidiClipCount(); ++i)
    {
        if (const auto* clip = arrangement.getMidiClipAt(i); clip != nullptr && clip->audioTrackId == trackId)
        {
            content.midiClipIds.push_back(clip->midiClipId);
            content.midiClipStartTicks.push_back(clip->timelineStartTick);
        }
    }

    return content;
}

juce::String copyTimelineTrackArrangementContent(sequencer::SequencerArrangementEngine& arrangement,
                                                 const TimelineTrackArrangementContent& content,
                                                 std::uint64_t newTrackId, bool isInstrumentTrack,
                                                 TimelineTrackDuplicateResult& result)
{
    if (content.lanes.empty() && ! isInstrumentTrack)
    {
        const auto laneId = arrangement.createAudioLane(newTrackId, false);
        if (laneId == 0)
            return "Could not create an audio lane for the duplicated track.";
        result.newAudioLaneIds.push_back(laneId);
    }

    for (const auto& lane : content.lanes)
    {
        const auto laneId = arrangement.createAudioLane(newTrackId, lane.autoRemoveWhenEmpty);
        if (laneId == 0)
            return "Could not create an audio lane for the duplicated track.";
        result.newAudioLaneIds.push_back(laneId);

        // Walks the snapshot's clip ids, so clips added to the arrangement on the way do not
        // lengthen the loop. An id with no clip behind it is skipped, not treated as a refusal.
        for (const auto clipId : lane.audioClipIds)
        {
            const auto* clip = arrangement.findAudioClip(clipId);
            if (clip == nullptr)
                continue;

            const auto copyId = arrangement.duplicateAudioClip(clipId, laneId, clip->timelineStartTick);
            if (copyId == 0)
                return "Could not duplicate an audio clip for the track.";
            result.newAudioClipIds.push_back(copyId);
        }
    }

    // Both vectors were filled together, so index i names one clip and its own start tick.
    for (std::size_t i = 0; i < content.midiClipIds.size(); ++i)
    {
        const auto copyId = arrangement.duplicateMidiClipToAudioTrack(content.midiClipIds[i], newTrackId,
                                                                      content.midiClipStartTicks[i]);
        if (copyId == 0)
            return "Could not duplicate a MIDI clip for the track.";
        result.newMidiClipIds.push_back(copyId);
    }

    return {};
}

} // namespace nolk::runtime
