// A stereo timeline clip split into two mono tracks, one per channel.
#include "TimelineSessionFixture.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "runtime/TimelineTrackRules.h"
#include "tests/support/IsolatedEnvironment.h"

#include <functional>
#include <limits>

namespace nolk::runtime
{
namespace
{

using Ids = std::vector<std::uint64_t>;

// Each test starts from one imported stereo clip and one empty track behind it. The helpers build
// clips that a split must refuse, read rendered channels back as samples, and look for files left
// in the private temporary folder.
class TimelineStereoSplitTest : public test::TimelineSessionFixture
{
protected:
    // A stereo "DRUMLOOP" of 2 s at tick 192 on track 1, with track 2 behind it.
    void SetUp() override
    {
        // The clip is called DRUMLOOP while its track is named "loop" after the file, which lets
        // the tests show that the split names its tracks after the clip.
        const auto imported = importOnNewTrack(writeWav("loop.wav", 2, 2.0), "DRUMLOOP", 192);
        ASSERT_TRUE(imported.ok) << imported.message;
        drumloop = imported.audioClipId;
        std::uint64_t after = 0;
        // Track 2 stands behind the source so that an insertion directly below track 1 can be told
        // from an append at the end.
        ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, after, domain::AudioTrackChannelMode::stereo));
        ASSERT_EQ(trackIds(), (Ids { 1, 2 }));
        // The folder has to be empty at the start; otherwise later checks could not blame a
        // leftover file on the split.
        ASSERT_TRUE(privateTemporaryFiles().isEmpty());
    }

    // Searches subfolders too, so a render left in a nested folder is also found.
    juce::Array<juce::File> privateTemporaryFiles() const
    {
        return audio::PrivateTemporaryFolder::forCurrentUser().folder().findChildFiles(juce::File::findFiles, true);
    }

    // Every sample of the file's only channel, or nothing when it is not one readable channel.
    std::vector<float> monoSamples(const juce::File& file) const
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        // An empty vector makes the size checks of the callers fail, so a wrong channel count
        // shows up as a failed test and not as a bad read.
        if (reader == nullptr || reader->numChannels != 1)
            return {};
        juce::AudioBuffer<float> buffer(1, static_cast<int>(reader->lengthInSamples));
        reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, false);
        // The two pointers form an iterator range, so the vector copies the samples before the
        // buffer goes away.
        return { buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples() };
    }

    // The assertion on the track ends this helper alone; the calling test goes on with its next
    // line.
    void expectChannelTrack(std::uint64_t trackId, const char* name, double pan)
    {
        const auto* track = session.findAudioTrack(trackId);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->name(), name);
        EXPECT_EQ(track->mixState().pan, pan);
        EXPECT_EQ(track->channelMode(), domain::AudioTrackChannelMode::mono);
    }

    // The file's channel count and the track's mode are given separately, so a test can pair a
    // stereo file with a mono track or the reverse.
    std::uint64_t clipOnNewTrack(const char* fileName, int channels, domain::AudioTrackChannelMode mode)
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE(session.createAudioTrackForSongTimeline(sequencer, trackId, mode));
        return session.importAudioFileToSongTimeline(writeWav(fileName, channels, 1.0), 0, sequencer, 0, trackId, {})
            .audioClipId;
    }

    // Borrows the asset of the drum loop, which is stereo, so the missing track is what is left
    // for the split to refuse.
    std::uint64_t clipOnUnroutedLane()
    {
        const auto lane = arrangement().createAudioLane(0, false);
        return arrangement().createAudioClip(lane, clip(drumloop).audioAssetId, 0, 96, 0, 100);
    }

    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    std::uint64_t drumloop { 0 };
};

TEST_F(TimelineStereoSplitTest, EachChannelBecomesAPannedMonoTrackDirectlyBelow)
{
    auto& edit = arrangement();
    // These edits move the properties away from what the import set, so a split that forgot to
    // carry one over would be noticed. The tick length changes while the source window stays
    // whole.
    ASSERT_TRUE(edit.setAudioClipTimelineLength(drumloop, 400));
    ASSERT_TRUE(edit.setAudioClipGainDb(drumloop, -6.0f));
    ASSERT_TRUE(edit.setAudioClipFades(drumloop, 24, 48));
    ASSERT_TRUE(edit.setAudioClipHoldTempo(drumloop, true));
    ASSERT_TRUE(edit.setAudioClipPan(drumloop, 40));
    // Listening starts after the edits, so the log holds what the split itself reported.
    listen();

    const auto result = session.separateTimelineAudioClipChannelsToMonoTracks(sequencer, drumloop);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.message.isEmpty());
    // Left comes before right, and both stand between the source track and track 2.
    EXPECT_EQ(trackIds(), (Ids { 1, result.leftTrackId, result.rightTrackId, 2 }));
    expectChannelTrack(result.leftTrackId, "DRUMLOOP L", -1.0);
    expectChannelTrack(result.rightTrackId, "DRUMLOOP R", 1.0);
    EXPECT_EQ(firstTimelineAudioLaneIdForTrack(arrangement(), result.leftTrackId), result.leftLaneId);
    EXPECT_EQ(firstTimelineAudioLaneIdForTrack(arrangement(), result.rightTrackId), result.rightLaneId);

    // Both channels must match the source clip in position, length, gain, fades and tempo hold;
    // just the lane, pan and mute differ.
    for (const auto& [clipId, laneId] : { std::pair { result.leftClipId, result.leftLaneId },
                                         std::pair { result.rightClipId, result.rightLaneId } })
    {
        const auto& made = clip(clipId);
        EXPECT_EQ(made.audioLaneId, laneId);
        EXPECT_EQ(made.timelineStartTick, 192);
        EXPECT_EQ(made.timelineLengthTicks, 400);
        EXPECT_EQ(made.gainDb, -6.0f);
        EXPECT_EQ(made.fadeInTicks, 24);
        EXPECT_EQ(made.fadeOutTicks, 48);
        EXPECT_TRUE(made.holdTempo);
        EXPECT_EQ(made.panPercent, 0) << "the clip's pan is left to the tracks";
        EXPECT_FALSE(made.muted);
        // 2 s at 44100 Hz are 88200 samples. The length of 400 ticks set above must not shorten
        // the source window.
        EXPECT_EQ(made.sourceLengthSamples, 88200);
    }

    const auto left = monoSamples(assetFileOfClip(result.leftClipId));
    const auto right = monoSamples(assetFileOfClip(result.rightClipId));
    // The sizes are asserted first, as front() and back() on an empty vector are undefined.
    ASSERT_EQ(left.size(), 88200u);
    ASSERT_EQ(right.size(), 88200u);
    // The source holds 0.25 on the left and -0.5 on the right throughout, so these values prove
    // that the channels are not swapped, and the last sample shows that the render is filled to
    // its end.
    EXPECT_EQ(left.front(), 0.25f);
    EXPECT_EQ(left.back(), 0.25f);
    EXPECT_EQ(right.front(), -0.5f);
    EXPECT_EQ(right.back(), -0.5f);

    // The stereo clip is kept and muted, so the sound is not doubled by the new clips.
    EXPECT_TRUE(clip(drumloop).muted);
    EXPECT_TRUE(privateTemporaryFiles().isEmpty()) << "no temporary file is left";
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "sequencer");
    // The project must store the arrangement as it stands after the last change, or a later save
    // would miss part of the split.
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
}

TEST_F(TimelineStereoSplitTest, APartialClipSplitsOnlyItsWindow)
{
    // The clip now ends at tick 384 and uses 44100 of the 88200 source samples, so it shows half
    // of its file.
    ASSERT_TRUE(arrangement().trimAudioClipEnd(drumloop, 192 + 192, 44100));

    const auto result = session.separateTimelineAudioClipChannelsToMonoTracks(sequencer, drumloop);

    ASSERT_TRUE(result.ok) << result.message;
    // The word CLIP joins the name because the source window is partial. In the test above the
    // tick length changed but the whole source was used, and the names had no CLIP.
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "loop", "DRUMLOOP CLIP L", "DRUMLOOP CLIP R", "AUDIO 2" }));
    EXPECT_EQ(clip(result.leftClipId).sourceLengthSamples, 44100);
    EXPECT_EQ(clip(result.rightClipId).timelineLengthTicks, 192);
    // The render holds the window and not the whole file, hence 44100 samples and not 88200.
    EXPECT_EQ(monoSamples(assetFileOfClip(result.rightClipId)).size(), 44100u);
}

// One reason for a refusal. The clip is made by a function so that it is built when its case runs,
// on top of what earlier cases left in the session.
struct RefusedSplitCase
{
    const char* name;
    // Prepares the session and returns the clip to split.
    std::function<std::uint64_t()> arrange;
    const char* message;
};

TEST_F(TimelineStereoSplitTest, ClipsThatCannotBeSplitChangeNothing)
{
    const RefusedSplitCase cases[] = {
        { "no clip id", [] { return std::uint64_t { 0 }; }, "Selected audio clip is not available." },
        { "an unknown clip", [] { return std::uint64_t { 999 }; }, "Selected audio clip is not available." },
        { "a lane without a track", [this] { return clipOnUnroutedLane(); },
          "Selected audio clip is not routed to an audio track." },
        { "a mono track",
          [this] { return clipOnNewTrack("stereo-on-mono.wav", 2, domain::AudioTrackChannelMode::mono); },
          "Selected audio clip is not on a stereo audio track." },
        { "a mono source on a stereo track",
          [this] { return clipOnNewTrack("mono-on-stereo.wav", 1, domain::AudioTrackChannelMode::stereo); },
          "Selected audio clip source is not stereo." },
        { "a missing file",
          [this] {
              // This case has to come last: it removes the file behind the drum loop, and the
              // cases share one session.
              EXPECT_TRUE(assetFileOfClip(drumloop).deleteFile());
              return drumloop;
          },
          "Selected audio clip source file is not available." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clip is arranged before the snapshots are taken, so tracks and clips added by the
        // case itself do not count as changes.
        const auto clipId = c.arrange();
        const auto arrangementBefore = arrangementText();
        const auto tracksBefore = trackIds();
        const auto generation = session.getModelGeneration();
        log.clear();
        listen();

        const auto result = session.separateTimelineAudioClipChannelsToMonoTracks(sequencer, clipId);

        // Listening stops here so that the next case can arrange its clip without being logged.
        stopListening();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, juce::String(c.message));
        EXPECT_EQ(result.leftTrackId, 0u);
        EXPECT_EQ(result.rightClipId, 0u);
        EXPECT_EQ(arrangementText(), arrangementBefore);
        EXPECT_EQ(trackIds(), tracksBefore);
        // An unchanged generation shows that the model was not edited and then put back under a
        // new number.
        EXPECT_EQ(session.getModelGeneration(), generation);
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(privateTemporaryFiles().isEmpty());
    }
}

// What was made before a failure stays (the caller's snapshot gesture restores it); the
// rendered files go in any case.
TEST_F(TimelineStereoSplitTest, AFailedRightImportKeepsTheLeftTrackAndDeletesBothRenders)
{
    // The left copy takes the last free asset id, so the right one finds none.
    ASSERT_TRUE(arrangement().registerAudioAssetMetadata({ std::numeric_limits<std::uint64_t>::max() - 1, 100,
                                                           48000.0, 1, {} }));
    // Counted after the setup import, so the one extra file expected below is the left copy. The
    // metadata registered above adds no file.
    const auto assetsBefore = assetFiles().size();

    const auto result = session.separateTimelineAudioClipChannelsToMonoTracks(sequencer, drumloop);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Could not allocate an audio asset.");
    EXPECT_TRUE(privateTemporaryFiles().isEmpty()) << "both rendered channels are deleted";
    // Both tracks exist although the right import failed, so tracks and lanes are made before the
    // failing step, and the ids in the result tell the caller what is there.
    EXPECT_EQ(trackIds(), (Ids { 1, result.leftTrackId, result.rightTrackId, 2 }));
    expectChannelTrack(result.leftTrackId, "DRUMLOOP L", -1.0);
    EXPECT_EQ(clip(result.leftClipId).audioLaneId, result.leftLaneId);
    EXPECT_NE(result.rightLaneId, 0u);
    // The right side has a track and a lane but no clip, and 0 marks the id that was never made.
    EXPECT_EQ(result.rightClipId, 0u);
    EXPECT_EQ(assetFiles().size(), assetsBefore + 1) << "only the left copy is stored";
    // The source is muted only once both channels are in place, so after this failure it still
    // sounds.
    EXPECT_FALSE(clip(drumloop).muted);
}

} // namespace
} // namespace nolk::runtime
