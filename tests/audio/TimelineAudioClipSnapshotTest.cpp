/*
 * Builds snapshots of playable timeline clips from an arrangement, patches finished snapshots, and
 * hands them over through slots. The builder tests write small files, register assets and clips
 * for them, run one build, then read the snapshot and the cache's decode count, so everything must
 * be registered before the build. The patch tests start from a hand-made snapshot of three clips
 * and need neither files nor arrangement. The slot test publishes numbered snapshots in turn and
 * tracks which slot each one lands in and who still holds the shared audio.
 */
#include "audio/engine/TimelineAudioClipSlots.h"
#include "audio/engine/TimelineAudioClipSnapshotBuilder.h"
#include "sequencer/SequencerArrangementEngine.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::audio
{
namespace
{

using nolk::test::GeneratedSampleFiles;

// An arrangement of audio clips on files in a temporary folder, resolved by asset path.
class TimelineAudioClipSnapshotBuilderTest : public ::testing::Test
{
protected:
    // Registers metadata that always states 48000 Hz, whatever rate the file really has. That lets
    // a test tell a rate taken from the metadata from one read out of the file.
    std::uint64_t addAsset(std::uint64_t assetId, const juce::String& name, std::int64_t length, int channels = 1)
    {
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = assetId;
        metadata.sourceLengthSamples = length;
        metadata.sourceSampleRate = 48000.0;
        metadata.numChannels = channels;
        metadata.asset.packageRelativeAssetPath = name.toStdString();
        EXPECT_TRUE(arrangement.registerAudioAssetMetadata(metadata));
        return assetId;
    }

    // Each clip is 384 ticks long and its source window starts at frame 0. An id of 0 means the
    // arrangement refused the clip, so a bad setup is reported here and not as a missing clip
    // later.
    std::uint64_t addClip(std::uint64_t lane, std::uint64_t asset, std::int64_t start, std::int64_t sourceLength)
    {
        const auto id = arrangement.createAudioClip(lane, asset, start, 384, 0, sourceLength);
        EXPECT_NE(id, 0u);
        return id;
    }

    // The cache lives as long as the fixture and counts decodes, while the snapshot is filled in
    // place.
    void build()
    {
        TimelineAudioClipSnapshotBuilder::build(arrangement, loop, resolver, cache, *snapshot, usedKeys);
    }

    std::vector<std::uint64_t> builtIds() const
    {
        // Only the first clipCount entries belong to the snapshot; the array has room for more.
        std::vector<std::uint64_t> ids;
        for (int index = 0; index < snapshot->clipCount; ++index)
            ids.push_back(snapshot->clips[static_cast<std::size_t>(index)].audioClipId);
        return ids;
    }

    nolk::test::TemporaryFolder folder;
    sequencer::SequencerArrangementEngine arrangement;
    TimelineAudioLoopRange loop { 0, 768, true };
    // The lambda reads the folder through this at the time of the call, so it is only usable while
    // the fixture lives.
    TimelineAudioFileResolver resolver = [this](const domain::AudioAssetReference& reference) {
        return folder.file(reference.packageRelativeAssetPath);
    };
    TimelineAudioAssetCache cache { {} };
    std::unique_ptr<TimelineAudioClipSnapshot> snapshot = std::make_unique<TimelineAudioClipSnapshot>();
    std::vector<PreparedTimelineAudioAssetCacheKey> usedKeys;
};

// Nine clips go in and three come out. Each of the other six is stopped by a different cause:
// muted, no track, no file, an empty file, a header without audio, and metadata that no longer
// matches.
TEST_F(TimelineAudioClipSnapshotBuilderTest, LeavesOutWhatCannotPlayAndKeepsTheRest)
{
    ASSERT_TRUE(GeneratedSampleFiles::writeSineWav(folder.file("a.wav"), 48000.0, 2, 2000));
    ASSERT_TRUE(GeneratedSampleFiles::writeSineWav(folder.file("b.wav"), 44100.0, 1, 1000));
    // This file exists but has no bytes, so it gets as far as a decode attempt, unlike
    // missing.wav.
    ASSERT_TRUE(folder.file("empty.wav").replaceWithText(""));
    // A header announcing 2^31 frames with no audio after it.
    nolk::test::GeneratedAudio craftedAudio;
    // At 32 bits a sample the declared 2147483647 frames would take nearly 8 GiB per channel, so
    // the builder has to reject the file without relying on the length in its header.
    craftedAudio.numFrames = 0;
    craftedAudio.bitsPerSample = 32;
    ASSERT_TRUE(GeneratedSampleFiles::writeWavDeclaringFrames(folder.file("crafted.wav"), craftedAudio, 2147483647u));

    const auto a = addAsset(1, "a.wav", 2000, 2);
    const auto b = addAsset(2, "b.wav", 1000);
    const auto missing = addAsset(3, "missing.wav", 1000);
    const auto empty = addAsset(4, "empty.wav", 1000);
    const auto crafted = addAsset(5, "crafted.wav", 100);
    // Same file as asset 1 under another id, so only the broken metadata link can keep its clip
    // out.
    const auto orphaned = addAsset(6, "a.wav", 2000);
    const auto lane = arrangement.createAudioLane(7, false);
    // Track id 0 leaves the lane without a track to play on.
    const auto unrouted = arrangement.createAudioLane(0, false);

    const auto playsA = addClip(lane, a, 0, 2000);
    const auto muted = addClip(lane, a, 400, 2000);
    ASSERT_TRUE(arrangement.setAudioClipMuted(muted, true));
    addClip(unrouted, a, 800, 2000);
    addClip(lane, missing, 1200, 1000);
    addClip(lane, empty, 1600, 1000);
    addClip(lane, crafted, 2000, 100);
    const auto playsB = addClip(lane, b, 2400, 1000);
    addClip(lane, orphaned, 2800, 2000);
    // Done after the clip was created: the clip still refers to asset 6, and a lookup by that id
    // now finds nothing.
    arrangement.findAudioAssetMetadataMutable(orphaned)->audioAssetId = 99; // the clip's metadata is gone
    const auto alsoA = addClip(lane, a, 3200, 500);

    build();
    EXPECT_EQ(builtIds(), (std::vector<std::uint64_t> { playsA, playsB, alsoA }));
    // missing.wav adds no decode, whereas a decode that fails still counts as one.
    EXPECT_EQ(cache.decodeCount(), 4u); // a, b, empty and crafted tried once each; a shared
    // Compares pointers: both clips must hold the very same buffer, not equal copies.
    EXPECT_EQ(snapshot->clips[0].audio, snapshot->clips[2].audio);
    EXPECT_EQ(usedKeys.size(), 3u);

    const auto& clipB = snapshot->clips[1];
    EXPECT_EQ(clipB.audioTrackId, 7u);
    EXPECT_EQ(clipB.startTick, 2400);
    // The metadata says 48000 here, so this value can only come from the decoded file.
    EXPECT_DOUBLE_EQ(clipB.sourceSampleRate, 44100.0);
    EXPECT_EQ(clipB.file, folder.file("b.wav"));
    EXPECT_EQ(snapshot->loopStartTick, 0);
    EXPECT_EQ(snapshot->loopLengthTicks, 768);
    EXPECT_TRUE(snapshot->loopEnabled);
}

TEST_F(TimelineAudioClipSnapshotBuilderTest, ClampsTheSourceWindowToTheDecodedFile)
{
    // The metadata says 2000 frames, the file holds 500.
    ASSERT_TRUE(GeneratedSampleFiles::writeSineWav(folder.file("short.wav"), 48000.0, 1, 500));
    const auto asset = addAsset(1, "short.wav", 2000);
    const auto lane = arrangement.createAudioLane(7, false);
    // Both windows fit the 2000 frames of the metadata (1500 + 400 and 100 + 1900), so the
    // arrangement accepts them and the clamping is left to the build.
    const auto beyond = arrangement.createAudioClip(lane, asset, 0, 384, 1500, 400);
    const auto overlong = arrangement.createAudioClip(lane, asset, 400, 384, 100, 1900);
    ASSERT_TRUE(beyond != 0 && overlong != 0);
    ASSERT_TRUE(arrangement.setAudioClipGainDb(overlong, -96.0f));

    build();
    ASSERT_EQ(snapshot->clipCount, 2);
    // A start of 1500 is pulled back to the last of 500 frames, 499, which leaves a window of one
    // frame. The second clip keeps its start of 100 and its length shrinks from 1900 to 500 - 100
    // = 400.
    EXPECT_EQ(snapshot->clips[0].sourceStartSample, 499);
    EXPECT_EQ(snapshot->clips[0].sourceLengthSamples, 1);
    EXPECT_EQ(snapshot->clips[1].sourceStartSample, 100);
    EXPECT_EQ(snapshot->clips[1].sourceLengthSamples, 400);
    EXPECT_EQ(snapshot->clips[1].gain, 0.0f); // -96 dB stays in the snapshot, silent
}

// Of 520 clips the last eight are dropped. The build still succeeds, and one decode serves all the
// clips that stay.
TEST_F(TimelineAudioClipSnapshotBuilderTest, TakesAtMost512ClipsInArrangementOrder)
{
    ASSERT_TRUE(GeneratedSampleFiles::writeSineWav(folder.file("a.wav"), 48000.0, 1, 100));
    const auto asset = addAsset(1, "a.wav", 100);
    const auto lane = arrangement.createAudioLane(7, false);
    for (int index = 0; index < 520; ++index)
        addClip(lane, asset, index * 384, 100);

    build();
    EXPECT_EQ(snapshot->clipCount, 512);
    EXPECT_EQ(snapshot->clips[511].startTick, 511 * 384);
    EXPECT_EQ(cache.decodeCount(), 1u);
}

// A snapshot of three clips, the middle two sharing an id as after a copy.
std::unique_ptr<TimelineAudioClipSnapshot> threeClips()
{
    auto snapshot = std::make_unique<TimelineAudioClipSnapshot>();
    const std::uint64_t ids[] = { 5, 6, 7 };
    for (int index = 0; index < 3; ++index)
    {
        // Clips 5, 6 and 7 start at ticks 0, 100 and 200, and each holds a buffer of its own, so a
        // released buffer can be traced to its clip.
        auto& clip = snapshot->clips[static_cast<std::size_t>(index)];
        clip.audioClipId = ids[index];
        clip.startTick = 100 * index;
        clip.lengthTicks = 384;
        clip.audio = std::make_shared<juce::AudioBuffer<float>>(1, 10);
    }
    snapshot->clipCount = 3;
    snapshot->setLoop({ 96, 768, true });
    return snapshot;
}

TEST(TimelineAudioClipSnapshotPatches, SoloKeepsOnlyThatClipWithTheLoopOff)
{
    auto snapshot = threeClips();
    // Id 0 and an unknown id are refused before anything is removed.
    EXPECT_FALSE(snapshot->keepOnlyClip(0));
    EXPECT_FALSE(snapshot->keepOnlyClip(99));
    EXPECT_EQ(snapshot->clipCount, 3);

    ASSERT_TRUE(snapshot->keepOnlyClip(6));
    EXPECT_EQ(snapshot->clipCount, 1);
    EXPECT_EQ(snapshot->clips[0].audioClipId, 6u);
    EXPECT_EQ(snapshot->clips[1].audio, nullptr); // the others let go of their audio
    EXPECT_EQ(snapshot->clips[2].audio, nullptr);
    EXPECT_EQ(snapshot->loopStartTick, 0);
    // The range now runs from tick 0 to the end of the kept clip: start 100 plus length 384 gives
    // 484, replacing the earlier loop of 96 and 768.
    EXPECT_EQ(snapshot->loopLengthTicks, 100 + 384);
    EXPECT_FALSE(snapshot->loopEnabled);
}

TEST(TimelineAudioClipSnapshotPatches, GainAndFadesRefuseInvalidValuesAndChangeNothing)
{
    auto snapshot = threeClips();
    struct GainCase
    {
        std::uint64_t id;
        float gainDb;
        bool accepted;
    };
    // Both limits are inclusive: 24 dB and -96 dB pass, while a value just outside them, NaN, id 0
    // and an unknown id are refused.
    const GainCase gains[] = {
        { 6, 24.0f, true }, { 6, 24.01f, false }, { 6, -96.0f, true }, { 6, -96.5f, false },
        { 6, std::nanf(""), false }, { 0, 0.0f, false }, { 99, 0.0f, false },
    };
    for (const auto& testCase : gains)
    {
        // Every case patches a fresh copy, so an accepted gain can't hide a wrong change made by a
        // later refused one.
        auto copy = std::make_unique<TimelineAudioClipSnapshot>(*snapshot);
        EXPECT_EQ(copy->setClipGainDb(testCase.id, testCase.gainDb), testCase.accepted) << testCase.gainDb;
        if (! testCase.accepted)
        {
            EXPECT_EQ(copy->clips[1].gain, 1.0f);
        }
    }
    ASSERT_TRUE(snapshot->setClipGainDb(6, -6.0f));
    // -6 dB as a linear factor is 10^(-6/20), about 0.501187.
    EXPECT_NEAR(snapshot->clips[1].gain, 0.501187f, 1e-5f);
    EXPECT_EQ(snapshot->clips[0].gain, 1.0f);

    // 96 + 288 is exactly the clip's 384 ticks, the longest pair of fades that fits; 300 + 100 =
    // 400 below does not.
    EXPECT_TRUE(snapshot->setClipFades(6, 96, 288));
    EXPECT_EQ(snapshot->clips[1].fadeInTicks, 96);
    EXPECT_EQ(snapshot->clips[1].fadeOutTicks, 288);
    EXPECT_FALSE(snapshot->setClipFades(6, 300, 100)); // longer than the clip
    EXPECT_FALSE(snapshot->setClipFades(6, -1, 0));
    // Adding 10 to the largest 64-bit value would overflow, so the length check must refuse this
    // pair without relying on a wrapped sum.
    EXPECT_FALSE(snapshot->setClipFades(6, std::numeric_limits<std::int64_t>::max(), 10));
    EXPECT_EQ(snapshot->clips[1].fadeInTicks, 96);
    EXPECT_EQ(snapshot->clips[1].fadeOutTicks, 288);
}

TEST(TimelineAudioClipSlots, PublishingKeepsThePreviousSlotAndEmptiesTheOthers)
{
    TimelineAudioClipSlots slots;
    const auto audio = std::make_shared<juce::AudioBuffer<float>>(1, 10);
    // Counts the owners of the one buffer all the staged clips share, without being an owner
    // itself.
    std::weak_ptr<const juce::AudioBuffer<float>> watch = audio;

    auto stage = [&](std::uint64_t id) {
        auto& staging = slots.staging();
        staging.clips[0].audioClipId = id;
        staging.clips[0].audio = audio;
        staging.clipCount = 1;
        slots.publishStaging();
    };
    stage(1);
    EXPECT_EQ(slots.publishedSlot(), 0);
    EXPECT_EQ(slots.staging().clipCount, 0); // the staging copy lets go after each publication
    stage(2);
    EXPECT_EQ(slots.publishedSlot(), 1);
    EXPECT_EQ(slots.slot(0).clips[0].audioClipId, 1u); // the previous publication survives
    stage(3);
    // The third publication reuses slot 0, because slot 1 holds the previous one and has to
    // survive.
    EXPECT_EQ(slots.publishedSlot(), 0);
    EXPECT_EQ(slots.slot(1).clips[0].audioClipId, 2u);
    EXPECT_EQ(slots.slot(2).clipCount, 0);

    {
        // A slot the audio thread reads is never written while it reads it.
        const auto access = slots.read();
        ASSERT_TRUE(access);
        // The access holds slot 0, so these three publications have to find their place in other
        // slots.
        stage(4);
        stage(5);
        stage(6);
        EXPECT_EQ(access->clips[0].audioClipId, 3u);
        EXPECT_EQ(slots.slot(0).clips[0].audioClipId, 3u);
    }

    // A published slot of -1 means there is nothing to read, and read() then gives an access that
    // tests false.
    slots.unpublish();
    EXPECT_EQ(slots.publishedSlot(), -1);
    EXPECT_FALSE(slots.read());
    EXPECT_FALSE(watch.expired()); // held by the slot kept for a reader
    // The reader's scope has closed and nothing is published, so no slot has a reason to keep its
    // audio any more.
    slots.releaseUnused(-1);
    EXPECT_TRUE(watch.use_count() == 1); // only the test holds it now
}

} // namespace
} // namespace nolk::audio
