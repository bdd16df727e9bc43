// The command queue alone, without an engine: what its handlers receive and in what order, what
// a block that must answer at once leaves waiting, the panic that found the ring full, and the
// handlers a test puts in the engine's place.
#include "audio/engine/AudioCommandQueue.h"

#include "tests/support/RecordingAudioCommandHandlers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::audio
{
namespace
{

using nolk::test::RecordingAudioCommandHandlers;
using Type = AudioCommandType;

// Builds a command that any test here can tell apart by its number: the key goes into both the
// command and its trigger, because recordedKeys reads the trigger for triggerPad and the command
// itself for the other types. The source matters for triggerPad only: with the default, manual, it
// holds back a drain that need not answer at once, while a sequencer trigger passes.
AudioCommand queuedCommand(Type type, int triggerKey = 0, PadTriggerSource source = PadTriggerSource::manual)
{
    AudioCommand command;
    command.type = type;
    command.padTrackId = domain::PadTrackId("pad-track-1-1");
    command.triggerKey = triggerKey;
    command.trigger.source = source;
    command.trigger.triggerKey = triggerKey;
    return command;
}

class AudioCommandQueueTest : public ::testing::Test
{
protected:
    // Drains everything; how many times the queue reported stopped voices.
    int drainAll(bool processAll = true)
    {
        int stops = 0;
        // The callback counts reports, one for each pad stop drained, and says nothing about how
        // many voices were sounding.
        queue->drain(processAll, [&stops] { ++stops; });
        return stops;
    }

    // Reads the keys back in the order the handlers were called, so that posting 0, 1, 2 must give
    // 0, 1, 2.
    std::vector<int> recordedKeys() const
    {
        std::vector<int> keys;
        for (const auto& entry : handlers.recorded)
            keys.push_back(entry.type == Type::triggerPad ? entry.trigger.triggerKey : entry.triggerKey);
        return keys;
    }

    // Declared before the queue, which is built on it: members are destroyed in reverse order, so
    // the queue goes while its handlers still exist.
    RecordingAudioCommandHandlers handlers;
    std::unique_ptr<AudioCommandQueue> queue = std::make_unique<AudioCommandQueue>(handlers); // the ring is large
};

TEST_F(AudioCommandQueueTest, AFullRingRefusesTheNextCommandAndKeepsTheOrderOfThoseItTook)
{
    for (std::size_t key = 0; key < AudioCommandQueue::capacity; ++key)
        ASSERT_TRUE(queue->post(queuedCommand(Type::stopPadTrigger, static_cast<int>(key))));
    // The refused command carries -1, a key no other command has, so it would show among the
    // recorded keys if the ring had stored it after all.
    EXPECT_FALSE(queue->post(queuedCommand(Type::stopPadTrigger, -1)));
    EXPECT_EQ(queue->pendingCount(), AudioCommandQueue::capacity);

    EXPECT_EQ(drainAll(), static_cast<int>(AudioCommandQueue::capacity)) << "each stop of a pad's voices is reported";
    const auto keys = recordedKeys();
    ASSERT_EQ(keys.size(), AudioCommandQueue::capacity);
    for (std::size_t key = 0; key < keys.size(); ++key)
        ASSERT_EQ(keys[key], static_cast<int>(key));
    // The refused post does not count as consumed; only the commands that were drained do.
    EXPECT_EQ(queue->consumedCount(), AudioCommandQueue::capacity);
    EXPECT_TRUE(queue->post(queuedCommand(Type::stopPad))) << "a drained ring takes commands again";
}

TEST_F(AudioCommandQueueTest, APanicThatFoundTheRingFullIsCarriedToTheNextBlockAlongsideTheRing)
{
    for (std::size_t n = 0; n < AudioCommandQueue::capacity; ++n)
        ASSERT_TRUE(queue->post(queuedCommand(Type::stopPad)));
    // With the ring full the panic cannot travel as a command, so the poster falls back on a
    // request kept outside the ring.
    ASSERT_FALSE(queue->post(queuedCommand(Type::killAll)));
    queue->requestKillAll();
    EXPECT_TRUE(queue->isKillAllPending());

    EXPECT_TRUE(queue->takeKillAllRequest());
    EXPECT_FALSE(queue->takeKillAllRequest()) << "taken once";
    EXPECT_EQ(queue->pendingCount(), AudioCommandQueue::capacity) << "the ring is left as it was";
    drainAll();
    // Exactly the posted pad stops arrive. The request was taken by takeKillAllRequest and does
    // not reach the handlers as a further killAll.
    EXPECT_EQ(handlers.recorded.size(), AudioCommandQueue::capacity);
    EXPECT_FALSE(queue->isKillAllPending());
}

TEST_F(AudioCommandQueueTest, ABlockThatNeedNotAnswerAtOnceStopsAtTheFirstCommandThatMust)
{
    // Keys number the commands in posting order.
    const AudioCommand posted[] = {
        queuedCommand(Type::releaseAllSequencerVoices, 1),
        queuedCommand(Type::triggerPad, 2, PadTriggerSource::sequencer),
        queuedCommand(Type::triggerPad, 3, PadTriggerSource::manual), // needs a direct block
        queuedCommand(Type::releaseAllSequencerVoices, 4),            // waits behind it
        queuedCommand(Type::killAll, 5),
    };
    for (const auto& command : posted)
        ASSERT_TRUE(queue->post(command));

    // Of the five, keys 1 and 2 run and 3, 4 and 5 stay. Key 4 has the same type as key 1 and
    // could run by itself, but letting it overtake key 3 would break the posting order.
    drainAll(false);
    EXPECT_EQ(handlers.types(), (std::vector<Type> { Type::releaseAllSequencerVoices, Type::triggerPad }));
    EXPECT_EQ(queue->pendingCount(), 3u);

    drainAll(true);
    // The recorder was not cleared between the drains, so this list holds the two commands of the
    // first drain followed by the three of the second.
    EXPECT_EQ(handlers.types(),
              (std::vector<Type> { Type::releaseAllSequencerVoices, Type::triggerPad, Type::triggerPad,
                                   Type::releaseAllSequencerVoices, Type::killAll }));
    EXPECT_EQ(queue->pendingCount(), 0u);
}

TEST_F(AudioCommandQueueTest, EachCodeReachesItsHandlerAndOnlyPadStopsReportStoppedVoices)
{
    struct Case
    {
        Type type;
        bool stopsVoices;
    };
    const Case cases[] = {
        { Type::triggerPad, false },
        { Type::instrumentTrackNoteOn, false },
        { Type::instrumentTrackNoteOff, false },
        { Type::stopInstrumentTrack, false },
        { Type::stopPad, true },
        { Type::stopPadTrigger, true },
        { Type::updateLoopSettings, false },
        { Type::updateCharacterEngineState, false },
        { Type::updateVelocityGain, false },
        { Type::killAll, false },
        { Type::releaseAllSequencerVoices, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        handlers.recorded.clear();
        ASSERT_TRUE(queue->post(queuedCommand(c.type)));
        // The report belongs to stopPad and stopPadTrigger. The wider stops, such as killAll and
        // stopInstrumentTrack, reach their handlers without one.
        EXPECT_EQ(drainAll(), c.stopsVoices ? 1 : 0);
        EXPECT_EQ(handlers.types(), (std::vector<Type> { c.type }));
    }

    // A code no handler knows is skipped.
    handlers.recorded.clear();
    // The ring accepts the code; it is the drain that passes over it, without a handler call or a
    // report.
    ASSERT_TRUE(queue->post(queuedCommand(Type::none)));
    EXPECT_EQ(drainAll(), 0);
    EXPECT_TRUE(handlers.recorded.empty());
}

TEST_F(AudioCommandQueueTest, ReplacedHandlersTakeTheCommandsUntilTheOwnAreGivenBack)
{
    RecordingAudioCommandHandlers stand;
    queue->setHandlers(&stand);
    ASSERT_TRUE(queue->post(queuedCommand(Type::stopPad)));
    drainAll();
    EXPECT_EQ(stand.recorded.size(), 1u);
    EXPECT_TRUE(handlers.recorded.empty());
    EXPECT_EQ(&queue->currentHandlers(), &stand);

    queue->setHandlers(nullptr);
    ASSERT_TRUE(queue->post(queuedCommand(Type::stopPad)));
    drainAll();
    EXPECT_EQ(handlers.recorded.size(), 1u);
    EXPECT_EQ(&queue->currentHandlers(), &handlers);

    // Commands discarded before a block never run.
    ASSERT_TRUE(queue->post(queuedCommand(Type::killAll)));
    queue->discardPending();
    drainAll();
    // Still the one stopPad from before: the discarded killAll left the ring without reaching the
    // handlers.
    EXPECT_EQ(handlers.recorded.size(), 1u);
}

} // namespace
} // namespace nolk::audio
