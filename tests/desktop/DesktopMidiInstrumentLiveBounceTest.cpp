// The live MIDI-instrument bounce through the real controller: a bounce that never recorded is
// cancelled without a track, a take is trimmed by the instrument's latency to span the selection
// as one undo step, and a failed import removes the new track.
#include "desktop/controller/DesktopMidiInstrumentLiveBounce.h"
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "domain/PlaybackTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::ActiveMidiInstrumentLiveBounce;
using desktop::DesktopMidiInstrumentLiveBounce;
using Result = desktop::DesktopTimelineInputRecorder::Result;

// The tests skip the recorder: prepareBounce() sets up the state a running bounce would have,
// take() writes a finished recording, and the test hands it to the code that ends the bounce.
class DesktopMidiInstrumentLiveBounceTest : public ProjectUndoControllerFixture
{
protected:
    DesktopMidiInstrumentLiveBounceTest()
    {
        // The tick numbers below depend on this tempo: 384 ticks are two seconds, so one second is
        // 192 ticks and one beat 96.
        sequencer().setSequencerTempoBpm(120.0);
        session().setActivePlaybackTarget(domain::PlaybackTarget::song());
    }

    DesktopMidiInstrumentLiveBounce& bounce() { return Access::liveBounce(impl()); }
    desktop::DesktopControllerUi& ui() { return Access::ui(impl()); }
    sequencer::SequencerArrangementEngine& arrangement() { return sequencer().sequencerArrangement(); }
    bool trackExists(std::uint64_t id) { return session().findAudioTrack(id) != nullptr; }

    // What the bounce command prepares: the gesture, then the new track, then the record.
    std::uint64_t prepareBounce(int latencyMs)
    {
        EXPECT_TRUE(setNote(firstPad, 60));
        // Counted after the note is set, because that is an undo step of its own. The tests then
        // compare against this count to see only what the bounce added.
        stepsBefore = undoNames().size();
        // The gesture must begin before the track is created, so that its snapshot is of the
        // project without the track and one undo takes the track away again.
        EXPECT_TRUE(Access::projectUndoGesture(impl()).beginOwnedProjectSnapshotUndoGesture(
            DesktopMidiInstrumentLiveBounce::undoStepName));
        std::uint64_t trackId = 0;
        EXPECT_TRUE(session().createAudioTrackForSongTimeline(sequencer(), trackId,
                                                              domain::AudioTrackChannelMode::stereo));
        ActiveMidiInstrumentLiveBounce record;
        record.selection.startTick = 0;
        record.selection.endTick = 384; // two seconds at 120 BPM
        record.sourcePadTrackId = firstPad;
        record.latencyCompensationMs = latencyMs;
        // Recording runs past the selection by the latency, as the instrument's sound arrives that
        // much late. For 10 ms at 120 BPM this is 384 + 2 = 386.
        record.recordEndTick = 384 + DesktopMidiInstrumentLiveBounce::latencyTicks(latencyMs, 120.0);
        record.newTrackId = trackId;
        record.newTrackName = "BOUNCE " + juce::String(trackId);
        // Ending the bounce works from this record, and with none set it has nothing to finish.
        bounce().active = record;
        return trackId;
    }

    // A finished take of this many frames at 48 kHz for the track.
    Result take(std::uint64_t trackId, std::int64_t frames)
    {
        GeneratedAudio audio;
        audio.sampleRate = 48000.0;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = GeneratedAudioFiles::constant(0.5f);
        // The same name is used for every take, so a test must finish one take before it makes the
        // next.
        const auto file = folder.file("timeline-recording.wav");
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        Result result;
        result.hasAudio = true;
        result.totalSamples = frames;
        result.sampleRate = 48000.0;
        result.tracks.push_back({ trackId, "device:0", file, 0.5f });
        return result;
    }

    size_t stepsBefore = 0;
};

// The record is active but nothing was ever recorded. Cancelling must clear the record, remove the
// track and drop the open gesture, so the undo history is as long as before.
TEST_F(DesktopMidiInstrumentLiveBounceTest, StoppingBeforeRecordingCancelsAndLeavesNoTrack)
{
    const auto trackId = prepareBounce(0);
    ASSERT_TRUE(trackExists(trackId));
    bounce().runActiveMidiInstrumentLiveBounce();

    EXPECT_FALSE(bounce().active.has_value());
    EXPECT_FALSE(trackExists(trackId));
    EXPECT_EQ(undoNames().size(), stepsBefore);
    EXPECT_EQ(Access::pluginProblemOverlay(impl()).title, "Bounce failed");
    EXPECT_EQ(Access::pluginProblemOverlay(impl()).message, "Live MIDI bounce stopped before recording started.");
}

TEST_F(DesktopMidiInstrumentLiveBounceTest, TheTakeIsTrimmedByTheLatencyToSpanTheSelectionAsOneStep)
{
    // The take's rate and the project's import rate: the window is the same two seconds after
    // 10 ms in both, counted in the asset's own samples.
    struct Case
    {
        // The rate the take is converted to on import. The take itself is always at 48 kHz, so at
        // 44.1 kHz the start is 0.010 * 44100 = 441 and the length 2 * 44100 = 88200.
        double importRate;
        std::int64_t sourceStart;
        std::int64_t sourceLength;
    };
    for (const auto& c : { Case { 48000.0, 480, 96000 }, Case { 44100.0, 441, 88200 } })
    {
        SCOPED_TRACE(c.importRate);
        auto options = session().audioAssetImportOptions();
        options.sampleRate = c.importRate;
        session().setAudioAssetImportOptions(options);
        const auto trackId = prepareBounce(10);
        // Two seconds, the 10 ms of latency and a further 100 ms, so the take has to be trimmed at
        // both ends.
        const auto result = take(trackId, 96000 + 480 + 4800);
        // Copied first, because the recording is expected to be gone once the bounce has finished.
        const auto file = result.tracks[0].file;
        ASSERT_TRUE(bounce().finishMidiInstrumentLiveBounceRecording(result));

        EXPECT_FALSE(bounce().active.has_value());
        // The new track's lane is found by the track it plays into. If none matches, the id stays
        // 0.
        std::uint64_t laneId = 0;
        for (int i = 0; i < arrangement().getAudioLaneCount(); ++i)
            if (arrangement().getAudioLaneAt(i)->outputRouteId == trackId)
                laneId = arrangement().getAudioLaneAt(i)->audioLaneId;
        ASSERT_EQ(arrangement().getAudioClipCountForLane(laneId), 1);
        const auto* clip = arrangement().getAudioClipForLaneAt(laneId, 0);
        EXPECT_EQ(clip->sourceStartSample, c.sourceStart);
        EXPECT_EQ(clip->sourceLengthSamples, c.sourceLength);
        // The latency is taken from the start of the source only: the clip begins on the
        // selection's first tick, not two ticks later.
        EXPECT_EQ(clip->timelineStartTick, 0);
        EXPECT_EQ(clip->timelineLengthTicks, 384);
        // The source pad is muted, so that it does not sound together with its own bounce.
        EXPECT_TRUE(session().findPadTrack(firstPad)->mixState().muted);
        EXPECT_FALSE(file.existsAsFile());
        ASSERT_EQ(undoNames().size(), stepsBefore + 1);
        EXPECT_EQ(undoNames().back(), "Bounce MIDI instrument to new track");

        // One undo takes back the track and the mute together, as both belong to the same gesture.
        ASSERT_TRUE(undo().undo());
        EXPECT_FALSE(trackExists(trackId));
        EXPECT_FALSE(session().findPadTrack(firstPad)->mixState().muted);
        ASSERT_TRUE(undo().undo()); // the pad's instrument, set by the preparation
    }
}

// 48000 frames are one second, or 192 ticks, which is half of the selection. The clip keeps that
// length and is neither stretched nor padded to 384.
TEST_F(DesktopMidiInstrumentLiveBounceTest, WithoutLatencyATakeNoLongerThanTheSelectionStaysAsImported)
{
    const auto trackId = prepareBounce(0);
    ASSERT_TRUE(bounce().finishMidiInstrumentLiveBounceRecording(take(trackId, 48000)));
    std::uint64_t laneId = 0;
    for (int i = 0; i < arrangement().getAudioLaneCount(); ++i)
        if (arrangement().getAudioLaneAt(i)->outputRouteId == trackId)
            laneId = arrangement().getAudioLaneAt(i)->audioLaneId;
    ASSERT_EQ(arrangement().getAudioClipCountForLane(laneId), 1);
    const auto* clip = arrangement().getAudioClipForLaneAt(laneId, 0);
    EXPECT_EQ(clip->sourceStartSample, 0);
    EXPECT_EQ(clip->timelineLengthTicks, 192);
}

// The file is replaced by text, so the failure comes from the import itself, after a take that
// looked complete. Everything the preparation did for the bounce must be undone, the recording
// deleted and the pad left unmuted.
TEST_F(DesktopMidiInstrumentLiveBounceTest, AFailedImportDeletesTheNewTrackAndRecordsNoStep)
{
    const auto trackId = prepareBounce(10);
    auto result = take(trackId, 96000);
    result.tracks[0].file.replaceWithText("not a wave file");
    ASSERT_TRUE(bounce().finishMidiInstrumentLiveBounceRecording(result));

    EXPECT_FALSE(trackExists(trackId));
    EXPECT_EQ(undoNames().size(), stepsBefore);
    EXPECT_FALSE(session().findPadTrack(firstPad)->mixState().muted);
    EXPECT_FALSE(result.tracks[0].file.existsAsFile());
    EXPECT_EQ(Access::pluginProblemOverlay(impl()).title, "Bounce failed");
    EXPECT_TRUE(Access::pluginProblemOverlay(impl()).message.isNotEmpty());

    // The failure also cleared the active record, so handing in the same take again is refused.
    EXPECT_FALSE(bounce().finishMidiInstrumentLiveBounceRecording(result)) << "no bounce runs any more";
}

TEST(DesktopMidiInstrumentLiveBounceLatencyTest, LatencyTicks)
{
    EXPECT_EQ(DesktopMidiInstrumentLiveBounce::latencyTicks(0, 120.0), 0);
    // A tempo of zero gives no ticks, whatever the latency.
    EXPECT_EQ(DesktopMidiInstrumentLiveBounce::latencyTicks(10, 0.0), 0);
    // 0.010 s * 192 ticks a second is 1.92, which goes to 2 and is not cut down to 1.
    EXPECT_EQ(DesktopMidiInstrumentLiveBounce::latencyTicks(10, 120.0), 2);    // 1.92
    EXPECT_EQ(DesktopMidiInstrumentLiveBounce::latencyTicks(250, 120.0), 48);  // exactly half a beat
}

} // namespace
} // namespace nolk::test
