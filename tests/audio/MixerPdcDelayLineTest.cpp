#include "audio/engine/MixerDelayCompensation.h"
#include "audio/engine/MixerPdcDelayLine.h"

#include <memory>

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio
{
namespace
{

constexpr int blockSize = 64;

juce::AudioBuffer<float> impulseBlock(int channels, int at)
{
    juce::AudioBuffer<float> block(channels, blockSize);
    block.clear();
    for (int channel = 0; channel < channels; ++channel)
        block.setSample(channel, at, 1.0f + static_cast<float>(channel));
    return block;
}

// Where the impulse comes out, block by block, and what each block reported.
struct Run
{
    int impulseAt { -1 };
    std::vector<bool> reports;
};

Run runImpulse(MixerPdcDelayLine& line, int delay, int activeBlocks, int blocks, int channels = 2)
{
    Run run;
    for (int block = 0; block < blocks; ++block)
    {
        auto audio = block == 0 ? impulseBlock(channels, 3) : impulseBlock(channels, 0);
        if (block != 0)
            audio.clear();
        run.reports.push_back(line.process(audio, 0, blockSize, delay, block < activeBlocks));
        for (int index = 0; index < blockSize; ++index)
            if (audio.getSample(0, index) != 0.0f && run.impulseAt < 0)
                run.impulseAt = block * blockSize + index;
    }
    return run;
}

struct DelayCase
{
    const char* name;
    int delay;
    int expectedImpulseAt;
};

// The impulse comes out exactly the delay later; delays beyond the line's capacity are cut
// to it, and no delay passes the audio unchanged.
TEST(MixerPdcDelayLine, DelaysByTheDelayCutToItsCapacity)
{
    const int maximumDelay = 300;
    for (const auto& c : { DelayCase { "none", 0, 3 }, DelayCase { "one sample", 1, 4 },
                           DelayCase { "across blocks", 200, 203 }, DelayCase { "the maximum", 300, 303 },
                           DelayCase { "beyond the line", 100000, 3 + maximumDelay + blockSize } })
    {
        MixerPdcDelayLine line;
        line.prepare(2, maximumDelay, blockSize);
        EXPECT_EQ(runImpulse(line, c.delay, 1, 12).impulseAt, c.expectedImpulseAt) << c.name;
    }
}

// After its strip goes quiet a line reports signal for exactly its delay, then nothing; a
// delay of 0 forgets any tail at once.
TEST(MixerPdcDelayLine, KeepsItsTailForExactlyItsDelay)
{
    MixerPdcDelayLine line;
    line.prepare(2, 1000, blockSize);
    const auto run = runImpulse(line, 2 * blockSize, 1, 5);
    EXPECT_EQ(run.reports, (std::vector<bool> { true, true, true, false, false }));
    EXPECT_FALSE(line.holdsTail());

    juce::AudioBuffer<float> audio(2, blockSize);
    audio.clear();
    line.process(audio, 0, blockSize, blockSize, true);
    ASSERT_TRUE(line.holdsTail());
    EXPECT_FALSE(line.process(audio, 0, blockSize, 0, false));
    EXPECT_FALSE(line.holdsTail());
}

// Every channel is delayed alike; a range outside the buffer changes nothing, and a reset
// empties the line.
TEST(MixerPdcDelayLine, DelaysEveryChannelAndIgnoresRangesOutsideTheBuffer)
{
    MixerPdcDelayLine line;
    line.prepare(2, 100, blockSize);
    auto audio = impulseBlock(2, 0);
    EXPECT_TRUE(line.process(audio, 0, blockSize, 10, true));
    EXPECT_EQ(audio.getSample(0, 10), 1.0f);
    EXPECT_EQ(audio.getSample(1, 10), 2.0f);
    EXPECT_EQ(audio.getSample(1, 0), 0.0f);

    auto untouched = impulseBlock(2, 5);
    EXPECT_TRUE(line.process(untouched, blockSize, 10, 10, true)); // the tail is still pending
    EXPECT_TRUE(line.process(untouched, -1, 10, 10, true));
    EXPECT_EQ(untouched.getSample(0, 5), 1.0f);

    auto first = impulseBlock(2, 0);
    line.process(first, 0, blockSize, 40, true);
    line.reset();
    EXPECT_FALSE(line.holdsTail());
    juce::AudioBuffer<float> after(2, blockSize);
    after.clear();
    EXPECT_FALSE(line.process(after, 0, blockSize, 40, false));
    EXPECT_EQ(after.getMagnitude(0, blockSize), 0.0f);
}

// A line with no channels passes audio through; a smaller start reuses the memory.
TEST(MixerPdcDelayLine, WithoutChannelsPassesAudioThrough)
{
    MixerPdcDelayLine line;
    line.prepare(0, 100, blockSize);
    EXPECT_EQ(line.lengthSamples(), 0);
    auto audio = impulseBlock(2, 0);
    EXPECT_FALSE(line.process(audio, 0, blockSize, 10, true));
    EXPECT_EQ(audio.getSample(0, 0), 1.0f);

    line.prepare(2, 100, blockSize);
    EXPECT_EQ(line.lengthSamples(), 100 + blockSize + 1);
}

// Only hosted plug-ins add latency: without one no line holds memory (266 lines of up to
// 41,000 frames each were made for every engine), and a line without memory passes its audio
// undelayed. With one, the pad, group, send and used track lines get it.
TEST(MixerDelayCompensationLines, OnlyARoutingWithAHostedInsertGivesTheLinesMemory)
{
    using Line = MixerDelayCompensation::Line;
    auto routing = std::make_unique<MixerRoutingSnapshot>();
    routing->audioTrackRouteCount = 3;
    EXPECT_TRUE(MixerDelayCompensation::linesNeeded(*routing).none());
    auto& chain = routing->groupRoutes[2].inserts;
    chain.count = 1;
    chain.inserts[0].active = 1;
    chain.inserts[0].externalPlugin = 1;
    const auto needed = MixerDelayCompensation::linesNeeded(*routing);
    EXPECT_EQ(needed.count(), 128u + 8u + 2u + 2u * 3u);

    auto lines = std::make_unique<MixerDelayCompensation>();
    lines->prepare(2, blockSize, {});
    EXPECT_EQ(lines->lineCountWithMemory(), 0u);
    auto block = impulseBlock(2, 0);
    EXPECT_FALSE(lines->process(Line::pad, 5, block, 0, blockSize, 10, true));
    EXPECT_EQ(block.getSample(0, 0), 1.0f) << "no memory: passed undelayed";

    lines->prepare(2, blockSize, needed);
    EXPECT_EQ(lines->lineCountWithMemory(), needed.count());
    for (const auto& [line, index] : { std::pair { Line::pad, 5 }, std::pair { Line::group, 7 },
                                       std::pair { Line::send, 1 }, std::pair { Line::trackAlignment, 2 } })
    {
        block = impulseBlock(2, 0);
        EXPECT_TRUE(lines->process(line, index, block, 0, blockSize, 10, true));
        EXPECT_EQ(block.getSample(0, 10), 1.0f);
    }
    block = impulseBlock(2, 0);
    EXPECT_FALSE(lines->process(Line::trackSource, 3, block, 0, blockSize, 10, true)) << "a fourth track is not in use";
    EXPECT_EQ(block.getSample(0, 0), 1.0f);

    lines->prepare(0, 0, needed);
    EXPECT_EQ(lines->lineCountWithMemory(), 0u) << "no buses, no lines";
}

} // namespace
} // namespace nolk::audio
