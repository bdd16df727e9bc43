/*
 * Builds the handlers that check a tool call's arguments and then change one audio clip. Stretch
 * and bend go through startClipJob, which opens a job, hands the work to the project session and
 * answers at once while the outcome arrives later through a callback. Reverse is finished within
 * the call, inside an undo gesture, and answers with the updated timeline. The returned handlers
 * hold the service by reference, so it has to outlive them.
 */
#include "mcp/tools/McpAudioClipEditHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpTimelineItemsResult.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpGestureHoldingJob.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioStretchCompletion.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <functional>
#include <memory>

namespace nolk::mcp::handlers
{
namespace
{
using desktop::DesktopMcpService;

// The lower bound of 1 matters for the cast: a negative number turned unsigned would become a huge
// id, with -1 giving the largest 64-bit value.
std::uint64_t requireClipId(const juce::var& arguments)
{
    return static_cast<std::uint64_t>(requireInt(arguments, "audioClipId", 1, largestToolId));
}

// Used for both the changed and the unchanged answer. Generation and timeline items are read at
// the moment of the call, so after an edit this must run last or the caller gets values from
// before it. The id is cast to a signed type because juce::var has no unsigned 64-bit form.
juce::var reverseResult(const DesktopMcpService& service, std::uint64_t audioClipId, bool reverse, bool changed)
{
    return json::object({ { "ok", true },
                          { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                          { "audioClipId", static_cast<juce::int64>(audioClipId) },
                          { "reverse", reverse },
                          { "changed", changed },
                          { "timelineItems",
                            desktop::timelineItemsVar(service.audioEngine().getSequencerArrangement()) } });
}

std::int64_t requireTickAtLeast(const juce::var& arguments, const juce::String& name, std::int64_t minimum)
{
    return requireInt(arguments, name, minimum, largestToolTick);
}

// A stretch or bend as an agent's job: the project gesture opens before the job exists and
// stays open until the session's completion, so the new audio is one undo step and no other
// edit slips into it meanwhile.
struct ClipJobKind
{
    // The first text identifies the kind of job to McpGestureHoldingJob; the other two are answers
    // for the agent, used on completion and on refusal.
    const char* operation;
    const char* completedMessage;
    const char* notEligibleMessage;
};

constexpr ClipJobKind stretchJob { "stretch_audio_clip", "TIMESTRETCH completed",
                                   "Audio clip is not eligible for timestretch" };
constexpr ClipJobKind bendJob { "bend_audio_clip", "BEND completed", "Audio clip is not eligible for bend" };

using ClipJobRequest = std::function<std::int32_t(runtime::SessionSequencerEngine&,
                                                  std::function<void(runtime::TimelineAudioStretchCompletion)>)>;

// Starts the work and translates the session's return code into an answer. The request is called
// once, before this function returns, and is not stored, which is why callers may pass a lambda
// that captures their locals by reference.
juce::var startClipJob(DesktopMcpService& service, const ClipJobKind& kind, const juce::String& stepName,
                       std::uint64_t audioClipId, const ClipJobRequest& request)
{
    using Request = runtime::TimelineAudioStretchRequest;
    using Completion = runtime::TimelineAudioStretchCompletion;

    // The job must come before the request because the callback handed to the session is built
    // around job.completion().
    auto job = desktop::McpGestureHoldingJob::begin(service, stepName, kind.operation, audioClipLabel(audioClipId));
    // The session keeps a pointer to this view of the engine until the job has finished; the
    // completion keeps the view alive that long.
    auto sequencer = std::make_shared<runtime::EngineSessionSequencer>(service.audioEngine());

    const auto code = request(*sequencer, [completion = job.completion(), sequencer,
                                           completedMessage = juce::String(kind.completedMessage)](Completion done) {
        // An applied result counts as success and a discarded one keeps its own status; any other
        // value is reported as failed, so a status added later lands there until it is handled
        // here.
        const auto status = done.status == Completion::applied     ? "succeeded"
                            : done.status == Completion::discarded ? "discarded"
                                                                   : "failed";
        // A message from the session takes precedence. For an applied stretch without one, the
        // agent reads "TIMESTRETCH completed".
        completion(status, done.message.isNotEmpty() ? done.message : completedMessage);
    });
    // The agent is told only that the job has started; the final status comes later through the
    // completion above.
    if (code == Request::started)
        return job.startedResult();
    // Asking for what the clip already has is answered as a success, so an agent that repeats a
    // call does not see an error.
    if (code == Request::unchanged)
        return job.refusedResult("succeeded", "No change");
    if (code == Request::alreadyRunning)
        return job.refusedResult("rejected", "A timestretch is already running for this clip");
    // Any code not matched above ends here, as a clip that cannot be processed.
    return job.refusedResult("rejected", kind.notEligibleMessage);
}
} // namespace

ToolHandler stretchAudioClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioClipId = requireClipId(arguments);
        const auto startTick = requireTickAtLeast(arguments, "timelineStartTick", 0);
        // The start may be 0 but the length must be at least 1 tick, since a clip cannot be
        // stretched to nothing.
        const auto lengthTicks = requireTickAtLeast(arguments, "timelineLengthTicks", 1);

        return startClipJob(service, stretchJob, "TIMESTRETCH " + audioClipLabel(audioClipId), audioClipId,
                            [&](auto& sequencer, auto completion) {
                                // Not forced: the clip's own start and length answer "No change".
                                return service.projectSession().requestTimelineAudioClipStretch(
                                    sequencer, audioClipId, startTick, lengthTicks, std::move(completion), false);
                            });
    };
}

ToolHandler bendAudioClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioClipId = requireClipId(arguments);
        const auto sourceTick = requireTickAtLeast(arguments, "sourceTimelineTick", 0);
        // The two ticks are checked one by one against the same range. Whether they suit this
        // particular clip is left to the session, whose return code startClipJob turns into the
        // answer.
        const auto targetTick = requireTickAtLeast(arguments, "targetTimelineTick", 0);

        const auto stepName = "BEND " + audioClipLabel(audioClipId) + " from tick " + juce::String(sourceTick)
                              + " to " + juce::String(targetTick);
        return startClipJob(service, bendJob, stepName, audioClipId, [&](auto& sequencer, auto completion) {
            return service.projectSession().requestTimelineAudioClipBend(sequencer, audioClipId, sourceTick,
                                                                         targetTick, std::move(completion));
        });
    };
}

ToolHandler setAudioClipReverse(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioClipId = requireClipId(arguments);

        auto& engine = service.audioEngine();
        auto& arrangement = engine.getSequencerArrangement();
        const auto* clip = arrangement.findAudioClip(audioClipId);
        if (clip == nullptr)
            throw ToolError("Unknown audioClipId");

        // Without the argument the flag flips: a reversed clip gives false, the step is named OFF
        // and "changed" is true. If the call sends true for that same clip, the values match and
        // the next check answers before an undo step is opened.
        const bool reverse = arguments.hasProperty("reverse") ? requireBool(arguments, "reverse") : ! clip->reverse;
        if (reverse == clip->reverse)
            return reverseResult(service, audioClipId, reverse, false);

        const auto stepName = juce::String("Change REVERSE to ") + (reverse ? "ON" : "OFF") + " for "
                              + audioClipLabel(audioClipId);
        // The gesture is opened while the arguments are evaluated, before the lambda body runs, so
        // the edit and the dirty marking both fall inside it. The lambda's return value becomes
        // the tool's answer.
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            if (! arrangement.setAudioClipReverse(audioClipId, reverse))
                throw ToolError("Audio clip reverse change was rejected");

            // No background job is started here, so a sequencer view on the stack is enough,
            // unlike the shared one in startClipJob. The playback snapshot is refreshed after the
            // arrangement has changed, and only when the song is the active playback target.
            auto& session = service.projectSession();
            runtime::EngineSessionSequencer sequencer(engine);
            session.markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
            if (session.getActivePlaybackTarget().isSong())
                engine.refreshSequencerPlaybackArrangementSongSnapshot();

            return reverseResult(service, audioClipId, reverse, true);
        });
    };
}

} // namespace nolk::mcp::handlers
