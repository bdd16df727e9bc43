/*
 * Renders timeline clips into a track bus and checks the samples against what the source,
 * position, fades, gain and pan should give. The fixture sets up the bus and its route, collects
 * clips in a snapshot, and drives the renderer with consecutive transport blocks whose output is
 * joined into one buffer. At the usual 48000 Hz one tick is 250 samples, which most expected
 * numbers build on. The renderer keeps a state per playing clip from block to block, so a test
 * that starts over at another position or with a new clip under the same id clears it first.
 */
#include "audio/engine/MetronomeClickVoices.h"
#include "audio/engine/TimelineClipRenderer.h"

#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace nolk::audio
{
namespace
{

constexpr std::uint64_t clipTrackId = 41;
constexpr int blockSize = 512;

// A source whose sample value is its own index, so the output shows which source position
// each output sample read.
SharedSampleBuffer rampSource(int channels, int length, float channelOffset = 0.0f)
{
    // A float holds whole numbers exactly up to 2^24, far above the longest ramp used here
    // (384000), so each value names its frame without rounding. The offset tells channels apart:
    // with 100, frame 5 of channel 1 reads 105.
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int index = 0; index < length; ++index)
            buffer->setSample(channel, index, static_cast<float>(index) + channel * channelOffset);
    return buffer;
}

// With a flat source, a change in the output can only come from the clip's edges, fades, gain or
// pan.
SharedSampleBuffer constantSource(int channels, int length, float value)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill(buffer->getWritePointer(channel), value, length);
    return buffer;
}

// The window covers the whole buffer and the track is the one the fixture routes, so a test only
// changes the fields it is about.
PreparedTimelineAudioClip clipOf(std::uint64_t id, std::int64_t startTick, std::int64_t lengthTicks,
                                 SharedSampleBuffer audio, double sourceRate)
{
    PreparedTimelineAudioClip clip;
    clip.audioClipId = id;
    clip.audioLaneId = 1;
    clip.audioTrackId = clipTrackId;
    clip.startTick = startTick;
    clip.lengthTicks = lengthTicks;
    clip.sourceStartSample = 0;
    // Has to be read before the next line moves the buffer away.
    clip.sourceLengthSamples = audio->getNumSamples();
    clip.audio = std::move(audio);
    clip.sourceSampleRate = sourceRate;
    return clip;
}

// A renderer with one track bus, fed block by block from a tick as the transport would.
class TimelineClipRendererTest : public ::testing::Test
{
protected:
    TimelineClipRendererTest() { prepare(2, 48000.0); }

    // May be called again to change bus width or rate. It leaves the snapshot and the renderer's
    // states alone, so a test that reuses them clears them itself.
    void prepare(int channels, double rate)
    {
        buses.prepare(channels, blockSize);
        sampleRate = rate;
        routing->audioTrackRouteCount = 1;
        routing->audioTrackRoutes[0].trackId = clipTrackId;
    }

    // Appends at clipCount without checking for room, then rebuilds the time index so that the
    // renderer never meets an index older than the clips.
    void add(const PreparedTimelineAudioClip& clip)
    {
        snapshot->clips[static_cast<std::size_t>(snapshot->clipCount)] = clip;
        ++snapshot->clipCount;
        snapshot->indexByTime();
    }

    void loop(std::int64_t start, std::int64_t length)
    {
        snapshot->loopStartTick = start;
        snapshot->loopLengthTicks = length;
        snapshot->loopEnabled = true;
    }

    // 120 beats a minute at 96 ticks a beat: 11520 ticks over 2880000 samples gives 0.004 ticks a
    // sample at 48000 Hz.
    double ticksPerSample() const { return 120.0 * 96.0 / (sampleRate * 60.0); }

    // Renders totalSamples from startTick and returns what the track bus received.
    juce::AudioBuffer<float> renderFrom(double startTick, int totalSamples)
    {
        juce::AudioBuffer<float> result(buses.channels(), totalSamples);
        result.clear();
        const double tps = ticksPerSample();
        for (int done = 0; done < totalSamples; done += blockSize)
        {
            // The last block may be shorter: 4000 samples are seven blocks of 512 and one of 416.
            const int count = std::min(blockSize, totalSamples - done);
            sequencer::TransportBlockInfo block;
            block.playing = true;
            // Each start is worked out from the first tick instead of being added up block by
            // block, so rounding errors don't accumulate over long renders.
            block.startTickExact = startTick + done * tps;
            block.endTickExact = block.startTickExact + count * tps;
            block.ticksPerSample = tps;
            block.numSamples = count;
            auto& bus = buses.trackBus(0);
            // Clearing before every block keeps the previous block out of the result. It also
            // means that the signal flags a test reads afterwards describe the last block only.
            bus.clear();
            buses.clearSignalFlags();
            renderer.render(snapshot.get(), true, block, { routing.get(), &buses, sampleRate });
            for (int channel = 0; channel < buses.channels(); ++channel)
                result.copyFrom(channel, done, bus, channel, 0, count);
        }
        return result;
    }

    MixerBuses buses;
    double sampleRate { 48000.0 };
    std::unique_ptr<MixerRoutingSnapshot> routing = std::make_unique<MixerRoutingSnapshot>();
    std::unique_ptr<TimelineAudioClipSnapshot> snapshot = std::make_unique<TimelineAudioClipSnapshot>();
    // Carries clip states from one renderFrom call to the next until it is cleared.
    TimelineClipRenderer renderer;
};

TEST_F(TimelineClipRendererTest, FasterSourceRateAdvancesByTheRateRatioAcrossBlocks)
{
    prepare(2, 44100.0);
    add(clipOf(1, 0, 384, rampSource(1, 48000), 48000.0));
    const auto output = renderFrom(0.0, 4000);
    // The source position grows by 48000 / 44100, about 1.0884 frames a sample: sample 512, the
    // first of the second block, reads near frame 557.28. A position lost at a block border would
    // show as a jump.
    for (int index = 0; index < 4000; ++index)
        ASSERT_NEAR(output.getSample(0, index), index * 48000.0 / 44100.0, 0.02) << index;
    EXPECT_EQ(buses.trackBusHasSignal[0], 1);
    EXPECT_EQ(buses.trackBusDirty[0], 1);
}

TEST_F(TimelineClipRendererTest, LoopPassesReplayTheLoopedPartOfEachClip)
{
    // 0.004 ticks a sample: one tick is 250 samples. Loop 384..1152.
    loop(384, 768);
    // The clip reaches beyond the loop end at tick 1152, so a missing wrap would be heard as the
    // ramp simply going on.
    add(clipOf(1, 0, 1536, rampSource(1, 1536 * 250), 48000.0));
    const auto output = renderFrom(0.0, 2100 * 250);

    struct Case
    {
        double absoluteTick;
        double expectedSourceTick; // -1: silent
    };
    // The first pass runs from tick 0 to 1152 and each later one lasts 768 ticks. Tick 1500 is 348
    // past 1152 and so reads 384 + 348 = 732; tick 2050 is 130 into the pass that starts at 1920
    // and reads 514.
    const Case cases[] = {
        { 0.0, 0.0 },         // pass 0 from the song's start
        { 1000.0, 1000.0 },
        { 1151.0, 1151.0 },
        { 1152.0, 384.0 },    // pass 1 starts over at the loop start
        { 1500.0, 732.0 },
        { 1919.0, 1151.0 },
        { 1920.0, 384.0 },    // pass 2
        { 2050.0, 514.0 },
    };
    for (const auto& testCase : cases)
    {
        const int sample = static_cast<int>(testCase.absoluteTick * 250.0);
        EXPECT_NEAR(output.getSample(0, sample), testCase.expectedSourceTick * 250.0, 0.05) << testCase.absoluteTick;
    }
}

// The time index only narrows which clips a block looks at: a long song of overlapping clips
// (one spanning most of it, some reversed or faded, passes of a loop) renders sample for sample
// as a scan of every clip renders it.
TEST_F(TimelineClipRendererTest, ClipsFoundByTimeRenderExactlyAsAScanOfEveryClip)
{
    const auto source = rampSource(2, 3000, 0.5f);
    add(clipOf(1, 2, 560, source, 44100.0));
    for (int index = 0; index < 80; ++index)
    {
        // 37 and 80 share no factor, so every start from 0 to 553 in steps of 7 occurs once, but
        // out of order (0, 259, 518, 217 ...). The index therefore has to cope with clips that
        // were not added by time. Lengths of 3 to 13 ticks make some neighbours overlap.
        auto clip = clipOf(static_cast<std::uint64_t>(index + 2), 7 * ((index * 37) % 80), 3 + index % 11, source,
                           index % 3 == 0 ? 44100.0 : 48000.0);
        clip.reverse = index % 4 == 1;
        clip.fadeInTicks = index % 5 == 2 ? 1 : 0;
        add(clip);
    }
    // The 200000 samples cover 800 ticks: the first pass up to 400, a full second pass up to 700
    // and part of a third.
    loop(100, 300);
    // Without a valid index the first render would be a scan too, and the comparison would prove
    // nothing.
    ASSERT_TRUE(snapshot->isIndexedByTime());
    const auto indexed = renderFrom(0.0, 200000);

    snapshot->indexedClipCount = -1; // not indexed: every entry is read
    // Drops the states of the first render so that both start from the same point.
    renderer.clear();
    const auto scanned = renderFrom(0.0, 200000);
    // Compared for exact equality. Float sums can depend on the order of adding, so overlapping
    // clips should also be mixed in the same order both ways.
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < indexed.getNumSamples(); ++index)
            ASSERT_EQ(indexed.getSample(channel, index), scanned.getSample(channel, index)) << channel << " " << index;
}

TEST_F(TimelineClipRendererTest, ClipBeforeTheLoopPlaysInPassZeroOnly)
{
    loop(384, 768);
    add(clipOf(1, 0, 300, constantSource(1, 300 * 250, 0.5f), 48000.0));
    const auto output = renderFrom(0.0, 2000 * 250);
    EXPECT_FLOAT_EQ(output.getSample(0, 100 * 250), 0.5f);
    // The silence is checked from the clip's end at tick 300 up to tick 2000, well past the first
    // wrap at 1152.
    EXPECT_EQ(output.getMagnitude(0, 300 * 250, 1700 * 250), 0.0f);
}

TEST_F(TimelineClipRendererTest, ClipStartingInsideABlockStartsOnItsSample)
{
    // Tick 10 is sample 2500, which lies 452 samples into the fifth block (2048 to 2559).
    add(clipOf(1, 10, 384, constantSource(1, 10000, 1.0f), 48000.0));
    const auto output = renderFrom(0.0, 4096);
    EXPECT_EQ(output.getSample(0, 2499), 0.0f);
    EXPECT_EQ(output.getSample(0, 2500), 1.0f);
}

TEST_F(TimelineClipRendererTest, ReversedClipPlaysFromItsLastSample)
{
    auto clip = clipOf(1, 0, 384, rampSource(1, 1000), 48000.0);
    clip.reverse = true;
    add(clip);
    const auto output = renderFrom(0.0, 1200);
    // Sample 0 reads frame 999 and sample 999 reads frame 0. After that the source is used up, so
    // the rest is silent although the clip itself lasts 384 ticks.
    for (int index = 0; index < 1000; ++index)
        ASSERT_FLOAT_EQ(output.getSample(0, index), 999.0f - index) << index;
    EXPECT_EQ(output.getMagnitude(0, 1000, 200), 0.0f);
}

// Clips at the source's own rate read whole frames a vector at a time outside their fades: every
// output sample is still exactly the sample-by-sample read (fades, gain, pan, a mono or stereo
// source, a window that ends on the source's last frame, a start inside a block).
TEST_F(TimelineClipRendererTest, WholeFramesRenderExactlyAsReadingSampleBySample)
{
    struct Case
    {
        const char* name;
        int sourceChannels;
        std::int64_t startTick;
        std::int64_t sourceStart;
        std::int64_t fadeIn;
        std::int64_t fadeOut;
        float pan;
    };
    const Case cases[] = {
        { "stereoWithFades", 2, 0, 0, 40, 30, -0.3f },
        { "monoPannedRight", 1, 0, 0, 0, 0, 0.6f },
        { "windowToTheLastFrame", 2, 0, 1000, 0, 12, 0.0f },
        { "startInsideABlock", 2, 37, 0, 5, 0, 0.2f },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        snapshot = std::make_unique<TimelineAudioClipSnapshot>();
        // Every case uses clip id 1 again, so a state left by the previous case could be taken for
        // this one's.
        renderer.clear();
        auto audio = std::make_shared<juce::AudioBuffer<float>>(testCase.sourceChannels, 21000);
        // The fixed seed gives the same noise on every run, so a failing sample can be reproduced.
        juce::Random random(5);
        for (int channel = 0; channel < testCase.sourceChannels; ++channel)
            for (int index = 0; index < audio->getNumSamples(); ++index)
                audio->setSample(channel, index, random.nextFloat() * 2.0f - 1.0f);
        // This gives 20000 frames, or 80 ticks, in every case. With a start of 1000 the window
        // ends at 21000, exactly the end of the buffer; with a start of 0 there are 1000 frames
        // left behind it.
        const std::int64_t sourceLength = 20000 - testCase.sourceStart + (testCase.sourceStart > 0 ? 1000 : 0);
        auto clip = clipOf(1, testCase.startTick, sourceLength / 250, audio, 48000.0);
        clip.sourceStartSample = testCase.sourceStart;
        clip.sourceLengthSamples = sourceLength;
        clip.fadeInTicks = testCase.fadeIn;
        clip.fadeOutTicks = testCase.fadeOut;
        clip.gain = 0.7f;
        clip.pan = testCase.pan;
        add(clip);

        const auto output = renderFrom(0.0, 24000);

        // For the start at tick 37 this is sample 9250, which is 34 samples into its block.
        const int firstSample = static_cast<int>(testCase.startTick * 250);
        const double end = static_cast<double>(testCase.sourceStart + sourceLength);
        double position = static_cast<double>(testCase.sourceStart);
        for (int sample = 0; sample < output.getNumSamples(); ++sample)
        {
            const bool playing = sample >= firstSample && position < end;
            // The fade follows the position in the source, not the count of output samples.
            const float gain = clip.gain * TimelineClipRenderer::timelineAudioClipFadeGain(clip, position);
            for (int channel = 0; channel < 2; ++channel)
            {
                float expected = 0.0f;
                if (playing)
                {
                    // Pan only lowers the side it moves away from: -0.3 leaves the left at 1 and
                    // takes the right to 0.7.
                    const float factor = channel == 0 ? (clip.pan <= 0.0f ? 1.0f : 1.0f - clip.pan)
                                                      : (clip.pan >= 0.0f ? 1.0f : 1.0f + clip.pan);
                    // A mono source has only channel 0, which then feeds both sides.
                    const int sourceChannel = std::min(channel, testCase.sourceChannels - 1);
                    // Gain and pan are multiplied together first. Another grouping could round
                    // differently and break the exact comparison below.
                    expected += TimelineClipRenderer::readTimelineAudioSample(*audio, sourceChannel, position)
                                * (gain * factor);
                }
                ASSERT_EQ(output.getSample(channel, sample), expected) << sample << " " << channel;
            }
            // Source and output rates are equal, so the position moves by one whole frame, and
            // only once the clip has started.
            if (playing)
                position += 1.0;
        }
    }
}

TEST_F(TimelineClipRendererTest, FadeInRampsOverItsShareOfTheClip)
{
    // 384 ticks of 250 samples: the 96-tick fade covers the first 24000 samples.
    auto clip = clipOf(1, 0, 384, constantSource(1, 96000, 1.0f), 48000.0);
    clip.fadeInTicks = 96;
    // The fade-out covers the last 12000 samples, from 84000 to 96000, so sample 60000 lies at
    // full level between the fades.
    clip.fadeOutTicks = 48;
    add(clip);
    const auto output = renderFrom(0.0, 96000);
    EXPECT_FLOAT_EQ(output.getSample(0, 0), 0.0f);
    EXPECT_NEAR(output.getSample(0, 6000), 0.25f, 1e-5f);
    EXPECT_NEAR(output.getSample(0, 12000), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(output.getSample(0, 24000), 1.0f);
    EXPECT_FLOAT_EQ(output.getSample(0, 60000), 1.0f);
    EXPECT_NEAR(output.getSample(0, 90000), 0.5f, 1e-5f); // halfway through the 48-tick fade-out
}

TEST_F(TimelineClipRendererTest, GainAndPanByBusWidth)
{
    struct Case
    {
        const char* name;
        int busChannels;
        int sourceChannels;
        float pan;
        float gain;
        float expectedLeft;
        float expectedRight; // unused on a mono bus
    };
    // Source channel 0 holds 1.0, channel 1 holds 2.0.
    const Case cases[] = {
        { "mono clip on stereo bus, panned right", 2, 1, 0.5f, 1.0f, 0.5f, 1.0f },
        { "mono clip on stereo bus, panned left", 2, 1, -0.25f, 1.0f, 1.0f, 0.75f },
        { "stereo clip on stereo bus", 2, 2, 0.0f, 0.5f, 0.5f, 1.0f },
        { "stereo clip on mono bus takes its first channel unpanned", 1, 2, 0.5f, 1.0f, 1.0f, 0.0f },
        { "-96 dB is silent", 2, 1, 0.0f, timelineAudioClipLinearGain(-96.0f), 0.0f, 0.0f },
    };
    for (const auto& testCase : cases)
    {
        // The bus width differs between cases, so the buses are prepared anew and the old clip and
        // its state are removed.
        prepare(testCase.busChannels, 48000.0);
        snapshot->clear();
        renderer.clear();
        auto audio = std::make_shared<juce::AudioBuffer<float>>(testCase.sourceChannels, 2000);
        for (int channel = 0; channel < testCase.sourceChannels; ++channel)
            juce::FloatVectorOperations::fill(audio->getWritePointer(channel), 1.0f + channel, 2000);
        auto clip = clipOf(1, 0, 384, std::move(audio), 48000.0);
        clip.pan = testCase.pan;
        clip.gain = testCase.gain;
        add(clip);
        const auto output = renderFrom(0.0, 1024);
        // Sample 700 falls in the second block and in the middle of the clip, so the value is a
        // steady one from a continued state.
        EXPECT_FLOAT_EQ(output.getSample(0, 700), testCase.expectedLeft) << testCase.name;
        if (testCase.busChannels > 1)
        {
            EXPECT_FLOAT_EQ(output.getSample(1, 700), testCase.expectedRight) << testCase.name;
        }
    }
    // The cut at -96 dB is a step to exact zero: the plain formula would still give about 0.000016
    // there, and a value just above the limit stays greater than zero.
    EXPECT_GT(timelineAudioClipLinearGain(-95.9f), 0.0f);
    EXPECT_FLOAT_EQ(timelineAudioClipLinearGain(0.0f), 1.0f);
    EXPECT_NEAR(timelineAudioClipLinearGain(24.0f), 15.8489f, 1e-3f);
    // NaN becomes silence instead of spreading into the mix.
    EXPECT_EQ(timelineAudioClipLinearGain(std::nanf("")), 0.0f);
}

TEST_F(TimelineClipRendererTest, AfterAClearAClipRestartsAtThePositionItsTicksGive)
{
    add(clipOf(1, 0, 1536, rampSource(1, 384000), 48000.0));
    // Leaves a state that has advanced 2048 frames. If it survived the clear, the next render
    // could go on from there instead of from tick 200, which is frame 200 * 250 = 50000.
    renderFrom(0.0, 2048);
    renderer.clear(); // what a seek does through the transport generation
    const auto output = renderFrom(200.0, 512);
    EXPECT_NEAR(output.getSample(0, 0), 50000.0f, 0.05f);
    EXPECT_NEAR(output.getSample(0, 511), 50511.0f, 0.05f);
}

TEST_F(TimelineClipRendererTest, TrackWithoutRouteIsSilentAndDropsItsStates)
{
    add(clipOf(1, 0, 1536, constantSource(1, 384000, 1.0f), 48000.0));
    renderFrom(0.0, 1024);
    EXPECT_EQ(renderer.activeStateCount(), 1);

    // The route now names a track that no clip is on. The render goes on at sample 1024, so the
    // clip would still be playing if it had a route.
    routing->audioTrackRoutes[0].trackId = clipTrackId + 1;
    const auto output = renderFrom(1024 * 0.004, 1024);
    EXPECT_EQ(output.getMagnitude(0, 0, 1024), 0.0f);
    EXPECT_EQ(renderer.activeStateCount(), 0);
    EXPECT_EQ(buses.trackBusHasSignal[0], 0);
}

TEST_F(TimelineClipRendererTest, StatesAreDroppedWhenNothingCanRender)
{
    add(clipOf(1, 0, 1536, constantSource(1, 384000, 1.0f), 48000.0));
    renderFrom(0.0, 1024);
    ASSERT_EQ(renderer.activeStateCount(), 1);

    // The block has a length but is not set to playing, which stands for a stopped transport.
    sequencer::TransportBlockInfo stopped;
    stopped.numSamples = blockSize;
    renderer.render(snapshot.get(), true, stopped, { routing.get(), &buses, sampleRate });
    EXPECT_EQ(renderer.activeStateCount(), 0);

    // Builds up a state again, so that the count of 0 after the null snapshot is a real drop and
    // not left over from before.
    renderFrom(0.0, 1024);
    renderer.render(nullptr, true, stopped, { routing.get(), &buses, sampleRate });
    EXPECT_EQ(renderer.activeStateCount(), 0);

    // A clip that left the snapshot loses its state at the next block.
    renderFrom(0.0, 1024);
    snapshot->clear();
    renderFrom(1024 * 0.004, 512);
    EXPECT_EQ(renderer.activeStateCount(), 0);
}

TEST_F(TimelineClipRendererTest, RenderingAndClickingAllocateNothing)
{
    // The 600 blocks cover 307200 samples, about 1229 ticks, so the run passes the loop end at
    // 1152 and includes the wrap as well as steady playing.
    loop(384, 768);
    for (std::uint64_t id = 1; id <= 8; ++id)
        add(clipOf(id, static_cast<std::int64_t>(id) * 10, 1536, rampSource(2, 384000), 44100.0));
    MetronomeClickVoices clicks;
    juce::AudioBuffer<float> output(2, blockSize);
    sequencer::TransportBlockInfo block;
    block.playing = true;
    block.ticksPerSample = ticksPerSample();
    block.numSamples = blockSize;

    // Created only after the clips, buffers and voices exist, since setting those up does
    // allocate.
    const test::HeapUseCounter counter;
    for (int index = 0; index < 600; ++index)
    {
        block.startTickExact = index * blockSize * block.ticksPerSample;
        block.endTickExact = block.startTickExact + blockSize * block.ticksPerSample;
        renderer.render(snapshot.get(), true, block, { routing.get(), &buses, sampleRate });
        // A click starts in every block at a changing offset, so new voices are triggered while
        // earlier ones may still sound.
        clicks.trigger(MetronomeClickKind::beat, SequencerMetronomeSettings {}, index % blockSize, sampleRate);
        clicks.render(output, 0, blockSize);
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    // Guards against passing only because nothing was rendered.
    EXPECT_GT(renderer.activeStateCount(), 0);
}

TEST(TimelineClipRendererSamples, ReadsInterpolateAndClamp)
{
    const auto audio = rampSource(2, 10, 100.0f);
    // A quarter of the way from frame 2 to frame 3 gives 2.25, so the read is linear between
    // neighbours.
    EXPECT_FLOAT_EQ(TimelineClipRenderer::readTimelineAudioSample(*audio, 0, 2.25), 2.25f);
    EXPECT_FLOAT_EQ(TimelineClipRenderer::readTimelineAudioSample(*audio, 1, 2.5), 102.5f);
    EXPECT_FLOAT_EQ(TimelineClipRenderer::readTimelineAudioSample(*audio, 5, 1.0), 101.0f); // channel clamped
    // Positions outside the buffer read the nearest end: 20 gives frame 9 and -3 gives frame 0. An
    // empty buffer has no frame to fall back on and reads as 0.
    EXPECT_FLOAT_EQ(TimelineClipRenderer::readTimelineAudioSample(*audio, 0, 20.0), 9.0f);
    EXPECT_FLOAT_EQ(TimelineClipRenderer::readTimelineAudioSample(*audio, 0, -3.0), 0.0f);
    EXPECT_FLOAT_EQ(TimelineClipRenderer::readTimelineAudioSample(juce::AudioBuffer<float>(), 0, 1.0), 0.0f);
}

} // namespace
} // namespace nolk::audio
