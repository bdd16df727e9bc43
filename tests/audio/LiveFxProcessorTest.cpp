/*
 * Runs the live effects rack on fixed noise or silence and checks both the audio it returns and
 * its inner state, read through the Access class. Many tests compare the rack with its output
 * stage run alone, so a rack that should do nothing must match that stage sample for sample.
 * Preparing a rack resets slot types and values, so tests set these after it. Slots fade over nine
 * chunks, and switches or type changes are carried out by later process calls, not by the setters.
 * The last tests cover the output stage itself and a rack that was not prepared.
 */
#include "tests/audio/LiveEffectsClampExpectations.h"
#include "tests/audio/LiveFxProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nolk::audio::live
{
namespace
{

using Access = LiveFxProcessorTestAccess;

constexpr double rate = 48000.0;
constexpr int chunk = 64;
// This is exactly nine chunks of 64, so a fade ends on a chunk boundary and the loops below can
// count it in whole chunks.
constexpr int fadeSamples = 576; // 12 ms at 48 kHz

// Gives uniform noise between -0.6 and 0.6. The fixed seed makes each run use the same samples.
juce::AudioBuffer<float> moderateNoise(int channels, int samples, int seed = 7)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() * 1.2f - 0.6f);
    return buffer;
}

// What the rack's last stage alone makes of a signal.
juce::AudioBuffer<float> throughOutputStageOnly(juce::AudioBuffer<float> signal)
{
    // The stage is new and starts from a zero state, so the result matches only a rack that has
    // processed nothing since its preparation. The signal came in by value, so the caller's buffer
    // stays as it was.
    LiveFxProcessor::OutputSafetyProcessor stage;
    stage.prepare(rate);
    stage.process(signal, signal.getNumSamples(), signal.getNumChannels());
    return signal;
}

// Feeds the buffer to the rack in place, as a host would, in blocks of at most blockSize. The
// transport info is a copy, so its beat position advances here without changing the caller's.
void processInChunks(LiveFxProcessor& rack, juce::AudioBuffer<float>& buffer, int blockSize,
                     LiveTransportInfo info = {})
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 4096 samples in blocks of 1000 end with one of 96.
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        // The view points into the buffer's own memory from start on, so what the rack writes
        // lands in the buffer without copying back.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        rack.process(view, n, buffer.getNumChannels(), info);
        // Samples become beats: 64 samples at 137 bpm are 64 * 137 / (60 * 48000), about 0.00304
        // beats.
        info.beatPosition += n * info.bpm / (60.0 * rate);
    }
}

// Compares exactly, with no tolerance. A failed ASSERT leaves only this helper, not the calling
// test. The length comes from actual, so expected must be at least as long.
void expectBuffersEqual(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ(actual.getNumChannels(), expected.getNumChannels());
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ(actual.getSample(c, i), expected.getSample(c, i)) << "channel " << c << " sample " << i;
}

TEST(LiveFxProcessor, PrepareGivesTheDefaultSlotsAndKeepsOnFlagsAndDryWet)
{
    auto rack = std::make_unique<LiveFxProcessor>();
    // Slot 0 gets a type and values that differ from the defaults, so the loop below shows that
    // the preparation overwrites them, while the on flag of slot 3 and the dry/wet value survive.
    rack->setSlotType(0, LiveEffectType::Phaser);
    rack->setSlotValues(0, 0.9f, 0.1f);
    rack->setSlotActive(3, true);
    rack->setDryWet(0.25f);
    rack->prepare(rate, chunk, 2);

    const auto controls = rack->controls();
    for (int slot = 0; slot < LiveFxProcessor::slotCount; ++slot)
    {
        const auto& settings = controls.slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(settings.type, static_cast<LiveEffectType>(slot + 1));
        EXPECT_EQ(settings.x, 0.5f);
        EXPECT_EQ(settings.y, 0.5f);
        EXPECT_EQ(settings.active, slot == 3);
    }
    EXPECT_EQ(controls.dryWet, 0.25f);
}

// An effect that keeps seconds of audio runs only with the memory given to its slot for it;
// without it the slot passes its input through. A preparation frees what the slots were given
// and gives the slots that are on the memory of their type.
TEST(LiveFxProcessor, AnEffectThatKeepsAudioRunsOnlyWithTheMemoryGivenToItsSlot)
{
    auto rack = std::make_unique<LiveFxProcessor>();
    rack->setSlotActive(0, true); // TAPE STOP after the preparation
    rack->prepare(rate, chunk, 2);
    EXPECT_EQ(Access::effectsWithMemory(*rack, 0), 1);
    rack->setSlotActive(0, false);
    for (int slot = 1; slot < LiveFxProcessor::slotCount; ++slot)
        EXPECT_EQ(Access::effectsWithMemory(*rack, slot), 0) << slot;

    // With the other slots empty, any change beyond the output stage can come only from the beat
    // repeat in slot 2.
    for (int slot = 0; slot < LiveFxProcessor::slotCount; ++slot)
        rack->setSlotType(slot, slot == 2 ? LiveEffectType::BeatRepeat : LiveEffectType::NoEffect);
    rack->setSlotValues(2, 1.0f, 1.0f);
    rack->setSlotActive(2, true);
    const auto input = moderateNoise(2, 4096);
    auto without = input;
    processInChunks(*rack, without, chunk);
    const auto dry = throughOutputStageOnly(input);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(without.getSample(c, i), dry.getSample(c, i), 1.0e-6f) << "passed through at " << i;

    // The memory arrives while the slot is already on, and the effect starts to run without
    // another preparation.
    rack->provideMemory(2, LiveEffectType::BeatRepeat);
    rack->provideMemory(2, LiveEffectType::Crusher); // keeps nothing: gets nothing
    EXPECT_EQ(Access::effectsWithMemory(*rack, 2), 1);
    auto with = input;
    processInChunks(*rack, with, chunk);
    float difference = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
        difference = std::max(difference, std::abs(with.getSample(0, i) - dry.getSample(0, i)));
    EXPECT_GT(difference, 0.1f) << "the beat repeat runs";

    // The slot must be off here. A slot left on would be given the memory of its default type, as
    // slot 0 was above, and the count would not be zero.
    rack->setSlotActive(2, false);
    rack->prepare(rate, chunk, 2);
    EXPECT_EQ(Access::effectsWithMemory(*rack, 2), 0);
}

// Slot numbers outside the rack must change nothing: the type sent to slot -1 leaves slot 0 as it
// was, and switching on slot 8 leaves the rack idle. A NaN dry/wet value becomes 0, which is fully
// dry.
TEST(LiveFxProcessor, ControlsAreClampedAndForeignTypesBecomeNoEffect)
{
    auto rack = makePreparedRack(rate, chunk);
    rack->setSlotValues(2, 1.5f, -0.2f);
    rack->setSlotValues(9, 0.1f, 0.1f);
    rack->setSlotType(1, static_cast<LiveEffectType>(17));
    rack->setSlotType(-1, LiveEffectType::Phaser);
    rack->setSlotActive(8, true);
    rack->setDryWet(std::numeric_limits<float>::quiet_NaN());

    const auto controls = rack->controls();
    expectOutOfRangeSlotControlsClamped(controls);
    EXPECT_EQ(controls.slots[0].type, LiveEffectType::TapeStop);
    EXPECT_EQ(controls.dryWet, 0.0f);
    EXPECT_TRUE(rack->isIdle());
}

// Being idle depends on the slots' switches, not on whether their types do anything. The blocks of
// 256 are longer than the prepared 64, so the rack also has to split them.
TEST(LiveFxProcessor, AllSlotsOffIsIdleAndANoEffectSlotSwitchedOnKeepsItBusy)
{
    auto rack = makePreparedRack(rate, chunk);
    EXPECT_TRUE(rack->isIdle());

    rack->setSlotType(4, LiveEffectType::NoEffect);
    rack->setSlotActive(4, true);
    EXPECT_FALSE(rack->isIdle());

    // Busy but processing nothing: only the output stage changes the signal.
    const auto input = moderateNoise(2, 1024);
    auto output = input;
    processInChunks(*rack, output, 256);
    expectBuffersEqual(output, throughOutputStageOnly(input));
    EXPECT_FALSE(rack->isIdle());
}

// Every slot but the one under test runs nothing, so what is heard is that slot's fade.
std::unique_ptr<LiveFxProcessor> rackWithOneSlot(int slot, LiveEffectType type, float x, float y)
{
    auto rack = makePreparedRack(rate, chunk);
    for (int other = 0; other < LiveFxProcessor::slotCount; ++other)
        rack->setSlotType(other, other == slot ? type : LiveEffectType::NoEffect);
    rack->setSlotValues(slot, x, y);
    // The slot is still off, and the rack has not processed anything with the new types yet.
    return rack;
}

// The dub delay is used because its fill count shows from outside whether the effect has run and
// whether its state was reset.
TEST(LiveFxProcessor, ASlotFadesInAndOutOverTwelveMillisecondsThenIsReset)
{
    auto rack = rackWithOneSlot(5, LiveEffectType::DubDelay, 0.0f, 0.0f);
    juce::AudioBuffer<float> block(2, chunk);
    block.clear();

    // Settle the slots that ran the default effects before the test's types arrived.
    for (int i = 0; i < 20; ++i)
        rack->process(block, chunk, 2, {});
    ASSERT_TRUE(rack->isIdle());

    rack->setSlotActive(5, true);
    int processed = 0;
    // Eight chunks take the gain from 64 / 576, about 0.111, to 512 / 576, about 0.889. The ninth,
    // after the loop, must land on exactly 1.
    while (processed < fadeSamples - chunk)
    {
        rack->process(block, chunk, 2, {});
        processed += chunk;
        EXPECT_NEAR(Access::slotGain(*rack, 5), static_cast<float>(processed) / fadeSamples, 1.0e-4f);
    }
    rack->process(block, chunk, 2, {});
    EXPECT_EQ(Access::slotGain(*rack, 5), 1.0f);
    EXPECT_GT(Access::dubFillCount(*rack, 5), 0);

    rack->setSlotActive(5, false);
    for (processed = 0; processed < fadeSamples; processed += chunk)
    {
        // The rack stays busy through the whole fade and also after the gain reaches zero, until
        // one more chunk has reset the slot.
        EXPECT_FALSE(rack->isIdle());
        rack->process(block, chunk, 2, {});
    }
    EXPECT_EQ(Access::slotGain(*rack, 5), 0.0f);
    EXPECT_FALSE(Access::stateIsClean(*rack, 5)); // reset only at the next chunk boundary
    EXPECT_FALSE(rack->isIdle());

    rack->process(block, chunk, 2, {});
    EXPECT_TRUE(Access::stateIsClean(*rack, 5));
    EXPECT_EQ(Access::dubFillCount(*rack, 5), 0);
    EXPECT_TRUE(rack->isIdle());
}

// After nine chunks of fading out the old effect, the tenth must do three things at once: switch
// to the new type, clear the old state and begin the fade in, which gives a gain of 64 / 576.
TEST(LiveFxProcessor, ATypeChangeFadesTheOldEffectOutAndStartsTheNewOneResetInTheSameChunk)
{
    auto rack = rackWithOneSlot(2, LiveEffectType::DubDelay, 0.2f, 0.5f);
    rack->setSlotActive(2, true);
    auto block = moderateNoise(2, chunk);
    // Forty chunks are 2560 samples, well past the 576 of the fade in, so the type change starts
    // from full gain.
    for (int i = 0; i < 40; ++i)
        rack->process(block, chunk, 2, {});
    ASSERT_EQ(Access::slotGain(*rack, 2), 1.0f);
    const auto fillBefore = Access::dubFillCount(*rack, 2);

    rack->setSlotType(2, LiveEffectType::Crusher);
    for (int processed = 0; processed < fadeSamples; processed += chunk)
    {
        rack->process(block, chunk, 2, {});
        EXPECT_EQ(Access::runningType(*rack, 2), LiveEffectType::DubDelay);
    }
    EXPECT_LE(Access::slotGain(*rack, 2), 0.0001f);
    EXPECT_GT(Access::dubFillCount(*rack, 2), fillBefore); // the old effect ran while it faded

    rack->process(block, chunk, 2, {});
    EXPECT_EQ(Access::runningType(*rack, 2), LiveEffectType::Crusher);
    EXPECT_EQ(Access::dubFillCount(*rack, 2), 0);
    EXPECT_NEAR(Access::slotGain(*rack, 2), static_cast<float>(chunk) / fadeSamples, 1.0e-4f);
}

class LiveFxForeignType : public testing::TestWithParam<std::int32_t>
{
};

TEST_P(LiveFxForeignType, ActsAsNoEffect)
{
    auto rack = rackWithOneSlot(0, LiveEffectType::Crusher, 1.0f, 1.0f);
    // The raw store goes around setSlotType, which would already turn a foreign type into
    // NoEffect. So this checks that processing itself copes with such a value.
    Access::storeRawType(*rack, 0, GetParam());
    rack->setSlotActive(0, true);

    const auto input = moderateNoise(2, 2048);
    auto output = input;
    processInChunks(*rack, output, 512);
    EXPECT_EQ(Access::runningType(*rack, 0), LiveEffectType::NoEffect);
    expectBuffersEqual(output, throughOutputStageOnly(input));
}

INSTANTIATE_TEST_SUITE_P(TypeValues, LiveFxForeignType, testing::Values(17, 255, -1));

// The dry/wet value is set before the preparation, which keeps it, while the slots are set
// afterwards because their types and values would be reset. The crushers are on at full values,
// yet none of them may be heard from the first sample on.
TEST(LiveFxProcessor, DryWetZeroPassesTheInputToTheOutputStage)
{
    auto rack = std::make_unique<LiveFxProcessor>();
    rack->setDryWet(0.0f);
    rack->prepare(rate, chunk, 2);
    for (int slot = 0; slot < LiveFxProcessor::slotCount; ++slot)
    {
        rack->setSlotType(slot, LiveEffectType::Crusher);
        rack->setSlotValues(slot, 1.0f, 1.0f);
        rack->setSlotActive(slot, true);
    }
    const auto input = moderateNoise(2, 4096);
    auto output = input;
    // 1000 is not a multiple of 64, so each such block ends with a short chunk of 40 samples.
    processInChunks(*rack, output, 1000);
    expectBuffersEqual(output, throughOutputStageOnly(input));
}

// A synced TRANCE GATE opens on the beat grid, so it shows where each chunk places its beat:
// a long block split by the rack must sound exactly like the caller's own short blocks.
TEST(LiveFxProcessor, ChunksOfALongBlockAdvanceTheirBeatPosition)
{
    const auto makeGateRack = [] {
        auto rack = rackWithOneSlot(0, LiveEffectType::TranceGate, 0.9f, 0.0f); // 1/8 beat steps
        rack->setSlotActive(0, true);
        return rack;
    };
    LiveTransportInfo info;
    info.bpm = 137.0;
    // The gate's grid falls inside a chunk here. An eighth of a beat is about 2628 samples at 137
    // bpm, and the next step after 3.3 is at 3.375, about 1577 samples in. The second half of the
    // buffer therefore lies after a step has begun.
    info.beatPosition = 3.3;
    info.playing = true;
    info.synced = true;

    auto whole = makeGateRack();
    auto split = makeGateRack();
    const auto input = moderateNoise(2, 4096);
    auto wholeOutput = input;
    auto splitOutput = input;
    whole->process(wholeOutput, 4096, 2, info); // 64 chunks inside the rack
    processInChunks(*split, splitOutput, chunk, info);
    expectBuffersEqual(wholeOutput, splitOutput);

    // And the gate did open: the signal is not just silence.
    EXPECT_GT(wholeOutput.getMagnitude(0, 2048, 2048), 0.1f);
}

struct OutputStageCase
{
    float input;
    float expected;
};

class LiveFxOutputStage : public testing::TestWithParam<OutputStageCase>
{
};

// One sample through a fresh stage shows the limiting curve alone, since the filter passes a first
// sample unchanged: 0.5 stays 0.5, while 2.0 is bent down to 1.0914.
TEST_P(LiveFxOutputStage, FirstSampleFromAZeroState)
{
    LiveFxProcessor::OutputSafetyProcessor stage;
    stage.prepare(44100.0);
    juce::AudioBuffer<float> buffer(2, 1);
    buffer.setSample(0, 0, GetParam().input);
    buffer.setSample(1, 0, GetParam().input);
    stage.process(buffer, 1, 2);
    EXPECT_NEAR(buffer.getSample(0, 0), GetParam().expected, 0.0001f);
    EXPECT_EQ(buffer.getSample(1, 0), buffer.getSample(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Levels, LiveFxOutputStage,
                         testing::Values(OutputStageCase { 2.0f, 1.0914f }, OutputStageCase { -3.0f, -1.0977f },
                                         OutputStageCase { 0.5f, 0.5f }));

// The filter pulls a constant level down over time, so 0.7 on channel 1 has to come out lower by
// its fourth sample. If the bad sample on channel 0 had cleared that filter too, the fourth sample
// would be 0.7 again.
TEST(LiveFxOutputStage, ANonFiniteSampleBecomesZeroAndClearsOnlyItsChannelsFilter)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        LiveFxProcessor::OutputSafetyProcessor stage;
        stage.prepare(44100.0);
        juce::AudioBuffer<float> buffer(2, 4);
        for (int i = 0; i < 4; ++i)
            buffer.setSample(1, i, 0.7f);
        buffer.setSample(0, 0, 0.8f);
        buffer.setSample(0, 1, 0.8f);
        buffer.setSample(0, 2, bad);
        buffer.setSample(0, 3, 0.5f);
        stage.process(buffer, 4, 2);

        EXPECT_EQ(buffer.getSample(0, 2), 0.0f);
        EXPECT_EQ(buffer.getSample(0, 3), 0.5f); // as from a zero state
        EXPECT_NE(buffer.getSample(1, 3), 0.7f); // the other channel's filter kept its history
        EXPECT_LT(buffer.getSample(1, 3), 0.7f);
    }
}

// The square of -1.0e30 would overflow a float, so the curve has to hold its bound without such a
// step going non-finite. A NaN result would fail the comparison too.
TEST(LiveFxOutputStage, LargeInputsNeverExceedTheLimit)
{
    for (const float value : { 1.0f, 10.0f, 1.0e6f, -1.0e30f })
        EXPECT_LE(std::abs(LiveFxProcessor::OutputSafetyProcessor::softLimit(value)), 1.105f) << value;
}

// The output is compared with the input itself, so without a preparation not even the output stage
// may run, although a slot is on.
TEST(LiveFxProcessor, AnUnpreparedRackLeavesTheBufferAlone)
{
    const auto rack = std::make_unique<LiveFxProcessor>();
    rack->setSlotActive(0, true);
    const auto input = moderateNoise(2, 256);
    auto output = input;
    rack->process(output, 256, 2, {});
    expectBuffersEqual(output, input);
}

} // namespace
} // namespace nolk::audio::live
