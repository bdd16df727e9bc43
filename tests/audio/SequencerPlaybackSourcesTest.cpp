// What the sequencer plays: switching between pattern, sequence, song and listen selections,
// which switches release the sequencer's voices, and the song-loop settings.
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/RecordingAudioCommandHandlers.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nolk::audio::test
{
namespace
{
using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::OfflineAudioDriver;
using Kind = SequencerPlaybackSourceKind;

// Each test gets a fresh fixture, so the engine, its single pattern and the clip counter start
// anew and release counts begin at zero. The tests change the playback source and then check both
// the reported source and the number of commands waiting in the engine.
class SequencerPlaybackSourcesTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on patternId
    // being nonzero and on the pattern holding one event at tick 0.
    void SetUp() override
    {
        patternId = patterns().createPattern(0, "P");
        ASSERT_NE(patternId, 0u);
        sequencer::PadEventDefaults defaults;
        ASSERT_NE(patterns().addEvent(patternId, 0, 0, defaults), 0u);
    }

    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    // Counts whatever commands are pending, not releases as such. It stands for the number of
    // releases only because the tests that use it render nothing and make no other call that posts
    // a command. The figure is cumulative: a test expects 1, then 2, and so on.
    std::size_t releasesPosted() const { return Access::pendingCommandCount(*engine); }
    // One pad clip of the pattern per call, each at its own place on the timeline.
    std::uint64_t addPadClip()
    {
        // The counter goes up after use, so clips start at 0, 768, 1536 and so on, and no two
        // share a start. The check below is EXPECT, not ASSERT, because a fatal assertion can't be
        // used in a function that returns a value.
        const auto id = engine->createSequencerPatternClips(patternId, 768 * nextClip++);
        EXPECT_NE(id, 0u);
        return id;
    }

    std::unique_ptr<PadAuditionEngine> engine = makeEngine();
    std::uint64_t patternId { 0 };
    int nextClip { 0 };
};

TEST_F(SequencerPlaybackSourcesTest, OnlyAChangeOfSourceReleasesTheSequencersVoices)
{
    // A fresh engine already plays sequence 1, which makes the next call a re-selection rather
    // than a switch.
    ASSERT_EQ(engine->getSequencerPlaybackSequenceNumber(), 1);
    engine->setSequencerPlaybackSequenceNumber(1);
    EXPECT_EQ(releasesPosted(), 0u) << "re-selecting the playing sequence keeps its notes";

    const auto second = engine->sequencerSequenceEngine().createSequence("TWO");
    ASSERT_EQ(second, 2);
    ASSERT_TRUE(engine->setSequencerPlaybackSequenceNumber(second));
    EXPECT_EQ(releasesPosted(), 1u);
    // Going from sequence 2 to the pattern is a change of source, hence the second release. The
    // sequence number stays stored beside the pattern id, so both can be read back.
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
    EXPECT_EQ(releasesPosted(), 2u);
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::pattern);
    EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), 2) << "remembered while the pattern plays";
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), patternId);

    // Neither 42 nor 999 names anything here. A refused selection returns false before it touches
    // the source, so the kind stays pattern and the count stays at 2.
    EXPECT_FALSE(engine->setSequencerPlaybackSequenceNumber(42));
    EXPECT_FALSE(engine->setSequencerPlaybackPatternId(999));
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::pattern);
    EXPECT_EQ(releasesPosted(), 2u);

    // The song: switching once releases, refreshing does not.
    engine->setSequencerPlaybackArrangementSong();
    EXPECT_EQ(releasesPosted(), 3u);
    EXPECT_TRUE(engine->isSequencerTimelineAudioPlaybackEnabled());
    // Both calls find the song already selected, so they renew what is played without cutting its
    // voices and the count stays at 3.
    engine->refreshSequencerPlaybackArrangementSongSnapshot();
    engine->setSequencerPlaybackSong();
    EXPECT_EQ(releasesPosted(), 3u);
    // Clearing the pattern posts a release even though the song is the source, taking the count
    // from 3 to 4. Only the remembered pattern id is lost.
    engine->clearSequencerPlaybackPattern();
    EXPECT_EQ(releasesPosted(), 4u);
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::song) << "clearing the pattern leaves the song playing";
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), 0u);
}

TEST_F(SequencerPlaybackSourcesTest, ListenPadClipsTakeTheValidIdsOnceInOrder)
{
    const auto first = addPadClip();
    const auto second = addPadClip();
    // Traced through the filter: first is taken, 0 is dropped, the repeated first is dropped,
    // 99999 names no clip and is dropped, and second is taken. One valid id is enough for the call
    // to succeed.
    const std::vector<std::uint64_t> ids { first, 0, first, 99999, second };
    ASSERT_TRUE(engine->setSequencerPlaybackArrangementListenPadClips(ids.data(), static_cast<int>(ids.size())));
    EXPECT_EQ(engine->getSequencerListenPadClipIds(), (std::vector<std::uint64_t> { first, second }));
    // A listen selection reports the same kind as the whole song. What tells them apart here is
    // the timeline audio flag, which is off while only pad clips are heard.
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::song);
    EXPECT_FALSE(engine->isSequencerTimelineAudioPlaybackEnabled());
    EXPECT_EQ(releasesPosted(), 1u);

    // Nothing valid: false, and whatever played plays on, unreleased.
    const std::vector<std::uint64_t> invalid { 0, 99999 };
    EXPECT_FALSE(engine->setSequencerPlaybackArrangementListenPadClips(invalid.data(), 2));
    // A null pointer must be turned down whatever the count says, and a count of 0 even with a
    // good pointer.
    EXPECT_FALSE(engine->setSequencerPlaybackArrangementListenPadClips(nullptr, 3));
    EXPECT_FALSE(engine->setSequencerPlaybackArrangementListenPadClips(ids.data(), 0));
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::song);
    EXPECT_EQ(releasesPosted(), 1u);

    // The MIDI selection follows the same rule: id 0 and an unknown id return false and release
    // nothing.
    EXPECT_FALSE(engine->setSequencerPlaybackArrangementListenMidiClip(0));
    EXPECT_FALSE(engine->setSequencerPlaybackArrangementListenMidiClip(424242));
    EXPECT_EQ(releasesPosted(), 1u);
}

TEST_F(SequencerPlaybackSourcesTest, AListenSelectionHoldsAtMost512Clips)
{
    std::vector<std::uint64_t> ids;
    for (int clip = 0; clip < 600; ++clip)
        ids.push_back(addPadClip());
    // With 600 distinct valid ids the call still succeeds. The first 512 are held in their given
    // order and the last 88 are left out.
    ASSERT_TRUE(engine->setSequencerPlaybackArrangementListenPadClips(ids.data(), static_cast<int>(ids.size())));
    const auto held = engine->getSequencerListenPadClipIds();
    // Fatal on purpose: the comparison below reads as many entries of ids as held has, so the size
    // has to be known to fit first.
    ASSERT_EQ(held.size(), 512u);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), ids.begin()));
}

TEST_F(SequencerPlaybackSourcesTest, ListeningToAudioOnlySchedulesNoPadEvent)
{
    auto clipId = addPadClip();
    ASSERT_TRUE(engine->setSequencerPlaybackArrangementListenAudioOnly());
    EXPECT_TRUE(engine->isSequencerTimelineAudioPlaybackEnabled());

    nolk::test::RecordingAudioCommandHandlers handlers;
    // The handlers are a local of this test while the engine belongs to the fixture and outlives
    // them, so the pointer is taken back to null at the end.
    Access::setCommandHandlers(*engine, &handlers);
    FakeAudioIODevice device { FakeAudioDeviceSetup { 48000.0, 256, 2, 0 } };
    OfflineAudioDriver driver { *engine, device, { 2, 0, 256 } };
    driver.start();
    engine->playSequencerTransportFromTick(0);
    // 200 blocks of 256 are 51200 samples, a little over one second at 48 kHz. The event sits at
    // the very start of the clip at tick 0, so it would have been triggered well within that time.
    driver.renderBlocks(200, 256); // past the clip's first event and beyond
    const auto types = handlers.types();
    EXPECT_EQ(std::count(types.begin(), types.end(), AudioCommandType::triggerPad), 0);

    // The same clip selected for listening does play.
    handlers.recorded.clear();
    ASSERT_TRUE(engine->setSequencerPlaybackArrangementListenPadClips(&clipId, 1));
    engine->playSequencerTransportFromTick(0);
    // Four blocks, about 21 ms, reach the event at tick 0. The count of exactly 1 also shows that
    // it isn't triggered twice.
    driver.renderBlocks(4, 256);
    const auto played = handlers.types();
    EXPECT_EQ(std::count(played.begin(), played.end(), AudioCommandType::triggerPad), 1);
    driver.stop();
    Access::setCommandHandlers(*engine, nullptr);
}

TEST_F(SequencerPlaybackSourcesTest, ASongNamingADeletedPatternIsRefusedButStillPlays)
{
    std::uint64_t block = 0;
    ASSERT_TRUE(engine->appendSequencerSongPattern(patternId, 1, block));
    // The block's clip follows the pattern itself instead of a copy of it.
    const auto* clip = engine->getSequencerArrangement().getPadClipForBlockAt(block, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(engine->sequencerArrangement().relinkPadClipToPattern(patterns(), clip->clipId));
    // Shows that the song is accepted while its pattern exists, so the refusal further down can
    // only come from the deletion.
    EXPECT_TRUE(engine->setSequencerPlaybackSong());

    // Deleted behind the engine's back, through the pattern store itself.
    ASSERT_TRUE(patterns().deletePattern(patternId));
    // False reports the missing pattern, yet the source still becomes or stays the song. A caller
    // can't read false here as "nothing changed", unlike the refused ids of the other selections.
    EXPECT_FALSE(engine->setSequencerPlaybackSong());
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::song);
    EXPECT_FALSE(engine->refreshSequencerPlaybackSongSnapshot());
    // The arrangement variant accepts the same song that the other two calls report as failed.
    EXPECT_TRUE(engine->setSequencerPlaybackArrangementSong());
}

TEST_F(SequencerPlaybackSourcesTest, DeletingThePlayingPatternEndsPatternPlayback)
{
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
    addPadClip();
    // Deletion through the engine, unlike deletion in the pattern store itself, also clears the
    // playback selection and removes the clips that refer to the pattern.
    ASSERT_TRUE(engine->deleteSequencerPattern(patternId));
    EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), Kind::none);
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), 0u);
    EXPECT_EQ(engine->getSequencerArrangement().getPadClipCount(), 0) << "its clips went with it";
    // The id is gone by now, so a second deletion finds nothing and says so.
    EXPECT_FALSE(engine->deleteSequencerPattern(patternId));
}

TEST(SequencerSongSettings, LoopRangeAndSongNameAreKeptWithinTheirLimits)
{
    auto engine = makeEngine();
    EXPECT_EQ(engine->getSequencerSongLoopStartTick(), 0) << "an empty song loops its first bar";
    EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), 384);
    // Both values lie outside the limits: the start of -10 is raised to 0 and the length of 3 to
    // the minimum of 6. The range counts as custom even after this correction.
    engine->setSequencerSongLoopRange(-10, 3);
    EXPECT_TRUE(engine->isSequencerSongLoopRangeCustom());
    EXPECT_EQ(engine->getSequencerSongLoopStartTick(), 0);
    EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), 6);

    // A name of blanks alone is empty once trimmed and falls back to the default. The next one
    // loses only its outer blanks and keeps the one between its words.
    engine->setSequencerSongName("  ");
    EXPECT_EQ(engine->getSequencerSongName(), "SONG");
    engine->setSequencerSongName("  Night Drive ");
    EXPECT_EQ(engine->getSequencerSongName(), "Night Drive");
}

} // namespace
} // namespace nolk::audio::test
