/*
 * Adds, duplicates, deletes and renames tracks of the song timeline. Each handler checks the
 * generation, reads its arguments and looks up any existing track first, then opens a project edit
 * in which the session does the work and the answer is built. The calls that create, copy or
 * delete a track take a sequencer adapter made for that call, while renaming needs none.
 * Duplicating is the only one of these tools that refreshes song playback itself.
 */
#include "mcp/tools/McpTimelineTrackHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpAudioTrackArguments.h"
#include "mcp/tools/McpModelGeneration.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/NameLengthLimit.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;
using desktop::idVar;

namespace
{
using detail::generationOf;
using detail::requireTrackId;
using detail::upperCaseName;

// Shared by the two places in the rename tool that refuse a name, so the caller reads the same
// text whichever one caught it.
constexpr auto renameRejected = "Rename was rejected (name unchanged?)";

// Keeps the order of the ids. An empty list gives an empty array, so a caller finds the key in the
// answer even when nothing was copied.
juce::var idsVar(const std::vector<std::uint64_t>& ids)
{
    juce::Array<juce::var> values;
    for (const auto id : ids)
        values.add(idVar(id));
    return values;
}
} // namespace

ToolHandler addAudioTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        // An empty string stands for "no name given" and makes the step below skip the rename.
        const auto name = hasArgument(arguments, "name") ? requireName(arguments, "name") : juce::String();

        // Stereo is what a call without "channelMode" gets.
        auto mono = false;
        if (hasArgument(arguments, "channelMode"))
        {
            // Trimmed and lower-cased before comparing, so " Mono " is accepted; anything else is
            // refused before a step opens.
            const auto mode = requireString(arguments, "channelMode").trim().toLowerCase();
            if (mode != "mono" && mode != "stereo")
                throw ToolError("channelMode must be mono or stereo");
            mono = mode == "mono";
        }

        const auto stepName = mono ? "Add mono audio track" : "Add stereo audio track";
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            auto& session = service.projectSession();
            runtime::EngineSessionSequencer sequencer(service.audioEngine());
            std::uint64_t trackId = 0;
            // A refusal throws inside the step, which undoes it. trackId is filled in by this call
            // and means nothing before it.
            if (! session.createAudioTrackForSongTimeline(sequencer, trackId,
                                                          mono ? domain::AudioTrackChannelMode::mono
                                                               : domain::AudioTrackChannelMode::stereo))
                throw ToolError("Could not create an audio track");

            // The session refuses a blank name; the track then keeps the one it was given.
            if (name.isNotEmpty())
                session.renameAudioTrack(trackId, name);

            // The lane is looked up after the track exists, because the session reports only the
            // track id. The mode is the one asked for, not read back from the track.
            return json::object({ { "ok", true },
                                  { "modelGeneration", generationOf(service) },
                                  { "audioTrackId", idVar(trackId) },
                                  { "audioLaneId", idVar(service.firstTimelineAudioLaneIdForTrack(trackId)) },
                                  { "channelMode", mono ? "mono" : "stereo" } });
        });
    };
}

// Takes no options, so only the generation is checked before the step opens.
ToolHandler addInstrumentTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);

        return desktop::runInUndoGesture(service.beginProjectEdit("Add instrument track"), [&] {
            runtime::EngineSessionSequencer sequencer(service.audioEngine());
            std::uint64_t trackId = 0;
            if (! service.projectSession().createInstrumentTrackForSongTimeline(sequencer, trackId))
                throw ToolError("Could not create an instrument track");

            // The id is called "audioTrackId" because instrument tracks are found by the same
            // lookup as audio tracks; "kind" tells them apart. No lane is reported.
            return json::object({ { "ok", true },
                                  { "modelGeneration", generationOf(service) },
                                  { "audioTrackId", idVar(trackId) },
                                  { "kind", "instrument" } });
        });
    };
}

ToolHandler duplicateTimelineTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto trackId = requireTrackId(arguments);
        // The pointer serves the checks and the step name only. Inside the edit the track is
        // addressed by id, since the session may rearrange its tracks there.
        const auto* track = service.projectSession().findAudioTrack(trackId);
        if (track == nullptr)
            throw ToolError("Unknown audioTrackId");

        // An instrument track is called a MIDI TRACK in step names, the same wording the delete
        // tool uses.
        const auto stepName = juce::String("Duplicate ") + (track->isInstrumentTrack() ? "MIDI TRACK " : "AUDIO TRACK ")
                              + upperCaseName(*track);
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            runtime::EngineSessionSequencer sequencer(service.audioEngine());
            const auto duplicate = service.projectSession().duplicateAudioTrackForSongTimeline(sequencer, trackId);
            // The session's message wins when there is one; throwing drops whatever part of the
            // copy was already made.
            if (! duplicate.ok)
                throw ToolError(duplicate.message.isNotEmpty() ? duplicate.message.toStdString()
                                                               : std::string("Could not duplicate the timeline track."));

            // After the copy, so the new clips are part of what is played, and before the
            // generation is read for the answer.
            service.refreshSongPlaybackAfterMcpTimelineEdit();

            // "sourceAudioTrackId" is the track the caller named and "audioTrackId" the new one,
            // as in the adding tools. The id lists name only the copies.
            return json::object(
                { { "ok", true },
                  { "modelGeneration", generationOf(service) },
                  { "sourceAudioTrackId", idVar(trackId) },
                  { "audioTrackId", idVar(duplicate.newTrackId) },
                  { "kind", duplicate.isInstrumentTrack ? "instrument" : "audio" },
                  { "audioLaneIds", idsVar(duplicate.newAudioLaneIds) },
                  { "audioClipIds", idsVar(duplicate.newAudioClipIds) },
                  { "midiClipIds", idsVar(duplicate.newMidiClipIds) },
                  { "instrumentSharedInstanceId", juce::String::fromUTF8(duplicate.sharedInstanceId.c_str()) } });
        });
    };
}

ToolHandler deleteInstrumentTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto trackId = requireTrackId(arguments);
        const auto* track = service.projectSession().findAudioTrack(trackId);
        // An unknown id and an ordinary audio track get the same refusal, so this tool cannot
        // remove an audio track by mistake.
        if (track == nullptr || ! track->isInstrumentTrack())
            throw ToolError("Unknown instrument track audioTrackId");

        // The step name is built before the lambda runs, while the track still exists; track must
        // not be read once the delete has begun.
        return desktop::runInUndoGesture(service.beginProjectEdit("Delete MIDI TRACK " + upperCaseName(*track)), [&] {
            runtime::EngineSessionSequencer sequencer(service.audioEngine());
            if (! service.projectSession().deleteAudioTrackFromSongTimeline(sequencer, trackId))
                throw ToolError("Could not delete instrument track");

            // The id in the answer belongs to a track that is gone; it confirms which one was
            // deleted.
            return json::object(
                { { "ok", true }, { "modelGeneration", generationOf(service) }, { "audioTrackId", idVar(trackId) } });
        });
    };
}

ToolHandler renameAudioTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto trackId = requireTrackId(arguments);
        // Trimmed before every test and before storing, so "  Lead " counts as "Lead": it is
        // refused as unchanged on a track already called that.
        const auto name = requireString(arguments, "name").trim();
        // The track is looked up before the name is judged.
        const auto* track = service.projectSession().findAudioTrack(trackId);
        if (track == nullptr)
            throw ToolError("Unknown audioTrackId");
        if (name.isEmpty())
            throw ToolError("name must not be empty");
        // Judged on the trimmed name, so blanks around it do not count towards the limit.
        if (runtime::isTooLongAName(name))
            throw ToolError(runtime::nameTooLongMessage);
        // The session would refuse the same name inside the step; told before it opens, the
        // refusal leaves the project's generation where it was.
        if (name == juce::String::fromUTF8(track->name().c_str()))
            throw ToolError(renameRejected);

        return desktop::runInUndoGesture(service.beginProjectEdit("Rename AUDIO TRACK"), [&] {
            // Still tested inside the step, because the session has the last word on a name; its
            // refusal throws and undoes the step.
            if (! service.projectSession().renameAudioTrack(trackId, name))
                throw ToolError(renameRejected);

            // Answers the trimmed name that was stored, which may differ from the text the caller
            // sent.
            return json::object({ { "ok", true },
                                  { "modelGeneration", generationOf(service) },
                                  { "audioTrackId", idVar(trackId) },
                                  { "name", name } });
        });
    };
}

} // namespace nolk::mcp::handlers
