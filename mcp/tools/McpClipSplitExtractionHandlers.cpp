/*
 * Runs the tools that split a clip's channels or extract its notes, and passes on a cancel
 * request. Both edits check the generation and the clip, then hand runWholeOperationEdit two
 * lambdas: the first does the session operation and keeps its result in a local of the handler,
 * the second builds the reply from that result. The helper owns the undo gesture and decides how
 * it ends: finished on success, dropped or rolled back on a refusal or an exception. The cancel
 * tool uses none of this and just calls a desktop hook.
 */
#include "mcp/tools/McpClipSplitExtractionHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpSongBlocks.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHookRequirement.h"
#include "mcp/tools/McpModelGeneration.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioMidiExtractionMode.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::mcp::handlers
{
namespace
{
using desktop::DesktopMcpService;
using desktop::idVar;
using detail::generationOf;

// The clip the arguments name, which must lie on the song timeline before anything else is read.
std::uint64_t requireExistingClip(const DesktopMcpService& service, const juce::var& arguments)
{
    const auto audioClipId = static_cast<std::uint64_t>(requireInt(arguments, "audioClipId", 1, largestToolId));
    if (service.audioEngine().getSequencerArrangement().findAudioClip(audioClipId) == nullptr)
        throw ToolError("Unknown audioClipId");
    return audioClipId;
}

// Common form for the two session results, whose success fields have different names (ok and
// success), so that one helper can judge both.
struct OperationOutcome
{
    bool succeeded { false };
    juce::String message;
};

// One session operation that does the whole edit, as one project undo step. A refusal that made
// nothing drops the gesture as it stands, so the generation an agent read stays good; one that
// left tracks behind midway puts the project back as it was at the begin.
template <typename Operation, typename Answer>
juce::var runWholeOperationEdit(DesktopMcpService& service, const juce::String& stepName, const char* fallbackMessage,
                                Operation&& operation, Answer&& answer)
{
    // Opened before the try block, so if this call throws there is no gesture to restore.
    auto gesture = service.beginProjectEdit(stepName);
    // The baseline for a refusal: if the generation is still the same then, the operation is taken
    // to have changed nothing.
    const auto generationAtBegin = service.projectSession().getModelGeneration();
    try
    {
        const OperationOutcome outcome = operation();
        if (! outcome.succeeded)
        {
            if (service.projectSession().getModelGeneration() == generationAtBegin)
                gesture.cancel();
            else
                gesture.cancelAndRestore();
            // An operation that gives no reason still yields a readable error through the
            // fallback.
            const auto message = outcome.message.isNotEmpty() ? outcome.message : juce::String(fallbackMessage);
            // This throw lands in the catch block below, which calls cancelAndRestore on the
            // gesture closed just above and then passes the error on.
            throw ToolError(message.toStdString());
        }
        // Playback is refreshed only after success, and while the gesture is still open.
        desktop::refreshSongPlaybackAfterMcpTimelineEdit(service.projectSession(), service.audioEngine());
        // The reply is built before finish, so an exception while building it still rolls the edit
        // back.
        auto result = answer();
        gesture.finish();
        return result;
    }
    catch (...)
    {
        // Closed already after a refusal; otherwise whatever was done goes.
        gesture.cancelAndRestore();
        // Rethrown unchanged, so the caller sees the refusal text or the original error.
        throw;
    }
}
} // namespace

ToolHandler separateAudioClipLeftRight(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioClipId = requireExistingClip(service, arguments);

        // Written by the first lambda and read by the second. Both capture it by reference, so
        // they must run before this handler returns, the operation first.
        runtime::TimelineAudioChannelSeparationResult separated;
        return runWholeOperationEdit(
            service, "Separate L/R for timeline audio clip", "Could not separate the audio clip.",
            [&] {
                runtime::EngineSessionSequencer sequencer(service.audioEngine());
                separated = service.projectSession().separateTimelineAudioClipChannelsToMonoTracks(sequencer,
                                                                                                   audioClipId);
                return OperationOutcome { separated.ok, separated.message };
            },
            [&] {
                // Looked up again rather than kept from the check above, because the operation may
                // have altered the arrangement; if the clip is gone, the reply says false.
                const auto* source = service.audioEngine().getSequencerArrangement().findAudioClip(audioClipId);
                return json::object({ { "ok", true },
                                      { "modelGeneration", generationOf(service) },
                                      { "leftAudioTrackId", idVar(separated.leftTrackId) },
                                      { "leftAudioLaneId", idVar(separated.leftLaneId) },
                                      { "leftAudioClipId", idVar(separated.leftClipId) },
                                      { "rightAudioTrackId", idVar(separated.rightTrackId) },
                                      { "rightAudioLaneId", idVar(separated.rightLaneId) },
                                      { "rightAudioClipId", idVar(separated.rightClipId) },
                                      { "sourceAudioClipMuted", source != nullptr && source->muted } });
            });
    };
}

ToolHandler extractAudioClipToMidi(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioClipId = requireExistingClip(service, arguments);
        // Parsed before the gesture opens, so a wrong mode leaves no undo step behind.
        const auto mode = runtime::timelineAudioMidiExtractionModeFromString(
            requireString(arguments, "mode").toStdString());
        if (! mode.has_value())
            throw ToolError("mode must be drums, chords, or melody");

        // The parsed mode's own name goes into the step text and, in lower case, into the reply,
        // so neither depends on how the caller spelled it.
        const juce::String modeName(runtime::timelineAudioMidiExtractionModeName(*mode));
        // Carries the new ids and the note count from the operation to the reply.
        runtime::TimelineAudioMidiExtractionCommitResult extracted;
        return runWholeOperationEdit(
            service, "Extract " + modeName + " from " + audioClipLabel(audioClipId),
            "Could not extract MIDI from the audio clip.",
            [&] {
                // Prepare, analyse and commit at once: the agent's call waits for the notes.
                runtime::EngineSessionSequencer sequencer(service.audioEngine());
                extracted = service.projectSession().extractTimelineAudioClipToInstrumentTrack(sequencer, audioClipId,
                                                                                                *mode);
                return OperationOutcome { extracted.success, extracted.message };
            },
            [&] {
                // The new instrument track's id is returned as audioTrackId, the argument name
                // that the audio and instrument track tools share.
                return json::object({ { "ok", true },
                                      { "modelGeneration", generationOf(service) },
                                      { "audioClipId", idVar(audioClipId) },
                                      { "mode", modeName.toLowerCase() },
                                      { "audioTrackId", idVar(extracted.instrumentTrackId) },
                                      { "midiClipId", idVar(extracted.midiClipId) },
                                      { "noteCount", extracted.noteCount } });
            });
    };
}

ToolHandler cancelAudioMidiExtraction(DesktopMcpService& service)
{
    return [&service](const juce::var&) {
        // The hook is fetched at call time, not when the handler is made, so the callbacks in
        // force at that moment count.
        return requireHook(service.getCallbacks().cancelAudioMidiExtraction,
                           desktop::unavailableHook::cancelAudioMidiExtraction)();
    };
}

} // namespace nolk::mcp::handlers
