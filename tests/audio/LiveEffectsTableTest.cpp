// The edge cases of the sixteen live effects, one row each. Each row drives one effect on its
// own: the rack's built-in effects through one slot without its gain and output stage, the
// processor classes directly.

#include "tests/audio/LiveFxProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>

namespace nolk::audio::live
{
namespace
{

using Access = LiveFxProcessorTestAccess;

// The seed is fixed, so equal arguments give equal buffers, with values within 0.8 of zero.
// Channel 0 is filled first, so it holds the same noise whatever the channel count, which
// phaserWithOneChannel depends on.
juce::AudioBuffer<float> loudNoise(int channels, int samples, int seed = 3)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() * 1.6f - 0.8f);
    return buffer;
}

juce::AudioBuffer<float> constant(int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, samples);
    return buffer;
}

juce::AudioBuffer<float> impulseAt(int channels, int samples, int position)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    // A sized juce::AudioBuffer starts with undefined contents; without this the impulse would
    // stand among garbage.
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample(c, position, 1.0f);
    return buffer;
}

// The comparison is strict, so the earliest of equal peaks wins and a silent stretch returns from
// itself. Callers start past the dry hit to find its echo.
int loudestSample(const juce::AudioBuffer<float>& buffer, int channel, int from)
{
    int loudest = from;
    for (int i = from; i < buffer.getNumSamples(); ++i)
        if (std::abs(buffer.getSample(channel, i)) > std::abs(buffer.getSample(channel, loudest)))
            loudest = i;
    return loudest;
}

// Runs one built-in effect of a rack slot over the whole buffer in chunks, with X and Y held
// and the beat position advancing as the rack advances it.
void runSlotEffect(LiveFxProcessor& rack, LiveEffectType type, juce::AudioBuffer<float>& buffer, float x, float y,
                   double sampleRate, LiveTransportInfo info = {}, int chunk = 512)
{
    const SlotControlRamp ramp { x, x, y, y };
    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
    {
        const int n = std::min(chunk, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        Access::applySlotEffect(rack, 0, type, view, n, ramp, info, true);
        // info is a by-value copy, so the caller's transport stays put. At 120 BPM and 48000 Hz a
        // chunk of 512 samples adds 512 * 120 / (60 * 48000) = 0.0213 beat.
        info.beatPosition += n * info.bpm / (60.0 * sampleRate);
    }
}

// Serves the processors whose setParameters takes just X, Y and a flag. The beat repeat, grain and
// tape stop classes have other signatures, so their checks drive them with loops of their own.
template <typename Processor>
void runProcessor(Processor& processor, juce::AudioBuffer<float>& buffer, float x, float y, int chunk = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
    {
        const int n = std::min(chunk, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processor.setParameters(x, y, true);
        processor.process(view, view.getNumChannels(), n);
    }
}

LiveTransportInfo syncedAt(double bpm, double beat)
{
    LiveTransportInfo info;
    info.bpm = bpm;
    info.beatPosition = beat;
    info.playing = true;
    info.synced = true;
    return info;
}

void filterIsLimitedBelowNyquist()
{
    // X 1 asks for 12000 Hz, above this rate's Nyquist frequency of 11025 Hz, so the cutoff has to
    // stop at 0.45 * 22050 = 9922.5 Hz. At 44100 Hz that limit is 19845 Hz, and X alone decides.
    auto rack = makePreparedRack(22050.0, 512);
    auto buffer = loudNoise(2, 512);
    runSlotEffect(*rack, LiveEffectType::Filter, buffer, 1.0f, 0.0f, 22050.0);
    EXPECT_FLOAT_EQ(Access::filterCutoff(*rack, 0), 0.45f * 22050.0f);
    EXPECT_FLOAT_EQ(LiveFxProcessor::filterCutoffFor(1.0f, 44100.0), 12000.0f);
    EXPECT_FLOAT_EQ(LiveFxProcessor::filterCutoffFor(0.0f, 44100.0), 120.0f);
}

// At 1000 Hz the 0.5 ms attack of PUNCH 1 is half a sample: the coefficient is e^-1, so a step
// of 1.0 lifts the envelope to 1 - e^-1 at once.
void compressorPunchAtALowRate()
{
    EXPECT_FLOAT_EQ(LiveFxProcessor::compressorTimeCoefficient(0.5, 1000.0), 0.36787945f);
    auto rack = makePreparedRack(1000.0, 64);
    auto buffer = constant(1, 1, 1.0f);
    runSlotEffect(*rack, LiveEffectType::Compressor, buffer, 0.0f, 1.0f, 1000.0);
    // The input is 1.0, so the output sample is the gain itself: with a threshold of 0.5 and a
    // ratio of 4, (0.5 / 0.632)^0.75 or about 0.839.
    const float envelope = 1.0f - 0.36787945f;
    EXPECT_NEAR(buffer.getSample(0, 0), std::pow(0.5f / envelope, 1.0f - 1.0f / 4.0f), 1.0e-5f);
}

void isolatorBands()
{
    auto rack = makePreparedRack(48000.0, 512);
    // Each row holds tone, low-pass and high-pass. The middle leaves 20 to 18000 Hz open, the left
    // end lowers only the top and the right end raises only the bottom. The rows share one rack,
    // so a cutoff must also recover from the row before within 64 samples.
    const std::vector<std::tuple<float, float, float>> tones { { 0.5f, 18000.0f, 20.0f },
                                                               { 0.0f, 800.0f, 20.0f },
                                                               { 1.0f, 18000.0f, 1200.0f } };
    for (const auto& [tone, lowPass, highPass] : tones)
    {
        auto buffer = loudNoise(2, 64);
        runSlotEffect(*rack, LiveEffectType::Isolator, buffer, tone, 0.0f, 48000.0);
        EXPECT_FLOAT_EQ(Access::isolatorLowPassCutoff(*rack, 0), lowPass) << tone;
        EXPECT_FLOAT_EQ(Access::isolatorHighPassCutoff(*rack, 0), highPass) << tone;
    }
}

void crusherBitsAndRate()
{
    auto rack = makePreparedRack(44100.0, 512);
    juce::AudioBuffer<float> ramp(1, 2048);
    for (int i = 0; i < 2048; ++i)
        ramp.setSample(0, i, -1.0f + 2.0f * static_cast<float>(i) / 2047.0f);

    // X 1 leaves steps of 0.5. The ramp is fine enough to reach each of the five levels, and
    // comparing whole sets also rejects a sixth.
    auto twoBits = ramp;
    runSlotEffect(*rack, LiveEffectType::Crusher, twoBits, 1.0f, 0.0f, 44100.0);
    std::set<float> values;
    for (int i = 0; i < 2048; ++i)
        values.insert(twoBits.getSample(0, i));
    EXPECT_EQ(values, (std::set<float> { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f }));

    // A fresh rack starts its hold from the beginning, which lines the holds up with i % 32. At Y
    // 1 one input sample stands for 32 outputs, and the inequality at each multiple of 32 rejects
    // a longer hold.
    auto rack2 = makePreparedRack(44100.0, 512);
    auto held = loudNoise(1, 2048);
    runSlotEffect(*rack2, LiveEffectType::Crusher, held, 0.0f, 1.0f, 44100.0);
    for (int i = 1; i < 2048; ++i)
        if (i % 32 != 0)
            ASSERT_EQ(held.getSample(0, i), held.getSample(0, i - 1)) << i;
        else
            ASSERT_NE(held.getSample(0, i), held.getSample(0, i - 1)) << i;
}

// Synced at 120 BPM, X 0.5 picks half a beat: an echo 0.25 s after the hit, carrying the
// loop's saturated copy of it.
void dubDelaySyncedTime()
{
    constexpr double rate = 48000.0;
    auto rack = makePreparedRack(rate, 512);
    auto buffer = impulseAt(1, 48000, 16000);
    runSlotEffect(*rack, LiveEffectType::DubDelay, buffer, 0.5f, 0.0f, rate, syncedAt(120.0, 0.0));
    // 0.25 s at 48000 Hz is 12000 samples. The search starts one sample after the hit, which at
    // 1.0 would otherwise win over the echo of 0.72 * tanh(1), about 0.548.
    EXPECT_EQ(loudestSample(buffer, 0, 16001), 16000 + 12000);
    EXPECT_NEAR(buffer.getSample(0, 28000), 0.72f * std::tanh(1.0f), 1.0e-5f);
    EXPECT_EQ(buffer.getSample(0, 16000), 1.0f); // the hit itself passes
}

void spaceFreezeBeforeItsLineFilled()
{
    auto rack = makePreparedRack(44100.0, 512);
    const auto input = loudNoise(2, 20000);
    auto buffer = input;
    // At Y 1 the dry share is 0.45. Until the line holds enough audio for the chosen size nothing
    // may be added from it, so the scaled input is all that is heard.
    runSlotEffect(*rack, LiveEffectType::SpaceFreeze, buffer, 0.5f, 1.0f, 44100.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 32; i < 20000; ++i) // the size ramp starts short, so its first samples may echo
            ASSERT_FLOAT_EQ(buffer.getSample(c, i), 0.45f * input.getSample(c, i)) << c << " " << i;
}

// Quarter-note steps with the narrowest width: silent until the first beat after switching on,
// then open for 0.12 beat at the start of each beat.
void tranceGateOnTheBeat()
{
    constexpr double rate = 48000.0;
    constexpr int beat = 24000; // 120 BPM
    auto rack = makePreparedRack(rate, 512);
    auto buffer = constant(1, 3 * beat, 1.0f);
    runSlotEffect(*rack, LiveEffectType::TranceGate, buffer, 0.0f, 0.0f, rate, syncedAt(120.0, 0.5));
    const int firstBeat = beat / 2;
    // 0.12 of 24000 samples is 2880. Starting at beat 0.5, the first beat falls on sample 12000
    // and the gate closes from 14880. Checking 10 samples before that and 2000 after it allows for
    // edges that are not instant.
    const int openLength = static_cast<int>(0.12 * beat);
    EXPECT_LT(buffer.getMagnitude(0, 0, firstBeat), 1.0e-6f);
    for (const int beatStart : { firstBeat, firstBeat + beat })
    {
        EXPECT_GT(buffer.getSample(0, beatStart + openLength - 10), 0.99f) << beatStart;
        EXPECT_LT(buffer.getSample(0, beatStart + openLength + 2000), 0.01f) << beatStart;
    }
}

void phaserWithOneChannel()
{
    auto rack = makePreparedRack(44100.0, 512);
    auto mono = loudNoise(1, 4096);
    auto stereo = loudNoise(2, 4096);
    auto rack2 = makePreparedRack(44100.0, 512);
    // Both racks start from the same state and hear the same channel 0, so the results can be
    // compared exactly: a second channel must not disturb the phase of the first.
    runSlotEffect(*rack, LiveEffectType::Phaser, mono, 0.7f, 0.6f, 44100.0);
    runSlotEffect(*rack2, LiveEffectType::Phaser, stereo, 0.7f, 0.6f, 44100.0);
    for (int i = 0; i < 4096; ++i) // channel 0 follows sin(phase) whatever the channel count
        ASSERT_EQ(mono.getSample(0, i), stereo.getSample(0, i)) << i;
}

void beatRepeatSliceLengths()
{
    // Size 0 is two beats and size 1 an eighth of a beat. At 120 BPM and 44100 Hz a beat is 22050
    // samples, giving 44100 and 2756 (from 2756.25). At 1000 BPM and 8000 Hz a beat is 480 samples
    // and its eighth 60.
    const auto lengthFor = [](double rate, double bpm, float size) {
        BeatRepeatProcessor repeat;
        repeat.prepare(rate, 512, 2);
        RhythmicSyncState sync;
        LiveTransportInfo info;
        info.bpm = bpm;
        repeat.setParameters(size, 1.0f, true, info, sync);
        auto buffer = loudNoise(2, 16);
        repeat.process(buffer, 2, 16);
        EXPECT_TRUE(repeat.isCapturing()); // unsynced, it starts at once
        return repeat.repeatLengthSamples();
    };
    EXPECT_EQ(lengthFor(44100.0, 120.0, 0.0f), 44100);
    EXPECT_EQ(lengthFor(44100.0, 120.0, 1.0f), 2756);
    EXPECT_EQ(lengthFor(8000.0, 1000.0, 1.0f), 64); // 60 computed, raised to the minimum
}

void beatRepeatLoopsItsSlice()
{
    BeatRepeatProcessor repeat;
    repeat.prepare(44100.0, 512, 2);
    // The sync state lives outside the processor and carries the running flag, so each chunk must
    // be given the same object.
    RhythmicSyncState sync;
    const auto input = loudNoise(1, 2756 * 3, 11);
    auto buffer = input;
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const int n = std::min(512, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 1, start, n);
        repeat.setParameters(1.0f, 1.0f, true, {}, sync);
        repeat.process(view, 1, n);
    }
    EXPECT_TRUE(sync.running);
    // Samples 5512 to 8267 are compared with the untouched input, whose noise there differs from
    // its first slice, so a plain pass-through fails. The length 2756 belongs to 120 BPM, so the
    // empty transport has to work out as that tempo.
    for (int i = 2 * 2756; i < 3 * 2756; ++i) // the third pass repeats the first
        ASSERT_NEAR(buffer.getSample(0, i), input.getSample(0, i - 2 * 2756), 0.001f) << i;
}

// Switched off while repeating in sync, it keeps repeating to the next step of the grid, then
// fades out for good and lets go of its sync state, even when later chunks still find it off.
void beatRepeatReleasesAtTheNextStep()
{
    constexpr double rate = 48000.0;
    BeatRepeatProcessor repeat;
    repeat.prepare(rate, 512, 2);
    RhythmicSyncState sync;
    const auto input = loudNoise(1, 48000 * 2, 5);
    auto buffer = input;
    auto info = syncedAt(120.0, 0.0);
    int releasedAt = -1;
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const int n = std::min(512, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 1, start, n);
        // The flag can change only at a chunk start, so the first chunk that is off begins at 59 *
        // 512 = 30208.
        const bool on = start < 30000; // off 6000 samples into the third half-beat step
        repeat.setParameters(0.5f, 1.0f, on, info, sync);
        repeat.process(view, 1, n);
        info.beatPosition += n * 120.0 / (60.0 * rate);
        // Records the start of the first chunk that ends with the sync state released. The
        // boundary at 36000 lies inside the chunk from 35840, so a release within that chunk would
        // record 35840 and fail; the accepted starts run from 36352 to 37888.
        if (! on && releasedAt < 0 && ! sync.running)
            releasedAt = start;
    }
    EXPECT_FALSE(sync.running);
    EXPECT_FALSE(sync.stopping);
    EXPECT_GE(releasedAt, 36000); // not before the step boundary at 36000
    EXPECT_LT(releasedAt, 38000);
    for (int i = 40000; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i)) << i;
}

// Right after a reset the memory is too short for a 3195-sample grain: the start is tried
// again every half grain (1597 samples) until the memory holds enough.
void grainScatterGrainLengths()
{
    GrainScatterProcessor grains;
    grains.prepare(44100.0, 512, 2);
    grains.setControls(0.5f, 0.0f);
    auto one = loudNoise(2, 1);
    int firstGrainAt = -1;
    // Feeding one sample at a time makes i the exact position of the first grain. Capture comes
    // before render, so render i finds i + 1 samples: 665 and then 2262 are short of 3195, while
    // 3859 at i = 3858 are enough.
    for (int i = 0; i < 6000 && firstGrainAt < 0; ++i)
    {
        grains.captureInput(one, 2, 1);
        grains.render(one, 2, 1);
        if (grains.activeGrainCount() > 0)
            firstGrainAt = i;
    }
    // Ready once 665 samples are held (i = 664): that try fails, so does the one 1597 later.
    EXPECT_EQ(firstGrainAt, 664 + 2 * 1597);
    EXPECT_EQ(grains.newestGrainLength(), 3195);

    GrainScatterProcessor longGrains;
    longGrains.prepare(44100.0, 512, 2);
    auto memory = loudNoise(2, 60000);
    // After 60000 captured samples the first try succeeds. The grain lasts 0.35 s, and the next is
    // due half a grain later: 7717 samples, less the one just rendered.
    longGrains.captureInput(memory, 2, 60000);
    longGrains.setControls(1.0f, 0.0f);
    longGrains.render(one, 2, 1);
    EXPECT_EQ(longGrains.newestGrainLength(), 15435);
    EXPECT_EQ(longGrains.samplesUntilNextGrain(), 15435 / 2 - 1);
}

void tapeStopLagLimit()
{
    TapeStopProcessor tape;
    tape.prepare(44100.0, 512, 2);
    const int length = tape.memoryLength();
    // Near the final speed of 0.02 the lag grows by about 0.98 sample per output sample. Seven
    // seconds are enough for it to reach length - 2 and stay there. That lag is a whole number, so
    // the last output must be one input sample exactly.
    const auto input = loudNoise(2, 44100 * 7);
    auto buffer = input;
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const int n = std::min(512, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, start, n);
        tape.setStopControls(0.0f, 1.0f);
        tape.process(view, 2, n);
    }
    EXPECT_EQ(buffer.getSample(0, 0), input.getSample(0, 0)); // lag 0 at the first sample
    EXPECT_NEAR(tape.currentSpeed(), 0.02f, 0.001f);
    EXPECT_EQ(tape.lagSamples(), length - 2);
    const int last = buffer.getNumSamples() - 1;
    EXPECT_EQ(buffer.getSample(1, last), input.getSample(1, last - (length - 2)));
}

void vinylWarpAtDepthZero()
{
    VinylWarpProcessor warp;
    warp.prepare(44100.0, 512, 2);
    auto buffer = impulseAt(2, 8192, 4000);
    runProcessor(warp, buffer, 0.5f, 0.0f);
    // 88 samples are 2 ms at 44100 Hz. The delay may fall between two samples and share the hit
    // between them, hence the tolerance of one sample and a bound of 0.7 instead of 1.
    EXPECT_NEAR(loudestSample(buffer, 0, 4001), 4000 + 88, 1);
    EXPECT_GT(buffer.getSample(0, 4088), 0.7f);
    EXPECT_NEAR(buffer.getSample(0, 4000), 0.0f, 0.01f); // fully wet: the dry hit is gone
}

void resonatorTuningAndDecayCap()
{
    EXPECT_NEAR(ResonatorProcessor::frequencyFor(0.5f), 523.25f, 0.01f);
    EXPECT_FLOAT_EQ(ResonatorProcessor::loopGainFor(0.5f, 1.0f), 0.935f);
    EXPECT_LT(ResonatorProcessor::loopGainFor(0.0f, 0.0f), 0.935f);

    // The ringing repeats every 84.3 samples (44100 / 523.25).
    ResonatorProcessor resonator;
    resonator.prepare(44100.0, 512, 2);
    auto buffer = impulseAt(1, 8192, 4000);
    runProcessor(resonator, buffer, 0.5f, 1.0f);
    // Starting 10 samples on skips the hit. With a loop gain of 0.935 each round is quieter than
    // the last, so the loudest sample left belongs to the first echo.
    const int echo = loudestSample(buffer, 0, 4010);
    EXPECT_NEAR(echo - 4000, 84.3, 1.5);
}

void ringModAtMixZero()
{
    RingModProcessor ring;
    ring.prepare(44100.0, 512, 2);
    const auto input = loudNoise(2, 4096);
    auto buffer = input;
    // The mix of 0 has to hold from the very first sample, without a ramp down from another value.
    runProcessor(ring, buffer, 0.8f, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(buffer.getSample(c, i), input.getSample(c, i));
}

void pitchDiveAtUnityIsADelay()
{
    PitchDiveProcessor dive;
    dive.prepare(44100.0, 512, 2);
    auto buffer = impulseAt(1, 16384, 8000);
    runProcessor(dive, buffer, 0.5f, 0.0f);
    const double delay = 1.5 * 0.055 * 44100.0; // 3638.25
    // The delay ends a quarter of the way from one sample to the next, so linear interpolation
    // splits the impulse into 0.75 and 0.25.
    EXPECT_NEAR(buffer.getSample(0, 8000 + 3638), 0.75f, 0.01f);
    EXPECT_NEAR(buffer.getSample(0, 8000 + 3639), 0.25f, 0.01f);
    EXPECT_EQ(static_cast<int>(delay), 3638);
}

void stereoSpinLeavesMonoAlone()
{
    StereoSpinProcessor spin;
    spin.prepare(44100.0, 512, 2);
    const auto input = loudNoise(1, 4096);
    auto buffer = input;
    // Even prepared for two channels and with both controls at 1, the processor must leave a
    // one-channel buffer untouched.
    runProcessor(spin, buffer, 1.0f, 1.0f);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));

    auto stereo = loudNoise(2, 4096);
    runProcessor(spin, stereo, 1.0f, 1.0f);
    EXPECT_GT(stereo.getMagnitude(0, 0, 4096), 0.0f);
}

struct EffectCase
{
    // Becomes the last part of the test's name, so it must be unique and, by GoogleTest's rules,
    // hold only letters, digits and underscores.
    std::string name;
    std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in EffectCase's namespace.
// It makes a failure show the case's name instead of raw bytes.
void PrintTo(const EffectCase& effectCase, std::ostream* out)
{
    *out << effectCase.name;
}

class LiveEffectEdgeCase : public testing::TestWithParam<EffectCase>
{
};

TEST_P(LiveEffectEdgeCase, Holds)
{
    // An ASSERT that fails inside check leaves only that function, so code added after this call
    // would still run.
    GetParam().check();
}

// A check runs only if it has a row here. The lambda builds names such as
// Effects/LiveEffectEdgeCase.Holds/IsolatorBands.
INSTANTIATE_TEST_SUITE_P(
    Effects, LiveEffectEdgeCase,
    testing::Values(EffectCase { "FilterLimitedBelowNyquist", filterIsLimitedBelowNyquist },
                    EffectCase { "CompressorPunchAtALowRate", compressorPunchAtALowRate },
                    EffectCase { "IsolatorBands", isolatorBands },
                    EffectCase { "CrusherBitsAndRate", crusherBitsAndRate },
                    EffectCase { "DubDelaySyncedTime", dubDelaySyncedTime },
                    EffectCase { "SpaceFreezeBeforeItsLineFilled", spaceFreezeBeforeItsLineFilled },
                    EffectCase { "TranceGateOnTheBeat", tranceGateOnTheBeat },
                    EffectCase { "PhaserWithOneChannel", phaserWithOneChannel },
                    EffectCase { "BeatRepeatSliceLengths", beatRepeatSliceLengths },
                    EffectCase { "BeatRepeatLoopsItsSlice", beatRepeatLoopsItsSlice },
                    EffectCase { "BeatRepeatReleasesAtTheNextStep", beatRepeatReleasesAtTheNextStep },
                    EffectCase { "GrainScatterGrainLengths", grainScatterGrainLengths },
                    EffectCase { "TapeStopLagLimit", tapeStopLagLimit },
                    EffectCase { "VinylWarpAtDepthZero", vinylWarpAtDepthZero },
                    EffectCase { "ResonatorTuningAndDecayCap", resonatorTuningAndDecayCap },
                    EffectCase { "RingModAtMixZero", ringModAtMixZero },
                    EffectCase { "PitchDiveAtUnityIsADelay", pitchDiveAtUnityIsADelay },
                    EffectCase { "StereoSpinLeavesMonoAlone", stereoSpinLeavesMonoAlone }),
    [](const testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

TEST(LiveEffectDescriptors, OneRowPerTypeInOrder)
{
    const auto& rows = getLiveEffectDescriptors();
    // Rows are looked up by a type's number, so a misplaced row would give one effect another's
    // texts. The loop compares types only; the two strings below tie texts to rows 8 and 16.
    for (int value = 0; value < liveEffectTypeCount; ++value)
        EXPECT_EQ(rows[static_cast<std::size_t>(value)].type, static_cast<LiveEffectType>(value));
    EXPECT_STREQ(rows[8].name, "CRUSHER");
    EXPECT_STREQ(rows[16].yLabel, "SPEED");
}

} // namespace
} // namespace nolk::audio::live
