// Song and stem renders called by the SDK's own client on the headless host, over a project
// saved to disk and loaded back: the files they write, their names, formats and content.
#include "McpHostFixture.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "mcp/McpJson.h"
#include "project/ProjectAssetStore.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFileCheck.h"

namespace nolk::mcp::test
{
namespace
{
using nolk::test::CheckedWav;

// The largest absolute sample of every channel over [from, to) seconds.
float peakBetween(const CheckedWav& wav, double fromSeconds, double toSeconds)
{
    // Seconds become frame numbers at the file's own rate, truncated: at 44100 Hz, 2.1 s starts at
    // frame 92610 and 3.9 s ends before frame 171990.
    const auto from = static_cast<int>(fromSeconds * wav.sampleRate);
    // The end is clamped to the frames the file has, so a render shorter than expected is measured
    // over what exists and never read past its end.
    const auto to = std::min(static_cast<int>(toSeconds * wav.sampleRate), wav.audio.getNumSamples());
    float peak = 0.0f;
    for (int channel = 0; channel < wav.audio.getNumChannels(); ++channel)
        peak = std::max(peak, wav.audio.getMagnitude(channel, from, std::max(0, to - from)));
    return peak;
}

// Registers two tools that pass their arguments straight to the service's render methods, so the
// SDK client reaches the same code as a direct call. The tests share the song that
// buildSavedSong() makes and the two folder helpers, which tell them what a render wrote or left
// behind.
class McpSongRenderSdkTest : public McpHostFixture
{
protected:
    // The base is constructed before this class's own members, so the registration lambda may only
    // capture `this`. The tool bodies use `host` later, when a call arrives.
    McpSongRenderSdkTest()
        : McpHostFixture([this](ToolRegistry& registry) {
              // The schema names no properties, so it does not rule out the malformed arguments
              // the tests send; the refusals checked below are the service's own messages.
              const auto schema = json::object({ { "type", "object" } });
              registry.push_back({ "test_render_song_master", "Render master", "The whole mix to a file.", schema,
                                   true, [this](const juce::var& arguments) {
                                       return host.service().renderSongMasterFromArgs(arguments);
                                   } });
              registry.push_back({ "test_render_song_stems", "Render stem", "One stem to a file.", schema, true,
                                   [this](const juce::var& arguments) {
                                       return host.service().renderSongStemsFromArgs(arguments);
                                   } });
          })
    {
    }

    // Writes a mono-frequency source whose frame count and sine are both worked out for 44100 Hz:
    // 1.0 s gives 44100 frames, 2.0 s gives 88200. The 0.5 amplitude leaves wide room above the
    // 0.1 threshold the peak checks use.
    juce::File writeTone(const juce::String& name, double seconds)
    {
        nolk::test::GeneratedAudio audio;
        audio.numFrames = static_cast<std::int64_t>(seconds * 44100.0);
        audio.bitsPerSample = 24;
        audio.sample = nolk::test::GeneratedAudioFiles::sine(440.0, 44100.0, 0.5f);
        const auto file = sources.file(name + ".wav");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return the file.
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // Pad A1 holds a 1 s tone and plays it from a pad clip over the first bar (0..384, 2 s);
    // a 2 s tone follows on an audio track (384..768). The loop is off and covers 768..1152.
    // Saved as "Song" and loaded back from disk.
    void buildSavedSong()
    {
        auto& session = host.session();
        auto imported = session.audioAssetImporter().import(
            writeTone("pad", 1.0),
            project::ProjectAssetStore(session.getStagingRoot(), session.getCurrentProjectLocation()), {});
        ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
        // The pad is addressed from 1 here, but the pattern event below and the stems'
        // globalPadIndices call the same pad 0. All three have to agree, or the pad would play
        // nothing.
        ASSERT_TRUE(session.assignAudioSampleToPad(host.service().requirePad(1, 1).id(), imported.sampleSource));

        auto& patterns = host.sequencer().sequencerPatternEngine();
        const auto pattern = patterns.createPattern(0, "Beat");
        sequencer::PadEventDefaults defaults;
        // 384 ticks last 2 s in this song, so 192 ticks hold the note for 1 s, the length of the
        // pad's tone.
        defaults.lengthTicks = 192;
        ASSERT_NE(patterns.addEvent(pattern, 0, 0, defaults), 0u);
        ASSERT_TRUE(patterns.setPatternBars(pattern, 1));
        ASSERT_NE(host.sequencer().sequencerArrangement().createDetachedPatternClips(patterns, pattern, 0), 0u);

        const auto clip = session.importAudioFileToSongTimeline(writeTone("tone", 2.0), 384, host.sequencer(), 0, 0,
                                                                "TONE");
        ASSERT_TRUE(clip.ok) << clip.message;
        // Remembered before the project is saved and loaded back; the stem call over the loop
        // range later passes this same id.
        audioTrack = clip.audioTrackId;

        host.audioEngine().setSequencerSongLoopEnabled(false);
        // The second argument is a length, not an end: the loop runs from 768 to 1152, where no
        // clip plays.
        host.audioEngine().setSequencerSongLoopRange(768, 384);
        // The pattern and the loop were set on the engines directly, so the session is told of the
        // change before it saves.
        session.markSequencerStateDirty(host.sequencer(), false);
        const auto saved = session.saveCurrentProjectAs("Song", &host.sequencer());
        ASSERT_TRUE(saved.ok) << saved.message;
        // Taken before the new project replaces the current one, since the load below needs the
        // saved song's location.
        const auto location = session.getCurrentProjectLocation();
        // An empty project in between means the clips counted below can only have come from the
        // file on disk.
        ASSERT_TRUE(session.createNewProject(&host.sequencer()).ok);
        const auto loaded = session.loadProjectFromLocation(location, &host.sequencer());
        ASSERT_TRUE(loaded.ok) << loaded.message;
        // Renders that are given no name take this one, which is why the files below are called
        // "Song".
        ASSERT_EQ(session.getCurrentProjectDisplayName(), "Song");
        ASSERT_EQ(host.sequencer().sequencerArrangement().getPadClipCount(), 1);
        ASSERT_EQ(host.sequencer().sequencerArrangement().getAudioClipCount(), 1);
    }

    // Only builds the path and creates nothing, so a test can also ask whether a render made the
    // folder.
    juce::File renders() { return host.session().libraryService().libraryDirectory().getChildFile("Renders"); }
    juce::File temporaryRenders() { return host.session().getStagingRoot().getChildFile("renders"); }

    // A call that wrongly succeeded comes back as "no error:" with its whole result, so the failed
    // comparison shows what was answered.
    static juce::String errorOf(const juce::var& result)
    {
        return static_cast<bool>(result["isError"]) ? result["structuredContent"]["error"].toString()
                                                    : "no error: " + json::toOneLineText(result);
    }

    nolk::test::TemporaryFolder sources;
    std::uint64_t audioTrack { 0 };
};

TEST_F(McpSongRenderSdkTest, MastersAndStemsOfASavedSongAreWrittenIntoTheLibrarysRenders)
{
    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), sdkClientWork), "");
    buildSavedSong();
    // `pads` is a plain var, so a case can hand in values the service must refuse, such as -1e300.
    const auto stem = [](const char* name, juce::var pads) {
        return json::object({ { "name", name }, { "globalPadIndices", pads } });
    };
    const juce::var padZero = juce::Array<juce::var> { 0 };
    // juce::var has no unsigned 64-bit form, so the id is cast to a signed one.
    const auto track = json::object({ { "audioTrackIds", juce::Array<juce::var> { static_cast<juce::int64>(audioTrack) } } });

    // The order matters: each result is read by its position, and the numbers in the file names
    // depend on the renders before. The first six calls write one file each and the last four are
    // refused. The files are examined only after all ten calls are done.
    const auto results = callWithSdkClient({
        sdkToolCall("test_render_song_master", json::object({})),
        sdkToolCall("test_render_song_master", json::object({})),
        sdkToolCall("test_render_song_master", json::object({ { "fileType", "mp3" }, { "mp3BitRateKbps", 192 } })),
        sdkToolCall("test_render_song_master", json::object({ { "bitDepth", 32 }, { "sampleRate", 48000 } })),
        sdkToolCall("test_render_song_stems", json::object({ { "name", "Song" },
                                                             { "stems", juce::Array<juce::var> { stem("drums", padZero) } } })),
        sdkToolCall("test_render_song_stems", json::object({ { "name", ".." },
                                                             { "stems", juce::Array<juce::var> { stem("drums", padZero) } } })),
        sdkToolCall("test_render_song_stems",
                    json::object({ { "stems", juce::Array<juce::var> { stem("a", padZero), stem("b", padZero) } } })),
        sdkToolCall("test_render_song_stems",
                    json::object({ { "range", "loop" }, { "stems", juce::Array<juce::var> { track } } })),
        sdkToolCall("test_render_song_stems",
                    json::object({ { "stems", juce::Array<juce::var> { stem("far", juce::Array<juce::var> { -1e300 }) } } })),
        sdkToolCall("test_render_song_stems", json::object({ { "name", "Kept" }, { "stems", juce::Array<juce::var>() } })),
    });
    ASSERT_EQ(results.size(), 10);

    // A master with no arguments: the whole song (the loop is off), 24-bit WAV at 44100 Hz.
    const auto first = results[0]["structuredContent"];
    ASSERT_FALSE(static_cast<bool>(results[0]["isError"])) << json::toOneLineText(results[0]);
    // The two peaks are copied from the answer because they are not known beforehand; this
    // comparison therefore checks every other field, and that none is missing or added, but not
    // the peak values.
    const auto expectedFile = json::object({ { "path", renders().getChildFile("Song.wav").getFullPathName() },
                                             { "name", "Song.wav" },
                                             { "fileType", "wav" },
                                             { "sampleRate", 44100 }, // a whole double reads back as an integer
                                             { "bitDepth", 24 },
                                             { "mp3BitRateKbps", 0 },
                                             { "peak", first["files"][0]["peak"] },
                                             { "writtenPeak", first["files"][0]["writtenPeak"] },
                                             { "limited", false } });
    // The generation is read after all ten calls, so it matches only if no render changed the
    // model. The end tick is where the audio clip stops: 384 plus 2 s of 192 ticks each.
    EXPECT_EQ(json::toOneLineText(first),
              json::toOneLineText(json::object({ { "ok", true },
                                                 { "modelGeneration", static_cast<int>(generation()) },
                                                 { "type", "master" },
                                                 { "range", "all" },
                                                 { "detectEffectTail", true },
                                                 { "startTick", 0 },
                                                 { "endTick", 768 },
                                                 { "directory", renders().getFullPathName() },
                                                 { "files", juce::Array<juce::var> { expectedFile } } })));
    const auto master = CheckedWav::read(renders().getChildFile("Song.wav"));
    ASSERT_TRUE(master.readable);
    EXPECT_EQ(master.bitsPerSample, 24);
    EXPECT_FALSE(master.floatingPoint);
    EXPECT_EQ(master.sampleRate, 44100.0);
    EXPECT_EQ(master.numChannels, 2);
    // The pad sounds from 0 to 1 s and the audio clip from 2 to 4 s. The second window stays 0.1 s
    // inside the clip, so neither its edges nor the end of the first bar affect the result.
    EXPECT_GT(peakBetween(master, 0.0, 1.0), 0.1f) << "the pad";
    EXPECT_GT(peakBetween(master, 2.1, 3.9), 0.1f) << "the audio clip";

    // Again: a second file beside the first, which stays as it was.
    EXPECT_EQ(results[1]["structuredContent"]["files"][0]["name"].toString(), "Song(2).wav");
    const auto again = CheckedWav::read(renders().getChildFile("Song(2).wav"));
    EXPECT_EQ(again.numFrames, master.numFrames);
    EXPECT_EQ(CheckedWav::read(renders().getChildFile("Song.wav")).numFrames, master.numFrames);

    // MP3 at 192 kb/s: decodes at 44100 Hz to about the rendered length.
    const auto mp3 = results[2]["structuredContent"]["files"][0];
    EXPECT_EQ(mp3["name"].toString(), "Song.mp3") << json::toOneLineText(results[2]);
    // The default depth of a WAV is 24, but an MP3 reports 16.
    EXPECT_EQ(static_cast<int>(mp3["bitDepth"]), 16);
    EXPECT_EQ(static_cast<int>(mp3["mp3BitRateKbps"]), 192);
    EXPECT_EQ(mp3["fileType"].toString(), "mp3");
    const auto decoded = audio::sharedAudioFormatRegistry().createReaderFor(renders().getChildFile("Song.mp3"));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->sampleRate, 44100.0);
    // Encoding works in fixed-size frames and may pad the ends, so the lengths may differ by up to
    // 2304 samples, about 52 ms.
    EXPECT_LE(std::abs(decoded->lengthInSamples - master.numFrames), 2304);

    // 32 bits: floating point, at the requested 48000 Hz.
    const auto floatWav = CheckedWav::read(renders().getChildFile("Song(3).wav"));
    // The number counts files of the same extension: the second master took (2), while the MP3
    // between them used up none.
    EXPECT_EQ(results[3]["structuredContent"]["files"][0]["name"].toString(), "Song(3).wav");
    EXPECT_TRUE(floatWav.floatingPoint);
    EXPECT_EQ(floatWav.bitsPerSample, 32);
    EXPECT_EQ(floatWav.sampleRate, 48000.0);
    // The same duration at a higher rate: 176400 frames, for example, become 192000. Rounding is
    // needed because the scaled count need not be whole.
    EXPECT_EQ(floatWav.numFrames, std::llround(master.numFrames * 48000.0 / 44100.0));

    // A stem of pad 0 holds the pad only, in its own folder.
    const auto stemResult = results[4]["structuredContent"];
    ASSERT_FALSE(static_cast<bool>(results[4]["isError"])) << json::toOneLineText(results[4]);
    EXPECT_EQ(stemResult["type"].toString(), "stems");
    // Stems go into a folder with the render's name, while masters lie directly in Renders, so the
    // folder "Song" and "Song.wav" stand side by side.
    EXPECT_EQ(stemResult["directory"].toString(), renders().getChildFile("Song").getFullPathName());
    EXPECT_EQ(stemResult["files"][0]["stemName"].toString(), "drums");
    const auto drums = CheckedWav::read(renders().getChildFile("Song/Song - drums.wav"));
    ASSERT_TRUE(drums.readable);
    EXPECT_GT(peakBetween(drums, 0.0, 1.0), 0.1f);
    // Near silence where the master has the audio clip shows that the stem left that track out.
    EXPECT_LT(peakBetween(drums, 2.1, 3.9), 0.001f);

    // A name of dots alone never names the library's own folders.
    EXPECT_EQ(results[5]["structuredContent"]["files"][0]["path"].toString(),
              renders().getChildFile("render/render - drums.wav").getFullPathName())
        << json::toOneLineText(results[5]);
    // The replacement name "render" serves both as the folder and as the file's prefix.
    EXPECT_TRUE(renders().getChildFile("render/render - drums.wav").existsAsFile());

    // Both stems are valid by themselves; their number alone is refused. The message names the
    // public tool although the call came through the test's own, because the text is the
    // service's.
    EXPECT_EQ(errorOf(results[6]), "Render one stem per nolk_render_song_stems call; multi-stem renders can exceed the "
                                   "MCP message-thread timeout");
    // The clip ends at 768, exactly where the loop starts. Ends are exclusive, so touching the
    // range does not count as being in it.
    EXPECT_EQ(errorOf(results[7]), "Selected stems do not contain clips in the selected range");
    // -1e300 does not fit an int, and converting such a double is undefined in C++, so the range
    // has to be checked on the value as it was sent.
    EXPECT_EQ(errorOf(results[8]), "globalPadIndices values must be between 0 and 127");
    EXPECT_EQ(errorOf(results[9]), "stems must be a non-empty array");
    EXPECT_FALSE(renders().getChildFile("Kept").exists()) << "a refused render makes no folder";

    // Nothing else was written, and no temporary render is left.
    EXPECT_EQ(renders().findChildFiles(juce::File::findFiles, true).size(), 6);
    EXPECT_TRUE(temporaryRenders().findChildFiles(juce::File::findFiles, true).isEmpty());
}

TEST_F(McpSongRenderSdkTest, AnEmptySongOrLoopHasNothingToRender)
{
    // Calls the service directly, without a client, and returns the message of the error it
    // throws.
    const auto refusal = [this](const juce::var& arguments, bool stems) {
        return messageOf([&] {
            stems ? host.service().renderSongStemsFromArgs(arguments) : host.service().renderSongMasterFromArgs(arguments);
        });
    };
    // A well-formed single stem, so the refusal comes from the empty timeline and not from the
    // arguments.
    const auto pads = json::object({ { "stems", juce::JSON::parse(R"([{"globalPadIndices": [0]}])") } });

    EXPECT_EQ(refusal(json::object({ { "range", "all" } }), false), "There is no song timeline range to render");
    // The missing range is reported before the stem's lack of clips, which has a message of its
    // own.
    EXPECT_EQ(refusal(pads, true), "There is no song timeline range to render");

    // An item only outside the loop leaves the loop with nothing to play.
    const auto clip = host.session().importAudioFileToSongTimeline(writeTone("late", 1.0), 1536, host.sequencer(), 0,
                                                                   0, "LATE");
    ASSERT_TRUE(clip.ok) << clip.message;
    // The clip starts at 1536, well after this loop ends at 384.
    host.audioEngine().setSequencerSongLoopRange(0, 384);
    // The loop is a valid range, so this gets past the "no range" refusal and fails on its
    // content, with a different message.
    EXPECT_EQ(refusal(json::object({ { "range", "loop" } }), false), "There is no song timeline audio to render");
    EXPECT_TRUE(temporaryRenders().findChildFiles(juce::File::findFiles, true).isEmpty());
}

} // namespace
} // namespace nolk::mcp::test
