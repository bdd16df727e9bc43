// Timeline input recording over the real controller's session and engine: synthetic device
// inputs are rendered block by block, the takes are imported as one "Record audio" step that
// punches out what they cover, and the failures are shown without touching the project.
#include "desktop/controller/DesktopTimelineInputRecording.h"
#include "tests/desktop/ManualDrainTimer.h"
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "domain/PlaybackTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/FakeAudioIODeviceType.h"
#include "tests/support/FakeSystemAudioCaptureBackend.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/OfflineAudioDriver.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::DesktopTimelineInputRecording;

// Two recordings are reachable here. The member `recording` runs on ports() with the fixture's own
// recorder, so a test can set armed tracks, sample rate and take contents; the controller's own is
// reached through Access and takes its armed tracks from the UI state. Both act on the same
// session, sequencer and engine. Neither is polled in these tests: a test changes the transport,
// calls syncTimelineInputRecordingState() to start, renders blocks, stops the transport and syncs
// again, which imports the takes.
class DesktopTimelineInputRecordingTest : public ProjectUndoControllerFixture
{
protected:
    // A device with two inputs, so that the controller's own recording can open them.
    DesktopTimelineInputRecordingTest()
        : ProjectUndoControllerFixture([](juce::AudioDeviceManager& deviceManager) {
              deviceManager.addAudioDeviceType(std::make_unique<FakeAudioIODeviceType>(
                  "Fake", std::vector<FakeScriptedDevice> { { "Fake duplex", { "In 1", "In 2" }, { "Out 1", "Out 2" } } }));
          })
    {
        // Fixes the tick arithmetic of all the tests: at 120 BPM one second is 192 ticks, so 96000
        // frames at 48000 Hz are 384 ticks.
        sequencer().setSequencerTempoBpm(120.0);
        // Recording starts only for the song; with the pattern as target the sync leaves the
        // recorder idle.
        session().setActivePlaybackTarget(domain::PlaybackTarget::song());
        device = std::make_unique<FakeAudioIODevice>(FakeAudioDeviceSetup { 48000.0, 512, 2, 2 });
        driver = std::make_unique<OfflineAudioDriver>(*core().engine, *device, OfflineDriverBuffers { 2, 2, 4096 });
        driver->start();
    }

    // Called while the members are still being initialised. The lambdas capture `this` and read
    // armed, sources and sampleRate when they are called, so a test can change these after
    // `recording` has been built.
    DesktopTimelineInputRecording::Ports ports()
    {
        return { session(),
                 sequencer(),
                 recorder,
                 [this] { return armed; },
                 [this](std::uint64_t id) { return sources.count(id) > 0 ? sources[id] : juce::String("device:0"); },
                 [] { return juce::String(); },
                 [] { return 0; },
                 [this] { return sampleRate; },
                 [this](const juce::String& heading, const juce::String& text) {
                     // Heading and text are joined into one string, so that a test can compare the
                     // whole card in a single expectation.
                     problems.push_back(heading + ": " + text);
                 },
                 [this](const juce::String& message) { importErrors.push_back(message); },
                 [] {},
                 [this](desktop::DesktopTimelineInputRecorder::Result& result) {
                     // An empty std::function throws when called, and most tests leave this hook
                     // unset.
                     if (beforeImport)
                         beforeImport(result);
                     // False means that nobody else took the takes over, so the recording goes on
                     // to import them itself.
                     return false;
                 },
                 [this](const juce::String& name) { impl().beginProjectSnapshotUndoGesture(name); },
                 [this](const juce::String& name) { impl().finishProjectSnapshotUndoGesture(name); },
                 [this] { impl().cancelProjectSnapshotUndoGesture(); },
                 [] { return juce::Time(2026, 11, 14, 10, 11, 12); } };
    }

    // Uses EXPECT, because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. The id stays 0 if the track could not be created.
    std::uint64_t newTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(session().createAudioTrackForSongTimeline(sequencer(), id, domain::AudioTrackChannelMode::stereo));
        return id;
    }

    // Finds the lane through the track it is routed to, since clips are counted and placed by lane
    // id while tracks are armed by track id. Gives 0 when no lane is routed to the track.
    std::uint64_t laneOf(std::uint64_t trackId)
    {
        auto& arrangement = sequencer().sequencerArrangement();
        for (int i = 0; i < arrangement.getAudioLaneCount(); ++i)
            if (arrangement.getAudioLaneAt(i)->outputRouteId == trackId)
                return arrangement.getAudioLaneAt(i)->audioLaneId;
        return 0;
    }

    // A four-second clip (768 ticks at 120 BPM) at tick 0 on the track's lane.
    std::uint64_t addFourSecondClip(std::uint64_t trackId)
    {
        GeneratedAudio audio;
        audio.sampleRate = 48000.0;
        // 192000 frames at 48000 Hz last four seconds, and 4 x 192 ticks gives the 768 the tests
        // expect.
        audio.numFrames = 192000;
        audio.sample = GeneratedAudioFiles::constant(0.25f);
        const auto file = folder.file("old.wav");
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        const auto result = session().importAudioFileToSongTimeline(file, 0, sequencer(), laneOf(trackId), 0, "OLD");
        EXPECT_TRUE(result.ok) << result.message;
        return result.audioClipId;
    }

    const sequencer::AudioClip* clip(std::uint64_t id) { return sequencer().sequencerArrangement().findAudioClip(id); }

    // Arms REC, plays the song from tick 0, renders the frames with the inputs at `level`, stops.
    void record(std::int64_t frames, float level = 0.5f)
    {
        // The engine's position is set before the session plays, so that the take begins at tick
        // 0. The first sync sees an armed, playing song and starts the recorder; the one after the
        // stop ends the take and imports it, so the result can be checked as soon as this returns.
        core().engine->playSequencerTransportFromTick(0);
        session().toggleRecordArm();
        session().playTransport();
        recording.syncTimelineInputRecordingState();
        renderInputs(frames, level);
        session().stopTransport();
        recording.syncTimelineInputRecordingState();
    }

    // Fills every input channel with a constant level, which makes the peak of a take equal to
    // `level`. It does not touch the transport or sync, so the caller decides whether these frames
    // are captured.
    void renderInputs(std::int64_t frames, float level = 0.5f)
    {
        while (frames > 0)
        {
            // The last block may be shorter: 96000 frames are 187 blocks of 512 and one of 256, so
            // a take has exactly the requested length.
            const int block = static_cast<int>(std::min<std::int64_t>(frames, 512));
            auto& input = driver->input();
            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill(input.getWritePointer(channel), level, block);
            driver->renderBlock(block);
            frames -= block;
        }
    }

    // Where takes lie until they are imported. The tests expect it to be empty afterwards, whether
    // the import succeeded or not.
    juce::File recordings() { return session().getStagingRoot().getChildFile("recordings"); }

    std::unique_ptr<FakeAudioIODevice> device;
    std::unique_ptr<OfflineAudioDriver> driver;
    desktop::DesktopSystemAudioCapture capture {
        std::make_unique<FakeSystemAudioCaptureBackend>(std::make_shared<FakeSystemAudioCaptureState>())
    };
    // Must be declared after `capture` and before `recording`: members are built in the order of
    // declaration, and each of these is handed the one before it.
    desktop::DesktopTimelineInputRecorder recorder {
        *core().engine, capture, std::unique_ptr<desktop::RecordingDrainTimer>(new desktop::test::ManualDrainTimer)
    };
    std::set<std::uint64_t> armed;
    // Input source by track id; a track without an entry records from "device:0".
    std::map<std::uint64_t, juce::String> sources;
    double sampleRate = 48000.0;
    std::vector<juce::String> problems;
    std::vector<juce::String> importErrors;
    // Runs after the recorder has stopped and before the import, with the finished takes in hand.
    std::function<void(desktop::DesktopTimelineInputRecorder::Result&)> beforeImport;
    DesktopTimelineInputRecording recording { ports() };
};

TEST_F(DesktopTimelineInputRecordingTest, ATakeIsImportedAsOneStepThatPunchesOutWhatItCoversAndUndoes)
{
    const auto track = newTrack();
    const auto old = addFourSecondClip(track);
    ASSERT_NE(clip(old), nullptr);
    ASSERT_EQ(clip(old)->timelineLengthTicks, 768);
    // A copy, not a pointer: the recording trims this clip, and the undo has to bring back exactly
    // these values.
    const auto before = *clip(old);
    const auto stepsBefore = undoNames().size();
    armed = { track };

    // Two seconds cover ticks 0 to 384, the first half of the old clip.
    record(96000);

    ASSERT_NE(clip(old), nullptr);
    EXPECT_EQ(clip(old)->timelineStartTick, 384);
    EXPECT_EQ(clip(old)->timelineLengthTicks, 384);
    // Cutting the front must move the start in the source by the same share, 384 of 768 ticks or
    // one half; otherwise the remaining audio would sound at the wrong time.
    EXPECT_EQ(clip(old)->sourceStartSample, before.sourceStartSample + before.sourceLengthSamples / 2);
    // The cut and the new clip share one step, so a single undo takes back both.
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Record audio");
    const auto lane = laneOf(track);
    ASSERT_EQ(sequencer().sequencerArrangement().getAudioClipCountForLane(lane), 2);
    const auto* take = sequencer().sequencerArrangement().getAudioClipForLaneAt(lane, 0);
    EXPECT_EQ(take->timelineStartTick, 0);
    EXPECT_EQ(take->timelineLengthTicks, 384);
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty()) << "takes deleted";
    EXPECT_TRUE(importErrors.empty());
    const auto lines = log.linesStartingWith("Nolk Studio timeline recording: import ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Nolk Studio timeline recording: import track=" + juce::String(track)
                            + " source=device:0 lane=" + juce::String(lane)
                            + " peak=0.5000 sampleRate=48000.0 succeeded=yes");

    ASSERT_TRUE(undo().undo());
    ASSERT_NE(clip(old), nullptr);
    EXPECT_EQ(*clip(old), before);
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCountForLane(laneOf(track)), 1);
}

// The controller's own recording, with its own recorder and live-bounce hand-over: with no
// live bounce running the hand-over must leave the takes to be imported.
TEST_F(DesktopTimelineInputRecordingTest, TheControllersOwnRecordingImportsATakeWhenNoLiveBounceRuns)
{
    const auto track = newTrack();
    // The controller reads its armed tracks from the UI state, so the fixture's `armed` has no
    // effect here.
    desktop::DesktopPlayerComponentTestAccess::ui(*controller).armedTracks = { track };
    auto& controllerRecording = Access::timelineInputRecording(impl());
    const auto stepsBefore = undoNames().size();
    core().engine->playSequencerTransportFromTick(0);
    session().toggleRecordArm();
    session().playTransport();
    controllerRecording.syncTimelineInputRecordingState();
    ASSERT_TRUE(Access::inputRecorder(impl()).isRecording());
    renderInputs(96000); // two seconds: 384 ticks
    session().stopTransport();
    controllerRecording.syncTimelineInputRecordingState();

    const auto lane = laneOf(track);
    ASSERT_EQ(sequencer().sequencerArrangement().getAudioClipCountForLane(lane), 1);
    const auto* take = sequencer().sequencerArrangement().getAudioClipForLaneAt(lane, 0);
    EXPECT_EQ(take->timelineStartTick, 0);
    EXPECT_EQ(take->timelineLengthTicks, 384);
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Record audio");
    // The take's audio is stored in the project, and nothing is left behind unimported.
    const auto stored = session().getStagingRoot().findChildFiles(juce::File::findFiles, true, "*.wav");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0].isAChildOf(recordings()));
    // Bytes, not frames: 96000 frames need more than this even as one 16-bit channel, so a file
    // with a header and little or no audio fails.
    EXPECT_GT(stored[0].getSize(), 96000);
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty());
}

// The problem card, not a line in the log, says why: here a system-audio track where the
// computer's own audio cannot be captured.
TEST_F(DesktopTimelineInputRecordingTest, ARecordingThatCannotStartShowsRecordingFailed)
{
    // Where capture is supported the recording could start, and there would be no failure to show.
    if (Access::systemAudioCapture(impl()).isSupported())
        GTEST_SKIP() << "this machine captures system audio";
    const auto track = newTrack();
    auto& shown = desktop::DesktopPlayerComponentTestAccess::ui(*controller);
    shown.armedTracks = { track };
    shown.trackInputSources[track] = "system:audio";
    core().engine->playSequencerTransportFromTick(0);
    session().toggleRecordArm();
    session().playTransport();
    Access::timelineInputRecording(impl()).syncTimelineInputRecordingState();

    EXPECT_FALSE(Access::inputRecorder(impl()).isRecording());
    const auto& card = Access::pluginProblemOverlay(impl());
    ASSERT_TRUE(card.isVisible());
    EXPECT_EQ(card.shownKicker(), "NOLK STUDIO");
    EXPECT_EQ(card.shownTitle(), "Recording failed");
    // The card must carry the recorder's own reason, not a general text.
    EXPECT_EQ(card.message, Access::inputRecorder(impl()).getLastError());
    EXPECT_TRUE(card.message.isNotEmpty());
    session().stopTransport();
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty()) << "no take left behind";
}

TEST_F(DesktopTimelineInputRecordingTest, EachCapturedStretchIsImportedAtItsOwnTick)
{
    const auto track = newTrack();
    armed = { track };
    const auto stepsBefore = undoNames().size();
    core().engine->playSequencerTransportFromTick(0);
    session().toggleRecordArm();
    session().playTransport();
    recording.syncTimelineInputRecordingState();
    renderInputs(48000); // one second: 192 ticks
    // Only the engine's transport stops, and no sync follows, so the same recording stays open
    // across the gap.
    core().engine->stopSequencerTransport();
    renderInputs(1024); // the transport stands: nothing is captured
    // The jump to tick 768 tells a true position from a running count: a second stretch joined to
    // the first would land at 192.
    core().engine->playSequencerTransportFromTick(768);
    renderInputs(24000); // half a second: 96 ticks
    session().stopTransport();
    recording.syncTimelineInputRecordingState();

    const auto lane = laneOf(track);
    auto& arrangement = sequencer().sequencerArrangement();
    ASSERT_EQ(arrangement.getAudioClipCountForLane(lane), 2);
    std::vector<std::pair<std::int64_t, std::int64_t>> placed;
    for (int i = 0; i < 2; ++i)
    {
        const auto* clip = arrangement.getAudioClipForLaneAt(lane, i);
        placed.emplace_back(clip->timelineStartTick, clip->timelineLengthTicks);
    }
    // Sorted by start tick, so the check does not depend on the order in which the lane lists its
    // clips.
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 192 }, { 768, 96 } }));
    // Two clips from one recording still make one undo step.
    EXPECT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty());
}

TEST_F(DesktopTimelineInputRecordingTest, AFailedImportCutsNothingAndRecordsNoStep)
{
    const auto track = newTrack();
    const auto old = addFourSecondClip(track);
    const auto before = *clip(old);
    const auto stepsBefore = undoNames();
    armed = { track };
    // Spoils the finished files just before the import, so that the recording itself succeeds and
    // only reading the takes fails.
    beforeImport = [](desktop::DesktopTimelineInputRecorder::Result& result) {
        for (const auto& take : result.tracks)
            take.file.replaceWithText("not a wave file");
    };

    record(96000);

    ASSERT_NE(clip(old), nullptr);
    EXPECT_EQ(*clip(old), before);
    // Compares all the names, not just their number, so a step that replaced another would show as
    // well.
    EXPECT_EQ(undoNames(), stepsBefore);
    EXPECT_EQ(importErrors.size(), 1u);
    EXPECT_TRUE(log.linesStartingWith("Nolk Studio timeline recording: import ")[0].contains(" succeeded=no"));
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty());
}

TEST_F(DesktopTimelineInputRecordingTest, NothingStartsForAPatternOrWithoutArmedTracksAndRateZeroIsShown)
{
    const auto track = newTrack();
    session().setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    armed = { track };
    session().toggleRecordArm();
    session().playTransport();
    recording.syncTimelineInputRecordingState();
    EXPECT_FALSE(recorder.isRecording());
    session().stopTransport();

    session().setActivePlaybackTarget(domain::PlaybackTarget::song());
    armed.clear();
    session().toggleRecordArm();
    session().playTransport();
    recording.syncTimelineInputRecordingState();
    EXPECT_FALSE(recorder.isRecording());
    // A pattern target and an empty set of armed tracks are ordinary cases, not errors: nothing
    // starts and no card appears.
    EXPECT_TRUE(problems.empty());
    session().stopTransport();

    armed = { track };
    // With the song active and a track armed, the missing rate is the only thing left to prevent
    // the start, and this time the user is told.
    sampleRate = 0.0;
    session().toggleRecordArm();
    session().playTransport();
    recording.syncTimelineInputRecordingState();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(problems, std::vector<juce::String> {
                            "Recording failed: Timeline input recording needs an active audio device sample rate." });
    EXPECT_EQ(log.linesStartingWith("Nolk Studio timeline recording: failed to start input recorder").size(), 1u);
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCountForLane(laneOf(track)), 0);
}

TEST(DesktopTimelineInputRecordingNamesTest, ClipNameAndTakeLength)
{
    EXPECT_EQ(DesktopTimelineInputRecording::takeClipName(juce::Time(2026, 0, 5, 9, 3, 7)), "REC 09.03.07");
    // 96000 / 48000 is two seconds, or four beats at 120 BPM; at 96 ticks a beat that makes 384. A
    // rate or tempo of zero gives length 0.
    EXPECT_EQ(DesktopTimelineInputRecording::takeLengthTicks(120.0, 96000, 48000.0), 384);
    EXPECT_EQ(DesktopTimelineInputRecording::takeLengthTicks(120.0, 96000, 0.0), 0);
    EXPECT_EQ(DesktopTimelineInputRecording::takeLengthTicks(0.0, 96000, 48000.0), 0);
}

} // namespace
} // namespace nolk::test
