/*
 * Checks song-timeline selections sent as tool arguments and turns them into render requests; a
 * failed check ends in a `ToolError`. For a bounce, ids of four kinds are looked up in the
 * arrangement and a `TickRange` grows over the items found, so the clips decide the range. Stem
 * separation reuses that path when clip ids are given; otherwise the arguments decide the range
 * and the clips are found from it. Separately, actions are forwarded to a desktop hook, whose
 * failure replies become the same kind of error.
 */
#include "mcp/McpTimelineRequests.h"

#include "mcp/McpIdBounds.h"
#include "mcp/McpSongRenderSelection.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace nolk::mcp
{
namespace
{

// The smallest span that covers the items passed to `widen`. `end` means nothing until `start`
// holds a value.
struct TickRange
{
    std::optional<std::int64_t> start;
    std::int64_t end { 0 };

    template <typename Item>
    void widen(const Item& item)
    {
        // A negative length counts as zero, so an item never ends before it starts. An item at 960
        // with length 480 gives 960 to 1440; adding one at 240 with length 240 widens that to 240
        // to 1440.
        const auto itemEnd = item.timelineStartTick + std::max<std::int64_t>(item.timelineLengthTicks, 0);
        // `end` has to be set before `start`: both lines recognise the first item by `start` being
        // empty. Swapped, the first item's end would be compared with the initial 0.
        end = start.has_value() ? std::max(end, itemEnd) : itemEnd;
        start = start.has_value() ? std::min(*start, item.timelineStartTick) : item.timelineStartTick;
    }
};

template <typename Find>
void widenByItems(TickRange& range, const std::set<std::uint64_t>& ids, const char* unknown, Find find)
{
    // A set runs in ascending order, so the error names the smallest unknown id of the list.
    for (const auto id : ids)
    {
        const auto* item = find(id);
        if (item == nullptr)
            throw ToolError(unknown + std::to_string(id));
        range.widen(*item);
    }
}
} // namespace

juce::var forwardToDesktopTool(const DesktopToolHook& hook, const juce::String& action, const juce::var& arguments,
                               const char* unavailable, const char* failed)
{
    // Calling an empty `std::function` would throw `std::bad_function_call` instead of the
    // caller's message.
    if (! hook)
        throw ToolError(unavailable);

    auto reply = hook(action, arguments);
    if (reply.getDynamicObject() != nullptr)
    {
        const auto ok = reply["ok"];
        // Only a boolean counts as a failure: a reply without "ok", or with the number 0 there, is
        // returned like a success.
        if (ok.isBool() && ! static_cast<bool>(ok))
        {
            const auto error = reply["error"];
            throw ToolError(error.isString() && error.toString().isNotEmpty() ? error.toString().toStdString()
                                                                              : std::string(failed));
        }
    }
    return reply;
}

runtime::TimelineBounceRenderRequest timelineBounceRequestFromArgs(
    const juce::var& arguments, const sequencer::SequencerArrangementEngine& arrangement)
{
    runtime::TimelineBounceRenderRequest request;
    request.sequenceBlockIds = optionalIdSet(arguments, "sequenceBlockIds");
    request.padClipIds = optionalIdSet(arguments, "padClipIds");
    request.audioClipIds = optionalIdSet(arguments, "audioClipIds");
    request.midiClipIds = optionalIdSet(arguments, "midiClipIds");

    if (request.sequenceBlockIds.empty() && request.padClipIds.empty() && request.audioClipIds.empty()
        && request.midiClipIds.empty())
        throw ToolError("Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds");

    TickRange range;
    widenByItems(range, request.sequenceBlockIds, "Unknown sequenceBlockId ",
                 [&](std::uint64_t id) { return arrangement.findSequenceBlock(id); });
    widenByItems(range, request.padClipIds, "Unknown padClipId ",
                 [&](std::uint64_t id) { return arrangement.findPadClip(id); });
    widenByItems(range, request.audioClipIds, "Unknown audioClipId ",
                 [&](std::uint64_t id) { return arrangement.findAudioClip(id); });
    widenByItems(range, request.midiClipIds, "Unknown midiClipId ",
                 [&](std::uint64_t id) { return arrangement.findMidiClip(id); });

    // At least one item was found by now, so the comparison does the work: a single clip of length
    // 0 at tick 480 gives 480 to 480 and is refused.
    if (! range.start.has_value() || *range.start >= range.end)
        throw ToolError("Selected clips have no renderable range");

    request.startTick = *range.start;
    request.endTick = range.end;
    request.playSelectedMuted = false;
    return request;
}

runtime::TimelineBounceRenderRequest stemSeparationRequestFromArgs(
    const juce::var& arguments, const sequencer::SequencerArrangementEngine& arrangement,
    const std::function<bool(std::uint64_t audioTrackId)>& audioTrackExists)
{
    // Null counts as present, so a null "audioClipIds" is refused by the list reader and does not
    // fall through to the track form.
    if (hasArgument(arguments, "audioClipIds"))
    {
        // The other three id lists are read as well and can widen the range. An empty
        // "audioClipIds" beside a filled "padClipIds" passes the bounce checks, hence the extra
        // test below.
        auto request = timelineBounceRequestFromArgs(arguments, arrangement);
        if (request.audioClipIds.empty())
            throw ToolError("Provide at least one audioClipId");
        return request;
    }

    if (! hasArgument(arguments, "audioTrackId"))
        throw ToolError("Provide audioClipIds or audioTrackId with range");

    // The lower bound of 1 keeps the cast to unsigned from changing the value.
    const auto trackId = static_cast<std::uint64_t>(requireInt(arguments, "audioTrackId", 1, largestToolId));
    // An empty callback refuses every track.
    if (! audioTrackExists || ! audioTrackExists(trackId))
        throw ToolError("Unknown audioTrackId");

    // Points into the arguments, without a copy. When "range" is present, top-level ticks are not
    // read.
    const juce::var* rangeSource = &arguments;
    if (hasArgument(arguments, "range"))
    {
        rangeSource = &requireProperty(arguments, "range");
        if (rangeSource->getDynamicObject() == nullptr)
            throw ToolError("range must be an object with startTick and endTick");
    }

    runtime::TimelineBounceRenderRequest request;
    request.startTick = requireInt(*rangeSource, "startTick", 0, largestToolTick);
    request.endTick = requireInt(*rangeSource, "endTick", 0, largestToolTick);
    if (request.startTick >= request.endTick)
        throw ToolError("range endTick must be greater than startTick");

    request.audioClipIds = overlappingAudioClipsOfTracks(arrangement, { trackId }, request.startTick, request.endTick);

    if (request.audioClipIds.empty())
        throw ToolError("No audio clips on audioTrackId overlap the requested range");
    return request;
}

std::uint64_t firstTimelineAudioLaneIdForTrack(const sequencer::SequencerArrangementEngine& arrangement,
                                               std::uint64_t audioTrackId)
{
    // Null lanes are skipped, and when several lanes feed the track the lowest index wins.
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->outputRouteId == audioTrackId)
            return lane->audioLaneId;
    return 0;
}

} // namespace nolk::mcp
