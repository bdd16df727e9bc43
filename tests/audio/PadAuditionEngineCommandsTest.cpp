/*
 * Posts commands into the engine's audio command ring and checks what comes out on the draining
 * side, and when. A recording handler, installed before a test posts anything, stands at the end
 * of the path, so its list shows which commands ran and in what order. Some tests drain by
 * rendering a block through the offline driver, which needs a started device; one calls the drain
 * directly to choose between a direct block and one rendered ahead. The pending count, the dropped
 * counter and the remembered-kill flag show what happened to commands that did not run. The last
 * test checks the rule that decides which commands must wait for a direct block.
 */
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "tests/support/RecordingAudioCommandHandlers.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{

using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::OfflineAudioDriver;
using nolk::test::RecordingAudioCommandHandlers;

// Fields not set here keep the command's defaults, so a test sets any others it wants to check.
AudioCommand commandOf(AudioCommandType type, const std::string& padId = "pad-track-1-1")
{
    AudioCommand command;
    command.type = type;
    command.padTrackId = domain::PadTrackId(padId);
    return command;
}

// The source decides whether a trigger may run ahead of the device, and the key tells recorded
// triggers apart.
AudioCommand triggerFrom(PadTriggerSource source, int triggerKey)
{
    auto command = commandOf(AudioCommandType::triggerPad);
    command.trigger.source = source;
    command.trigger.triggerKey = triggerKey;
    return command;
}

// The driver is built from the engine and the device, so it is declared after both; members are
// destroyed in reverse order, which takes the driver down first.
class PadAuditionEngineCommands : public testing::Test
{
protected:
    std::unique_ptr<PadAuditionEngine> engine = makeEngine();
    RecordingAudioCommandHandlers handlers;
    FakeAudioIODevice device { FakeAudioDeviceSetup { 48000.0, 256, 2, 0 } };
    OfflineAudioDriver driver { *engine, device };

    void SetUp() override { Access::setCommandHandlers(*engine, &handlers); }

    // Expects an empty ring: with anything already pending, the last posts would be refused. The
    // ASSERT leaves only this helper, so the calling test still runs on after a failure here.
    void fillRing()
    {
        for (std::size_t posted = 0; posted < PadAuditionEngine::commandRingCapacity; ++posted)
            ASSERT_TRUE(engine->postAudioCommand(commandOf(AudioCommandType::stopPad)));
    }
    std::uint64_t dropped() const { return Access::diagnostics(*engine).droppedAudioCommandCount.load(); }
};

TEST_F(PadAuditionEngineCommands, FullRingRefusesUntilABlockDrainsIt)
{
    fillRing();
    EXPECT_EQ(dropped(), 0u);
    // The refused command carries another pad id than the ones in the ring and is counted as
    // dropped; the pending count of 1024 below shows it took no place.
    EXPECT_FALSE(engine->postAudioCommand(commandOf(AudioCommandType::stopPad, "pad-track-8-16")));
    EXPECT_EQ(dropped(), 1u);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 1024u);

    // Commands posted before the device starts are kept through the start, and one block runs all
    // 1024 of them.
    driver.start();
    driver.renderBlock(256);
    EXPECT_EQ(handlers.recorded.size(), 1024u);
    // Posting the same command again now succeeds, and it is recorded as number 1025, behind
    // everything that was queued earlier.
    EXPECT_TRUE(engine->postAudioCommand(commandOf(AudioCommandType::stopPad, "pad-track-8-16")));
    driver.renderBlock(256);
    ASSERT_EQ(handlers.recorded.size(), 1025u);
    EXPECT_EQ(handlers.recorded.back().padTrackId, "pad-track-8-16");
}

// Every code reaches its handler in posting order within one block; unknown codes are skipped.
TEST_F(PadAuditionEngineCommands, CommandsRunInPostingOrder)
{
    driver.start();
    // Fifteen codes are posted and twelve are expected back: 200, 12 and none have no handler and
    // must not disturb their neighbours.
    const AudioCommandType posted[] = {
        AudioCommandType::triggerPad,
        AudioCommandType::stopPad,
        static_cast<AudioCommandType>(200),
        AudioCommandType::instrumentTrackNoteOn,
        AudioCommandType::instrumentTrackNoteOff,
        AudioCommandType::stopInstrumentTrack,
        AudioCommandType::none,
        AudioCommandType::stopPadTrigger,
        AudioCommandType::updateLoopSettings,
        AudioCommandType::updateCharacterEngineState,
        AudioCommandType::updateVelocityGain,
        AudioCommandType::killAll,
        AudioCommandType::releaseAllSequencerVoices,
        static_cast<AudioCommandType>(12),
        AudioCommandType::triggerPad,
    };
    int key = 0;
    for (const auto type : posted)
    {
        auto command = commandOf(type);
        // Both key fields get the posting position, 1 to 15, because a pad trigger is checked
        // through its nested trigger and stopPadTrigger through the command itself.
        command.triggerKey = command.trigger.triggerKey = ++key;
        command.instrumentTrackId = 40;
        command.note = 61;
        command.velocity = 99;
        command.velocityGain = 0.25f;
        command.manualOnly = true;
        ASSERT_TRUE(engine->postAudioCommand(command));
    }
    driver.renderBlock(256);

    // The posted list without 200, none and 12. The trigger stands at both ends, so the first and
    // last entries can be told apart only by their keys.
    const std::vector<AudioCommandType> expected {
        AudioCommandType::triggerPad,          AudioCommandType::stopPad,
        AudioCommandType::instrumentTrackNoteOn, AudioCommandType::instrumentTrackNoteOff,
        AudioCommandType::stopInstrumentTrack, AudioCommandType::stopPadTrigger,
        AudioCommandType::updateLoopSettings,  AudioCommandType::updateCharacterEngineState,
        AudioCommandType::updateVelocityGain,  AudioCommandType::killAll,
        AudioCommandType::releaseAllSequencerVoices, AudioCommandType::triggerPad,
    };
    EXPECT_EQ(handlers.types(), expected);
    EXPECT_EQ(handlers.recorded.front().trigger.triggerKey, 1);
    // Key 15 on the twelfth recorded entry shows that the skipped codes used up their positions
    // without running.
    EXPECT_EQ(handlers.recorded.back().trigger.triggerKey, 15);
    EXPECT_EQ(handlers.recorded[2].instrumentTrackId, 40u);
    EXPECT_EQ(handlers.recorded[2].velocity, 99);
    EXPECT_EQ(handlers.recorded[3].note, 61);
    // stopPadTrigger was posted eighth; with 200 and none skipped before it, it lands at index 5
    // and still carries key 8.
    EXPECT_EQ(handlers.recorded[5].triggerKey, 8);
    EXPECT_TRUE(handlers.recorded[5].manualOnly);
    EXPECT_FLOAT_EQ(handlers.recorded[8].velocityGain, 0.25f);
    // Skipped codes must leave the ring too, or they would block or fill it over time.
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
}

// A panic that finds the ring full is remembered and taken at the next block that drains
// commands, not at a silent one.
TEST_F(PadAuditionEngineCommands, KillIntoAFullRingIsTakenAtTheNextDrainedBlock)
{
    driver.start();
    fillRing();
    // The kill finds no room, so it is counted as a dropped command but stays behind as a flag.
    engine->killAllAudioNow();
    EXPECT_TRUE(Access::killAllPending(*engine));
    EXPECT_EQ(dropped(), 1u);

    // While the graph is being re-prepared a block is silent and drains nothing, so the flag must
    // still be set after it.
    Access::setReprepareInProgress(*engine, true);
    driver.renderBlock(256);
    EXPECT_TRUE(Access::killAllPending(*engine));

    Access::setReprepareInProgress(*engine, false);
    driver.renderBlock(256);
    EXPECT_FALSE(Access::killAllPending(*engine));
    // Exactly the 1024 queued commands are recorded: the remembered kill is taken without passing
    // through the handler as a command of its own.
    EXPECT_EQ(handlers.recorded.size(), 1024u);

    engine->killAllAudioNow(); // room again: posted as a command
    EXPECT_FALSE(Access::killAllPending(*engine));
    driver.renderBlock(256);
    EXPECT_EQ(handlers.recorded.back().type, AudioCommandType::killAll);
}

// A block rendered ahead of the device carries out only what does not need an immediate
// answer and leaves the rest, in order, for the next direct block.
TEST_F(PadAuditionEngineCommands, ABlockRenderedAheadStopsAtTheFirstCommandNeedingADirectBlock)
{
    // The consumed count is compared with this starting value, so the test does not depend on
    // where the counter begins.
    const auto consumedBefore = Access::consumedCommandCount(*engine);
    // A sequencer trigger may run ahead while a manual one may not, so the manual trigger in the
    // middle is where the early drain has to stop.
    ASSERT_TRUE(engine->postAudioCommand(triggerFrom(PadTriggerSource::sequencer, 1)));
    ASSERT_TRUE(engine->postAudioCommand(triggerFrom(PadTriggerSource::manual, 2)));
    ASSERT_TRUE(engine->postAudioCommand(commandOf(AudioCommandType::releaseAllSequencerVoices)));

    // False stands for a block rendered ahead. It runs key 1 and stops at key 2, and the release
    // behind it waits as well, since running it first would break the posting order.
    Access::drainAudioCommands(*engine, false);
    ASSERT_EQ(handlers.recorded.size(), 1u);
    EXPECT_EQ(handlers.recorded[0].trigger.triggerKey, 1);
    EXPECT_EQ(Access::consumedCommandCount(*engine), consumedBefore + 1);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 2u);

    // A direct block picks up at the command where the early one stopped, so nothing is run twice
    // or lost.
    Access::drainAudioCommands(*engine, true);
    ASSERT_EQ(handlers.recorded.size(), 3u);
    EXPECT_EQ(handlers.recorded[1].trigger.triggerKey, 2);
    EXPECT_EQ(handlers.recorded[2].type, AudioCommandType::releaseAllSequencerVoices);
}

// Walks every code from 0 to 255 with both sources, so codes without a name are covered too.
TEST(AudioCommandClassification, ManualTriggersAndCodes2To10NeedADirectBlock)
{
    for (int code = 0; code <= 255; ++code)
    {
        AudioCommand command;
        command.type = static_cast<AudioCommandType>(code);
        for (const auto source : { PadTriggerSource::manual, PadTriggerSource::sequencer })
        {
            command.trigger.source = source;
            // The source matters for code 1 alone: manual gives true and sequencer false. Code 5
            // is true with either source, while 0 and 11 are false with either.
            const bool expected = (code == 1 && source == PadTriggerSource::manual) || (code >= 2 && code <= 10);
            EXPECT_EQ(commandNeedsDirectBlock(command), expected) << "code " << code;
        }
    }
}

} // namespace
} // namespace nolk::audio::test
