// Stopping the server (as its switch in the settings and the application's quit do) while a song
// render runs on a worker: the render or its conversion ends between two blocks, the stop returns
// at once, the call is answered with the shutting-down refusal, and nothing of the render is left:
// no output file, no folder it made, no temporary render. A render left alone still writes its
// file.
#include "McpHostFixture.h"
#include "McpJsonText.h"
#include "audio/engine/PadAuditionEngine.h"
#include "host/McpRawConnection.h"
#include "mcp/MessageThreadCaller.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/WavFileCheck.h"

#include <atomic>
#include <optional>
#include <thread>

namespace nolk::mcp::test
{
namespace
{
using namespace std::chrono_literals;

// A tool call from a client thread over the server's socket.
class BackgroundCall
{
public:
    BackgroundCall(int port, const juce::String& token, const juce::String& tool, const juce::var& arguments)
        : thread([this, port, token = token.toStdString(), body = toolCall(7, tool, arguments)] {
              McpRawConnection connection(port);
              if (connection.send(rawRequest(port, token, body)))
                  reply = connection.readReply(5min);
              answered = true;
          })
    {
    }
    ~BackgroundCall() { thread.join(); }

    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    std::atomic<bool> answered { false };
    std::optional<McpRawReply> reply; // read once answered

private:
    std::thread thread;
};

// Long before the render could end, the stop has returned and the call is answered.
constexpr auto promptly = std::chrono::seconds(2);

class McpSongRenderStopTest : public McpHostFixture
{
protected:
    // A 1 s tone at the start and another `minutes` later on one track: the render goes through
    // every block of the silence between them, as through any song of that length. The loop
    // covers the first tone alone.
    void buildSong(double minutes)
    {
        nolk::test::GeneratedAudio tone;
        tone.sampleRate = 44100.0;
        tone.numFrames = 44100;
        tone.sample = nolk::test::GeneratedAudioFiles::sine(440.0, 44100.0, 0.5f);
        const auto file = sources.file("tone.wav");
        ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, tone));

        auto& session = host.session();
        const auto first = session.importAudioFileToSongTimeline(file, 0, host.sequencer(), 0, 0, "TONE");
        ASSERT_TRUE(first.ok) << first.message;
        const auto ticksPerSecond = 96.0 * tempo() / 60.0;
        const auto last = session.importAudioFileToSongTimeline(
            file, static_cast<std::int64_t>(minutes * 60.0 * ticksPerSecond), host.sequencer(), first.audioLaneId, 0,
            "TONE");
        ASSERT_TRUE(last.ok) << last.message;
        audioTrack = first.audioTrackId;
        host.audioEngine().setSequencerSongLoopEnabled(false);
        host.audioEngine().setSequencerSongLoopRange(0, 384);
    }

    juce::var stemsArguments(const juce::String& name) const
    {
        const auto stem = json::object(
            { { "name", "Tone" }, { "audioTrackIds", juce::Array<juce::var> { static_cast<juce::int64>(audioTrack) } } });
        return json::object({ { "name", name }, { "stems", juce::Array<juce::var> { stem } } });
    }

    juce::File renders() { return host.session().libraryService().libraryDirectory().getChildFile("Renders"); }
    juce::File temporaryRenders() { return host.session().getStagingRoot().getChildFile("renders"); }

    static juce::int64 largestFileIn(const juce::File& folder)
    {
        juce::int64 largest = -1;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
            largest = std::max(largest, file.getSize());
        return largest;
    }

    // The render's temporary file holds blocks: the render is under way.
    bool rendering() { return largestFileIn(temporaryRenders()) > (256 << 10); }

    // Stops the server on this (the message) thread, as the application does, while the call
    // runs: the stop returns and the call is answered as stopped, with no file left anywhere.
    void expectStoppedPromptly(BackgroundCall& call)
    {
        const auto stopping = std::chrono::steady_clock::now();
        host.service().stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, promptly) << "the stop waited for the render";
        ASSERT_TRUE(nolk::test::waitUntil([&] { return call.answered.load(); }, promptly)) << "the call is not answered";

        ASSERT_TRUE(call.reply.has_value()) << "the call got no answer";
        const auto answer = parsed(juce::String(call.reply->body));
        EXPECT_TRUE(static_cast<bool>(answer["result"]["isError"])) << call.reply->body;
        EXPECT_EQ(answer["result"]["structuredContent"]["error"].toString(), MessageThreadCaller::stageStoppedMessage);
        EXPECT_EQ(largestFileIn(renders()), -1) << "a render file is left";
        EXPECT_EQ(largestFileIn(temporaryRenders()), -1) << "the temporary render is left";
    }

    nolk::test::TemporaryFolder sources;
    nolk::test::TemporaryFolder elsewhere;
    std::uint64_t audioTrack { 0 };
};

TEST_F(McpSongRenderStopTest, AStopEndsARunningRenderAtOnceAnswersItAndLeavesNothing)
{
    // Half an hour renders for several seconds.
    buildSong(30.0);
    ASSERT_FALSE(HasFatalFailure());
    const auto nested = elsewhere.file("made/for/the/render");

    const struct
    {
        const char* description;
        const char* tool;
        juce::var arguments;
        juce::File folder; // where the file would have gone
    } cases[] = {
        { "a master render", "nolk_render_song_master",
          json::object({ { "name", "Master" }, { "destinationDirectory", nested.getFullPathName() } }), nested },
        { "a stem render", "nolk_render_song_stems", stemsArguments("Stems"), renders().getChildFile("Stems") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        if (! host.service().isRunning())
            ASSERT_TRUE(host.service().start());
        BackgroundCall call(host.service().port(), host.service().token(), c.tool, c.arguments);
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return rendering() || call.answered; }, 2min));
        ASSERT_FALSE(call.answered) << "the render ended before the stop";

        expectStoppedPromptly(call);
        EXPECT_FALSE(c.folder.exists()) << "a folder the render made is left";
    }
    EXPECT_FALSE(elsewhere.file("made").exists());
}

TEST_F(McpSongRenderStopTest, AStopEndsARunningConversionAndARenderLeftAloneWritesItsFile)
{
    // Eight minutes convert to MP3 for seconds.
    buildSong(8.0);
    ASSERT_FALSE(HasFatalFailure());
    {
        BackgroundCall call(host.service().port(), host.service().token(), "nolk_render_song_master",
                            json::object({ { "name", "Master" }, { "fileType", "mp3" } }));
        // The MP3 holds bytes: the render is done and its conversion under way.
        ASSERT_TRUE(
            nolk::test::dispatchMessagesUntil([&] { return largestFileIn(renders()) > 0 || call.answered; }, 2min));
        ASSERT_FALSE(call.answered) << "the conversion ended before the stop";

        expectStoppedPromptly(call);
        EXPECT_FALSE(renders().exists()) << "the folder the render made is left";
    }

    // Started again (on whichever port is free now), the server renders as before.
    ASSERT_TRUE(host.service().start());
    exchange = std::make_unique<McpHttpExchange>(host.service().port(), host.service().token());
    const auto loop = json::object({ { "name", "Master" }, { "range", "loop" } });
    const auto reply = postDispatching(toolCall(8, "nolk_render_song_master", loop));
    const auto files = reply.json["result"]["structuredContent"]["files"];
    ASSERT_EQ(files.size(), 1) << reply.body;
    const auto written = renders().getChildFile("Master.wav");
    EXPECT_EQ(files[0]["path"].toString(), written.getFullPathName());
    const auto wav = nolk::test::CheckedWav::read(written);
    ASSERT_TRUE(wav.readable);
    EXPECT_EQ(wav.numFrames, 88200) << "the loop's two seconds";
    EXPECT_GT(wav.peak, 0.4f) << "the tone";
}

} // namespace
} // namespace nolk::mcp::test
