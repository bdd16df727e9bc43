// "Test Gain": a plain stereo gain effect with one parameter and a generic editor, the smallest
// real VST3 effect a host test can scan, load and run.
#include "TestPluginProcessor.h"

namespace nolk::testplugin
{
namespace
{

class TestGainProcessor final : public TestPluginProcessor
{
public:
    TestGainProcessor()
        : TestPluginProcessor(BusesProperties()
                                  .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter(gain = new juce::AudioParameterFloat(juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
    }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
            && layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
    }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

private:
    void preparePlugin(double, int) override {}

    void processPlugin(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain(gain->get()); }

    juce::AudioParameterFloat* gain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TestGainProcessor)
};

} // namespace
} // namespace nolk::testplugin

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new nolk::testplugin::TestGainProcessor();
}
