// The song, or part of it, rendered offline for export.
#include "TimelineRenderFixture.h"
#include "audio/engine/OutputSafetyStage.h"
#include "tests/audio/FakeExternalPluginHost.h"

#include <set>
#include <thread>

namespace nolk::runtime
{
namespace
{

using nolk::test::CheckedWav;

// Requests come from the fixture's exportRequest and name no clips unless a test adds ids. Results
// are checked in three places that must agree: the returned result, the WAV in the staging folder
// and the line in the log.
class TimelineExportRenderTest : public test::TimelineRenderFixture
{
protected:
    // A 2.0 s stereo sine of 0.5 at tick 0, on track 1.
    void SetUp() override { tone = importSine("TONE", 2.0); }

    // The live engine's sequencer state as text, so that a before and after can be compared with
    // one equality.
    std::string liveState() { return engine->saveSequencerStateJson(); }

    std::uint64_t tone { 0 };
};

TEST_F(TimelineExportRenderTest, ABarWithoutTailIsExactlyTheRange)
{
    // Taken with the model generation before the render. Both must be the same afterwards, which
    // covers the engine as well as the project.
    const auto before = liveState();
    const auto generation = session.getModelGeneration();

    const auto result = session.renderTimelineExportToTemporaryFile(exportRequest(0, bar));

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.file, stagingFile("renders/timeline-render.wav"));
    const auto wav = CheckedWav::read(result.file);
    // One bar is 384 ticks, 2 s at 120 BPM, so 88200 frames and not one more.
    EXPECT_TRUE(wav.isStereoFloat(44100.0, 88200));
    EXPECT_GT(wav.peak, 0.0f);
    EXPECT_LE(wav.peak, 1.0f);

    const auto lines = logger.linesStartingWith("Nolk Studio render export:");
    ASSERT_EQ(lines.size(), 1u);
    // Tail detection was not asked for, and the log still names the field, with 0.
    EXPECT_TRUE(isRenderLogLine(lines[0], "Nolk Studio render export: frames=88200 peak=" + fourDecimals(wav.peak)
                                              + " detectedTailFrames=0"));

    // Neither the project nor the live engine changed.
    EXPECT_EQ(liveState(), before);
    EXPECT_EQ(session.getModelGeneration(), generation);
}

TEST_F(TimelineExportRenderTest, ASoundEndingAtTheRangeEndKeepsAShortTail)
{
    auto request = exportRequest(0, bar);
    // The tone ends exactly where the range does, so any frames past 88200 come from tail
    // detection.
    request.detectEffectTail = true;

    const auto result = session.renderTimelineExportToTemporaryFile(request);

    ASSERT_TRUE(result.ok) << result.message;
    const auto wav = CheckedWav::read(result.file);
    // 88200 frames of range and 6615 of tail, which is 0.15 s at 44100 Hz.
    EXPECT_TRUE(wav.isStereoFloat(44100.0, 94815));
    // The kept tail is pure silence, because nothing sounds after the tone.
    EXPECT_EQ(wav.audio.getMagnitude(0, 88200, 6615), 0.0f);
    const auto lines = logger.linesStartingWith("Nolk Studio render export:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(isRenderLogLine(lines[0], "Nolk Studio render export: frames=94815 peak=" + fourDecimals(wav.peak)
                                              + " detectedTailFrames=6615"));
}

TEST_F(TimelineExportRenderTest, ADroneStopsThirtySecondsAfterTheRange)
{
    // Sounds until 34 s, which is 32 s past the end of the range. That is longer than the 30 s
    // limit on the tail, so the limit ends the render and not silence.
    importSine("DRONE", 34.0, 0.25f);
    auto request = exportRequest(0, bar);
    request.detectEffectTail = true;

    const auto result = session.renderTimelineExportToTemporaryFile(request);

    ASSERT_TRUE(result.ok) << result.message;
    // 30 s are 1323000 frames, and with the bar that makes 1411200.
    EXPECT_TRUE(CheckedWav::read(result.file).isStereoFloat(44100.0, 88200 + 1323000));
    const auto lines = logger.linesStartingWith("Nolk Studio render export:");
    ASSERT_EQ(lines.size(), 1u);
    // The spaces on both sides keep a longer number from matching.
    EXPECT_TRUE(lines[0].contains(" frames=1411200 ") && lines[0].contains(" detectedTailFrames=1323000 ")) << lines[0];
}

// A mix louder than full scale: playback limits it at its output, and a master file written
// with the same stage sounds the same; without the stage (stems, float files) it is written as
// mixed. Either way the result says how loud the mix was and whether it was limited.
TEST_F(TimelineExportRenderTest, AMasterThroughTheOutputSafetyStageIsLimitedAsPlaybackIs)
{
    importSine("LOUD", 2.0, 0.85f); // with the tone: a mix peak of about 1.35

    auto asMixed = exportRequest(0, bar);
    const auto mixed = session.renderTimelineExportToTemporaryFile(asMixed);
    auto limitedRequest = exportRequest(0, bar);
    // The only difference between the two requests, so every difference between the files comes
    // from the stage.
    limitedRequest.masterOutputSafety = true;
    const auto limited = session.renderTimelineExportToTemporaryFile(limitedRequest);

    ASSERT_TRUE(mixed.ok && limited.ok) << mixed.message << limited.message;
    const auto mixedWav = CheckedWav::read(mixed.file);
    const auto limitedWav = CheckedWav::read(limited.file);
    EXPECT_GT(mixedWav.peak, 1.3f);
    EXPECT_NEAR(mixed.peak, mixedWav.peak, 1.0e-4f);
    // Exactly equal: without the stage the mix is written as it is.
    EXPECT_EQ(mixed.writtenPeak, mixed.peak);
    EXPECT_FALSE(mixed.wasLimited());

    EXPECT_LE(limitedWav.peak, audio::OutputSafetyStage::ceiling);
    // A lower bound as well, since a mix that was simply turned down would also stay under the
    // ceiling.
    EXPECT_GT(limitedWav.peak, 0.95f);
    EXPECT_NEAR(limited.peak, mixedWav.peak, 1.0e-4f) << "the mix's own peak is reported";
    // peak describes the mix before the stage, writtenPeak what went into the file after it.
    EXPECT_NEAR(limited.writtenPeak, limitedWav.peak, 1.0e-4f);
    EXPECT_TRUE(limited.wasLimited());
    EXPECT_GT(limited.limitedSamples, 1000);

    // The same samples as playback's stage gives, block after block.
    audio::OutputSafetyStage playback;
    // A copy of the unlimited mix, which the loop below limits in place.
    auto expected = mixedWav.audio;
    // One stage object takes the blocks in order, so whatever it keeps between calls carries over
    // as in playback. The last block is shorter: 88200 is 172 blocks of 512 and 136 frames.
    for (int start = 0; start < expected.getNumSamples(); start += 512)
    {
        const int frames = std::min(512, expected.getNumSamples() - start);
        // Refers to the memory of expected at this offset and copies nothing, so process writes
        // its result straight back there.
        juce::AudioBuffer<float> block(expected.getArrayOfWritePointers(), 2, start, frames);
        playback.process(block, frames);
    }
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < expected.getNumSamples(); index += 97)
            ASSERT_NEAR(limitedWav.audio.getSample(channel, index), expected.getSample(channel, index), 1.0e-6f)
                << channel << " " << index;

    const auto lines = logger.linesStartingWith("Nolk Studio render export:");
    ASSERT_EQ(lines.size(), 2u);
    // The limiter's fields appear in the log only for a render that went through the stage.
    EXPECT_FALSE(lines[0].contains("limitedSamples"));
    EXPECT_TRUE(lines[1].contains(juce::String(" writtenPeak=") + fourDecimals(limitedWav.peak).c_str()
                                  + " limitedSamples=" + juce::String(limited.limitedSamples) + " "))
        << lines[1];
}

TEST_F(TimelineExportRenderTest, ASelectionRendersOnlyWhatItNames)
{
    const auto quiet = importSine("QUIET", 2.0, 0.125f);

    auto onlyQuiet = exportRequest(0, bar);
    // Naming one clip leaves the tone out: the peak is 0.125. With nothing named both sound, 0.5 +
    // 0.125 = 0.625.
    onlyQuiet.audioClipIds = { quiet };
    const auto quietFile = session.renderTimelineExportToTemporaryFile(onlyQuiet);
    const auto everything = session.renderTimelineExportToTemporaryFile(exportRequest(0, bar));

    ASSERT_TRUE(quietFile.ok && everything.ok);
    // The first export's file is still there, so this one takes the next free name.
    EXPECT_EQ(everything.file, stagingFile("renders/timeline-render(2).wav"));
    EXPECT_NEAR(CheckedWav::read(quietFile.file).peak, 0.125f, 0.01f);
    EXPECT_NEAR(CheckedWav::read(everything.file).peak, 0.625f, 0.02f);
}

TEST_F(TimelineExportRenderTest, RefusalsLeaveNoFileAndNoLogLine)
{
    audio::test::FakeExternalPluginHost host;
    // Built by a lambda that is called at once. The cases hold their own copies of the requests,
    // so the local ones may go when it returns.
    const auto refusals = [&] {
        struct Case
        {
            const char* name;
            TimelineExportRenderRequest request;
            const char* message;
        };
        auto emptyRange = exportRequest(bar, bar);
        auto noState = exportRequest(0, bar);
        noState.sequencerState.clear();
        // The host is given only to be counted: it must not be asked for an offline host when the
        // state is empty.
        noState.pluginInsertProcessor = &host;
        auto refusedState = exportRequest(0, bar);
        // Cut off before its closing brace, so it is not empty but cannot be loaded either.
        refusedState.sequencerState = "{ \"not\": \"a sequencer\" ";
        auto deletedIds = exportRequest(0, bar);
        // None of these ids exists. A selection that finds nothing is refused and not taken for an
        // empty one, which would render every overlapping clip.
        deletedIds.audioClipIds = { tone + 100 };
        deletedIds.padClipIds = { 55 };
        deletedIds.midiClipIds = { 56 };
        deletedIds.sequenceBlockIds = { 57 };
        return std::vector<Case> {
            { "end equals start", emptyRange, "Selected clips have no renderable range." },
            { "no sequencer state", noState, "Could not prepare the render export state." },
            { "refused state", refusedState, "Could not prepare the render export engine." },
            { "only deleted ids", deletedIds, "Selected clips could not be found in the render export engine." },
        };
    }();

    for (const auto& c : refusals)
    {
        SCOPED_TRACE(c.name);
        const auto result = session.renderTimelineExportToTemporaryFile(c.request);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.file, juce::File());
    }
    EXPECT_EQ(host.offlineHostsMade.load(), 0) << "an empty state is refused before anything is built";
    EXPECT_TRUE(filesIn("renders").isEmpty());
    EXPECT_TRUE(logger.linesStartingWith("Nolk Studio render export:").empty());

    // Switched off only after the count of offline hosts has been checked, as this last request
    // does turn to the host. It fails with the same message as a refused state.
    host.setOfflineHostsAvailable(false);
    auto withHost = exportRequest(0, bar);
    withHost.pluginInsertProcessor = &host;
    EXPECT_EQ(session.renderTimelineExportToTemporaryFile(withHost).message,
              "Could not prepare the render export engine.");
}

TEST_F(TimelineExportRenderTest, NothingSelectedTakesWhatOverlapsButNotWhatOnlyTouchesTheRange)
{
    // The tone fills 0..384; a range from its end, and one that ends where a later clip starts,
    // overlap nothing.
    importSine("LATER", 2.0, 0.5f, 3 * bar);
    // 384..768 starts where the tone ends. 384..1152 also ends where LATER starts. Touching at
    // either edge is not an overlap, so both ranges find no clip.
    for (const auto& [start, end] : { std::pair<std::int64_t, std::int64_t> { bar, 2 * bar },
                                      std::pair<std::int64_t, std::int64_t> { bar, 3 * bar } })
        EXPECT_EQ(session.renderTimelineExportToTemporaryFile(exportRequest(start, end)).message,
                  "Selected clips could not be found in the render export engine.")
            << start << ".." << end;

    // A clip that starts before the range and ends inside it is taken.
    const auto result = session.renderTimelineExportToTemporaryFile(exportRequest(bar / 2, 3 * bar / 2));
    ASSERT_TRUE(result.ok) << result.message;
    const auto wav = CheckedWav::read(result.file);
    EXPECT_TRUE(wav.isStereoFloat(44100.0, 88200));
    // The range is 192..576 and the tone ends at 384, so the second half of the tone fills the
    // first 44100 frames and the other 44100 are silent.
    EXPECT_GT(wav.audio.getMagnitude(0, 0, 44100), 0.4f);
    EXPECT_EQ(wav.audio.getMagnitude(0, 44100, 44100), 0.0f);
}

TEST_F(TimelineExportRenderTest, ARangeBeyondTheLimitFailsNamingItInsteadOfRenderingLess)
{
    // 700 s at 120 BPM; with the limit set to 10 minutes the export fails, and never reports
    // success with 26,460,000 frames. (The real 700 s render runs in the benchmark.)
    auto job = session.prepareTimelineExportRender(exportRequest(0, 700 * 192));
    // Possible because preparing and rendering are separate steps. The range needs 700 * 44100 =
    // 30870000 frames, and the limit is 600 * 44100 = 26460000.
    job.setMaximumFrames(26460000);
    const auto result = job.render();

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "The selected range would render 30870000 frames, more than the limit of 26460000 "
                              "frames (600 s at 44100 Hz), so nothing was rendered.");
    EXPECT_TRUE(filesIn("renders").isEmpty());
    EXPECT_TRUE(logger.linesStartingWith("Nolk Studio render export:").empty());
}

TEST_F(TimelineExportRenderTest, EightRendersAtOnceEachGetAWholeFileOfTheirOwn)
{
    constexpr int renders = 8;
    std::vector<TimelineExportRenderJob> jobs;
    // All jobs are prepared one after another on this thread. Only render runs in parallel, so the
    // session itself is not called from the threads.
    for (int index = 0; index < renders; ++index)
        jobs.push_back(session.prepareTimelineExportRender(exportRequest(0, bar / 4)));
    // Sized beforehand, so each thread writes to an element of its own and the vector never moves.
    std::vector<TimelineExportRenderResult> results(renders);
    std::vector<std::thread> threads;
    for (int index = 0; index < renders; ++index)
        threads.emplace_back([&, index] {
            results[static_cast<std::size_t>(index)] = jobs[static_cast<std::size_t>(index)].render();
        });
    // Every thread is joined before results are read and before an ASSERT could leave the test
    // with threads still using its locals.
    for (auto& thread : threads)
        thread.join();

    std::set<juce::String> files;
    const auto reference = CheckedWav::read(results.front().file);
    for (const auto& result : results)
    {
        ASSERT_TRUE(result.ok) << result.message;
        files.insert(result.file.getFullPathName());
        const auto wav = CheckedWav::read(result.file);
        EXPECT_TRUE(wav.isStereoFloat(44100.0, 22050)) << result.file.getFileName();
        // Compares all 22050 frames of both channels bit for bit with the first render, so samples
        // mixed in from another job would show.
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(std::memcmp(wav.audio.getReadPointer(channel), reference.audio.getReadPointer(channel),
                                  sizeof(float) * 22050),
                      0);
    }
    // Eight different paths, and eight files in the folder: no two jobs shared a name, and no
    // partial file was left behind.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(renders));
    EXPECT_EQ(filesIn("renders").size(), renders);
}

} // namespace
} // namespace nolk::runtime
