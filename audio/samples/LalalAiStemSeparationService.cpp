/*
 * Runs one stem separation as a chain of steps that share a single Run: check minutes, upload,
 * start the split, poll, collect the tracks, download. A step that returns false has already
 * written its failure into the run's result, so the chain just stops. Once the upload has given a
 * source id, a failure also asks the service to delete that source. The cancel flag can be set
 * from another thread and is looked at between requests, during waits and during downloads. Texts
 * of a started run pass through withoutKey before they reach the caller.
 */
#include "audio/samples/LalalAiStemSeparationService.h"

#include "audio/samples/LalalAiAnswerFields.h"
#include "audio/samples/StemServiceAddressRules.h"

#include <cmath>

namespace nolk::audio
{
namespace
{
using Fields = LalalAiAnswerFields;

const juce::String cancelledMessage = "LALAL.AI separation cancelled.";
const juce::String rateLimitMessage = "LALAL.AI rate limit reached. Try again in a moment.";

// A 2xx status is not enough: sendApiRequest also sets an error for an oversized or unreadable
// answer, and such a response counts as failed here.
bool succeededResponse(const LalalAiStemSeparationService::HttpResponse& response)
{
    return !response.connectionFailed && response.error.isEmpty() && response.statusCode >= 200
        && response.statusCode <= 299;
}

juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var returned below takes shared ownership of this reference-counted object, so nothing
    // has to delete it.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty(name, value);
    return juce::var(object);
}

// Body for both the check and the cancel request. The service takes a list, so one id is sent as a
// list of one.
juce::var taskIdsBody(const juce::String& taskId)
{
    return jsonObject({{"task_ids", juce::var(juce::Array<juce::var>{juce::var(taskId)})}});
}

// The match is exact and case-sensitive: "strings" selects the extra splitter preset in
// startSplit, "Strings" does not.
bool usesPhoenixSplitter(const juce::String& stem)
{
    return stem == "synthesizer" || stem == "strings" || stem == "wind";
}

LalalAiStemSeparationService::Result refusal(const juce::String& message)
{
    LalalAiStemSeparationService::Result result;
    result.message = message;
    return result;
}
} // namespace

// State of one call of separate. The request and the callback are held by reference, so a Run must
// not outlive that call. The members are filled by position there, so their order matters.
struct LalalAiStemSeparationService::Run
{
    const Request& request;
    const ProgressCallback& progress;
    juce::String apiKey;
    juce::String baseUrl;
    // Keeps the fraction that the whole-second duration in the result drops, because the minutes
    // check needs it.
    double exactDurationSeconds = 0.0;
    Result result;

    /** Takes a failure's flags and message while keeping what the run already learned. */
    void fail(const Result& failure)
    {
        // The flags are overwritten, not merged, so a step that wants an extra flag must set it
        // after calling fail. Minutes, ids and tracks stay untouched, because the clean-up
        // requests still need the task and source ids.
        result.succeeded = false;
        result.cancelled = failure.cancelled;
        result.connectionFailed = failure.connectionFailed;
        result.rateLimited = failure.rateLimited;
        result.noMinutes = failure.noMinutes;
        result.instrumentNotDetected = failure.instrumentNotDetected;
        result.httpStatus = failure.httpStatus;
        result.message = failure.message;
    }

    void fail(const juce::String& message)
    {
        fail(refusal(message));
    }
};

LalalAiStemSeparationService::LalalAiStemSeparationService() : LalalAiStemSeparationService(Options{})
{
}

LalalAiStemSeparationService::LalalAiStemSeparationService(Options chosenOptions) : options(chosenOptions)
{
    // NaN and infinity fall back to normal waits, and a negative scale becomes 0, which means no
    // waiting.
    options.waitScale = std::isfinite(options.waitScale) ? juce::jmax(0.0, options.waitScale) : 1.0;
    if (options.maximumDownloadBytes <= 0)
        options.maximumDownloadBytes = defaultMaximumDownloadBytes;
    // With at least one poll guaranteed, the polling loop cannot give up before it has asked once.
    if (options.maximumPolls <= 0)
        options.maximumPolls = defaultMaximumPolls;
}

void LalalAiStemSeparationService::cancel()
{
    cancelRequested.exchange(true);
}

void LalalAiStemSeparationService::resetCancel()
{
    // separate does not clear the flag itself. If a cancel from an earlier run is still set, the
    // next run stops right after its minutes check, so call this before starting a new one.
    cancelRequested.store(false);
}

bool LalalAiStemSeparationService::isCancelRequested() const
{
    return cancelRequested.load();
}

LalalAiStemSeparationService::Result LalalAiStemSeparationService::separate(const Request& request,
                                                                            const ProgressCallback& progress)
{
    // The checks below run before any request is sent, so a refusal here costs no minutes and
    // leaves nothing on the server.
    const auto apiKey = request.apiKey.trim();
    if (apiKey.isEmpty())
        return refusal("Enter a LALAL.AI license key first.");
    if (const auto problem = licenseKeyProblem(apiKey); problem.isNotEmpty())
        return refusal(problem);
    const auto baseUrl = normalisedApiBaseUrl(request.apiBaseUrl);
    // The rule is applied to the normalised address because the requests are built from that form.
    if (!StemServiceAddressRules::isAllowedApiBase(baseUrl))
        return refusal("LALAL.AI address must use https.");
    if (!request.sourceFile.existsAsFile())
        return refusal("Stem source WAV is not available.");
    // The folder is created only when it does not exist yet; the second test is skipped otherwise.
    if (!request.outputDirectory.isDirectory() && request.outputDirectory.createDirectory().failed())
        return refusal("Could not create the stem download folder.");

    Run run{request, progress, apiKey, baseUrl, 0.0, {}};
    // The cancel test sits between the two requests so that a run cancelled during the minutes
    // check never uploads the audio.
    if (checkMinutes(run) && !failedAsCancelled(run) && uploadSource(run))
    {
        // From here on the uploaded source is ours to remove again whenever the run fails.
        if (separateUploadedSource(run))
            run.result.succeeded = true;
        else
            deleteSourceBestEffort(run);
    }

    // Must come after the last step, since an error text taken from the service or from a parser
    // could repeat the key.
    run.result.message = withoutKey(run.result.message, apiKey);
    return run.result;
}

bool LalalAiStemSeparationService::checkMinutes(Run& run) const
{
    report(run, {Progress::checkingMinutes, "Checking LALAL.AI minutes...", 0.05, -1});
    const auto response = postJson(run.baseUrl, "/limits/minutes_left/", jsonObject({}), run.apiKey);
    // Tested before the general failure so that a rate limit gets its own fallback text; words
    // sent by the service still take precedence in failFromHttp.
    if (response.statusCode == 429)
    {
        run.fail(failFromHttp(response, rateLimitMessage));
        return false;
    }
    if (!succeededResponse(response))
    {
        run.fail(failFromHttp(response, "Could not check LALAL.AI minutes."));
        return false;
    }

    // A missing or non-numeric field is handled like an empty account. A valid number is stored
    // first, because separateUploadedSource compares it with the length of the audio.
    const auto minutes = Fields::number(Fields::property(response.json, "minutes_left"));
    if (minutes)
        run.result.minutesLeft = *minutes;
    if (!minutes || *minutes <= 0.0)
    {
        run.result.noMinutes = true;
        run.result.message = "No LALAL.AI processing minutes left.";
        return false;
    }
    return true;
}

bool LalalAiStemSeparationService::uploadSource(Run& run) const
{
    report(run, {Progress::uploading, "Uploading source WAV to LALAL.AI...", 0.12, -1});
    const auto response = postBinaryFile(run.baseUrl, "/upload/", run.request.sourceFile, run.apiKey);
    if (response.statusCode == 429)
    {
        run.fail(failFromHttp(response, rateLimitMessage));
        return false;
    }
    if (!succeededResponse(response))
    {
        run.fail(failFromHttp(response, "LALAL.AI upload failed."));
        return false;
    }

    run.result.sourceId = Fields::text(Fields::property(response.json, "id")).trim();
    // The duration is read twice: 90.7 is kept exactly for the minutes check and becomes 90 in the
    // result. A missing duration gives 0, which skips that check.
    run.exactDurationSeconds = Fields::number(Fields::property(response.json, "duration")).value_or(0.0);
    run.result.sourceDurationSeconds = Fields::integer(Fields::property(response.json, "duration"), 0);
    // Without an id the source can be neither split nor deleted, so the run ends here.
    if (run.result.sourceId.isEmpty())
    {
        run.fail("LALAL.AI upload did not return a source id.");
        return false;
    }
    return true;
}

bool LalalAiStemSeparationService::separateUploadedSource(Run& run)
{
    // The service counts minutes and the duration is in seconds. 90 seconds need 1.5 minutes: with
    // 1.5 left the run goes on, with 1.4 left it stops. The 0.001 absorbs rounding.
    if (run.exactDurationSeconds > 0.0 && run.exactDurationSeconds / 60.0 > run.result.minutesLeft + 0.001)
    {
        run.result.noMinutes = true;
        run.result.message = "LALAL.AI minutes left are not enough for this selection.";
        return false;
    }
    if (isCancelRequested())
        return failCancelled(run);

    // Filled by pollUntilFinished and read by collectTracks; the chain below stops at the first
    // step that returns false.
    juce::var task;
    return startSplit(run) && pollUntilFinished(run, task) && collectTracks(run, task) && downloadTracks(run);
}

bool LalalAiStemSeparationService::startSplit(Run& run) const
{
    report(run, {Progress::startingSplit, "Starting LALAL.AI stem separation...", 0.2, -1});

    // Ownership passes to the var built for the request body below.
    auto* presets = new juce::DynamicObject();
    presets->setProperty("stem", run.request.stem);
    presets->setProperty("encoder_format", "wav");
    presets->setProperty("extraction_level", "deep_extraction");
    if (usesPhoenixSplitter(run.request.stem))
        presets->setProperty("splitter", "phoenix");
    // Each start carries a new random key, so a second run is not sent under the key of the first.
    const auto body = jsonObject({{"source_id", run.result.sourceId},
                                  {"presets", juce::var(presets)},
                                  {"idempotency_key", juce::Uuid().toString()}});

    const auto response = postJson(run.baseUrl, "/split/stem_separator/", body, run.apiKey);
    if (response.statusCode == 429)
    {
        run.fail(failFromHttp(response, rateLimitMessage));
        return false;
    }
    if (!succeededResponse(response))
    {
        auto failure = failFromHttp(response, "LALAL.AI could not start stem separation.");
        // Replaces the flag from failFromHttp with one judged only by the code and message in the
        // JSON answer, leaving out errors set by the request layer.
        failure.noMinutes = isNoMinutesError(Fields::text(Fields::property(response.json, "code")),
                                             responseErrorMessage(response.json));
        run.fail(failure);
        return false;
    }

    run.result.taskId = Fields::text(Fields::property(response.json, "task_id")).trim();
    if (run.result.taskId.isEmpty())
    {
        run.fail("LALAL.AI split did not return a task id.");
        return false;
    }
    return true;
}

bool LalalAiStemSeparationService::pollUntilFinished(Run& run, juce::var& task)
{
    // Asks the service to stop the task before marking the run, and returns false so that callers
    // can return it directly.
    const auto cancelDuringPolling = [&] {
        cancelTaskBestEffort(run);
        return failCancelled(run);
    };

    for (int poll = 0; poll < options.maximumPolls; ++poll)
    {
        if (isCancelRequested())
            return cancelDuringPolling();

        const auto response = postJson(run.baseUrl, "/check/", taskIdsBody(run.result.taskId), run.apiKey);
        // A rate-limited check is not a failure. It waits twice as long as a normal round, but
        // still uses up one of the allowed polls.
        if (response.statusCode == 429)
        {
            report(run, {Progress::polling, "LALAL.AI rate limit. Waiting before next check...", 0.35, -1});
            if (!waitForCancelOrTimeout(rateLimitWaitMs))
                return cancelDuringPolling();
            continue;
        }
        if (!succeededResponse(response))
        {
            run.fail(failFromHttp(response, "Could not check LALAL.AI task status."));
            return false;
        }

        // The answer holds an object keyed by task id, so the state is looked up under our own id.
        const auto taskState = Fields::property(Fields::property(response.json, "result"), run.result.taskId);
        if (!taskState.isObject())
        {
            run.fail("LALAL.AI check response did not include this task.");
            return false;
        }

        // Every status other than "progress" ends the polling, errors and unknown ones included;
        // collectTracks decides what they mean.
        if (Fields::text(Fields::property(taskState, "status")) != "progress")
        {
            task = taskState;
            return true;
        }

        const int percent = Fields::integer(Fields::property(taskState, "progress"), -1);
        // Polling fills the bar from 0.25 to 0.80: 40 percent gives 0.25 + 0.55 * 0.4 = 0.47. A
        // missing percentage stays at 0.25, and values above 100 are capped.
        const double fraction = percent < 0 ? 0.25 : 0.25 + 0.55 * juce::jmin(percent / 100.0, 1.0);
        report(run, {Progress::polling,
                     "LALAL.AI processing " + run.request.stemLabel + ": " + juce::String(percent) + "%", fraction,
                     percent});
        if (!waitForCancelOrTimeout(progressWaitMs))
            return cancelDuringPolling();
    }

    // Reached when the polls run out. With the defaults that is 720 waits of 2.6 seconds, about 31
    // minutes plus the time of the requests. The task is cancelled so that it is not left running.
    cancelTaskBestEffort(run);
    run.fail("LALAL.AI task timed out.");
    return false;
}

bool LalalAiStemSeparationService::collectTracks(Run& run, const juce::var& task) const
{
    const auto status = Fields::text(Fields::property(task, "status"));
    if (status == "cancelled")
        return failCancelled(run);

    if (status == "error" || status == "server_error")
    {
        const auto error = Fields::property(task, "error");
        // The error may be plain text or an object. An object's detail is wrapped again under the
        // same name, which gives responseErrorMessage the shape of a whole answer.
        auto message = error.isString() ? error.toString()
                                        : responseErrorMessage(jsonObject({{"detail", Fields::property(error, "detail")}}));
        if (message.trim().isEmpty())
            message = status == "server_error" ? "LALAL.AI server error." : "LALAL.AI stem separation failed.";
        const auto code = Fields::text(Fields::property(error, "code"));
        run.fail(message);
        // Set after fail, which has just cleared both flags.
        run.result.instrumentNotDetected = isInstrumentNotDetectedError(code, message);
        run.result.noMinutes = isNoMinutesError(code, message);
        return false;
    }

    if (status != "success")
    {
        run.fail("LALAL.AI returned unknown task status: " + status);
        return false;
    }

    // getArray returns null for anything but an array, so a missing or misshapen list ends in the
    // same failure as an empty one.
    const auto* entries = Fields::property(Fields::property(task, "result"), "tracks").getArray();
    if (entries == nullptr || entries->isEmpty())
    {
        run.fail("LALAL.AI did not return separated tracks.");
        run.result.instrumentNotDetected = true;
        return false;
    }

    bool anyStem = false;
    std::vector<Track> kept;
    for (const auto& entry : *entries)
    {
        if (!entry.isObject())
            continue;
        Track track;
        track.type = Fields::text(Fields::property(entry, "type"));
        track.label = Fields::text(Fields::property(entry, "label"));
        track.url = Fields::text(Fields::property(entry, "url"));
        anyStem = anyStem || track.type == "stem";
        // An entry without an address is dropped, as downloadTracks would have nothing to fetch.
        if (track.url.isNotEmpty())
            kept.push_back(std::move(track));
    }
    if (!anyStem)
    {
        run.fail("LALAL.AI did not detect " + run.request.stemLabel + " in this audio.");
        run.result.instrumentNotDetected = true;
        return false;
    }
    run.result.tracks = std::move(kept);
    return true;
}

bool LalalAiStemSeparationService::downloadTracks(Run& run) const
{
    report(run, {Progress::downloading, "Downloading separated LALAL.AI tracks...", 0.84, -1});
    auto& tracks = run.result.tracks;
    const int count = static_cast<int>(tracks.size());
    for (int index = 1; index <= count; ++index)
    {
        if (isCancelRequested())
            return failCancelled(run);

        auto& track = tracks[static_cast<size_t>(index - 1)];
        // The label is preferred, then the type, then a numbered name such as "track-2".
        auto name = safeFileStem(track.label.trim().isNotEmpty() ? track.label : track.type);
        if (name.isEmpty())
            name = "track-" + juce::String(index);
        // Picks a name not yet in use, so existing files are kept and two tracks with the same
        // label do not overwrite each other.
        const auto target = run.request.outputDirectory.getNonexistentChildFile("lalal-" + name, ".wav", true);

        juce::String error;
        if (!downloadTrack(track.url, run.baseUrl, target, error))
        {
            run.fail(error.isEmpty() ? juce::String("Could not download LALAL.AI result.") : error);
            // Set after fail, which clears it. downloadTrack reports a cancel only through its
            // text, so the word is matched as well as the flag.
            run.result.cancelled = isCancelRequested() || error.containsIgnoreCase("cancelled");
            return false;
        }
        track.file = target;
        // Downloads fill the bar from 0.84 to 0.96: the first of two tracks gives 0.90.
        // Multiplying by 0.12 first keeps the division out of integer arithmetic.
        report(run, {Progress::downloading,
                     "Downloaded " + juce::String(index) + " / " + juce::String(count) + " LALAL.AI tracks",
                     0.84 + 0.12 * index / count, -1});
    }
    return true;
}

bool LalalAiStemSeparationService::failedAsCancelled(Run& run) const
{
    if (!isCancelRequested())
        return false;
    failCancelled(run);
    return true;
}

bool LalalAiStemSeparationService::failCancelled(Run& run) const
{
    // Has to come before the next line, because fail resets the cancelled flag.
    run.fail(cancelledMessage);
    run.result.cancelled = true;
    return false;
}

bool LalalAiStemSeparationService::waitForCancelOrTimeout(int milliseconds) const
{
    // Sleeps in slices of at most 100 ms so that a cancel is noticed quickly: 260 ms becomes 100,
    // 100 and 60. With a scale of 0 the loop is skipped and only the flag decides the result.
    int remaining = juce::roundToInt(milliseconds * options.waitScale);
    while (remaining > 0)
    {
        if (isCancelRequested())
            return false;
        const int step = juce::jmin(100, remaining);
        juce::Thread::sleep(step);
        remaining -= step;
    }
    return !isCancelRequested();
}

void LalalAiStemSeparationService::cancelTaskBestEffort(Run& run)
{
    if (run.result.taskId.trim().isEmpty())
        return;
    report(run, {Progress::cancelling, "Cancelling LALAL.AI task...", -1.0, -1});
    // The response is ignored on purpose, so the run keeps the failure that led here.
    postJson(run.baseUrl, "/cancel/", taskIdsBody(run.result.taskId), run.apiKey);
}

void LalalAiStemSeparationService::deleteSourceBestEffort(Run& run)
{
    if (run.result.sourceId.trim().isEmpty())
        return;
    report(run, {Progress::deleting, "Deleting LALAL.AI remote source...", -1.0, -1});
    // The address and key go in as the caller gave them, since deleteSource trims and normalises
    // them itself. Its result is dropped so that it cannot hide the original failure.
    deleteSource(run.request.apiBaseUrl, run.request.apiKey, run.result.sourceId);
}

void LalalAiStemSeparationService::report(Run& run, const Progress& progress) const
{
    // Calling an empty std::function would throw, so a caller may pass no callback at all.
    if (!run.progress)
        return;
    auto shown = progress;
    shown.message = withoutKey(shown.message, run.apiKey);
    run.progress(shown);
}
} // namespace nolk::audio
