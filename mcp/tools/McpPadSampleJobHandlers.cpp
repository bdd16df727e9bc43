/*
 * Starts sample edits that the project session finishes later, and reports on them. The five job
 * tools differ only in their words and in the session request they make; padJob does the rest. It
 * checks the arguments, begins a job that holds the undo gesture, passes the session a completion
 * and turns the request code into a started or refused record. A started job ends when the session
 * calls that completion, and getJobStatus reads its record by id. The BPM setter creates no job
 * and edits within the call.
 */
#include "mcp/tools/McpPadSampleJobHandlers.h"

#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpGestureHoldingJob.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpPadAddress.h"
#include "runtime/EnginePadSampleEdits.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;
using desktop::McpJobCompletion;

namespace
{
// Shared by the four tools that rewrite the sample. Its place in their tables differs: code 2 for
// truncate, normalize and stretch, code 1 for resample.
constexpr const char* alreadyRunning = "A destructive edit is already running for this pad";

// What the tool writes for a request code other than 0 (code 1 at index 0).
struct Refusal
{
    // "succeeded" is used where there was nothing to do, so the caller sees a finished job rather
    // than an error.
    const char* status;
    const char* message;
};
using Refusals = std::array<Refusal, 3>;

// The words one job tool writes into its record and step.
struct PadJobWords
{
    // These are plain pointers, copied into the handler and read on later calls, so they must
    // point to string literals or other text that lives as long as the handler.
    const char* operation;
    const char* stepVerb; // "TRUNCATE SAMPLE for", ...
    const char* defaultMessage;
    Refusals refusals;
};

// Answers the id rather than the pad, because the id stays usable after the session replaces the
// pad object.
domain::PadTrackId requireSampledPadId(const DesktopMcpService& service, const McpPadAddress& address)
{
    const auto& pad = service.requirePad(address.groupIndex, address.padIndex);
    if (pad.audioSampleSource() == nullptr)
        throw ToolError("Pad has no sample; assign one first");
    return pad.id();
}

// What a request needs to start one job.
struct PadJobStart
{
    // Makes this struct fit for use only during the request; whatever must last until the job ends
    // is copied out by sessionCompletion.
    runtime::ProjectSession& session;
    domain::PadTrackId pad;
    McpJobCompletion completion;
    juce::String defaultMessage;
    // The session keeps a plain pointer to the engine view until it calls the completion, so
    // the completion owns the view.
    std::shared_ptr<runtime::EnginePadSampleEdits> engineView;
    double targetBeats = 0.0;

    // The pointer stays valid only while some copy of engineView lives. A request that passes it
    // on must also pass sessionCompletion, which holds such a copy.
    runtime::EnginePadSampleEdits* engine() const noexcept { return engineView.get(); }

    // The session's completion: the job ends "succeeded", "discarded" or "failed", with the
    // session's text or else the tool's own.
    template <typename Completion>
    std::function<void(Completion)> sessionCompletion() const
    {
        // Captures copies instead of this, because the PadJobStart is a local of the handler and
        // is gone once the handler has answered. The view is never read here; capturing it is what
        // keeps the engine view alive, so it must not be dropped as unused.
        return [completion = completion, defaultMessage = defaultMessage, view = engineView](Completion finished) {
            // Any status other than succeeded or discarded is reported as "failed", including one
            // added to the enumeration later.
            const auto* status = finished.status == runtime::PadSampleJobStatus::succeeded   ? "succeeded"
                                 : finished.status == runtime::PadSampleJobStatus::discarded ? "discarded"
                                                                                            : "failed";
            completion(status, finished.message.isNotEmpty() ? finished.message : defaultMessage);
        };
    }
};

// Hands the session the job and answers its request code.
using PadJobRequest = std::function<int(const PadJobStart& start)>;

enum class TargetBeats
{
    none,
    read
};

// Builds the handler for one job tool. The words and the request are stored in the handler by
// value because it runs long after this function returns; the service is held by reference and
// must outlive it.
ToolHandler padJob(DesktopMcpService& service, PadJobWords words, PadJobRequest request,
                   TargetBeats targetBeats = TargetBeats::none)
{
    return [&service, words, request = std::move(request), targetBeats](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        // All checks that can throw, here and for the beats below, come before the job begins, so
        // a bad call leaves no job record and no held gesture.
        const auto padId = requireSampledPadId(service, address);
        const auto target = address.label();
        auto stepName = juce::String(words.stepVerb) + " " + target;
        auto beats = 0.0;
        if (targetBeats == TargetBeats::read)
        {
            // Two decimals are written into the step name, so 4 adds " to 4.00 beats", while the
            // request gets the unrounded value.
            beats = requireDouble(arguments, "targetBeats", 0.25, 256.0);
            stepName << " to " << juce::String(beats, 2) << " beats";
        }

        // The job must exist before the request is made, because its completion is part of what
        // the session receives.
        auto job = desktop::McpGestureHoldingJob::begin(service, stepName, words.operation, target);
        // Filled by position, so the order here has to follow the fields of PadJobStart.
        const PadJobStart start { service.projectSession(),
                                  padId,
                                  job.completion(),
                                  words.defaultMessage,
                                  std::make_shared<runtime::EnginePadSampleEdits>(service.audioEngine()),
                                  beats };
        const auto code = request(start);
        if (code == 0)
            return job.startedResult();

        // Code 2 picks index 1. A code above 3 is clamped, so 5 picks index 2 and at() doesn't
        // throw.
        const auto& refusal = words.refusals.at(static_cast<size_t>(std::clamp(code, 1, 3) - 1));
        return job.refusedResult(refusal.status, refusal.message);
    };
}

} // namespace

// Request code 1, nothing to truncate, ends the job as "succeeded"; codes 2 and 3 end it as
// "rejected".
ToolHandler truncatePad(DesktopMcpService& service)
{
    const PadJobWords words { "truncate_pad", "TRUNCATE SAMPLE for", "TRUNCATE completed",
                              { { { "succeeded", "Nothing to truncate" },
                                  { "rejected", alreadyRunning },
                                  { "rejected", "Pad is not eligible for truncate" } } } };
    return padJob(service, words, [](const PadJobStart& start) {
        return static_cast<int>(start.session.requestPadSampleTruncate(
            start.pad, start.engine(), start.sessionCompletion<runtime::PadTruncateCompletion>()));
    });
}

ToolHandler normalizePad(DesktopMcpService& service)
{
    const PadJobWords words { "normalize_pad", "NORMALIZE SAMPLE for", "NORMALIZE completed",
                              { { { "succeeded", "Nothing to normalize" },
                                  { "rejected", alreadyRunning },
                                  { "rejected", "Pad is not eligible for normalize" } } } };
    return padJob(service, words, [](const PadJobStart& start) {
        return static_cast<int>(start.session.requestPadSampleNormalize(
            start.pad, start.engine(), start.sessionCompletion<runtime::PadNormalizeCompletion>()));
    });
}

ToolHandler analyzePadSample(DesktopMcpService& service)
{
    // The request answers only codes 1 and 2.
    const PadJobWords words { "analyze_pad_sample", "Analyze sample for", "ANALYZE completed",
                              { { { "rejected", "A sample edit is already running for this pad" },
                                  { "rejected", "Pad is not eligible for analyze" },
                                  { "rejected", "Pad is not eligible for analyze" } } } };
    // Passes no engine view, unlike the other four requests. The completion still carries the one
    // padJob made.
    return padJob(service, words, [](const PadJobStart& start) {
        return static_cast<int>(
            start.session.requestPadSampleAnalyze(start.pad, start.sessionCompletion<runtime::PadAnalyzeCompletion>()));
    });
}

// Has no "nothing to do" code, so the refusals move up by one: 1 is a running edit and 2 an
// ineligible pad. The table needs three entries, so the last repeats the second.
ToolHandler resamplePad(DesktopMcpService& service)
{
    const PadJobWords words { "resample_pad", "RESAMPLE SAMPLE for", "RESAMPLE completed",
                              { { { "rejected", alreadyRunning },
                                  { "rejected", "Pad is not eligible for resample" },
                                  { "rejected", "Pad is not eligible for resample" } } } };
    return padJob(service, words, [](const PadJobStart& start) {
        return static_cast<int>(start.session.requestPadSampleResample(
            start.pad, start.engine(), start.sessionCompletion<runtime::PadResampleCompletion>()));
    });
}

ToolHandler stretchPad(DesktopMcpService& service)
{
    const PadJobWords words { "stretch_pad", "STRETCH SAMPLE for", "STRETCH completed",
                              { { { "succeeded", "No change" },
                                  { "rejected", alreadyRunning },
                                  { "rejected", "Pad is not eligible for stretch" } } } };
    return padJob(
        service, words,
        [](const PadJobStart& start) {
            // The beats were read and range-checked by padJob because of the TargetBeats::read
            // argument; without it this would send the initial 0.0.
            return static_cast<int>(start.session.requestPadSampleStretch(
                start.pad, start.engine(), runtime::PadStretchRequest { start.targetBeats },
                start.sessionCompletion<runtime::PadStretchCompletion>()));
        },
        TargetBeats::read);
}

juce::String stepBpmText(double bpm)
{
    // Within 0.05 of a whole number a single decimal would end in ".0", as 120.04 would give
    // "120.0", so such tempos use the other formatter. 99.5 is 0.5 away and is written "99.5".
    if (std::abs(bpm - std::round(bpm)) < 0.05)
        return formatReaderBound(bpm);
    return juce::String(bpm, 1);
}

ToolHandler setPadSampleBpm(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto address = requirePadAddress(arguments);
        const auto bpm = requireDouble(arguments, "bpm", 20.0, 320.0);
        // Looked up after the tempo is read, so a bad "bpm" is reported ahead of a missing sample.
        const auto padId = requireSampledPadId(service, address);

        // Its own step like every other edit: refused while a job holds the gesture.
        const auto stepName = "Change BPM to " + stepBpmText(bpm) + " for "
                              + address.label();
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            if (! service.projectSession().setPadSampleAnalysisBpm(padId, bpm))
                throw ToolError("Pad sample BPM change was rejected");
            return service.padResult(address.groupIndex, address.padIndex);
        });
    };
}

ToolHandler getJobStatus(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        // No generation is asked for, so a job can still be polled after the project has changed.
        return service.asyncJobResult(requireString(arguments, "jobId"));
    };
}

} // namespace nolk::mcp::handlers
