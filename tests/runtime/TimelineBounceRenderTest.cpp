// Selected timeline items bounced offline beside the live engine.
#include "TimelineRenderFixture.h"
#include "audio/engine/IdleExternalPluginHost.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "tests/audio/FakeExternalPluginHost.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nolk::runtime
{
namespace
{

using nolk::test::CheckedWav;

// At 120 BPM, 384 ticks to a bar play at 192 ticks a second, so these 1536 ticks last 8 s, or
// 352800 frames at 44100 Hz.
constexpr std::int64_t fourBars = 4 * 384;

// Each test describes a selection with bounceOf, renders it next to the fixture's live engine and
// judges the WAV that comes back. SetUp puts two tones of different loudness at the start of the
// song, so the peak alone tells which of them sounded: 0.5, 0.25, or 0.75 for both.
class TimelineBounceRenderTest : public test::TimelineRenderFixture
{
protected:
    // TONE, a 2 s stereo sine of 0.5 on track 1, and OTHER, one of 0.25 on track 2.
    void SetUp() override
    {
        tone = importSine("TONE", 2.0);
        other = importSine("OTHER", 2.0, 0.25f);
    }

    // Sets only the end of the range. The start keeps the request's default, and the 352800 frames
    // checked below are right only for a range of the full 1536 ticks.
    TimelineBounceRenderRequest bounceOf(std::set<std::uint64_t> audioClipIds, bool playSelectedMuted = false)
    {
        TimelineBounceRenderRequest request;
        request.endTick = fourBars;
        request.audioClipIds = std::move(audioClipIds);
        request.playSelectedMuted = playSelectedMuted;
        return request;
    }

    // The bounce's file, checked to be the four bars in stereo float.
    CheckedWav bounced(const TimelineBounceRenderRequest& request)
    {
        const auto result = session.renderTimelineBounceToTemporaryFile(*engine, request);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void.
        // After a failed render the helper therefore goes on and reads whatever file the result
        // names.
        EXPECT_TRUE(result.ok) << result.message;
        auto wav = CheckedWav::read(result.file);
        EXPECT_TRUE(wav.isStereoFloat(44100.0, 352800));
        return wav;
    }

    // Changes mute and solo on a copy of the track's current mix, so level and pan keep their
    // values. The track must exist, as the pointer is used unchecked. A failed ASSERT leaves only
    // this helper, and the calling test runs on.
    void setTrackMix(std::uint64_t trackId, bool muted, bool soloed)
    {
        auto mix = session.findAudioTrack(trackId)->mixState();
        mix.muted = muted;
        mix.soloed = soloed;
        ASSERT_TRUE(session.setAudioTrackMixState(trackId, mix));
    }

    std::uint64_t tone { 0 };
    std::uint64_t other { 0 };
};

TEST_F(TimelineBounceRenderTest, TwoBouncesInARowMakeTwoFilesOfFourBars)
{
    const auto first = session.renderTimelineBounceToTemporaryFile(*engine, bounceOf({ tone }));
    // Rendered before the first file is read or removed, so the second bounce finds the plain name
    // taken and has to choose "(2)".
    const auto second = session.renderTimelineBounceToTemporaryFile(*engine, bounceOf({ tone }));

    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(first.file, stagingFile("bounces/timeline-bounce.wav"));
    EXPECT_EQ(second.file, stagingFile("bounces/timeline-bounce(2).wav"));
    EXPECT_EQ(first.displayName, "BOUNCE");
    EXPECT_TRUE(first.message.isEmpty());

    const auto lines = logger.linesStartingWith("Nolk Studio bounce:");
    // Must stop the test on a mismatch, as lines[0] and lines[1] are read next.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& [result, line] : { std::pair { first, lines[0] }, std::pair { second, lines[1] } })
    {
        const auto wav = CheckedWav::read(result.file);
        EXPECT_TRUE(wav.isStereoFloat(44100.0, 352800));
        EXPECT_NEAR(wav.peak, 0.5f, 0.001f);
        // The tone fills the first 2 s, 88200 frames. The remaining 264600 must be exactly zero,
        // not merely quiet.
        EXPECT_EQ(wav.audio.getMagnitude(0, 88200, 352800 - 88200), 0.0f);
        EXPECT_TRUE(isRenderLogLine(line, "Nolk Studio bounce: frames=352800 peak=" + fourDecimals(wav.peak)));
    }
}

// The clip, its track and another track's solo each silence the tone in turn, and
// playSelectedMuted has to get past every one of them.
TEST_F(TimelineBounceRenderTest, PlaySelectedMutedHearsAMutedClipWhateverTheMixerSays)
{
    ASSERT_TRUE(session.setTimelineAudioClipsMuted(sequencer, { tone }, true));
    const auto toneTrack = trackOfClip(tone);
    const auto otherTrack = trackOfClip(other);
    // Taken after the clip is muted, so the comparison at the end sees only what the bounces may
    // have changed.
    const auto liveArrangement = arrangementText();

    // Silence is still a success here: bounced also checks that the render is ok and four bars
    // long.
    EXPECT_EQ(bounced(bounceOf({ tone })).peak, 0.0f);
    // back() is the line of the bounce just made. The spaces around the field make sure the whole
    // number is matched.
    EXPECT_TRUE(logger.linesStartingWith("Nolk Studio bounce:").back().contains(" peak=0.0000 "));

    EXPECT_NEAR(bounced(bounceOf({ tone }, true)).peak, 0.5f, 0.001f);

    setTrackMix(toneTrack, true, false);
    EXPECT_NEAR(bounced(bounceOf({ tone }, true)).peak, 0.5f, 0.001f) << "its track muted";
    EXPECT_EQ(bounced(bounceOf({ tone })).peak, 0.0f);

    // The track is unmuted first, so that the other track's solo is the only mixer setting against
    // the tone.
    setTrackMix(toneTrack, false, false);
    setTrackMix(otherTrack, false, true);
    EXPECT_NEAR(bounced(bounceOf({ tone }, true)).peak, 0.5f, 0.001f) << "another track soloed";

    // Only the bounce's copies changed.
    EXPECT_TRUE(clip(tone).muted);
    EXPECT_EQ(arrangementText(), liveArrangement);
    EXPECT_TRUE(session.findAudioTrack(otherTrack)->mixState().soloed);
}

// Both tones start together, so their peaks add up: 0.5 + 0.25 = 0.75. An empty selection gives a
// silent file, unlike an export, where naming nothing takes every clip that overlaps the range.
TEST_F(TimelineBounceRenderTest, OnlyTheSelectionSoundsAndNothingSelectedIsSilence)
{
    EXPECT_NEAR(bounced(bounceOf({ other })).peak, 0.25f, 0.001f);
    EXPECT_NEAR(bounced(bounceOf({ tone, other })).peak, 0.75f, 0.002f);
    EXPECT_EQ(bounced(bounceOf({})).peak, 0.0f);
}

// Three bounces of one clip: without an effect, with an effect set up but not active, and with it
// active.
TEST_F(TimelineBounceRenderTest, TheLiveEffectsActiveNowAreHeard)
{
    const auto plain = bounced(bounceOf({ tone }));
    engine->setLiveEffectType(0, audio::live::LiveEffectType::Crusher);
    engine->setLiveEffectValue(0, 1.0f, 1.0f);
    // Type, values and a fully wet mix are all set before the second bounce, so the active flag is
    // the only thing that differs between the second and the third.
    engine->setLiveDryWet(1.0f);
    const auto inactive = bounced(bounceOf({ tone }));
    engine->setLiveEffectActive(0, true);
    // Read after the effect is switched on and compared after the last bounce, to show that
    // rendering leaves the live effects as they were.
    const auto live = engine->currentLiveEffectsSnapshot();

    const auto crushed = bounced(bounceOf({ tone }));

    // Stops at the first unequal sample of the left channel. Only the tone's 88200 frames are
    // searched, as the rest of the four bars is silence. The comparison is exact, so it also
    // relies on two equal bounces giving identical samples.
    const auto differs = [](const CheckedWav& a, const CheckedWav& b) {
        for (int frame = 0; frame < 88200; ++frame)
            if (a.audio.getSample(0, frame) != b.audio.getSample(0, frame))
                return true;
        return false;
    };
    EXPECT_FALSE(differs(plain, inactive)) << "an effect that is not switched on is not heard";
    EXPECT_TRUE(differs(plain, crushed));
    EXPECT_EQ(engine->currentLiveEffectsSnapshot(), live);
}

TEST_F(TimelineBounceRenderTest, ASequenceBlockPlaysAllItsPadClipsAndOnePadClipOnlyItself)
{
    // A failed ASSERT in here returns from the lambda only, not from the test.
    const auto assignSine = [this](const domain::PadTrackId& pad, const char* name, float amplitude) {
        const auto imported = session.audioAssetImporter().import(writeSine(name, 0.5, amplitude),
                                                                 test::assetStoreOf(session), {});
        ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
        ASSERT_TRUE(session.assignAudioSampleToPad(pad, imported.sampleSource));
    };
    assignSine(test::padId(1, 1), "kick.wav", 0.5f);
    assignSine(test::padId(1, 2), "snare.wav", 0.25f);
    std::uint64_t pattern = 0;
    ASSERT_TRUE(session.createSequencerPattern(sequencer, "BEAT", pattern));
    // The two calls differ only in the pad, 0 and then 1. Both hits fall on step 0, so they sound
    // together and their peaks add.
    ASSERT_TRUE(session.toggleSequencerStep(sequencer, pattern, 0, 0, {}));
    ASSERT_TRUE(session.toggleSequencerStep(sequencer, pattern, 1, 0, {}));
    // Made after the steps are set, as the block is expected to hold one pad clip for each of the
    // two hits. An id of 0 means that no block was made.
    const auto block = engine->createSequencerSequenceBlock(pattern, 0);
    ASSERT_NE(block, 0u);
    // Guards the loop below, which uses the clips at index 0 and 1 without a null check.
    ASSERT_EQ(arrangement().getPadClipCountForBlock(block), 2);
    std::uint64_t kickClip = 0;
    // Finds the kick by its pad index, so the order of the clips in the block does not matter.
    for (int index = 0; index < 2; ++index)
        if (const auto* padClip = arrangement().getPadClipForBlockAt(block, index); padClip->globalPadIndex == 0)
            kickClip = padClip->clipId;
    ASSERT_NE(kickClip, 0u);

    // Built without bounceOf, so no audio clip is named and the tones from SetUp stay out of the
    // peaks.
    TimelineBounceRenderRequest wholeBlock;
    wholeBlock.endTick = 384;
    wholeBlock.sequenceBlockIds = { block };
    auto onlyKick = wholeBlock;
    // With the block still selected, the snare would sound as well.
    onlyKick.sequenceBlockIds.clear();
    onlyKick.padClipIds = { kickClip };

    const auto both = session.renderTimelineBounceToTemporaryFile(*engine, wholeBlock);
    const auto kick = session.renderTimelineBounceToTemporaryFile(*engine, onlyKick);
    ASSERT_TRUE(both.ok && kick.ok);
    // Kick and snare together: 0.5 + 0.25 = 0.75.
    EXPECT_NEAR(CheckedWav::read(both.file).peak, 0.75f, 0.01f);
    EXPECT_NEAR(CheckedWav::read(kick.file).peak, 0.5f, 0.01f);
}

TEST_F(TimelineBounceRenderTest, RefusalsLeaveNoFile)
{
    auto emptyRange = bounceOf({ tone });
    // Equal start and end make a range of no ticks, which is refused with its own message.
    emptyRange.endTick = emptyRange.startTick;
    EXPECT_EQ(session.renderTimelineBounceToTemporaryFile(*engine, emptyRange).message,
              "Selected clips have no renderable range.");

    audio::test::FakeExternalPluginHost host;
    // The bounce needs plug-in instances of its own. A host that cannot supply them makes it fail,
    // even though no insert was added here.
    host.setOfflineHostsAvailable(false);
    engine->setExternalPluginInsertProcessor(&host);
    const auto refused = session.renderTimelineBounceToTemporaryFile(*engine, bounceOf({ tone }));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Could not prepare the bounce engine.");
    EXPECT_TRUE(refused.displayName.isEmpty());
    // The host is local to the test while the engine belongs to the fixture, so the pointer is
    // taken back before the host goes out of scope.
    engine->setExternalPluginInsertProcessor(nullptr);

    // Checked once for both refusals: neither may leave a file or a log line.
    EXPECT_TRUE(filesIn("bounces").isEmpty());
    EXPECT_TRUE(logger.linesStartingWith("Nolk Studio bounce:").empty());
}

// The application's live host until plug-ins are hosted: a bounce beside it is not refused.
TEST_F(TimelineBounceRenderTest, TheIdleHostLetsABounceRender)
{
    audio::IdleExternalPluginHost host;
    engine->setExternalPluginInsertProcessor(&host);
    const auto wav = bounced(bounceOf({ tone }));
    engine->setExternalPluginInsertProcessor(nullptr);
    // Well above silence and close to the tone's 0.5, so the clip was really rendered.
    EXPECT_GT(wav.peak, 0.4f);
}

// A thread plays the live engine through a hosted insert on track 1 while a bounce of that
// track runs: the bounce has instances of its own, so no instance is ever processed by two
// threads, and the live host is neither prepared nor released by it.
TEST_F(TimelineBounceRenderTest, ABounceNeverTouchesTheLiveEnginesPluginInstances)
{
    audio::test::FakeExternalPluginHost host;
    // Added before the routing snapshot is built, so that the published routing contains the
    // insert and the live engine processes it.
    ASSERT_TRUE(session.addExternalPluginInsert(test::trackTarget(trackOfClip(tone)), test::somePlugin()));
    engine->setExternalPluginInsertProcessor(&host);
    engine->publishMixerRoutingSnapshot(*session.buildMixerRoutingSnapshot(), true);

    nolk::test::FakeAudioIODevice device({ 44100.0, 512, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 512 });
    driver.start();
    // The only variables the two threads share directly: the test's thread sets stop, the live
    // thread counts its blocks.
    std::atomic<bool> stop { false };
    std::atomic<int> liveBlocks { 0 };
    std::thread live([&] {
        // Called on the live thread itself, because its id is the one that process calls are
        // expected to come from.
        host.expectProcessCallsOn(std::this_thread::get_id());
        while (! stop.load())
        {
            driver.renderBlock(512);
            liveBlocks.fetch_add(1);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the live engine has played a block, so the counts below are taken with playback
    // under way. After 30 s it gives up instead of hanging.
    while (liveBlocks.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const auto preparationsBefore = host.preparations().size();
    const auto releasesBefore = host.releases.load();
    const auto liveBlocksBefore = liveBlocks.load();

    const auto result = session.renderTimelineBounceToTemporaryFile(*engine, bounceOf({ tone }));

    // These three are read before the thread and the driver stop, so that nothing done by stopping
    // is put down to the bounce.
    const auto liveBlocksDuring = liveBlocks.load() - liveBlocksBefore;
    const auto preparationsAfter = host.preparations().size();
    const auto releasesAfter = host.releases.load();
    stop.store(true);
    // Joined before any ASSERT: returning early with a joinable std::thread would end the whole
    // test program.
    live.join();
    driver.stop();
    engine->setExternalPluginInsertProcessor(nullptr);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_GT(liveBlocksDuring, 0) << "the live engine played on during the bounce";
    EXPECT_EQ(host.offlineHostsMade.load(), 1);
    // This and the next check show that both sides did run the insert. Without them the zero
    // counts that follow would prove nothing.
    EXPECT_GT(host.offlineInstanceProcessCount.load(), 0) << "the bounce printed the insert";
    EXPECT_GT(host.processCount.load(), 0);
    EXPECT_EQ(host.processCallsOnOtherThreads.load(), 0);
    EXPECT_EQ(host.overlappingProcessCalls.load(), 0);
    EXPECT_EQ(preparationsAfter, preparationsBefore);
    EXPECT_EQ(releasesAfter, releasesBefore);
}

} // namespace
} // namespace nolk::runtime
