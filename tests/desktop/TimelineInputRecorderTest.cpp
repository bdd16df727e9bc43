// The timeline input recorder on a real engine: takes written from the device inputs, their
// channels, live peaks, log lines and placement, and the starts that must fail.
#include "tests/desktop/TimelineInputRecorderTestFixture.h"

#include <cmath>
#include <vector>

namespace nolk::desktop::test
{
namespace
{

// The log checks filter on this prefix, so lines that other code writes to the same logger do not
// disturb them.
const juce::String logPrefix = "Nolk Studio timeline recording:";

// 1 kHz at 48 kHz: every 48th sample is a crest, so the peak is exactly the amplitude.
float tone(std::int64_t frame)
{
    return 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0
                                              * static_cast<double>(frame) / 48000.0));
}

// Input channel c carries (c + 1) / 100, so a take shows which channels it recorded.
float channelMark(int channel)
{
    // The added one keeps channel 0 (0.01) apart from silence; channel 3 gives 0.04.
    return static_cast<float>(channel + 1) / 100.0f;
}

// Follows one take from start to file. The frames drained by the timer and those left for stop
// must add up, and the result, the WAV file and the log must all agree on the sum.
TEST_F(TimelineInputRecorderTest, AMonoInputBecomesAStereoFloatTakeWithItsPeakAndLogLines)
{
    startDevice(1);
    signal = [](int, std::int64_t frame) { return tone(frame); };
    // The transport has to play, since blocks rendered while it stands are not captured.
    engine->playSequencerTransportFromTick(0);
    // A target is the track id, the source id, the first channel and the channel count.
    ASSERT_TRUE(recorder.start(recordings(), 48000.0, { Target { 7, "device-mono:0", 0, 1 } }));
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(timer->startedHertz, 30);
    EXPECT_TRUE(recorder.getLastError().isEmpty());

    render(4096);
    // Drains the eight blocks of 512 rendered so far. The recorder's total counts drained frames,
    // so it is checked after this.
    timer->fire();
    EXPECT_EQ(recorder.getTotalSamples(), 4096);
    render(1024); // left for stop to drain
    // Stop drains the remaining 1024 frames before the take is finished: 4096 + 1024 = 5120.
    const auto result = recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(timer->isRunning());

    EXPECT_TRUE(result.hasAudio);
    EXPECT_EQ(result.totalSamples, 5120);
    EXPECT_EQ(result.sampleRate, 48000.0);
    EXPECT_EQ(result.startTick, 0);
    ASSERT_EQ(result.tracks.size(), 1u);
    EXPECT_EQ(result.tracks[0].audioTrackId, 7u);
    EXPECT_EQ(result.tracks[0].sourceId, "device-mono:0");
    EXPECT_EQ(result.tracks[0].peak, 0.5f);
    EXPECT_EQ(result.tracks[0].file, recordings().getChildFile("timeline-recording.wav"));

    const auto take = readTake(result.tracks[0].file);
    ASSERT_TRUE(take.opened);
    EXPECT_EQ(take.bitsPerSample, 32);
    EXPECT_TRUE(take.floatingPoint);
    EXPECT_EQ(take.channels, 2);
    EXPECT_EQ(take.sampleRate, 48000.0);
    ASSERT_EQ(take.frames, result.totalSamples);
    EXPECT_EQ(take.samples.getMagnitude(0, 0, 5120), 0.5f);
    // The single input is written to both sides of the stereo file, so the two must match sample
    // for sample.
    for (int frame = 0; frame < 5120; ++frame)
        ASSERT_EQ(take.samples.getSample(0, frame), take.samples.getSample(1, frame)) << frame;
    // Frame 12 is a quarter of the 48-frame period and so the first crest, 0.5 * sin(pi / 2) =
    // 0.5. Exact equality is fair because the take holds 32-bit floats and is not rounded to
    // integers.
    EXPECT_EQ(take.samples.getSample(0, 12), tone(12));

    EXPECT_EQ(logger.linesStartingWith(logPrefix),
              (std::vector<juce::String> {
                  "Nolk Studio timeline recording: track=7 source=device-mono:0 samples=5120 peak=0.5000 sampleRate=48000.0",
                  "Nolk Studio timeline recording: stopped samples=5120 tracks=1 inputChannels=1 systemAudio=no "
                  "peak=0.5000 sampleRate=48000.0" }));

    // The first take stays for the controller; the next one gets a numbered name.
    ASSERT_TRUE(recorder.start(recordings(), 48000.0, { Target { 7, "device-mono:0", 0, 1 } }));
    // The list describes the running take, so the stopped one is no longer in it.
    ASSERT_EQ(recorder.getTrackRecordings().size(), 1u);
    EXPECT_EQ(recorder.getTrackRecordings()[0].file.getFileName(), "timeline-recording(2).wav");
}

// One source id on a device with the given number of inputs; left and right are the zero-based
// inputs expected on the two sides of the take.
struct ChannelCase
{
    const char* sourceId;
    int deviceInputs;
    int left;
    int right;
};

TEST_F(TimelineInputRecorderTest, EachSourceRecordsItsChannels)
{
    // For "device:3" with four inputs the pair would be 3 and 4; input 4 is missing, so input 3
    // feeds both sides and both read 0.04. With five inputs the right side reads 0.05.
    const ChannelCase cases[] = {
        { "device:3", 4, 3, 3 },   // channel 4 does not exist
        { "device:3", 5, 3, 4 },
        { "device:20", 16, 15, 15 }, // clamped to the last capture channel
        { "device-mono:2", 4, 2, 2 },
        { "device:0", 2, 0, 1 },
    };
    signal = [](int channel, std::int64_t) { return channelMark(channel); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.sourceId) + " with " + juce::String(c.deviceInputs) + " inputs");
        startDevice(c.deviceInputs);
        engine->playSequencerTransportFromTick(0);
        // The target asks for channels 0 and 1 in every case, so a take with other channels proves
        // that the source id decides.
        ASSERT_TRUE(recorder.start(recordings(), 48000.0, { Target { 1, c.sourceId, 0, 2 } }));
        render(512);
        const auto result = recorder.stop();
        ASSERT_EQ(result.tracks.size(), 1u);
        const auto take = readTake(result.tracks[0].file);
        ASSERT_EQ(take.frames, 512);
        // The signal is constant per channel, so any one frame identifies the input it came from.
        EXPECT_EQ(take.samples.getSample(0, 100), channelMark(c.left));
        EXPECT_EQ(take.samples.getSample(1, 100), channelMark(c.right));
        // Left in place, this file would make the next pass's take get a numbered name.
        result.tracks[0].file.deleteFile();
    }
}

// A target without a source id records the pair from its first channel; an unknown id
// follows the target's own channel choice.
TEST_F(TimelineInputRecorderTest, TargetsWithoutADeviceIdUseTheirChannelChoice)
{
    startDevice(4);
    engine->playSequencerTransportFromTick(0);
    // The cases are an empty id with first channel 2, an unknown id asking for one channel, and an
    // empty id with a negative first channel, which is raised to 0.
    ASSERT_TRUE(recorder.start(recordings(), 48000.0,
                               { Target { 1, "", 2, 2 }, Target { 2, "bus:9", 1, 1 }, Target { 3, "", -4, 2 } }));
    const auto& takes = recorder.getTrackRecordings();
    ASSERT_EQ(takes.size(), 3u);
    // An empty id is replaced by one built from the first channel, while the unknown "bus:9" below
    // is kept as given.
    EXPECT_EQ(takes[0].sourceId, "device:2");
    EXPECT_EQ(takes[0].firstChannel, 2);
    EXPECT_EQ(takes[0].channelCount, 2);
    EXPECT_EQ(takes[1].sourceId, "bus:9");
    EXPECT_EQ(takes[1].firstChannel, 1);
    EXPECT_EQ(takes[1].channelCount, 1);
    EXPECT_FALSE(takes[1].systemAudio);
    EXPECT_EQ(takes[2].sourceId, "device:0");
    EXPECT_EQ(takes[2].firstChannel, 0);
    EXPECT_EQ(takes[2].channelCount, 2);
}

// Checks the boundary of a live peak from both sides: 2048 frames give two peaks, and 2047 give
// one, with 1023 frames still waiting for their peak to fill.
TEST_F(TimelineInputRecorderTest, EveryFull1024SamplesMakeOneLivePeak)
{
    startDevice(1);
    signal = [](int, std::int64_t frame) { return frame < 1024 ? -0.25f : 0.75f; };
    for (const int frames : { 2048, 2047 })
    {
        SCOPED_TRACE(frames);
        // The signal depends on the frame number. Without the reset the second pass would begin at
        // frame 2048 and miss the -0.25 part.
        framesFed = 0;
        engine->playSequencerTransportFromTick(0);
        ASSERT_TRUE(recorder.start(recordings(), 48000.0, { Target { 1, "device-mono:0", 0, 1 } }));
        // Blocks of 1000 do not line up with the 1024-sample peaks: the first peak ends 24 frames
        // into the second block.
        render(frames, 1000);
        timer->fire();
        const auto& peaks = recorder.getTrackRecordings().at(0).livePeaks;
        ASSERT_EQ(peaks.size(), static_cast<std::size_t>(frames / 1024));
        // Min and max are both -0.25, so a peak keeps the sign and does not pull in zero or
        // samples from the next 1024.
        EXPECT_EQ(peaks[0].min, -0.25f);
        EXPECT_EQ(peaks[0].max, -0.25f);
        if (peaks.size() > 1)
        {
            EXPECT_EQ(peaks[1].min, 0.75f);
            EXPECT_EQ(peaks[1].max, 0.75f);
        }
        // The overall peak also covers the unfinished stretch: in the 2047 pass 0.75 shows here
        // although no live peak holds it yet.
        EXPECT_EQ(recorder.getPeak(), 0.75f);

        // The message thread's copy: the same peaks, with the samples they cover.
        const auto& shown = recorder.liveTakes();
        EXPECT_EQ(shown.sampleRate, 48000.0);
        // Counts all drained frames, including the 1023 that have no peak in the second pass.
        EXPECT_EQ(shown.totalSamples, frames);
        ASSERT_EQ(shown.takes.size(), 1u);
        EXPECT_EQ(shown.takes[0].audioTrackId, 1u);
        ASSERT_EQ(shown.takes[0].peaks.size(), peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i)
            EXPECT_TRUE(shown.takes[0].peaks[i].min == peaks[i].min && shown.takes[0].peaks[i].max == peaks[i].max);
        recorder.stop();
        EXPECT_TRUE(recorder.liveTakes().takes.empty()) << "nothing is left to draw once stopped";
    }
}

TEST_F(TimelineInputRecorderTest, StoppingWhileIdleReportsNoAudio)
{
    const auto result = recorder.stop();
    EXPECT_FALSE(result.hasAudio);
    EXPECT_EQ(result.totalSamples, 0);
    EXPECT_TRUE(result.tracks.empty());
    EXPECT_TRUE(logger.linesStartingWith(logPrefix).empty());
}

// Played, stopped and played again from tick 1536 while recording: the take has two
// stretches, each at the tick it was played at.
TEST_F(TimelineInputRecorderTest, ATransportRestartWhileRecordingKeepsEachStretchAtItsTick)
{
    startDevice(1);
    // Each sample encodes its device frame number, so the take shows which frames were kept.
    signal = [](int, std::int64_t frame) { return static_cast<float>(frame) * 1.0e-6f; };
    ASSERT_TRUE(recorder.start(recordings(), 48000.0, { Target { 1, "device-mono:0", 0, 1 } }));
    render(1024); // the transport stands: nothing is captured
    engine->playSequencerTransportFromTick(0);
    render(2048);
    timer->fire();
    engine->stopSequencerTransport();
    render(1024);
    engine->playSequencerTransportFromTick(1536);
    // Frames 1024 + 2048 + 1024 have gone by, so this is 4096, while the take itself holds 2048
    // frames.
    const auto secondStart = framesFed;
    render(1024);
    const auto result = recorder.stop();

    EXPECT_EQ(result.totalSamples, 3072);
    EXPECT_EQ(result.startTick, 0);
    // A stretch pairs its first sample in the take with its tick. The second begins at sample 2048
    // because the 1024 frames rendered while stopped are left out.
    const std::vector<audio::TimelineInputCaptureStretch> expected { { 0, 0 }, { 2048, 1536 } };
    EXPECT_EQ(result.stretches, expected);
    const auto take = readTake(result.tracks.at(0).file);
    ASSERT_EQ(take.frames, 3072);
    // Sample 2048 must carry device frame 4096, which is 0.004096. A value near 0.003072 would
    // mean that the stopped frames had been recorded.
    EXPECT_EQ(take.samples.getSample(0, 2048), static_cast<float>(secondStart) * 1.0e-6f);
}

TEST_F(TimelineInputRecorderTest, BadStartsFailWithTheirReasonAndLeaveTheRecorderAsItWas)
{
    startDevice(1);
    EXPECT_FALSE(recorder.start(recordings(), 0.0, { Target { 1, "device:0", 0, 2 } }));
    EXPECT_EQ(recorder.getLastError(), "Timeline input recording needs an active audio device sample rate.");
    // An empty target list shares its error text with a start during a recording.
    EXPECT_FALSE(recorder.start(recordings(), 48000.0, {}));
    EXPECT_EQ(recorder.getLastError(), "Timeline input recording is already active or has no targets.");
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(engine->isTimelineInputCaptureRequested());
    // Both refusals come before the folder is created, so nothing is left on disk.
    EXPECT_FALSE(recordings().exists());

    // A start while recording fails and the running take goes on untouched.
    signal = [](int, std::int64_t) { return 0.25f; };
    engine->playSequencerTransportFromTick(0);
    ASSERT_TRUE(recorder.start(recordings(), 48000.0, { Target { 1, "device-mono:0", 0, 1 } }));
    render(1024);
    timer->fire();
    // The other rate, track and source would show up in the checks below if the refused start had
    // changed any state.
    EXPECT_FALSE(recorder.start(recordings(), 44100.0, { Target { 2, "device:0", 0, 2 } }));
    EXPECT_EQ(recorder.getLastError(), "Timeline input recording is already active or has no targets.");
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.getSampleRate(), 48000.0);
    render(1024);
    const auto result = recorder.stop();
    EXPECT_EQ(result.totalSamples, 2048);
    ASSERT_EQ(result.tracks.size(), 1u);
    EXPECT_EQ(readTake(result.tracks[0].file).frames, 2048);
    // One file means that the refused start did not open a second one.
    EXPECT_EQ(staging.files("recordings").size(), 1);
}

TEST_F(TimelineInputRecorderTest, AFolderThatCannotHoldFilesFailsWithoutWriters)
{
    startDevice(1);
    const auto blocked = staging.file("not-a-folder");
    ASSERT_TRUE(blocked.replaceWithText("a file where the folder should be"));
    // The path names an ordinary file, so no take can be created inside it, and the failed start
    // must not leave engine capture requested.
    EXPECT_FALSE(recorder.start(blocked, 48000.0, { Target { 1, "device:0", 0, 2 } }));
    EXPECT_EQ(recorder.getLastError(), "Timeline input recording could not create WAV writers.");
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(engine->isTimelineInputCaptureRequested());
}

// Destroying a recorder that still records removes its unfinished takes and ends the capture.
TEST_F(TimelineInputRecorderTest, DestroyingWhileRecordingDeletesTheUnfinishedTakes)
{
    startDevice(1);
    engine->playSequencerTransportFromTick(0);
    // This recorder has a timer of its own but shares the engine and the system-audio capture with
    // the fixture's recorder, which stays idle here.
    auto local = std::make_unique<DesktopTimelineInputRecorder>(*engine, capture, std::make_unique<ManualDrainTimer>());
    ASSERT_TRUE(local->start(recordings(), 48000.0, { Target { 1, "device:0", 0, 2 }, Target { 2, "system:audio", 0, 2 } }));
    render(512);
    // The files exist from the start of the recording, one for each target, so there is something
    // to remove.
    EXPECT_EQ(staging.files("recordings").size(), 2);
    local.reset();
    EXPECT_TRUE(staging.files("recordings").isEmpty());
    EXPECT_FALSE(engine->isTimelineInputCaptureRequested());
    // Both captures must end, the engine's and the system audio's, since the engine and the
    // capture outlive this recorder.
    EXPECT_FALSE(systemAudio->running());
}

} // namespace
} // namespace nolk::desktop::test
