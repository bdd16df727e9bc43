/*
 * Turns agent calls about stem separation into calls on the shared separation object, and its job
 * record into JSON replies. A start request maps the stem id to a target, passes on the selection
 * and embeds the job's report in its answer. Status and cancel both read a copy of the single
 * current record, so a reply shows one moment and a job is known by id only while its record is
 * the current one. No job state is kept here; the model generation is asked for afresh for each
 * report, so a caller can compare it with the generations stored in the job.
 */
#include "desktop/controller/stems/DesktopTimelineStemSeparationMcp.h"

#include "desktop/controller/stems/DesktopTimelineStemSeparation.h"
#include "mcp/McpJson.h"
#include "ui/pads/StemSeparationTargetNames.h"

namespace nolk::desktop
{

namespace
{
constexpr const char* operationName = "separate_timeline_stem";
// The lookup below casts 0 to 8 to the target enum, so it finds only enumerators with those
// values. A target added with value 9 stays unknown to agents until this count grows.
constexpr int targetCount = 9;

// A JUCE var holds signed 64-bit integers but has no unsigned form, hence the cast. Ids up to 2^63
// - 1 keep their value; a larger one would come out negative.
juce::var id(std::uint64_t value)
{
    return juce::var(static_cast<juce::int64>(value));
}
} // namespace

// Tries each target's service id in turn. The input is trimmed and lower-cased first, so " Drum "
// is compared as "drum"; the table's id is compared as it stands and must be lower-case to match.
std::optional<ui::StemSeparationTarget> timelineStemSeparationTargetFromLalalStemId(const juce::String& stemId)
{
    const auto wanted = stemId.trim().toLowerCase();
    for (int index = 0; index < targetCount; ++index)
    {
        const auto target = static_cast<ui::StemSeparationTarget>(index);
        // Blank input is ruled out here, so it can't match a target whose service id is empty.
        if (wanted.isNotEmpty() && wanted == ui::stemSeparationLalalStemId(target))
            return target;
    }
    return std::nullopt;
}

// An empty set gives an empty JSON array, not a null, so readers can always treat the field as a
// list.
juce::var timelineStemSeparationAudioClipIdsVar(const std::set<std::uint64_t>& ids)
{
    juce::Array<juce::var> values;
    for (const auto value : ids) // a set is already ascending
        values.add(id(value));
    return juce::var(values);
}

// Here "ok" means that a record was found, not that the separation worked: a failed job still has
// "ok" true, with "failed" and "error" telling the outcome.
juce::var timelineStemSeparationJobVar(const AiStemSeparationJob& job, int modelGeneration)
{
    auto reply = mcp::json::object({ { "ok", true },
                                     { "jobId", job.jobId },
                                     { "operation", operationName },
                                     { "stem", job.stem },
                                     { "stemLabel", job.stemLabel },
                                     { "status", job.status },
                                     { "stage", job.stage },
                                     { "message", job.message },
                                     { "running", job.running },
                                     { "accepted", job.accepted },
                                     { "started", job.started },
                                     { "cancelRequested", job.cancelRequested },
                                     { "succeeded", job.succeeded },
                                     { "cancelled", job.cancelled },
                                     { "failed", job.failed },
                                     { "progress", job.progress },
                                     { "remoteProgress", job.remoteProgress },
                                     { "importBackTrack", job.importBackTrack },
                                     { "importedTrackCount", job.importedTrackCount },
                                     { "expectedGeneration", job.expectedGeneration },
                                     { "audioClipIds", timelineStemSeparationAudioClipIdsVar(job.audioClipIds) },
                                     { "sourceAudioTrackId", id(job.sourceAudioTrackId) },
                                     { "sourceAudioTrackName", job.sourceAudioTrackName },
                                     { "startTick", static_cast<juce::int64>(job.startTick) },
                                     { "endTick", static_cast<juce::int64>(job.endTick) },
                                     { "startedGeneration", job.startedGeneration },
                                     { "modelGeneration", modelGeneration },
                                     { "startedAtMs", job.startedAtMs },
                                     { "updatedAtMs", job.updatedAtMs } });
    // The pointer refers to the object that the reply itself holds, so properties set through it
    // appear in the returned value.
    auto* object = reply.getDynamicObject();
    // The finish fields are left out until a finish time is recorded, so their presence tells a
    // finished job from one still under way.
    if (job.finishedAtMs > 0)
    {
        object->setProperty("finishedGeneration", job.finishedGeneration);
        object->setProperty("finishedAtMs", job.finishedAtMs);
    }
    if (job.error.isNotEmpty())
        object->setProperty("error", job.error);
    return reply;
}

DesktopTimelineStemSeparationMcp::DesktopTimelineStemSeparationMcp(Ports portsToUse) : ports(std::move(portsToUse))
{
}

// An unknown stem id returns before anything is started. After that "ok" is true even when the
// start was turned down, so callers must read "accepted" and "started". Only the tick range and
// clip ids are taken from the request.
juce::var DesktopTimelineStemSeparationMcp::requestTimelineStemSeparationFromMcp(
    const juce::String& stemId, const runtime::TimelineBounceRenderRequest& request, bool importBackTrack,
    int expectedGeneration)
{
    const auto target = timelineStemSeparationTargetFromLalalStemId(stemId);
    if (!target.has_value())
        return mcp::json::object({ { "ok", false }, { "error", "Unknown LALAL.AI stem id: " + stemId } });

    TimelineBounceSelection selection;
    selection.startTick = request.startTick;
    selection.endTick = request.endTick;
    selection.audioClipIds = request.audioClipIds;
    const auto start = ports.separation.startTimelineStemSeparation(selection, *target, importBackTrack,
                                                                    expectedGeneration);

    const auto label = ui::stemSeparationLabel(*target);
    // Only whether a key is present goes into the reply, never the key itself.
    const bool keyConfigured = ports.licenseKey().isNotEmpty();
    // Used only when the start gave no message of its own.
    const auto fallback = keyConfigured ? "Selected " + label + " for LALAL.AI separation."
                                        : "Enter a LALAL.AI license key before separating " + label + ".";
    return mcp::json::object({ { "ok", true },
                               { "jobId", start.jobId },
                               { "modelGeneration", ports.modelGeneration() },
                               { "stem", ui::stemSeparationLalalStemId(*target) },
                               { "stemLabel", label },
                               { "audioClipIds", timelineStemSeparationAudioClipIdsVar(selection.audioClipIds) },
                               { "startTick", static_cast<juce::int64>(selection.startTick) },
                               { "endTick", static_cast<juce::int64>(selection.endTick) },
                               { "importBackTrack", importBackTrack },
                               { "expectedGeneration", expectedGeneration },
                               { "licenseKeyConfigured", keyConfigured },
                               { "processingImplemented", true },
                               { "accepted", start.accepted },
                               { "started", start.started },
                               { "status", start.message.isNotEmpty() ? start.message : fallback },
                               { "job", timelineStemSeparationJobForMcp(start.jobId) } });
}

// With one record held, an empty id means "whatever job is current". If the record is job A,
// asking for "" or A reports A, and asking for B gives "unknown" with "ok" false. With no record,
// an empty id gives an "idle" reply with "ok" true.
juce::var DesktopTimelineStemSeparationMcp::timelineStemSeparationJobForMcp(const juce::String& jobId) const
{
    const auto job = ports.separation.currentJob();
    const auto generation = ports.modelGeneration();
    if (job.has_value() && (jobId.isEmpty() || job->jobId == jobId))
        return timelineStemSeparationJobVar(*job, generation);
    if (jobId.isNotEmpty())
        return mcp::json::object({ { "ok", false },
                                   { "jobId", jobId },
                                   { "status", "unknown" },
                                   { "error", "Unknown stem separation jobId" },
                                   { "operation", operationName },
                                   { "modelGeneration", generation } });
    return mcp::json::object({ { "ok", true },
                               { "status", "idle" },
                               { "running", false },
                               { "message", "No LALAL.AI stem separation job has run in this session." },
                               { "operation", operationName },
                               { "modelGeneration", generation } });
}

juce::var DesktopTimelineStemSeparationMcp::cancelTimelineStemSeparationFromMcp(const juce::String& jobId)
{
    const auto job = ports.separation.currentJob();
    // The cancel call takes no job id, so the match is made here first. Without it, a late cancel
    // naming an earlier job would stop the one now running.
    const bool running = job.has_value() && (jobId.isEmpty() || job->jobId == jobId) && job->running;
    if (running)
        ports.separation.cancelTimelineStemSeparation();
    // Read again after the cancel, so the report reflects any change the cancel has made to the
    // record by then.
    auto reply = timelineStemSeparationJobForMcp(jobId);
    auto* object = reply.getDynamicObject();
    // Both fields are overwritten with what was seen before the cancel: they say whether this call
    // found a job to stop. A finished job that was cancelled earlier therefore gets
    // "cancelRequested" false here. Only the reply changes, not the record.
    object->setProperty("running", running);
    object->setProperty("cancelRequested", running);
    // An unknown id already carries its own error text, so the message is replaced only for idle
    // replies and jobs that have ended.
    if (!running && object->getProperty("status").toString() != "unknown")
        object->setProperty("message", "No LALAL.AI stem separation job is running.");
    return reply;
}

} // namespace nolk::desktop
