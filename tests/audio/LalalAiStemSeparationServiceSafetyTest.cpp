// What the stem-separation client refuses to do with forged answers and with the license key.
#include "RawHttpRecorder.h"
#include "StemServiceFixture.h"

#include <algorithm>

namespace nolk::audio::test
{
namespace
{
// Gives a finished check answer for task-1 with a single stem track at the given address. The
// address is pasted between the quotes without JSON escaping, so it must not contain a quote
// itself.
ScriptedAnswer checkWithTrackUrl(const std::string& url)
{
    return ScriptedAnswer::json(R"({"result": {"task-1": {"status": "success", "result": {"tracks": )"
                                R"([{"type": "stem", "label": "Lead", "url": ")"
                                + url + R"("}]}}}})");
}

size_t indexOfHeader(const std::vector<std::string>& lines, const std::string& name)
{
    // Searching backwards from position 0 can only match at the start of the line, which makes
    // this a case-sensitive prefix test. The colon keeps a longer header name from matching.
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(name + ":", 0) == 0; });
    // A header that is not there gives lines.size(), so check the bound before using the result as
    // an index.
    return static_cast<size_t>(found - lines.begin());
}

using StemServiceSafetyTest = StemServiceFixture;

TEST_F(StemServiceSafetyTest, ApiHeadersGoInTheirOrderWithTheKeyLast)
{
    // The first answer grants minutes and lets the run go on to the upload; the 429 there ends it.
    // That leaves exactly two recorded requests, the minutes check and the upload.
    RawHttpRecorder recorder({RawHttpRecorder::jsonResponse(200, R"({"minutes_left": 10})"),
                              RawHttpRecorder::jsonResponse(429, "{}")});
    auto raw = request();
    raw.apiBaseUrl = "http://127.0.0.1:" + juce::String(recorder.port()) + "/api/v1";

    const auto result = run(raw);
    ASSERT_TRUE(result.rateLimited) << result.message;

    const auto requests = recorder.requestHeaderLines();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& lines : requests)
    {
        const auto contentType = indexOfHeader(lines, "Content-Type");
        const auto accept = indexOfHeader(lines, "Accept");
        const auto key = indexOfHeader(lines, "X-License-Key");
        // This one bound covers all three headers: an absent one has index lines.size(), which
        // cannot be below the index of a key that was found, so the order checks below would fail.
        ASSERT_LT(key, lines.size());
        EXPECT_LT(contentType, accept);
        EXPECT_LT(accept, key);
        EXPECT_EQ(lines[accept], "Accept: application/json");
        EXPECT_EQ(lines[key], std::string("X-License-Key: ") + testKey);
    }
    EXPECT_EQ(requests[0][indexOfHeader(requests[0], "Content-Type")], "Content-Type: application/json");
    const auto& upload = requests[1];
    EXPECT_EQ(upload[indexOfHeader(upload, "Content-Type")], "Content-Type: application/octet-stream");
    const auto disposition = indexOfHeader(upload, "Content-Disposition");
    ASSERT_LT(disposition, upload.size());
    // The upload's own header follows the three common ones, so the key is last among those three,
    // not in the whole request.
    EXPECT_GT(disposition, indexOfHeader(upload, "X-License-Key"));
    EXPECT_EQ(upload[disposition], "Content-Disposition: attachment; filename=\"pad source.wav\"");
}

TEST_F(StemServiceSafetyTest, UploadNameCannotBreakItsHeader)
{
    // Each quote, carriage return and line feed becomes one underscore, so "\r\n" turns into two
    // and the rest stays on the same header line. A name of nothing but spaces is replaced by a
    // fixed one.
    const std::pair<const char*, const char*> names[] = {
        {"take \"1\".wav", "take _1_.wav"},
        {"line\r\nX-Injected: yes.wav", "line__X-Injected: yes.wav"},
        {"   ", "nolkstudio-stem-source.wav"},
    };
    for (const auto& [name, sent] : names)
    {
        const auto oddFile = workFolder.getChildFile(name);
        ASSERT_TRUE(sourceFile.copyFileTo(oddFile)) << name;
        auto oddRequest = request();
        oddRequest.sourceFile = oddFile;
        // The 429 stops the run at the upload, whose header is all this test needs.
        server.script(api("/upload/"), {ScriptedAnswer::json("{}", 429)});

        run(oddRequest);

        // The server keeps the requests of earlier rounds too, so the last upload is the one for
        // this name.
        const auto uploads = server.requestsTo(api("/upload/"));
        ASSERT_FALSE(uploads.empty());
        EXPECT_EQ(uploads.back().header("Content-Disposition"), std::string("attachment; filename=\"") + sent + "\"");
        EXPECT_FALSE(uploads.back().hasHeader("X-Injected"));
    }
}

TEST_F(StemServiceSafetyTest, ForgedDownloadAddressesWriteNothingAndConnectNowhere)
{
    const std::string secret = workFolder.getChildFile("secret.txt").getFullPathName().toStdString();
    // The file really exists, so a client that did open file addresses would have something to
    // copy into the output folder, and the checks below would notice.
    ASSERT_TRUE(juce::File(secret).replaceWithText("local secret"));

    // Refused before any connection is made. Other hosts are covered by the rule's own table,
    // so that even a broken rule could not make this test reach beyond this machine.
    const std::string forged[] = {
        "file://" + secret,
        "file://localhost" + secret,
        "ftp://127.0.0.1:" + std::to_string(server.port()) + "/files/stem.wav",
        "http://127.0.0.1:" + std::to_string(server.port()) + "\\@localhost/files/stem.wav",
    };
    for (const auto& url : forged)
    {
        server.script(api("/check/"), {checkWithTrackUrl(url)});
        const auto result = run();
        EXPECT_FALSE(result.succeeded) << url;
        EXPECT_EQ(result.message, "LALAL.AI returned a download address that is not allowed.") << url;
        EXPECT_TRUE(outputFiles().isEmpty()) << url;
    }
    // A refused download still cleans up after itself: each of the four runs had uploaded its
    // source and must send one delete for it.
    EXPECT_EQ(server.requestsTo(api("/delete/")).size(), std::size(forged));
}

TEST_F(StemServiceSafetyTest, DownloadRedirectsAreCheckedLikeTheAddressesThemselves)
{
    // A second server on its own port stands for another download host. Redirects there are
    // allowed, but the license key must not travel along.
    FakeLalalServer mirror;
    mirror.setDefault("/mirror/stem.wav", ScriptedAnswer::bytes(smallWavBytes(1234)));

    server.script("/files/stem.wav", {ScriptedAnswer::redirect(mirror.address("/mirror/stem.wav"))});
    const auto followed = run();
    ASSERT_TRUE(followed.succeeded) << followed.message;
    // Only the mirror serves a file of 1234 bytes here, so the size shows that the redirect was
    // followed.
    EXPECT_EQ(followed.tracks[0].file.getSize(), 1234);
    const auto mirrored = mirror.requests();
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_FALSE(mirrored[0].hasHeader("X-License-Key"));

    const auto secret = workFolder.getChildFile("secret.txt");
    ASSERT_TRUE(secret.replaceWithText("local secret"));
    const std::string forbidden[] = {"file://" + secret.getFullPathName().toStdString(),
                                     "ftp://127.0.0.1:" + std::to_string(mirror.port()) + "/mirror/stem.wav",
                                     "relative/stem.wav"};
    for (const auto& location : forbidden)
    {
        // The successful run above left a stem behind, which would spoil the check for an empty
        // folder.
        outputFolder.deleteRecursively();
        server.script("/files/stem.wav", {ScriptedAnswer::redirect(location)});
        const auto result = run();
        EXPECT_EQ(result.message, "LALAL.AI returned a download address that is not allowed.") << location;
        EXPECT_TRUE(outputFiles().isEmpty()) << location;
    }

    // A redirect loop ends as a failed download instead of running forever.
    outputFolder.deleteRecursively();
    // As the default answer, the redirect meets every further request as well. Its location starts
    // with a slash and is followed, unlike "relative/stem.wav" above, so the run ends on the last
    // 302 and not on the address rule.
    server.setDefault("/files/stem.wav", ScriptedAnswer::redirect("/files/stem.wav"));
    const auto looping = run();
    EXPECT_EQ(looping.message, "LALAL.AI download failed with HTTP 302.");
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(StemServiceSafetyTest, DownloadsAboveTheSizeCapAreStoppedAndDeleted)
{
    Service::Options capped = fastOptions();
    // Far below both files, 200000 and 300000 bytes, so neither can finish within it.
    capped.maximumDownloadBytes = 4000;
    Service cappedService(capped);

    // One file announces its oversize length; the other streams without announcing one.
    server.setDefault("/files/stem.wav", ScriptedAnswer::bytes(smallWavBytes(200000)));
    const auto announced = run(cappedService, request());
    EXPECT_EQ(announced.message, "LALAL.AI download is too large.");
    EXPECT_TRUE(outputFiles().isEmpty());

    httplib::Server streaming;
    streaming.Get("/big.wav", [](const httplib::Request&, httplib::Response& response) {
        // A chunked response carries no Content-Length, so the client can only find out by
        // counting what arrives. The blocks start at offsets 0 to 290000, which makes 30 of 10000
        // bytes, and the first alone exceeds the cap of 4000.
        response.set_chunked_content_provider("audio/wav", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 300000)
            {
                sink.done();
                return true;
            }
            const std::string block(10000, 'x');
            // The write fails once the client has hung up, and returning false then ends the
            // stream early.
            return sink.write(block.data(), block.size());
        });
    });
    const int streamingPort = streaming.bind_to_any_port("127.0.0.1");
    // This must come before the thread starts: a fatal assertion returns from the test, and
    // destroying a std::thread that was not joined terminates the program.
    ASSERT_GT(streamingPort, 0);
    std::thread streamingThread([&] { streaming.listen_after_bind(); });

    server.script(api("/check/"),
                  {checkWithTrackUrl("http://127.0.0.1:" + std::to_string(streamingPort) + "/big.wav")});
    const auto unannounced = run(cappedService, request());
    // Stopping makes listen_after_bind return, without which the join would wait forever. Both
    // must happen before the server that the thread uses goes out of scope.
    streaming.stop();
    streamingThread.join();

    EXPECT_EQ(unannounced.message, "LALAL.AI download is too large.");
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(StemServiceSafetyTest, ApiRedirectsAreNotFollowedSoTheKeyStaysWithTheApi)
{
    FakeLalalServer elsewhere;
    // The other server could answer a whole job, so a followed redirect would carry on there and
    // show up in its requests.
    elsewhere.scriptHappyJob();
    server.script(api("/limits/minutes_left/"),
                  {ScriptedAnswer::redirect(elsewhere.address(api("/limits/minutes_left/")), 302)});
    // The first run ends at the minutes check, so this answer waits for the second. A 307 asks the
    // client to repeat the same method and body, so following it would send the audio along with
    // the headers.
    server.script(api("/upload/"), {ScriptedAnswer::redirect(elsewhere.address(api("/upload/")), 307)});

    const auto minutes = run();
    EXPECT_EQ(minutes.httpStatus, 302);
    EXPECT_EQ(minutes.message, "Could not check LALAL.AI minutes.");

    const auto upload = run();
    EXPECT_EQ(upload.httpStatus, 307);
    EXPECT_EQ(upload.message, "LALAL.AI upload failed.");

    // When all is well there is nothing to loop over. If a redirect is followed after all, this
    // names the path that received the key, which the check for emptiness would not.
    for (const auto& request : elsewhere.requests())
        EXPECT_FALSE(request.hasHeader("X-License-Key")) << request.path;
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(StemServiceSafetyTest, KeyNeverAppearsInLogsProgressOrMessages)
{
    const std::string sentinel = "SENTINEL-KEY-7f3a9c";
    auto keyed = request();
    // The spaces around the key let the last loop check that it is trimmed before it is sent.
    keyed.apiKey = "  " + sentinel + "  ";
    keyed.stemLabel = "VOCAL";

    juce::StringArray texts;
    // Gathers the final message and the progress texts of a run, so that one search at the end
    // covers all the ways a run can finish.
    const auto runAndCollect = [&](Service& runner) {
        const auto result = run(runner, keyed);
        texts.add(result.message);
        for (const auto& step : progress)
            texts.add(step.message);
        return result;
    };

    EXPECT_TRUE(runAndCollect(service).succeeded);

    // The service repeats the key back in its error texts: it must not reach the user.
    const std::string echo = R"({"detail": "License )" + sentinel + R"( is not valid"})";
    server.script(api("/limits/minutes_left/"), {ScriptedAnswer::json(echo, 401)});
    const auto rejected = runAndCollect(service);
    // The rest of the service's text survives; only the key within it is masked.
    EXPECT_EQ(rejected.message, "License *** is not valid");

    server.script(api("/split/stem_separator/"), {ScriptedAnswer::json(echo, 403)});
    runAndCollect(service);
    // Here the key comes back inside a task's error, in an answer that is otherwise a normal check
    // result.
    server.script(api("/check/"),
                  {ScriptedAnswer::json(R"({"result": {"task-1": {"status": "error", "error": "bad )" + sentinel
                                        + R"("}}})")});
    runAndCollect(service);
    // The key as the status itself covers a text that quotes a status the client does not know.
    server.script(api("/check/"), {ScriptedAnswer::json(R"({"result": {"task-1": {"status": ")" + sentinel + R"("}}})")});
    runAndCollect(service);
    // With the key as stem label, any text that mentions the label would carry it. The unfinished
    // check answer makes the run pass through its progress stage with that label.
    keyed.stemLabel = juce::String(sentinel);
    server.script(api("/check/"), {ScriptedAnswer::json(R"({"result": {"task-1": {"status": "progress", "progress": 5}}})")});
    runAndCollect(service);
    keyed.stemLabel = "VOCAL";

    // The cancelled state lasts until resetCancel, so the run in between ends as cancelled and
    // adds that message too.
    service.cancel();
    runAndCollect(service);
    service.resetCancel();

    // Deleting is called directly here, outside a run, so its messages have to be added by hand.
    const auto deleted = service.deleteSource(server.baseUrl(), juce::String(sentinel), "source-1");
    texts.add(deleted.message);
    server.script(api("/delete/"), {ScriptedAnswer::json(echo, 404)});
    const auto notDeleted = service.deleteSource(server.baseUrl(), juce::String(sentinel), "source-1");
    EXPECT_EQ(notDeleted.message, "License *** is not valid");
    texts.add(notDeleted.message);

    for (const auto& text : texts)
        EXPECT_FALSE(text.contains(juce::String(sentinel))) << text;
    for (const auto& line : logger.captured())
        EXPECT_FALSE(line.contains(juce::String(sentinel))) << line;

    // The key did reach the API, trimmed, on every API request.
    for (const auto& recorded : server.requests())
    {
        // Downloads under /files/ go to the same server but are not API requests, so they are left
        // out.
        if (recorded.path.rfind("/api/", 0) == 0)
        {
            EXPECT_EQ(recorded.header("X-License-Key"), sentinel) << recorded.path;
        }
    }
}
} // namespace
} // namespace nolk::audio::test
