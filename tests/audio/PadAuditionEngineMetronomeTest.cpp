/*
 * Renders PadAuditionEngine offline on a fake 48 kHz device and judges its count-in and recording
 * metronome by the samples that come out. The fixture appends each rendered block to one recording
 * per output channel, and the helpers then find where clicks start, how loud their first sample is
 * and roughly which pitch they have. Expected positions rest on 96 ticks per beat at 24000 samples
 * per beat, so a tick is 250 samples and a 512-sample block advances 2.048 ticks. Transport calls
 * are made between blocks, so their audible effect starts at a block boundary.
 */
#include "tests/audio/MixerTestSupport.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nolk::audio::test
{
namespace
{

constexpr double metronomeRate = 48000.0;
constexpr int metronomeBlockSize = 512;
// The output stage trims by 0.9; a click's first sample after silence passes its blocker whole.
constexpr float outputTrim = 0.9f;
// Every expected level is this peak times the accent of the beat times outputTrim, for example
// 0.34 * 0.82 * 0.9 = 0.25092 for a plain beat.
constexpr float clickPeak = 0.34f;

// An engine on a 48 kHz fake device, rendered block by block into one long recording.
class EngineMetronomeTest : public ::testing::Test
{
protected:
    explicit EngineMetronomeTest(int outputChannels = 2)
        : engine(makeEngine()),
          device(nolk::test::FakeAudioDeviceSetup { metronomeRate, metronomeBlockSize, outputChannels, 0 }),
          driver(*engine, device, { outputChannels, 0, metronomeBlockSize })
    {
        driver.start();
    }

    // Renders blocks until totalSamples are recorded (whole blocks).
    void renderUntil(std::int64_t totalSamples)
    {
        // Only whole blocks are rendered, so the recording may run past the request: 30000 ends at
        // 59 blocks, which is 30208 samples.
        while (recorded() < totalSamples)
            renderBlock();
    }

    void renderBlock()
    {
        driver.renderBlock(metronomeBlockSize);
        for (int channel = 0; channel < driver.output().getNumChannels(); ++channel)
        {
            // There are four recordings; a channel above index 3 would be appended to the last one
            // and mix up its timeline, so tests stay at four outputs or fewer.
            auto& target = recording[static_cast<std::size_t>(std::min(channel, 3))];
            const float* data = driver.output().getReadPointer(channel);
            target.insert(target.end(), data, data + metronomeBlockSize);
        }
    }

    std::int64_t recorded() const { return static_cast<std::int64_t>(recording[0].size()); }

    // The samples where a click starts: non-zero after at least 1000 silent samples.
    std::vector<std::int64_t> clickOnsets(int channel = 0) const
    {
        const auto& samples = recording[static_cast<std::size_t>(channel)];
        std::vector<std::int64_t> onsets;
        // Starting with a full run of silence lets a click at sample 0 count as an onset. Zero
        // crossings inside a ringing click never do, because the run restarts at each audible
        // sample.
        std::int64_t silentRun = 1000;
        for (std::size_t index = 0; index < samples.size(); ++index)
        {
            if (std::abs(samples[index]) > 1e-6f && silentRun >= 1000)
                onsets.push_back(static_cast<std::int64_t>(index));
            silentRun = std::abs(samples[index]) > 1e-6f ? 0 : silentRun + 1;
        }
        return onsets;
    }

    float sampleAt(std::int64_t index, int channel = 0) const
    {
        // The checked at() throws when a test asks for a sample that was not rendered, instead of
        // reading past the recording.
        return recording[static_cast<std::size_t>(channel)].at(static_cast<std::size_t>(index));
    }

    // Sign changes over the first 1500 samples of a click: about 110 for 1760 Hz, 82 for 1320 Hz.
    int zeroCrossingsFrom(std::int64_t onset) const
    {
        // A sine changes sign twice per period, so 1500 samples at 48 kHz give 2 * 1760 * 1500 /
        // 48000 = 110. At least 1500 samples after the onset must have been recorded.
        int crossings = 0;
        for (std::int64_t index = onset + 1; index < onset + 1500; ++index)
            if ((sampleAt(index) < 0.0f) != (sampleAt(index - 1) < 0.0f))
                ++crossings;
        return crossings;
    }

    // The driver is built from the engine and the device, so both must stay declared before it; it
    // is then also destroyed first.
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::array<std::vector<float>, 4> recording;
};

TEST_F(EngineMetronomeTest, CountInClicksFourBeatsThenPlaysFromItsTarget)
{
    engine->playSequencerTransportWithCountIn(1536);
    EXPECT_TRUE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 384);

    // The block holding sample 95999 is the one that reaches 384 ticks.
    constexpr int endingBlock = 95999 / metronomeBlockSize;
    // 95999 / 512 is 187, so 188 blocks run. The count-in ends inside the last of them, yet the
    // transport is still stopped after it and starts with the following block.
    for (int block = 0; block <= endingBlock; ++block)
    {
        renderBlock();
        ASSERT_FALSE(engine->isSequencerTransportPlaying()) << block;
    }
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 0);

    renderBlock();
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 1538); // 1536 and one block of 2.048 ticks

    const auto onsets = clickOnsets();
    ASSERT_EQ(onsets, (std::vector<std::int64_t> { 0, 24000, 48000, 72000 }));
    EXPECT_NEAR(sampleAt(0), clickPeak * 1.0f * outputTrim, 1e-6f); // bar click
    for (std::size_t beat = 1; beat < 4; ++beat)
        EXPECT_NEAR(sampleAt(onsets[beat]), clickPeak * 0.82f * outputTrim, 1e-6f) << beat;
    EXPECT_NEAR(zeroCrossingsFrom(0), 110, 2);        // 1760 Hz
    EXPECT_NEAR(zeroCrossingsFrom(24000), 82, 2);     // 1320 Hz
}

TEST_F(EngineMetronomeTest, CountInLengthReadsAtOnce)
{
    engine->setSequencerCountInBeats(1);
    engine->playSequencerTransportWithCountIn(0);
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 96);
    engine->setSequencerCountInBeats(64);
    engine->playSequencerTransportWithCountIn(0);
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 6144);
    // Zero beats reads the same 96 ticks as one beat, so the shortest count-in is a single beat.
    engine->setSequencerCountInBeats(0);
    engine->playSequencerTransportWithCountIn(0);
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 96);

    renderBlock();
    EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 94); // ceil(96 - 2.048)
}

TEST_F(EngineMetronomeTest, CountInWithoutClicksHoldsAsLongSilently)
{
    engine->setSequencerCountInMetronomeEnabled(false);
    engine->playSequencerTransportWithCountIn(1536);
    // The same 188 blocks as with clicks: switching the clicks off must not shorten the wait.
    for (int block = 0; block <= 95999 / metronomeBlockSize; ++block)
    {
        renderBlock();
        ASSERT_FALSE(engine->isSequencerTransportPlaying()) << block;
    }
    renderBlock();
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    EXPECT_TRUE(clickOnsets().empty());
}

TEST_F(EngineMetronomeTest, StopDuringCountInLeavesNoLaterClick)
{
    engine->playSequencerTransportWithCountIn(1536);
    renderUntil(30000);
    engine->stopSequencerTransport();
    EXPECT_FALSE(engine->isSequencerCountInActive());
    // Runs past 48000, 72000 and 96000, where the remaining clicks and the start of the transport
    // would have come without the stop.
    renderUntil(110000);
    EXPECT_EQ(clickOnsets(), (std::vector<std::int64_t> { 0, 24000 }));
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 0);
}

TEST_F(EngineMetronomeTest, SeekDuringCountInStillStartsAtItsTarget)
{
    engine->playSequencerTransportWithCountIn(1536);
    renderUntil(30000);
    // The count-in stays active and its target of 1536 wins over the seek; otherwise the final
    // playhead would be 102 rather than 1538.
    engine->seekSequencerTransportToTick(100);
    EXPECT_TRUE(engine->isSequencerCountInActive());
    renderUntil(96256);
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    renderBlock();
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 1538);
}

TEST_F(EngineMetronomeTest, CountInAccentsFollowTheSignaturesBars)
{
    struct Case
    {
        int numerator;
        int denominator;
        std::vector<int> accentedBeats;
    };
    // Count-in beats are quarters, so a 6/8 bar lasts six eighths, or three beats, and is accented
    // like 3/4. With eight beats, 4/4 gets its accents on 0 and 4.
    const Case cases[] = { { 6, 8, { 0, 3, 6 } }, { 3, 4, { 0, 3, 6 } }, { 4, 4, { 0, 4 } } };
    for (const auto& testCase : cases)
    {
        for (auto& channel : recording)
            channel.clear();
        ASSERT_TRUE(engine->setSequencerSignature(testCase.numerator, testCase.denominator));
        engine->setSequencerCountInBeats(8);
        engine->playSequencerTransportWithCountIn(0);
        // 192000 samples are exactly 375 blocks, so the eighth beat is complete and no sample of
        // what follows the count-in is recorded yet.
        renderUntil(8 * 24000);
        engine->stopSequencerTransport();
        // This block lets the engine run once with the stop in effect before the next case starts.
        // It is still part of the recording, so a ninth click in it would fail the count below.
        renderBlock();

        const auto onsets = clickOnsets();
        ASSERT_EQ(onsets.size(), 8u) << testCase.numerator << "/" << testCase.denominator;
        std::vector<int> accented;
        // The threshold of 0.9 lies between the bar accent of 1.0 and the beat accent of 0.82, so
        // only bar clicks pass it.
        for (std::size_t beat = 0; beat < onsets.size(); ++beat)
            if (sampleAt(onsets[beat]) > clickPeak * 0.9f * outputTrim)
                accented.push_back(static_cast<int>(beat));
        EXPECT_EQ(accented, testCase.accentedBeats) << testCase.numerator << "/" << testCase.denominator;
    }
}

TEST_F(EngineMetronomeTest, RecordingMetronomeClicksTheSixteenthGrid)
{
    SequencerMetronomeSettings settings;
    settings.division = 16;
    engine->setSequencerMetronomeSettings(settings);
    engine->setSequencerRecordingMetronomeEnabled(true);
    engine->playSequencerTransportFromTick(0);
    renderUntil(30000);

    // Every 24 ticks, that is 6000 samples: bar, sixteenth, eighth, sixteenth, beat.
    auto onsets = clickOnsets();
    // The 59 rendered blocks reach sample 30208 and so include a sixth click at 30000, which is
    // dropped here.
    onsets.resize(std::min<std::size_t>(onsets.size(), 5));
    ASSERT_EQ(onsets, (std::vector<std::int64_t> { 0, 6000, 12000, 18000, 24000 }));
    const float levels[] = { 1.0f, 0.5f, 0.64f, 0.5f, 0.82f };
    for (std::size_t index = 0; index < onsets.size(); ++index)
        EXPECT_NEAR(sampleAt(onsets[index]), clickPeak * levels[index] * outputTrim, 1e-6f) << index;
}

TEST_F(EngineMetronomeTest, SilentLevelStartsNoClickAndSwitchingOffCutsTheClick)
{
    SequencerMetronomeSettings settings;
    settings.division = 16;
    settings.sixteenthAccent = 0.0f;
    settings.eighthAccent = -2.0f; // clamped to 0
    engine->setSequencerMetronomeSettings(settings);
    engine->setSequencerRecordingMetronomeEnabled(true);
    engine->playSequencerTransportFromTick(0);
    renderUntil(24576);
    EXPECT_EQ(clickOnsets(), (std::vector<std::int64_t> { 0, 24000 }));

    // The beat click at 24000 still sounds; switched off, the next block has only the output
    // blocker's settling remainder of it, far below the click.
    float ringing = 0.0f;
    // 24576 is exactly 48 blocks, so these are the last 100 samples before the switch. They span
    // more than two periods of the 1320 Hz beat click, about 36 samples each, so a peak is surely
    // among them.
    for (std::int64_t index = 24476; index < 24576; ++index)
        ringing = std::max(ringing, std::abs(sampleAt(index)));
    ASSERT_GT(ringing, 0.01f);
    engine->setSequencerRecordingMetronomeEnabled(false);
    renderBlock();
    float largest = 0.0f;
    for (std::int64_t index = 24576 + 16; index < recorded(); ++index)
        largest = std::max(largest, std::abs(sampleAt(index)));
    EXPECT_LT(largest, ringing * 0.2f) << ringing;
}

class EngineMetronomeWideTest : public EngineMetronomeTest
{
protected:
    // TEST_F needs a fixture that can be built without arguments, so the channel count is fixed
    // here; four outputs give each recording its own channel.
    EngineMetronomeWideTest() : EngineMetronomeTest(4) {}
};

TEST_F(EngineMetronomeWideTest, ClicksSkipTheMixAndReachEveryChannel)
{
    auto routing = makeRouting();
    routing->masterRoute.muted = true; // the mix is silent, the clicks are not
    engine->publishMixerRoutingSnapshot(*routing, false);
    engine->playSequencerTransportWithCountIn(0);
    renderUntil(2048);
    for (int channel = 0; channel < 4; ++channel)
    {
        EXPECT_NEAR(sampleAt(0, channel), clickPeak * outputTrim, 1e-6f) << channel;
        // Sample 700 lies in the second block, so the channels are also compared exactly beyond
        // the block where the click began.
        EXPECT_EQ(sampleAt(700, channel), sampleAt(700, 0)) << channel;
    }
}

} // namespace
} // namespace nolk::audio::test
