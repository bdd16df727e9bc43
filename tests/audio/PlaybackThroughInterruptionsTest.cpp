// What plays goes on where the listener hears it after its device stopped and started again (at
// the same rate or another) and after a pause: a looping song that has gone round its loop
// plays on inside the loop, a song without a loop, a pattern and a sequence play on from where
// they were. The steps after each interruption are those of the controller: the source again,
// then play from the playhead. A loop switched off after the song went round it plays on from
// where it was heard too, and a count-in goes on through a restart of its device.
#include "tests/audio/HundredSampleTicks.h"
#include "tests/audio/PadVoiceEngineFixture.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::audio::test
{
namespace
{
constexpr std::int64_t twoBars = 768;
// 2.56 ticks a block: two and a half passes of two bars.
constexpr int blocksOfTwoAndAHalfPasses = 750;
constexpr int blocksOfHalfAPass = 150;

enum class Source
{
    loopingSong,
    songWithoutLoop,
    pattern,
    sequence
};

enum class Interruption
{
    deviceRestarted,
    deviceRestartedAtAnotherRate,
    paused
};

class PlaybackThroughInterruptionsTest : public PadVoiceEngineTest
{
protected:
    void SetUp() override
    {
        const auto impulse = folder.file("impulse.wav");
        ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeImpulseWav(impulse, deviceRate, 2, 4096, 500));
        auto hit = request(impulse, 4096);
        hit.voiceSettings.allocationMode = domain::VoiceAllocationMode::polyphonic;
        hit.voiceSettings.maxVoices = 8;
        ASSERT_TRUE(engine->publishSequencerPad(0, hit));
    }

    // What the source is, as the project's playback target makes the engine play it.
    bool chooseSource(Source source)
    {
        switch (source)
        {
            case Source::loopingSong:
            case Source::songWithoutLoop: return engine->setSequencerPlaybackArrangementSong();
            case Source::pattern: return engine->setSequencerPlaybackPatternId(patternId);
            case Source::sequence: return engine->setSequencerPlaybackSequenceNumber(sequenceNumber);
        }
        return false;
    }

    // On a cleared sequencer: a pattern of two bars with a hit every half bar, placed as the
    // source wants it.
    void build(Source source)
    {
        engine->clearSequencerState();
        engine->setSequencerTempoBpm(hundredSampleTickTempo);
        patternId = engine->sequencerPatternEngine().createPattern(0, "P");
        ASSERT_EQ(engine->sequencerPatternEngine().getPatternLengthTicks(patternId), twoBars);
        for (std::int64_t tick = 0; tick < twoBars; tick += 192)
            engine->sequencerPatternEngine().addEvent(patternId, 0, tick, sequencer::PadEventDefaults {});
        auto& arrangement = engine->sequencerArrangement();
        const auto& patterns = engine->sequencerPatternEngine();
        switch (source)
        {
            case Source::loopingSong:
                ASSERT_NE(arrangement.createDetachedPatternClips(patterns, patternId, 0), 0u);
                engine->setSequencerSongLoopEnabled(true);
                ASSERT_EQ(engine->getSequencerSongLoopLengthTicks(), twoBars);
                break;
            case Source::songWithoutLoop:
                for (std::int64_t start = 0; start < 4 * twoBars; start += twoBars)
                    ASSERT_NE(arrangement.createDetachedPatternClips(patterns, patternId, start), 0u);
                break;
            case Source::pattern: break;
            case Source::sequence:
                sequenceNumber = engine->sequencerSequenceEngine().getSequenceNumberAt(0);
                ASSERT_TRUE(engine->sequencerSequenceEngine().assignPatternToGroup(patterns, sequenceNumber, 0, patternId));
                break;
        }
    }

    void interrupt(Interruption interruption)
    {
        switch (interruption)
        {
            case Interruption::deviceRestarted:
            case Interruption::deviceRestartedAtAnotherRate:
                driver.stop();
                if (interruption == Interruption::deviceRestartedAtAnotherRate)
                    device.setSetup({ 44100.0, blockSize, 2, 0 });
                driver.start();
                break;
            case Interruption::paused:
                engine->pauseSequencerTransport();
                driver.renderBlocks(10, blockSize);
                break;
        }
    }

    int triggersOver(int blocks)
    {
        const auto before = Access::triggerSerial(*engine);
        driver.renderBlocks(blocks, blockSize);
        return static_cast<int>(Access::triggerSerial(*engine) - before);
    }

    std::uint64_t patternId { 0 };
    std::uint8_t sequenceNumber { 0 };
};

TEST_F(PlaybackThroughInterruptionsTest, WhatPlaysGoesOnWhereItWasHeard)
{
    struct Case
    {
        const char* name;
        Source source;
        // Where the playhead is heard after two and a half passes.
        std::int64_t heardAt;
    };
    const Case cases[] = {
        { "the song's loop, gone round twice", Source::loopingSong, 384 },
        { "the song without a loop", Source::songWithoutLoop, 1920 },
        { "a pattern", Source::pattern, 384 },
        { "a sequence", Source::sequence, 384 },
    };
    for (const auto interruption :
         { Interruption::deviceRestarted, Interruption::deviceRestartedAtAnotherRate, Interruption::paused })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", interruption " + std::to_string(static_cast<int>(interruption)));
            device.setSetup({ deviceRate, blockSize, 2, 0 });
            driver.stop();
            driver.start();
            build(c.source);
            ASSERT_TRUE(chooseSource(c.source));
            engine->playSequencerTransportFromTick(0);
            driver.renderBlocks(blocksOfTwoAndAHalfPasses, blockSize);
            ASSERT_NEAR(static_cast<double>(engine->getSequencerHeardPlayheadTick()), static_cast<double>(c.heardAt),
                        3.0);
            const auto heard = engine->getSequencerHeardPlayheadTick();

            interrupt(interruption);
            ASSERT_TRUE(chooseSource(c.source));
            engine->playSequencerTransportFromTick(engine->getSequencerPlayheadTick());
            driver.renderBlock(blockSize);
            EXPECT_NEAR(static_cast<double>(engine->getSequencerHeardPlayheadTick()), static_cast<double>(heard), 6.0)
                << "not where it was heard";
            if (c.source == Source::loopingSong)
            {
                EXPECT_LT(engine->getSequencerPlayheadTick(), twoBars) << "the playhead left the loop";
                EXPECT_FALSE(engine->isSequencerSongLoopPlaybackBypassed());
            }
            EXPECT_GE(triggersOver(blocksOfHalfAPass), 1) << "silent after the interruption";
            if (c.source == Source::loopingSong)
            {
                driver.renderBlocks(blocksOfTwoAndAHalfPasses, blockSize);
                EXPECT_LT(engine->getSequencerPlayheadTick(), twoBars) << "the playhead left the loop later";
            }
            engine->stopSequencerTransport();
            driver.renderBlock(blockSize);
        }
    }
}

// Switched off after the song went round it, the loop lets the song play on from where it was
// heard (its second half), not from where the transport's count has got to, past the song.
TEST_F(PlaybackThroughInterruptionsTest, ALoopSwitchedOffAfterTheSongWentRoundItPlaysOnFromWhereItWasHeard)
{
    build(Source::loopingSong);
    ASSERT_TRUE(chooseSource(Source::loopingSong));
    engine->playSequencerTransportFromTick(0);
    driver.renderBlocks(blocksOfTwoAndAHalfPasses, blockSize);
    const auto heard = engine->getSequencerPlayheadTick();
    ASSERT_NEAR(static_cast<double>(heard), 384.0, 3.0);

    engine->setSequencerSongLoopEnabled(false);
    driver.renderBlock(blockSize);
    EXPECT_NEAR(static_cast<double>(engine->getSequencerPlayheadTick()), static_cast<double>(heard), 6.0);
    EXPECT_GE(triggersOver(blocksOfHalfAPass), 1) << "the song's second half is silent";
}

// The device stops in the middle of a count-in: started again, the count-in goes on (the
// controller only gives the engine its source again) and starts the song at its target.
TEST_F(PlaybackThroughInterruptionsTest, ACountInGoesOnThroughARestartOfItsDevice)
{
    build(Source::loopingSong);
    ASSERT_TRUE(chooseSource(Source::loopingSong));
    engine->playSequencerTransportWithCountIn(384);
    // Four beats of 96 ticks: 150 blocks; the device stops after 60.
    driver.renderBlocks(60, blockSize);
    ASSERT_TRUE(engine->isSequencerCountInActive());

    interrupt(Interruption::deviceRestarted);
    ASSERT_TRUE(chooseSource(Source::loopingSong));
    EXPECT_TRUE(engine->isSequencerCountInActive());
    EXPECT_EQ(triggersOver(80), 0) << "played before the count-in ended";
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    driver.renderBlocks(20, blockSize);
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    // From its target, for at most the last 20 blocks.
    EXPECT_GE(engine->getSequencerPlayheadTick(), 384);
    EXPECT_LE(engine->getSequencerPlayheadTick(), 384 + 52);
    EXPECT_GE(triggersOver(blocksOfHalfAPass), 1);
}

} // namespace
} // namespace nolk::audio::test
