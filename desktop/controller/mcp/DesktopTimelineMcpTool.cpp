/*
 * Carries out the timeline actions of the MCP interface: choosing an edit tool, waveform detail
 * switches, clearing mix flags, recording state, arming, input choice and live bounces. One
 * dispatcher picks a handler by action name; the handler reads and checks its arguments, then
 * works through the injected ports, so no session or engine is touched directly here. Handlers
 * check before they change anything and answer with either a failure object or a success object.
 * The recording state is built by a free function from a plain state value, and its source ids can
 * be passed back when choosing a track's input.
 */
#include "desktop/controller/mcp/DesktopTimelineMcpTool.h"

#include "audio/engine/RecordingInputSource.h"
#include "desktop/controller/mcp/DesktopDeviceSourceIds.h"
#include "desktop/controller/mcp/DesktopMcpArgumentReaders.h"
#include "desktop/controller/mcp/DesktopMcpResults.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"

#include <algorithm>
#include <array>

namespace nolk::desktop
{

namespace
{
// Returned as a counted pointer so that early returns free the object. Callers wrap it with
// result.get() in a juce::var, which takes its own reference before the local one goes away.
juce::DynamicObject::Ptr success()
{
    juce::DynamicObject::Ptr object = new juce::DynamicObject();
    object->setProperty("ok", true);
    return object;
}

// std::int64_t is a different type from juce::int64 on some platforms, where building a juce::var
// from it would be ambiguous; the cast settles it.
juce::var int64Var(std::int64_t value)
{
    return juce::var(static_cast<juce::int64>(value));
}

// Keys are lower case because the lookup compares exactly and its caller lowers the text first.
constexpr std::array<std::pair<const char*, TimelineEditTool>, 6> editToolNames { {
    { "select", TimelineEditTool::SELECT },
    { "cut", TimelineEditTool::CUT },
    { "erase", TimelineEditTool::ERASE },
    { "listen", TimelineEditTool::LISTEN },
    { "bend", TimelineEditTool::BEND },
    { "draw", TimelineEditTool::DRAW },
} };

juce::var systemAudioVar(const DesktopSystemAudioCapture::Status& status)
{
    // The raw pointer has no owner until the juce::var at the end takes a reference, so nothing in
    // between may return early.
    auto* object = new juce::DynamicObject();
    object->setProperty("supported", status.supported);
    object->setProperty("available", status.available);
    object->setProperty("running", status.running);
    object->setProperty("permissionDenied", status.permissionDenied);
    object->setProperty("state", status.state);
    object->setProperty("detail", status.detail);
    object->setProperty("sampleRate", status.sampleRate);
    object->setProperty("channelCount", status.channelCount);
    object->setProperty("queuedSamples", status.queuedSamples);
    object->setProperty("droppedSamples", status.droppedSamples);
    return juce::var(object);
}
} // namespace

juce::var timelineRecordingStateVar(const DesktopTimelineRecordingState& state)
{
    auto result = success();

    juce::Array<juce::var> tracks;
    for (const auto& track : state.tracks)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty("audioTrackId", idVar(track.id));
        object->setProperty("name", track.name);
        object->setProperty("kind", track.instrument ? "instrument" : "audio");
        object->setProperty("armed", track.armed);
        // These keys are left out, not sent empty, when the track has no instrument plug-in.
        if (track.hasInstrumentPlugin)
        {
            object->setProperty("instrumentDisplayName", track.instrumentDisplayName);
            object->setProperty("instrumentSharedInstanceId", track.instrumentSharedInstanceId);
        }
        // Only audio tracks record from an input, so instrument tracks carry no input keys at all.
        if (!track.instrument)
        {
            object->setProperty("inputSourceId", track.inputSourceId);
            object->setProperty("inputSourceLabel", track.inputSourceLabel);
            object->setProperty("inputChannelStart", std::max(0, track.inputChannelStart));
            // The width follows from the id's prefix alone: a "device-mono:" id gives 1, and
            // anything else, "system:audio" included, gives 2.
            object->setProperty("inputChannelCount", track.inputSourceId.startsWith("device-mono:") ? 1 : 2);
        }
        tracks.add(juce::var(object));
    }
    result->setProperty("tracks", tracks);

    juce::Array<juce::var> sources;
    for (const auto& source : state.inputSources)
    {
        auto* object = new juce::DynamicObject();
        const bool systemAudio = source.id == "system:audio";
        object->setProperty("sourceId", source.id);
        object->setProperty("kind", source.kind);
        object->setProperty("label", source.label);
        object->setProperty("shortLabel", source.shortLabel);
        // For system audio the capture status decides whether the source is implemented; the list
        // entry's own flag is used for the other sources.
        object->setProperty("implemented", systemAudio ? state.systemAudio.supported : source.available);
        object->setProperty("channelCount", source.channelCount);
        // A negative channel means the source has no device channel to name, so the key is
        // omitted.
        if (source.firstChannel >= 0)
            object->setProperty("firstChannel", source.firstChannel);
        if (systemAudio)
        {
            object->setProperty("available", state.systemAudio.available);
            object->setProperty("running", state.systemAudio.running);
            object->setProperty("permissionDenied", state.systemAudio.permissionDenied);
            object->setProperty("status", state.systemAudio.state);
            object->setProperty("detail", state.systemAudio.detail);
        }
        sources.add(juce::var(object));
    }
    result->setProperty("inputSources", sources);

    juce::Array<juce::var> pairs;
    for (const auto& pair : state.inputChannelPairs)
    {
        auto* object = new juce::DynamicObject();
        // Built by the same helper that setAudioTrackInput uses for firstChannel and channelCount,
        // so both ways of naming a pair lead to the same id.
        object->setProperty("sourceId", detail::deviceSourceId(pair.firstChannel, pair.channelCount));
        object->setProperty("firstChannel", pair.firstChannel);
        object->setProperty("channelCount", pair.channelCount);
        object->setProperty("label", pair.label);
        pairs.add(juce::var(object));
    }
    result->setProperty("inputChannelPairs", pairs);

    result->setProperty("defaultInputChannelStart", std::max(0, state.defaultInputChannelStart));
    // Reduced to mono or stereo: 0 and 1 are reported as 1, while 2 or 6 is reported as 2.
    result->setProperty("defaultInputChannelCount", state.defaultInputChannelCount < 2 ? 1 : 2);
    result->setProperty("defaultInputSourceId", state.defaultInputSourceId);
    result->setProperty("recording", state.recording);
    // A capture flag that is still set after recording has ended is not reported as active.
    result->setProperty("captureActive", state.recording && state.captureActive);
    result->setProperty("captureStartTick", int64Var(state.captureStartTick));
    result->setProperty("capturedSamples", int64Var(state.capturedSamples));
    result->setProperty("sampleRate", state.sampleRate);
    result->setProperty("hardwareInputRequired", state.hardwareInputRequired);
    result->setProperty("hardwareInputActive", state.hardwareInputActive);
    result->setProperty("systemAudioCapture", systemAudioVar(state.systemAudio));
    return juce::var(result.get());
}

DesktopTimelineMcpTool::DesktopTimelineMcpTool(Ports portsToUse) : ports(std::move(portsToUse)) {}

// Expects text already trimmed and lowered; "Cut" finds nothing here, though setTimelineTool
// accepts it because it normalises first.
std::optional<TimelineEditTool> DesktopTimelineMcpTool::editToolFromName(const juce::String& normalisedName)
{
    for (const auto& [name, tool] : editToolNames)
        if (normalisedName == name)
            return tool;
    return std::nullopt;
}

// Action names must match exactly. Paired actions share a handler: 1 and 2 select the mute and
// solo flags in clearMixFlags, and the boolean tells setRecordArm which kind of track the action
// is meant for.
juce::var DesktopTimelineMcpTool::handle(const juce::String& action, const juce::var& arguments)
{
    if (action == "set_timeline_tool")
        return setTimelineTool(arguments);
    if (action == "set_timeline_waveform_lod")
        return setWaveformLod(arguments);
    if (action == "clear_timeline_mutes")
        return clearMixFlags(1);
    if (action == "clear_timeline_solos")
        return clearMixFlags(2);
    if (action == "get_recording_state")
        return recordingState();
    if (action == "set_audio_track_record_arm")
        return setRecordArm(arguments, false);
    if (action == "set_audio_track_input")
        return setAudioTrackInput(arguments);
    if (action == "set_instrument_track_record_arm")
        return setRecordArm(arguments, true);
    if (action == "start_live_midi_bounce_to_new_track")
        return startLiveBounce(arguments);
    return detail::failure("Unknown timeline tool: " + action);
}

juce::var DesktopTimelineMcpTool::setTimelineTool(const juce::var& arguments)
{
    // The normalised name is also what the answer echoes, so " Cut " comes back as "cut".
    const auto name = mcpargs::text(arguments, "tool").trim().toLowerCase();
    const auto tool = editToolFromName(name);
    if (!tool)
        return detail::failure("Unknown timeline tool: " + name);
    ports.setEditTool(*tool);
    auto result = success();
    result->setProperty("tool", name);
    return juce::var(result.get());
}

juce::var DesktopTimelineMcpTool::setWaveformLod(const juce::var& arguments)
{
    static constexpr std::array<std::pair<const char*, WaveformLodSwitch>, 3> keys { {
        { "lodOnMovement", WaveformLodSwitch::onMovement },
        { "lodOnAudioClipEdit", WaveformLodSwitch::onAudioClipEdit },
        { "lodOnPlay", WaveformLodSwitch::onPlay },
    } };

    // Every key is read before any applies: a bad one must not leave the others half done.
    std::vector<std::pair<WaveformLodSwitch, bool>> changes;
    for (const auto& [key, which] : keys)
    {
        if (!mcpargs::has(arguments, key))
            continue;
        juce::String error;
        const auto value = mcpargs::boolean(arguments, key, error);
        if (!value)
            return detail::failure(error);
        changes.emplace_back(which, *value);
    }
    // A call naming none of the three keys is refused, so that a misspelt key does not look like a
    // success.
    if (changes.empty())
        return detail::failure("At least one timeline waveform LOD option must be provided");

    for (const auto& [which, value] : changes)
        ports.recordWaveformLod(which, value);

    // Read back after the changes, so the answer shows all three switches, including those the
    // call left alone.
    const auto lod = ports.waveformLod();
    auto result = success();
    result->setProperty("lodOnMovement", lod.onMovement);
    result->setProperty("lodOnAudioClipEdit", lod.onAudioClipEdit);
    result->setProperty("lodOnPlay", lod.onPlay);
    return juce::var(result.get());
}

// The port returns how many flags it cleared. With none set, the call still succeeds, with changed
// false and changedCount 0, and the ruler is not repainted.
juce::var DesktopTimelineMcpTool::clearMixFlags(int button)
{
    const auto count = ports.clearMixFlag(button);
    if (count > 0)
        ports.repaintRuler();
    auto result = success();
    result->setProperty("changed", count > 0);
    result->setProperty("changedCount", count);
    // Read after the flags are cleared, so the caller gets the generation that includes its own
    // change.
    result->setProperty("modelGeneration", static_cast<juce::int64>(ports.modelGeneration()));
    return juce::var(result.get());
}

juce::var DesktopTimelineMcpTool::recordingState()
{
    return timelineRecordingStateVar(ports.recordingState());
}

// The track's kind must agree with the action that was called: an instrument track cannot be armed
// through the audio action, nor the other way round.
juce::var DesktopTimelineMcpTool::setRecordArm(const juce::var& arguments, bool instrument)
{
    const auto trackId = static_cast<std::uint64_t>(mcpargs::integer(arguments, "audioTrackId", 0));
    // An optional bool holds two answers: empty means there is no such track, and the value inside
    // tells whether it is an instrument track. Testing the optional alone says nothing about the
    // kind.
    const auto isInstrument = ports.findTrackIsInstrument(trackId);
    if (!isInstrument)
        return detail::failure("Unknown audioTrackId");
    if (instrument && !*isInstrument)
        return detail::failure("audioTrackId is not an instrument track");
    if (!instrument && *isInstrument)
        return detail::failure("audioTrackId is an instrument track");

    // The reader's own message is dropped in favour of one fixed text.
    juce::String ignored;
    const auto armed = mcpargs::boolean(arguments, "armed", ignored);
    if (!armed)
        return detail::failure("armed must be a boolean");
    if (instrument)
        ports.setInstrumentTrackArmed(trackId, *armed);
    else
        ports.setAudioTrackArmed(trackId, *armed);

    auto result = success();
    result->setProperty("audioTrackId", idVar(trackId));
    result->setProperty("armed", *armed);
    return juce::var(result.get());
}

// Without a recording state port no input can be confirmed, so the answer is false and device
// inputs are refused. A source that is listed but unavailable counts as absent too.
bool DesktopTimelineMcpTool::isInputOfCurrentDevice(const juce::String& sourceId) const
{
    if (!ports.recordingState)
        return false;
    // Copied into a local so that both iterators below belong to the same container; calling the
    // port once for each could give two different ones.
    const auto listed = ports.recordingState().inputSources;
    return std::any_of(listed.begin(), listed.end(),
                       [&](const auto& source) { return source.id == sourceId && source.available; });
}

// The id passes three gates in turn: it must be a valid source id, a device channel must exist on
// the current device, and the undoable port call must accept it. Sources without a device channel
// skip the second gate.
juce::var DesktopTimelineMcpTool::setAudioTrackInput(const juce::var& arguments)
{
    const auto trackId = static_cast<std::uint64_t>(mcpargs::integer(arguments, "audioTrackId", 0));
    const auto isInstrument = ports.findTrackIsInstrument(trackId);
    if (!isInstrument)
        return detail::failure("Unknown audioTrackId");
    if (*isInstrument)
        return detail::failure("audioTrackId is an instrument track");

    juce::String sourceId;
    // sourceId wins when both forms are given; firstChannel and channelCount are then not read.
    if (mcpargs::has(arguments, "sourceId"))
        sourceId = mcpargs::text(arguments, "sourceId");
    else
    {
        // The default of -1 falls outside the accepted range of 0 to 15, so a missing channel is
        // refused by the same test as a bad one.
        const auto first = mcpargs::integer(arguments, "firstChannel", -1);
        if (first < 0 || first > 15)
            return detail::failure("sourceId or firstChannel is required");
        const auto count = mcpargs::integer(arguments, "channelCount", 2);
        // Any count below 2 becomes mono and any larger one stereo. With firstChannel 2 and no
        // channelCount, the id is made for channel 2 with 2 channels.
        sourceId = detail::deviceSourceId(static_cast<int>(first), count < 2 ? 1 : 2);
    }
    if (!ports.isValidRecordingInputSourceId(sourceId))
        return detail::failure("Unknown input sourceId");
    // The device is reopened with the inputs an armed track records from: channels the device
    // lacks are refused here, before anything is reopened.
    if (audio::deviceRecordingInputSourceChannel(sourceId) >= 0 && !isInputOfCurrentDevice(sourceId))
        return detail::failure("Input " + sourceId + " is not an input of the current audio device");
    if (!ports.setAudioTrackInputSourceWithUndo(trackId, sourceId))
        return detail::failure("Input source was rejected");

    auto result = success();
    result->setProperty("audioTrackId", idVar(trackId));
    result->setProperty("sourceId", sourceId);
    result->setProperty("inputSourceLabel", ports.recordingInputSourceLabel(sourceId));
    // Asked of the track after the change, so it is the channel the track now reports, not an echo
    // of the argument.
    result->setProperty("firstChannel", ports.audioTrackInputChannelStart(trackId));
    result->setProperty("channelCount", sourceId.startsWith("device-mono:") ? 1 : 2);
    return juce::var(result.get());
}

// Works in stages: read the four id sets, look up each item to find the span they cover, then
// start the bounce over that span. An unknown id refuses the whole call, so a bounce never starts
// with part of the requested clips.
juce::var DesktopTimelineMcpTool::startLiveBounce(const juce::var& arguments)
{
    // Ties an argument name to its error text, its item kind and the selection member that holds
    // its ids. The pointer to member lets both loops below handle the four kinds without a branch
    // for each.
    struct Kind
    {
        const char* argument;
        const char* unknownText;
        TimelineSelectionItemKind kind;
        std::set<std::uint64_t> TimelineBounceSelection::*ids;
    };
    static const std::array<Kind, 4> kinds { {
        { "sequenceBlockIds", "Unknown sequenceBlockId ", TimelineSelectionItemKind::sequenceBlock,
          &TimelineBounceSelection::sequenceBlockIds },
        { "padClipIds", "Unknown padClipId ", TimelineSelectionItemKind::padClip, &TimelineBounceSelection::padClipIds },
        { "audioClipIds", "Unknown audioClipId ", TimelineSelectionItemKind::audioClip,
          &TimelineBounceSelection::audioClipIds },
        { "midiClipIds", "Unknown midiClipId ", TimelineSelectionItemKind::midiClip,
          &TimelineBounceSelection::midiClipIds },
    } };

    TimelineBounceSelection selection;
    for (const auto& kind : kinds)
    {
        juce::String error;
        // An empty optional is a malformed argument and ends the call, while an empty set is
        // accepted here and only matters if all four turn out empty.
        auto ids = mcpargs::idSet(arguments, kind.argument, error);
        if (!ids)
            return detail::failure(error);
        selection.*(kind.ids) = std::move(*ids);
    }
    if (selection.sequenceBlockIds.empty() && selection.padClipIds.empty() && selection.audioClipIds.empty()
        && selection.midiClipIds.empty())
        return detail::failure("Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds");

    // Stays empty until the first item is found, so that tick 0 is not mistaken for part of the
    // span.
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    for (const auto& kind : kinds)
        for (const auto id : selection.*(kind.ids))
        {
            const auto item = ports.itemRange(kind.kind, id);
            if (!item)
                return detail::failure(kind.unknownText + juce::String(static_cast<juce::uint64>(id)));
            // The port gives a start and a length, not an end, and a negative length counts as 0.
            // Items (960, 480) and (1200, 960) end at 1440 and 2160, so the span grows from
            // 960–1440 to 960–2160. Gaps between clips lie inside it.
            const auto end = item->first + std::max<std::int64_t>(0, item->second);
            if (!range)
                range = std::make_pair(item->first, end);
            else
                range = std::make_pair(std::min(range->first, item->first), std::max(range->second, end));
        }
    // A lone item of length 0 at tick 960 gives 960 to 960, which leaves nothing to render. Beside
    // a longer clip, such an item is accepted.
    if (!range || range->second <= range->first)
        return detail::failure("Selected clips have no renderable range");
    selection.startTick = range->first;
    selection.endTick = range->second;

    // The selection must have its ticks filled in by now, as the port receives both the ids and
    // the span.
    const auto started = ports.startLiveBounce(selection);
    if (!started.started)
        return detail::failure(started.error.isNotEmpty() ? started.error
                                                          : juce::String("Live MIDI bounce could not start"));

    auto result = success();
    result->setProperty("started", true);
    result->setProperty("modelGeneration", static_cast<juce::int64>(ports.modelGeneration()));
    result->setProperty("audioTrackId", idVar(started.audioTrackId));
    result->setProperty("audioLaneId", idVar(started.audioLaneId));
    // These are the bounds of the selected clips; the transport ticks further down come from the
    // port and are reported separately.
    result->setProperty("startTick", int64Var(selection.startTick));
    result->setProperty("endTick", int64Var(selection.endTick));
    result->setProperty("inputFirstChannel", started.inputFirstChannel);
    result->setProperty("latencyCompensationMs", started.latencyCompensationMs);
    result->setProperty("transportStartTick", int64Var(started.transportStartTick));
    result->setProperty("transportEndTick", int64Var(started.transportEndTick));
    // The call answers as soon as the bounce has started, so the caller learns of its end from the
    // "recording" key of the recording state.
    result->setProperty("message", "Live MIDI bounce started; poll nolk_get_recording_state until recording is false.");
    return juce::var(result.get());
}

} // namespace nolk::desktop
