// Live instances of the real test plug-ins, created from the user's scanned list only.
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/PluginChannelLayoutCheck.h"
#include "tests/desktop/PluginHostTestFixture.h"
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"

#include <algorithm>

namespace nolk::test
{
namespace
{

// Matches part of a line, so a test can leave out an ending it cannot predict, such as the number
// after "bytes=".
bool hasLineContaining(const std::vector<juce::String>& lines, const juce::String& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.contains(text); });
}

class ExternalPluginInstanceTest : public PluginHostTest
{
protected:
    // The descriptions are members with initialisers, so they have been read from the bundles by
    // the time this body adds them to the known list.
    ExternalPluginInstanceTest()
    {
        addKnown(gain);
        addKnown(synth);
    }

    std::unique_ptr<juce::AudioPluginInstance> create(const domain::ExternalPluginInsertState& state,
                                                      juce::String& error)
    {
        // Rate and block size equal those processRamp prepares with, and they are the numbers the
        // log check expects.
        return impl().createInstance(state, 48000.0, 512, error);
    }

    // A stereo ramp through a prepared insert; returns the output.
    static juce::AudioBuffer<float> processRamp(juce::AudioPluginInstance& instance)
    {
        // The layout has to be set before prepareToPlay, so that the plug-in prepares for the two
        // channels it is about to receive.
        instance.setPlayConfigDetails(2, 2, 48000.0, 512);
        instance.prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        // Each channel gets its own signal, so swapped or mixed channels fail the comparison as
        // surely as a wrong gain.
        for (int channel = 0; channel < 2; ++channel)
            for (int sample = 0; sample < 512; ++sample)
                buffer.setSample(channel, sample, rampValue(channel, sample));
        juce::MidiBuffer midi;
        instance.processBlock(buffer, midi);
        instance.releaseResources();
        return buffer;
    }

    // Rises from 0 to 511/512 on the left and falls to the negative of that on the right: sample
    // 256 gives 0.5 and -0.5. Dividing by a power of two is exact in float, and so is a gain of
    // 0.5 or 0.25, which is why expectGain can compare for equality.
    static float rampValue(int channel, int sample) { return (channel == 0 ? 1.0f : -1.0f) * (float) sample / 512.0f; }

    // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
    // failure here.
    static void expectGain(const juce::AudioBuffer<float>& output, float gain)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int sample = 0; sample < 512; ++sample)
                ASSERT_EQ(output.getSample(channel, sample), rampValue(channel, sample) * gain)
                    << "channel " << channel << " sample " << sample;
    }

    // Uses the framework's own base64 form, with the size and a dot in front, which is the form
    // that restoring accepts.
    static juce::String stateText(juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock data;
        instance.getStateInformation(data);
        return data.toBase64Encoding();
    }

    // Order matters: gainState is derived from gain and must stay below it, because members are
    // initialised in the order they are declared.
    const juce::PluginDescription gain = readDescription(juce::File(NOLK_TEST_GAIN_VST3));
    const juce::PluginDescription synth = readDescription(juce::File(NOLK_TEST_SYNTH_VST3));
    const domain::ExternalPluginInsertState gainState = desktop::stateFromDescription(gain);
};

TEST_F(ExternalPluginInstanceTest, TheChoosersOfferTestGainAsEffectAndTestSynthAsInstrument)
{
    // Both plug-ins are known, so a size of one also proves that the synth is kept out of the
    // effects, and the next block proves the reverse for the gain.
    const auto effects = host.availableEffectPlugins();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.front().state.name, "Test Gain");
    EXPECT_EQ(effects.front().state, gainState);

    const auto instruments = host.availableInstrumentPlugins();
    ASSERT_EQ(instruments.size(), 1u);
    EXPECT_EQ(instruments.front().state.name, "Test Synth");
    EXPECT_TRUE(synth.isInstrument);
    EXPECT_EQ(synth.numOutputChannels, 2);
}

TEST_F(ExternalPluginInstanceTest, TestGainCreatedAt48kProcessesToExactlyHalfItsInput)
{
    juce::String error;
    auto instance = create(gainState, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(hasLineContaining(
        log.lines(), "Nolk Studio VST runtime: createPluginInstance begin plugin=Test Gain rate=48000.0 block=512 "
                     "thread=message"));
    EXPECT_TRUE(hasLineContaining(log.lines(), "Nolk Studio VST runtime: createPluginInstance done plugin=Test Gain"));
    EXPECT_FALSE(hasLineContaining(log.lines(), "setStateInformation")) << "no saved state, nothing restored";

    instance->setPlayConfigDetails(2, 2, 48000.0, 512);
    juce::String layoutError;
    EXPECT_TRUE(desktop::validatePluginChannelConfiguration(*instance, 2, 2, false, layoutError, "prepare"));
    // The default gain is 0.5, so the left channel's sample 256 goes in as 0.5 and comes out as
    // 0.25.
    expectGain(processRamp(*instance), 0.5f);
}

TEST_F(ExternalPluginInstanceTest, AStateCapturedAtAQuarterRestoresAsAQuarter)
{
    juce::String error;
    auto original = create(gainState, error);
    ASSERT_NE(original, nullptr) << error;
    auto* gainParameter = original->getParameters()[0];
    // Guards the index: if the plug-in's parameters were reordered, the test would stop here
    // instead of changing some other one.
    ASSERT_EQ(gainParameter->getName(64), "Gain");
    gainParameter->setValueNotifyingHost(0.25f);

    auto saved = gainState;
    saved.stateBase64 = stateText(*original).toStdString();
    // Destroying the first instance means that the quarter can only come from the saved text. It
    // also ends the life of gainParameter, which must not be used below. Clearing the log leaves
    // only the second creation's lines.
    original.reset();
    log.clear();

    auto restored = create(saved, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_TRUE(error.isEmpty());
    // Checks the restored value twice, once as the parameter reports it and once in the audio,
    // since a plug-in could show a value it does not apply.
    EXPECT_FLOAT_EQ(restored->getParameters()[0]->getValue(), 0.25f);
    expectGain(processRamp(*restored), 0.25f);
    EXPECT_TRUE(hasLineContaining(log.lines(), "Nolk Studio VST runtime: setStateInformation begin plugin=Test Gain bytes="));
    EXPECT_TRUE(hasLineContaining(log.lines(), "Nolk Studio VST runtime: setStateInformation done plugin=Test Gain"));
}

TEST_F(ExternalPluginInstanceTest, AStateTextTheDecoderRejectsGivesADefaultInstance)
{
    auto saved = gainState;
    saved.stateBase64 = "no dot so not the framework's form";
    juce::String error;
    auto instance = create(saved, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_TRUE(error.isEmpty());
    // The text is skipped and not treated as an error: creation succeeds and the gain stays at its
    // default of 0.5.
    EXPECT_FLOAT_EQ(instance->getParameters()[0]->getValue(), 0.5f);
    EXPECT_TRUE(hasLineContaining(
        log.lines(), "Nolk Studio VST runtime: setStateInformation skipped invalid-base64 plugin=Test Gain"));
    EXPECT_FALSE(hasLineContaining(log.lines(), "setStateInformation begin"));
}

TEST_F(ExternalPluginInstanceTest, APluginThatThrowsWhileRestoringGivesNoInstance)
{
    const auto thrower = readDescription(variantBundle("Throw On Set State"));
    ASSERT_EQ(thrower.name, "Test Gain Throw On Set State");
    // Without this the lookup would refuse the plug-in, and the restore step would not be reached.
    addKnown(thrower);
    auto saved = desktop::stateFromDescription(thrower);

    juce::String error;
    // This state has no saved text, so nothing is restored and the plug-in does not throw. That
    // yields an instance from which a genuine state text can be taken for the second creation.
    auto fresh = create(saved, error);
    ASSERT_NE(fresh, nullptr) << error;
    saved.stateBase64 = stateText(*fresh).toStdString();
    fresh.reset();

    // The instance existed when the restore threw, but it is dropped and null returned, so a
    // caller does not get a half-restored plug-in.
    EXPECT_EQ(create(saved, error), nullptr);
    EXPECT_EQ(error, "PLUGIN STATE RESTORE FAILED: Test plug-in failed in setStateInformation");
    EXPECT_TRUE(hasLineContaining(log.lines(),
                                  "Nolk Studio VST runtime: setStateInformation exception plugin=Test Gain Throw On Set "
                                  "State message=Test plug-in failed in setStateInformation"));
}

TEST_F(ExternalPluginInstanceTest, AnUnknownIdentifierNeverLoadsWhateverFileItNames)
{
    // What a project file, a received package or an agent could hand over: a real plug-in file
    // under an identifier the user never scanned.
    auto foreign = gainState;
    // Only the identifier changes. The check after it confirms that the path still names the real
    // bundle, so the refusal can only be due to the identifier.
    foreign.identifier = "VST3-Test Gain-0-0";
    ASSERT_EQ(foreign.fileOrIdentifier, juce::String(NOLK_TEST_GAIN_VST3).toStdString());

    juce::String error;
    EXPECT_EQ(create(foreign, error), nullptr);
    EXPECT_EQ(error, "PLUGIN DESCRIPTION NOT FOUND");
    EXPECT_FALSE(impl().descriptionFor(foreign).has_value());
    EXPECT_TRUE(hasLineContaining(log.lines(), "Nolk Studio VST runtime: createInstance lookup failed plugin=Test Gain"));
    // The refusal comes at the lookup, before the file is handed to the plug-in format.
    EXPECT_FALSE(hasLineContaining(log.lines(), "createPluginInstance begin"));
}

TEST_F(ExternalPluginInstanceTest, AKnownIdentifierWithAStalePathLoadsTheKnownPlugin)
{
    auto stale = gainState;
    // The identifier stays the same, so the lookup must succeed and take the path from the known
    // description, ignoring the path and version in the state.
    stale.fileOrIdentifier = "/gone/Test Gain.vst3";
    stale.version = "0.0.1";

    const auto found = impl().descriptionFor(stale);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->fileOrIdentifier, gain.fileOrIdentifier);

    juce::String error;
    auto instance = create(stale, error);
    ASSERT_NE(instance, nullptr) << error;
    // The instance's own description confirms which file was loaded, beyond what the lookup
    // returned.
    EXPECT_EQ(instance->getPluginDescription().fileOrIdentifier, juce::String(NOLK_TEST_GAIN_VST3));
}

} // namespace
} // namespace nolk::test
