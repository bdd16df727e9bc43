// Whole runs of the stem-separation client against the fake web service on 127.0.0.1.
#include "StemServiceFixture.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>

namespace nolk::audio::test
{
namespace
{
// Wraps the given text as the state of task-1, the task id that a successful run reports. The
// argument is pasted in unquoted, so it must be a complete JSON value; the closing braces end the
// result object and the whole answer.
ScriptedAnswer checkWithTask(const std::string& taskFields)
{
    return ScriptedAnswer::json(R"({"status": "success", "result": {"task-1": )" + taskFields + "}}");
}

// The percentage goes out as given, without clamping, so a test can also send a value such as 150.
ScriptedAnswer checkInProgress(int percent)
{
    return checkWithTask(R"({"status": "progress", "progress": )" + std::to_string(percent) + "}");
}

// The word success appears at the task level here, with the track list one result object deeper.
// The argument must be the text of a JSON array, and "[]" stands for a finished task without
// tracks.
ScriptedAnswer checkWithTracks(const std::string& tracks)
{
    return checkWithTask(R"({"status": "success", "result": {"tracks": )" + tracks + "}}");
}

// An empty string passes too, since it holds no other character, so callers must check the length
// as well.
bool isLowerHex(const juce::String& text)
{
    return text.containsOnly("0123456789abcdef");
}

using StemServiceRunTest = StemServiceFixture;

// These conditions are checked before the first progress report and the first request. The result
// therefore carries a sentence and nothing else: no flag is set, the status stays 0 and the
// progress list stays empty.
TEST_F(StemServiceRunTest, EarlyRefusalsCarryOnlyTheirMessageAndMakeNoRequest)
{
    // A plain file cannot have children, so asking for a folder named stems below it makes folder
    // creation fail on every run.
    const auto blockingFile = workFolder.getChildFile("plain-file");
    ASSERT_TRUE(blockingFile.replaceWithText("x"));

    struct Case
    {
        const char* name;
        Service::Request request;
        const char* message;
    };
    // Bases that fail the https rule are written so that, were they wrongly accepted, the
    // request would still stay on this machine.
    const Case cases[] = {
        {"blank key", {server.baseUrl(), "   ", sourceFile, outputFolder, "vocals", "VOCAL"},
         "Enter a LALAL.AI license key first."},
        {"key with a line break", {server.baseUrl(), "abc\r\nX-Other: 1", sourceFile, outputFolder, "vocals", "VOCAL"},
         "The LALAL.AI license key contains invalid characters."},
        {"another scheme",
         {"ftp://127.0.0.1:" + juce::String(server.port()) + "/api/v1", testKey, sourceFile, outputFolder, "vocals",
          "VOCAL"},
         "LALAL.AI address must use https."},
        {"file address", {"file:///tmp/api", testKey, sourceFile, outputFolder, "vocals", "VOCAL"},
         "LALAL.AI address must use https."},
        {"missing WAV",
         {server.baseUrl(), testKey, workFolder.getChildFile("missing.wav"), outputFolder, "vocals", "VOCAL"},
         "Stem source WAV is not available."},
        {"folder that cannot be made",
         {server.baseUrl(), testKey, sourceFile, blockingFile.getChildFile("stems"), "vocals", "VOCAL"},
         "Could not create the stem download folder."},
    };

    for (const auto& testCase : cases)
    {
        const auto result = run(testCase.request);
        EXPECT_EQ(result.message, testCase.message) << testCase.name;
        EXPECT_FALSE(result.succeeded || result.cancelled || result.connectionFailed || result.rateLimited
                     || result.noMinutes || result.instrumentNotDetected)
            << testCase.name;
        EXPECT_EQ(result.httpStatus, 0) << testCase.name;
        EXPECT_TRUE(progress.empty()) << testCase.name;
    }
    // The server is asked once after the loop, so a request sent by any of the cases would show up
    // here.
    EXPECT_TRUE(server.requests().empty());
}

// The full path of a run without trouble: minutes, upload, split, polling, then one download per
// track. It pins the result fields, the exact request order and the exact progress reports, so a
// new step or a reworded message has to be entered here too.
TEST_F(StemServiceRunTest, SuccessfulRunDownloadsEveryTrackAndReportsEachStage)
{
    // Only the first check gets this answer. The next one falls through to the server's default, a
    // finished task, which is why the check path appears twice in the expected list.
    server.script(api("/check/"), {checkInProgress(40)});

    const auto result = run();

    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_DOUBLE_EQ(result.minutesLeft, 100.5);
    EXPECT_EQ(result.sourceDurationSeconds, 30);
    EXPECT_EQ(result.sourceId, "source-1");
    EXPECT_EQ(result.taskId, "task-1");

    ASSERT_EQ(result.tracks.size(), 2u);
    EXPECT_EQ(result.tracks[0].type, "stem");
    EXPECT_EQ(result.tracks[0].label, "Vocal / Lead");
    // The file name is built from the label, where the blank, slash and blank of "Vocal / Lead"
    // shrink to a single underscore, with lalal- put in front.
    EXPECT_EQ(result.tracks[0].file, outputFolder.getChildFile("lalal-Vocal_Lead.wav"));
    EXPECT_EQ(result.tracks[1].file, outputFolder.getChildFile("lalal-back.wav"));
    EXPECT_EQ(result.tracks[0].file.getSize(), 3000);
    EXPECT_EQ(result.tracks[1].file.getSize(), 5000);

    // The remote source stays for the caller, who deletes it after importing the stems.
    const std::vector<std::string> expectedPaths = {api("/limits/minutes_left/"), api("/upload/"),
                                                    api("/split/stem_separator/"), api("/check/"), api("/check/"),
                                                    "/files/stem.wav", "/files/back.wav"};
    // Whole lists are compared, so a repeated, missing or reordered request fails, and so does a
    // delete sent by the run itself.
    EXPECT_EQ(server.paths(), expectedPaths);

    struct Expected
    {
        int stage;
        const char* message;
        double fraction;
        int percent;
    };
    // Processing fills the bar from 0.25 to 0.80, so 40% gives 0.25 + 0.55 * 0.4 = 0.47. The two
    // downloads then add 0.06 each, from 0.84 to 0.96. A percent of -1 marks a report without a
    // percentage, and the check that finds the task finished adds no processing report.
    const Expected expectedProgress[] = {
        {0, "Checking LALAL.AI minutes...", 0.05, -1},
        {1, "Uploading source WAV to LALAL.AI...", 0.12, -1},
        {2, "Starting LALAL.AI stem separation...", 0.2, -1},
        {3, "LALAL.AI processing VOCAL: 40%", 0.25 + 0.55 * 0.4, 40},
        {4, "Downloading separated LALAL.AI tracks...", 0.84, -1},
        {4, "Downloaded 1 / 2 LALAL.AI tracks", 0.90, -1},
        {4, "Downloaded 2 / 2 LALAL.AI tracks", 0.96, -1},
    };
    // The loop below indexes both arrays with the same counter, so the test must stop here if
    // their lengths differ.
    ASSERT_EQ(progress.size(), std::size(expectedProgress));
    for (size_t i = 0; i < progress.size(); ++i)
    {
        EXPECT_EQ(progress[i].stage, expectedProgress[i].stage) << i;
        EXPECT_EQ(progress[i].message, expectedProgress[i].message) << i;
        EXPECT_NEAR(progress[i].fraction, expectedProgress[i].fraction, 1e-9) << i;
        EXPECT_EQ(progress[i].percent, expectedProgress[i].percent) << i;
    }
}

// Callers may touch their own state in the progress callback without locking only if it runs on
// the thread that called separate and stays silent once separate has returned. The callback counts
// each breach of either rule.
TEST_F(StemServiceRunTest, ProgressArrivesOnTheCallingThreadAndNeverAfterTheRunReturns)
{
    server.script(api("/check/"), {checkInProgress(10), checkInProgress(150)});
    std::atomic<bool> returned{false};
    std::atomic<int> lateReports{0};
    std::atomic<int> foreignThreadReports{0};
    std::vector<Service::Progress> seen;
    const auto caller = std::this_thread::get_id();

    // The service lives in a pointer so that the test can destroy it before reading the counters.
    // A report sent during the teardown would then still be counted as late.
    auto ownService = std::make_unique<Service>(fastOptions());
    const auto result = ownService->separate(request(), [&](const Service::Progress& step) {
        if (returned)
            ++lateReports;
        if (std::this_thread::get_id() != caller)
            ++foreignThreadReports;
        seen.push_back(step);
    });
    returned = true;
    ownService.reset(); // anything the run left behind has ended by now

    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(lateReports, 0);
    EXPECT_EQ(foreignThreadReports, 0);
    // The minutes, upload and split reports take indices 0 to 2 and the 10% report index 3, which
    // puts the 150% report at index 4.
    ASSERT_GE(seen.size(), 5u);
    // Percentages above 100 do not push the bar past the processing stage.
    EXPECT_EQ(seen[4].message, "LALAL.AI processing VOCAL: 150%");
    // The fraction is worked out from a percentage held at 100, so it is 0.25 + 0.55 = 0.8, while
    // the message above still shows the 150 that the service sent.
    EXPECT_DOUBLE_EQ(seen[4].fraction, 0.8);
}

// Fixes what goes over the wire for each kind of request. The service reads these bodies and
// headers, so a change here is a change of protocol and not just of wording.
TEST_F(StemServiceRunTest, RequestsSendTheDocumentedBodies)
{
    ASSERT_TRUE(run().succeeded);

    const auto minutes = server.requestsTo(api("/limits/minutes_left/"));
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_EQ(minutes[0].method, "POST");
    EXPECT_TRUE(minutes[0].json().isObject());
    // The minutes request has nothing to say but still sends an empty JSON object rather than an
    // empty body.
    EXPECT_EQ(minutes[0].json().getDynamicObject()->getProperties().size(), 0);

    const auto upload = server.requestsTo(api("/upload/"));
    ASSERT_EQ(upload.size(), 1u);
    // The upload body is the bare bytes of the WAV, with no multipart wrapping. The file name
    // travels only in the Content-Disposition header, quoted because it contains a blank.
    EXPECT_EQ(upload[0].body, smallWavBytes(2048));
    EXPECT_EQ(upload[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(upload[0].header("Content-Disposition"), "attachment; filename=\"pad source.wav\"");

    const auto check = server.requestsTo(api("/check/"));
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(juce::JSON::toString(check[0].json(), true), R"({"task_ids": ["task-1"]})");

    for (const auto& request : server.requests())
    {
        // Searching backwards from position 0 can match only at the start, so this tells whether
        // the path begins with /files/.
        const bool isDownload = request.path.rfind("/files/", 0) == 0;
        EXPECT_EQ(request.method, isDownload ? "GET" : "POST") << request.path;
        // The license key belongs to the API calls alone. Track addresses are taken from the check
        // answer, so a download must go out without the key.
        EXPECT_EQ(request.hasHeader("X-License-Key"), !isDownload) << request.path;
        if (isDownload)
        {
            EXPECT_NE(request.header("Accept"), "application/json") << request.path;
        }
        else
        {
            EXPECT_EQ(request.header("X-License-Key"), testKey) << request.path;
            EXPECT_EQ(request.header("Accept"), "application/json") << request.path;
        }
        // The upload is left out because its content type is the binary one checked above; the
        // other API calls all send JSON.
        if (!isDownload && request.path != api("/upload/"))
        {
            EXPECT_EQ(request.header("Content-Type"), "application/json") << request.path;
        }
    }
}

// The splitter field is sent only for synthesizer, strings and wind. For the other six stems it
// must be absent altogether, not present with an empty value, and hasProperty can tell those two
// apart.
TEST_F(StemServiceRunTest, SplitRequestNamesTheStemAndChoosesTheSplitterByStem)
{
    const std::pair<const char*, bool> stems[] = {
        {"vocals", false}, {"drum", false},       {"bass", false},  {"piano", false},
        {"electric_guitar", false}, {"acoustic_guitar", false}, {"synthesizer", true}, {"strings", true},
        {"wind", true},
    };
    for (const auto& [stem, usesPhoenix] : stems)
    {
        ASSERT_TRUE(run(request(stem, "LABEL")).succeeded) << stem;
        // The server keeps the requests of all runs, so the last split in the list belongs to the
        // run just made.
        const auto splits = server.requestsTo(api("/split/stem_separator/"));
        ASSERT_FALSE(splits.empty());
        const auto body = splits.back().json();
        EXPECT_EQ(body["source_id"].toString(), "source-1");
        const auto presets = body["presets"];
        EXPECT_EQ(presets["stem"].toString(), stem);
        EXPECT_EQ(presets["encoder_format"].toString(), "wav");
        EXPECT_EQ(presets["extraction_level"].toString(), "deep_extraction");
        EXPECT_EQ(presets.hasProperty("splitter"), usesPhoenix) << stem;
        if (usesPhoenix)
        {
            EXPECT_EQ(presets["splitter"].toString(), "phoenix");
        }
        const auto key = body["idempotency_key"].toString();
        EXPECT_EQ(key.length(), 32) << key;
        EXPECT_TRUE(isLowerHex(key)) << key;
    }

    const auto splits = server.requestsTo(api("/split/stem_separator/"));
    // Each run needs a fresh key. A service that honours idempotency keys would take a repeated
    // one for a resend of the earlier request and start no new job.
    EXPECT_NE(splits[0].json()["idempotency_key"].toString(), splits[1].json()["idempotency_key"].toString());
}

// Only a positive JSON number lets the run go on. Zero, a negative value, a missing field, the
// string "5", null and an array in place of the object all count as no minutes, so an odd answer
// never leads to an upload.
TEST_F(StemServiceRunTest, MissingOrEmptyMinutesStopBeforeTheUpload)
{
    const char* answers[] = {R"({"minutes_left": 0})", R"({"minutes_left": -2.5})", R"({"other": 1})",
                             R"({"minutes_left": "5"})", R"({"minutes_left": null})", R"([5])"};
    for (const char* answer : answers)
    {
        server.script(api("/limits/minutes_left/"), {ScriptedAnswer::json(answer)});
        const auto result = run();
        EXPECT_TRUE(result.noMinutes) << answer;
        EXPECT_FALSE(result.succeeded) << answer;
        EXPECT_EQ(result.message, "No LALAL.AI processing minutes left.") << answer;
    }
    EXPECT_TRUE(server.requestsTo(api("/upload/")).empty());
}

// The length is known only from the upload's answer, so this refusal comes after the source is
// already on the service and the run has to delete it again. One minute covers 60 seconds: 61 is
// refused, and exactly 60 still fits.
TEST_F(StemServiceRunTest, UploadLongerThanTheMinutesLeftIsRefusedAndItsSourceDeleted)
{
    // Set as the default, the single minute holds for both runs below, while each scripted upload
    // answer is used up by one run.
    server.setDefault(api("/limits/minutes_left/"), ScriptedAnswer::json(R"({"minutes_left": 1.0})"));
    server.script(api("/upload/"), {ScriptedAnswer::json(R"({"id": "long-source", "duration": 61})")});

    const auto refused = run();
    EXPECT_TRUE(refused.noMinutes);
    EXPECT_EQ(refused.message, "LALAL.AI minutes left are not enough for this selection.");
    EXPECT_EQ(refused.sourceId, "long-source");
    EXPECT_TRUE(server.requestsTo(api("/split/stem_separator/")).empty());
    const auto deletes = server.requestsTo(api("/delete/"));
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(juce::JSON::toString(deletes[0].json(), true), R"({"source_id": "long-source"})");
    // Deleting the source is the last thing reported. Its fraction of -1 gives the progress bar no
    // position.
    EXPECT_EQ(progress.back().stage, 6);
    EXPECT_EQ(progress.back().message, "Deleting LALAL.AI remote source...");
    EXPECT_EQ(progress.back().fraction, -1.0);

    server.script(api("/upload/"), {ScriptedAnswer::json(R"({"id": "exact-source", "duration": 60})")});
    const auto fits = run();
    EXPECT_TRUE(fits.succeeded) << fits.message;
    EXPECT_EQ(fits.sourceDurationSeconds, 60);
}

// A 429 on one of these three calls ends the run at once, unlike one on the check call, which is
// waited out. Whether a delete follows depends only on whether the upload had already returned a
// source id.
TEST_F(StemServiceRunTest, RateLimitsEndTheRunWithTheirStatusAndStillDeleteAnUploadedSource)
{
    struct Case
    {
        std::string path;
        bool uploaded;
    };
    const Case cases[] = {
        {api("/limits/minutes_left/"), false},
        {api("/upload/"), false},
        {api("/split/stem_separator/"), true},
    };
    for (const auto& testCase : cases)
    {
        // The server's record grows over the cases, so the deletes of one run are found as a
        // difference between two counts.
        const auto deletesBefore = server.requestsTo(api("/delete/")).size();
        server.script(testCase.path, {ScriptedAnswer::json(R"({"detail": "Too many requests"})", 429)});

        const auto result = run();

        EXPECT_TRUE(result.rateLimited) << testCase.path;
        EXPECT_EQ(result.httpStatus, 429) << testCase.path;
        EXPECT_FALSE(result.succeeded) << testCase.path;
        EXPECT_EQ(result.message, "Too many requests") << testCase.path;
        EXPECT_EQ(result.sourceId, testCase.uploaded ? "source-1" : "") << testCase.path;
        EXPECT_EQ(server.requestsTo(api("/delete/")).size() - deletesBefore, testCase.uploaded ? 1u : 0u)
            << testCase.path;
    }

    // Without a text of its own the answer falls back to the rate-limit sentence.
    server.script(api("/upload/"), {ScriptedAnswer::json("", 429)});
    EXPECT_EQ(run().message, "LALAL.AI rate limit reached. Try again in a moment.");
}

// By the time of the check the task is already running remotely, so a 429 there must not throw the
// job away. The run reports a wait at the fixed fraction 0.35 and polls again; the second check
// gets the default answer and the run succeeds.
TEST_F(StemServiceRunTest, RateLimitedCheckWaitsAndPollsAgain)
{
    server.script(api("/check/"), {ScriptedAnswer::json("{}", 429)});

    const auto result = run();

    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(server.requestsTo(api("/check/")).size(), 2u);
    const auto waiting = std::find_if(progress.begin(), progress.end(),
                                      [](const auto& step) { return step.stage == 3; });
    ASSERT_NE(waiting, progress.end());
    EXPECT_EQ(waiting->message, "LALAL.AI rate limit. Waiting before next check...");
    EXPECT_DOUBLE_EQ(waiting->fraction, 0.35);
}

// Each step prefers the text found in the service's answer and falls back to a sentence of its
// own. The status is the HTTP code when the request failed or its body was unreadable, but 0 when
// a readable answer merely lacked what the step needed. A 503 on the check ends the run, where a
// 429 would not.
TEST_F(StemServiceRunTest, FailedRequestsUseTheServiceTextOrTheStepsOwnSentence)
{
    struct Case
    {
        std::string path;
        ScriptedAnswer answer;
        const char* message;
        int status;
    };
    const Case cases[] = {
        {api("/limits/minutes_left/"), ScriptedAnswer::json("", 500), "Could not check LALAL.AI minutes.", 500},
        {api("/upload/"), ScriptedAnswer::json(R"({"error": "File is broken"})", 400), "File is broken", 400},
        {api("/upload/"), ScriptedAnswer::json(R"({"status": "success"})"),
         "LALAL.AI upload did not return a source id.", 0},
        {api("/upload/"), ScriptedAnswer::json("<html>gateway</html>", 200),
         "LALAL.AI returned unreadable upload JSON: ", 200},
        {api("/split/stem_separator/"), ScriptedAnswer::json(R"({"detail": [{"msg": "a"}, {"msg": "b"}]})", 422),
         "a; b", 422},
        {api("/split/stem_separator/"), ScriptedAnswer::json("{}", 500),
         "LALAL.AI could not start stem separation.", 500},
        {api("/split/stem_separator/"), ScriptedAnswer::json(R"({"status": "success"})"),
         "LALAL.AI split did not return a task id.", 0},
        {api("/check/"), ScriptedAnswer::json("{}", 503), "Could not check LALAL.AI task status.", 503},
        {api("/check/"), ScriptedAnswer::json(R"({"result": {"other-task": {"status": "success"}}})"),
         "LALAL.AI check response did not include this task.", 0},
        {api("/check/"), ScriptedAnswer::json(R"({"result": {"task-1": {"status": "queued"}}})"),
         "LALAL.AI returned unknown task status: queued", 0},
    };
    for (const auto& testCase : cases)
    {
        server.script(testCase.path, {testCase.answer});
        const auto result = run();
        EXPECT_FALSE(result.succeeded) << testCase.message;
        // Only the beginning is compared, because the message about unreadable JSON goes on with
        // further detail after the colon.
        EXPECT_TRUE(result.message.startsWith(testCase.message)) << result.message;
        EXPECT_EQ(result.httpStatus, testCase.status) << testCase.message;
        // A fallback sentence that mentions minutes is not the service saying the account is empty.
        EXPECT_FALSE(result.noMinutes) << testCase.message;
        EXPECT_FALSE(result.rateLimited || result.cancelled || result.connectionFailed) << testCase.message;
    }
}

// Error codes and texts decide which flag a caller sees, whether they come with a failed request,
// as in the first run, or inside a check answer that itself arrived normally, as in the others.
TEST_F(StemServiceRunTest, ServiceErrorsAreClassifiedAsMissingMinutesOrUndetectedInstruments)
{
    server.script(api("/split/stem_separator/"),
                  {ScriptedAnswer::json(R"({"code": "exceeded_duration_limit", "detail": "Too long"})", 400)});
    const auto tooLong = run();
    EXPECT_TRUE(tooLong.noMinutes);
    EXPECT_EQ(tooLong.message, "Too long");

    server.script(api("/check/"),
                  {checkWithTask(R"({"status": "error", "error": {"code": "inference_error", "detail": "no luck"}})")});
    const auto inference = run();
    EXPECT_TRUE(inference.instrumentNotDetected);
    EXPECT_FALSE(inference.noMinutes);
    EXPECT_EQ(inference.message, "no luck");
    // Both runs had uploaded before they failed, so each deleted its source. The count has to be
    // taken before the loop below, which adds more runs.
    EXPECT_EQ(server.requestsTo(api("/delete/")).size(), 2u);

    // The error may be a plain string, be missing, or be an object with an empty detail. The last
    // two leave no text to show, so the status picks the sentence: one for error, another for
    // server_error.
    const std::pair<std::string, const char*> taskErrors[] = {
        {R"({"status": "error", "error": "Unable to detect drums"})", "Unable to detect drums"},
        {R"({"status": "error"})", "LALAL.AI stem separation failed."},
        {R"({"status": "server_error", "error": {"detail": ""}})", "LALAL.AI server error."},
    };
    for (const auto& [task, message] : taskErrors)
    {
        server.script(api("/check/"), {checkWithTask(task)});
        const auto result = run();
        EXPECT_EQ(result.message, message);
        // The expected flag is derived from the message itself: only the case that starts with
        // "Unable" counts as an undetected instrument.
        EXPECT_EQ(result.instrumentNotDetected, juce::String(message).startsWith("Unable")) << message;
    }
}

// A finished task is not enough; the list must hold a track of type stem. With only a back track
// nothing is downloaded, although its address works, and an empty list gets a different sentence
// but the same flag. Both runs still delete their source.
TEST_F(StemServiceRunTest, TrackListsWithoutTheWantedStemEndAsNotDetected)
{
    server.script(api("/check/"),
                  {checkWithTracks(R"([{"type": "back", "label": "", "url": ")" + server.address("/files/back.wav")
                                   + R"("}])")});
    const auto onlyBack = run();
    EXPECT_TRUE(onlyBack.instrumentNotDetected);
    EXPECT_EQ(onlyBack.message, "LALAL.AI did not detect VOCAL in this audio.");

    server.script(api("/check/"), {checkWithTracks("[]")});
    const auto empty = run();
    EXPECT_TRUE(empty.instrumentNotDetected);
    EXPECT_EQ(empty.message, "LALAL.AI did not return separated tracks.");

    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(server.requestsTo("/files/back.wav").empty());
    EXPECT_EQ(server.requestsTo(api("/delete/")).size(), 2u);
}

// Covers the order in which a file name is found and shows that stems from an earlier run survive.
// The older file is put in place before the run so that the first track collides with it.
TEST_F(StemServiceRunTest, TrackNamesFallBackToTypeAndPositionAndNeverOverwrite)
{
    ASSERT_TRUE(outputFolder.createDirectory().wasOk());
    ASSERT_TRUE(outputFolder.getChildFile("lalal-Vocal_Lead.wav").replaceWithText("earlier run"));
    const auto stemUrl = server.address("/files/stem.wav");
    // Of the five entries three are usable. The first finds its name taken and gets (2). The label
    // "///" has no usable character left, so its position gives track-2. The blank label falls
    // back to the type, back. The entry with an empty address and the bare string are skipped.
    server.script(api("/check/"),
                  {checkWithTracks(R"([{"type": "stem", "label": "Vocal / Lead", "url": ")" + stemUrl
                                   + R"("}, {"type": "stem", "label": "///", "url": ")" + stemUrl
                                   + R"("}, {"type": "back", "label": "  ", "url": ")" + stemUrl
                                   + R"("}, {"type": "stem", "label": "no address", "url": ""}, "junk"])")});

    const auto result = run();

    ASSERT_TRUE(result.succeeded) << result.message;
    ASSERT_EQ(result.tracks.size(), 3u);
    EXPECT_EQ(result.tracks[0].file.getFileName(), "lalal-Vocal_Lead(2).wav");
    EXPECT_EQ(result.tracks[1].file.getFileName(), "lalal-track-2.wav");
    EXPECT_EQ(result.tracks[2].file.getFileName(), "lalal-back.wav");
    EXPECT_EQ(outputFolder.getChildFile("lalal-Vocal_Lead.wav").loadFileAsString(), "earlier run");
    // The total counts usable tracks, so it reads 3 and not the 5 entries of the list.
    EXPECT_EQ(progress.back().message, "Downloaded 3 / 3 LALAL.AI tracks");
}

// Whatever way a download fails, the output folder must end up empty and the remote source
// deleted. A 429 is not waited out here as it is for the check.
TEST_F(StemServiceRunTest, FailedDownloadsLeaveNoPartialFile)
{
    // The answer announces 1000 bytes but carries fewer, and the connection is held open until the
    // client's file exists. The case therefore really covers the removal of a file that was
    // already created.
    ScriptedAnswer truncated = ScriptedAnswer::bytes(smallWavBytes(600));
    truncated.announcedLength = 1000;
    // The client creates the file once the download has opened.
    truncated.closeOnceTrue = [this] { return !outputFiles().isEmpty(); };
    struct Case
    {
        ScriptedAnswer answer;
        const char* message;
    };
    const Case cases[] = {
        {truncated, "LALAL.AI download ended before the whole file was read."},
        {ScriptedAnswer::json("{}", 429), "LALAL.AI download failed with HTTP 429."},
        {ScriptedAnswer::json("missing", 404), "LALAL.AI download failed with HTTP 404."},
        {ScriptedAnswer::bytes(""), "LALAL.AI download was empty."},
    };
    for (const auto& testCase : cases)
    {
        server.script("/files/stem.wav", {testCase.answer});
        const auto result = run();
        EXPECT_FALSE(result.succeeded);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.message, testCase.message);
        EXPECT_TRUE(outputFiles().isEmpty()) << testCase.message;
        // The distance from the start of the array gives the case's index, so the third case
        // expects 3 deletes in total. This works only because testCase is a reference into the
        // array; a copy would have an unrelated address.
        EXPECT_EQ(server.requestsTo(api("/delete/")).size(), static_cast<size_t>(&testCase - cases + 1));
    }
}

TEST_F(StemServiceRunTest, UnreachableDownloadIsAConnectionFailureMessage)
{
    // A port that was free a moment ago: nothing listens there any more.
    int closedPort = 0;
    {
        // The server lives only inside this inner block. Leaving the block closes it, while the
        // port number outlives it in the outer variable.
        FakeLalalServer gone;
        closedPort = gone.port();
    }
    // Everything up to the check still talks to the working server, and only the track address
    // points at the closed port. The failure thus falls in the download step, which has its own
    // sentence.
    server.script(api("/check/"),
                  {checkWithTracks(R"([{"type": "stem", "label": "x", "url": "http://127.0.0.1:)"
                                   + std::to_string(closedPort) + R"(/files/stem.wav"}])")});
    const auto result = run();
    EXPECT_EQ(result.message, "Could not connect to LALAL.AI download.");
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(StemServiceRunTest, UnreachableApiIsAConnectionFailure)
{
    int closedPort = 0;
    {
        FakeLalalServer gone;
        closedPort = gone.port();
    }
    auto unreachable = request();
    // Plain http gets past the address check for this machine, since the run goes on to try the
    // connection. Otherwise the https refusal would come first and the connection flag would stay
    // unset.
    unreachable.apiBaseUrl = "http://127.0.0.1:" + juce::String(closedPort) + "/api/v1";
    const auto result = run(unreachable);
    EXPECT_TRUE(result.connectionFailed);
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_EQ(result.message, "Could not connect to LALAL.AI.");
}

// Blanks and slashes around the base must not leak into the request paths, where they would give a
// doubled slash.
TEST_F(StemServiceRunTest, BaseAddressWithTrailingSlashesSendsTheSameRequests)
{
    auto slashed = request();
    slashed.apiBaseUrl = " " + server.baseUrl() + "/// ";
    ASSERT_TRUE(run(slashed).succeeded);
    const auto withSlashes = server.paths();

    // A second server starts with an empty record, so its paths can be compared directly with
    // those of the first run. It needs its own scripted answers before it can serve a whole job.
    FakeLalalServer second;
    second.scriptHappyJob();
    auto plain = request();
    plain.apiBaseUrl = second.baseUrl();
    ASSERT_TRUE(run(plain).succeeded);
    EXPECT_EQ(second.paths(), withSlashes);
}

// The cancel flag is sticky: separate neither clears it on entry nor on return. A cancel issued
// before the run still lets the minutes check go out, then stops before the upload. The same
// service can work again only after resetCancel.
TEST_F(StemServiceRunTest, CancelBeforeTheUploadStopsAfterTheMinutesCheck)
{
    service.cancel();
    const auto result = run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.message, "LALAL.AI separation cancelled.");
    EXPECT_EQ(server.paths(), std::vector<std::string>{api("/limits/minutes_left/")});
    EXPECT_TRUE(service.isCancelRequested());

    service.resetCancel();
    EXPECT_TRUE(run().succeeded);
}

TEST_F(StemServiceRunTest, CancelDuringTheProgressWaitEndsTheRunPromptlyAndCleansUp)
{
    // A wait between polls far longer than the run may take: a wait that did not notice the
    // flag would end only after 260 s and then check a second time, however fast or slow the
    // machine is. The cancel comes from another thread as soon as the processing stage is
    // reported, just before the wait or inside it; the wait must notice it either way.
    Service::Options longWait;
    longWait.waitScale = 100.0; // 260 s
    Service realTimeService(longWait);
    // As a default, this answer never lets the task finish, so only the cancel can end the run.
    server.setDefault(api("/check/"), checkInProgress(25));

    std::mutex lock;
    std::condition_variable processing;
    bool sawProcessing = false;

    std::thread canceller([&] {
        std::unique_lock<std::mutex> guard(lock);
        // Waiting on the flag and not just on the signal covers a report that comes before this
        // thread starts waiting, as well as spurious wake-ups. The lock is released before cancel
        // is called, so the callback is never blocked by it.
        processing.wait(guard, [&] { return sawProcessing; });
        guard.unlock();
        realTimeService.cancel();
    });

    const auto result = realTimeService.separate(request(), [&](const Service::Progress& step) {
        progress.push_back(step);
        if (step.stage == 3)
        {
            std::lock_guard<std::mutex> guard(lock);
            sawProcessing = true;
            processing.notify_all();
        }
    });
    {
        // Frees the canceller should the run have ended without reaching the processing stage.
        std::lock_guard<std::mutex> guard(lock);
        sawProcessing = true;
        processing.notify_all();
    }
    // The thread uses locals of this test by reference, so it must be joined before they go out of
    // scope.
    canceller.join();

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.message, "LALAL.AI separation cancelled.");
    // One check and no more proves that the wait was cut short instead of running out and polling
    // again.
    EXPECT_EQ(server.requestsTo(api("/check/")).size(), 1u);

    const auto cancels = server.requestsTo(api("/cancel/"));
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(juce::JSON::toString(cancels[0].json(), true), R"({"task_ids": ["task-1"]})");
    const auto deletes = server.requestsTo(api("/delete/"));
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(juce::JSON::toString(deletes[0].json(), true), R"({"source_id": "source-1"})");

    // The task is cancelled first and its source deleted after that, so the last two reports are
    // stages 5 and 6. The size check keeps the subtraction below from wrapping around.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[progress.size() - 2].stage, 5);
    EXPECT_EQ(progress[progress.size() - 2].message, "Cancelling LALAL.AI task...");
    EXPECT_EQ(progress.back().stage, 6);
}

// The cancel is raised when the server receives the request for the first track. The task has
// already finished by then, so no cancel request is sent for it, but the source is still deleted
// and the second track is never fetched.
TEST_F(StemServiceRunTest, CancelWhileADownloadOpensRemovesItsFile)
{
    server.onRequest([this](const RecordedRequest& request) {
        if (request.path == "/files/stem.wav")
            service.cancel();
    });

    const auto result = run();

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.message, "LALAL.AI separation cancelled.");
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(server.requestsTo("/files/back.wav").empty());
    EXPECT_TRUE(server.requestsTo(api("/cancel/")).empty());
    EXPECT_EQ(server.requestsTo(api("/delete/")).size(), 1u);
}

// When the service itself says that the task is cancelled, the local cancel flag was never set,
// yet the caller sees the same result. Sending a cancel back would be pointless, so only the
// delete follows.
TEST_F(StemServiceRunTest, RemoteCancellationIsReportedAsCancelled)
{
    server.script(api("/check/"), {checkWithTask(R"({"status": "cancelled"})")});
    const auto result = run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.message, "LALAL.AI separation cancelled.");
    EXPECT_TRUE(server.requestsTo(api("/cancel/")).empty());
    EXPECT_EQ(server.requestsTo(api("/delete/")).size(), 1u);
}

TEST_F(StemServiceRunTest, PollingGivesUpAfterItsLastCheckAndCancelsTheTask)
{
    EXPECT_EQ(Service::Options{}.maximumPolls, 720);

    // Each request through the HTTP layer takes about 100 ms here, so the test lowers the count.
    Service::Options fewPolls;
    // A scale of zero takes away the waits between polls, leaving only the time of the requests.
    fewPolls.waitScale = 0.0;
    fewPolls.maximumPolls = 3;
    Service impatient(fewPolls);
    server.setDefault(api("/check/"), checkInProgress(50));

    const auto result = run(impatient, request());

    // Giving up is a failure and not a cancellation by the user, so the cancelled flag stays
    // unset. The remote task is still unfinished, though, so it is cancelled and its source
    // deleted as after a user's cancel.
    EXPECT_EQ(result.message, "LALAL.AI task timed out.");
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(server.requestsTo(api("/check/")).size(), 3u);
    EXPECT_EQ(server.requestsTo(api("/cancel/")).size(), 1u);
    EXPECT_EQ(server.requestsTo(api("/delete/")).size(), 1u);
}

// This is the call a caller makes once a successful run's stems are imported. It checks the id,
// the address and the key before any request, and it tidies its input as a run does: the trailing
// slash and the blanks around source-9 are gone from what is sent.
TEST_F(StemServiceRunTest, DeleteSourceSendsTheIdAndReportsTheServiceText)
{
    const auto missing = service.deleteSource(server.baseUrl(), testKey, "  ");
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.message, "Missing LALAL.AI source id.");
    EXPECT_TRUE(server.requests().empty());

    const auto plainFtp = service.deleteSource("ftp://127.0.0.1:" + juce::String(server.port()), testKey, "s");
    EXPECT_EQ(plainFtp.message, "LALAL.AI address must use https.");
    const auto badKey = service.deleteSource(server.baseUrl(), "key\nX-Other: 1", "s");
    EXPECT_EQ(badKey.message, "The LALAL.AI license key contains invalid characters.");
    EXPECT_TRUE(server.requests().empty());

    const auto deleted = service.deleteSource(server.baseUrl() + "/", testKey, " source-9 ");
    EXPECT_TRUE(deleted.succeeded);
    EXPECT_EQ(deleted.statusCode, 200);
    EXPECT_TRUE(deleted.message.isEmpty());
    const auto deletes = server.requestsTo(api("/delete/"));
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(juce::JSON::toString(deletes[0].json(), true), R"({"source_id": "source-9"})");
    EXPECT_EQ(deletes[0].header("X-License-Key"), testKey);

    // A source the service does not know is an ordinary failure with status 404. The connection
    // flag stays unset because an answer did arrive.
    server.script(api("/delete/"), {ScriptedAnswer::json(R"({"detail": "Source not found"})", 404)});
    const auto failed = service.deleteSource(server.baseUrl(), testKey, "source-9");
    EXPECT_FALSE(failed.succeeded);
    EXPECT_FALSE(failed.connectionFailed);
    EXPECT_EQ(failed.statusCode, 404);
    EXPECT_EQ(failed.message, "Source not found");
}
} // namespace
} // namespace nolk::audio::test
