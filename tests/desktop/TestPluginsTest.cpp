// The test plug-ins themselves, loaded straight through the framework's VST3 format: what the
// host tests rely on them to do, each renamed copy included.
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/SanitizerBuild.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace nolk::test
{
namespace
{

// Loads the built VST3 test plug-ins in this process and checks the behaviour that other tests
// depend on. A bundle is first scanned for its single description, an instance is created from
// that description, and the instance is then prepared at 48 kHz with blocks of 512 before its
// audio, latency or late failures are examined. The fixture shares one format object and one JUCE
// initialiser, while each test owns its instances. Copies that kill their process are touched only
// inside death tests.
class TestPluginsTest : public ::testing::Test
{
protected:
    static juce::PluginDescription describe(const juce::File& bundle) { return readDescription(bundle); }

    // Expects rather than asserts, because a function that returns a value cannot use a fatal
    // assertion. A failed load therefore comes back as null with the failure recorded, and callers
    // must check the pointer before using it.
    std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& bundle)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription(describe(bundle), 48000.0, 512, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    static juce::String parameterNames(juce::AudioPluginInstance& instance)
    {
        juce::StringArray names;
        for (auto* parameter : instance.getParameters())
            names.add(parameter->getName(64));
        return names.joinIntoString(", ");
    }

    // The channel layout is set before preparing, so that the plug-in prepares for the layout it
    // will process. Effects pass 2 inputs and the synth 0; buffers handed to processBlock
    // afterwards must not exceed 512 samples.
    static void prepare(juce::AudioPluginInstance& instance, int inputs)
    {
        instance.setPlayConfigDetails(inputs, 2, 48000.0, 512);
        instance.prepareToPlay(48000.0, 512);
    }

    // Declared before the format so that it is constructed first and destroyed last: JUCE's
    // message manager outlives the format, and also the instances local to a test body.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
};

TEST_F(TestPluginsTest, TestGainIsAStereoEffectWithAGainParameterAndAnEditor)
{
    const auto description = describe(juce::File(NOLK_TEST_GAIN_VST3));
    EXPECT_EQ(description.name, "Test Gain");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
    EXPECT_TRUE(description.category.contains("Fx")) << description.category;

    auto gain = load(juce::File(NOLK_TEST_GAIN_VST3));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(parameterNames(*gain), "Gain, Bypass") << "the framework's VST3 layer adds the bypass";
    // Parameter values are normalised to 0 to 1, so this is the middle of the range, not a gain
    // factor. Index 0 relies on the order checked just above.
    EXPECT_FLOAT_EQ(gain->getParameters()[0]->getDefaultValue(), 0.5f);
    EXPECT_TRUE(gain->hasEditor());
    prepare(*gain, 2);
    EXPECT_EQ(gain->getLatencySamples(), 0);
}

TEST_F(TestPluginsTest, TestSynthPlaysOneSinePerNoteOnTwoOutputs)
{
    const auto description = describe(juce::File(NOLK_TEST_SYNTH_VST3));
    EXPECT_EQ(description.name, "Test Synth");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numOutputChannels, 2);

    auto synth = load(juce::File(NOLK_TEST_SYNTH_VST3));
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(parameterNames(*synth), "Level, Attack, Release, Bypass");
    EXPECT_EQ(synth->getTotalNumInputChannels(), 0);
    EXPECT_EQ(synth->getTotalNumOutputChannels(), 2);

    prepare(*synth, 0);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer silence;
    buffer.clear();
    synth->processBlock(buffer, silence);
    // This two-argument form takes the peak over both channels; the three-argument calls below
    // look at channel 0 alone.
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f) << "no note, no sound";

    // A4 at full velocity and the default level of one half.
    juce::MidiBuffer notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 69, 1.0f), 0);
    buffer.clear();
    synth->processBlock(buffer, notes);
    EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.45f);
    EXPECT_LE(buffer.getMagnitude(0, 0, 512), 0.5f);
    int upwardCrossings = 0;
    for (int sample = 1; sample < 512; ++sample)
    {
        EXPECT_EQ(buffer.getSample(0, sample), buffer.getSample(1, sample));
        // Counts a step from below zero to zero or above, so a wave starting at zero adds nothing
        // for its start. One period is 48000 / 440 = 109.1 samples: crossings fall near 109, 218,
        // 327 and 436, and the next, near 545, lies outside the block.
        upwardCrossings += buffer.getSample(0, sample - 1) < 0.0f && buffer.getSample(0, sample) >= 0.0f ? 1 : 0;
    }
    EXPECT_EQ(upwardCrossings, 4) << "440 Hz over 512 samples at 48 kHz is 4.7 cycles";
}

TEST_F(TestPluginsTest, EachRenamedCopyIsAPluginOfItsOwnName)
{
    // These scans run in the test's own process, so even the copies that crash or hang on prepare
    // must survive being described. Crash On Load is left to the death test.
    for (const auto* variant : { "Throw On Process", "Throw On Set State", "Throw On Get State", "Latency 512",
                                 "Slow Process", "No Editor", "Crash On Prepare", "Hang On Prepare" })
        EXPECT_EQ(describe(variantBundle(variant)).name, juce::String("Test Gain ") + variant);

    EXPECT_EQ(describe(variantBundle("Blank Name")).name, "");
}

TEST_F(TestPluginsTest, VariantsMisbehaveWhereTheirNameSays)
{
    auto latency = load(variantBundle("Latency 512"));
    ASSERT_NE(latency, nullptr);
    prepare(*latency, 2);
    EXPECT_EQ(latency->getLatencySamples(), 512);

    auto noEditor = load(variantBundle("No Editor"));
    ASSERT_NE(noEditor, nullptr);
    EXPECT_FALSE(noEditor->hasEditor());

    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;

    auto processThrower = load(variantBundle("Throw On Process"));
    ASSERT_NE(processThrower, nullptr);
    prepare(*processThrower, 2);
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too, which
    // ties the exception to the plug-in's own processBlock.
    try
    {
        processThrower->processBlock(buffer, midi);
        ADD_FAILURE() << "processBlock returned";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Test plug-in failed in processBlock");
    }

    // Loadable, since it fails only once prepared.
    auto stateThrower = load(variantBundle("Throw On Get State"));
    ASSERT_NE(stateThrower, nullptr);
    juce::MemoryBlock state;
    // Must succeed: an exception here would escape and fail the test. Only the same call after
    // preparing is expected to throw.
    stateThrower->getStateInformation(state);
    prepare(*stateThrower, 2);
    EXPECT_THROW(stateThrower->getStateInformation(state), std::runtime_error);

    // A lower bound only: the plug-in sleeps at least that long.
    auto slow = load(variantBundle("Slow Process"));
    ASSERT_NE(slow, nullptr);
    prepare(*slow, 2);
    const auto start = std::chrono::steady_clock::now();
    slow->processBlock(buffer, midi);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// The crashing copies take their process down with a segmentation fault; each runs in a child
// that the death test starts afresh.
TEST_F(TestPluginsTest, CrashingVariantsDieOfASegmentationFault)
{
#if NOLK_ADDRESS_SANITIZER
    // AddressSanitizer handles the fault itself: it reports the SEGV and exits with 1.
    const auto diedOfTheFault = ::testing::ExitedWithCode(1);
    // Matched against the child's error output. Exit code 1 alone could come from another failure,
    // so the text pins it to the fault.
    const char* const report = "AddressSanitizer: SEGV";
#else
    const auto diedOfTheFault = ::testing::KilledBySignal(SIGSEGV);
    const char* const report = "";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Describing is enough here, since the scan has to load the bundle.
    EXPECT_EXIT(describe(variantBundle("Crash On Load")), diedOfTheFault, report);
    // If the instance fails to load, the block runs to its end without dying and the death test
    // fails, so a broken load cannot pass as the expected crash.
    EXPECT_EXIT(
        {
            auto instance = load(variantBundle("Crash On Prepare"));
            if (instance != nullptr)
                prepare(*instance, 2);
        },
        diedOfTheFault, report);
}

} // namespace
} // namespace nolk::test
