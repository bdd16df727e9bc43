// A plain stereo gain effect with one parameter and no editor: the smallest real
// VST3 plug-in a host test can scan, load and run.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

// Keeps its whole state in one parameter, which processBlock reads and the two state methods save
// and restore as a single float.
class NolkTestGainProcessor final : public juce::AudioProcessor
{
public:
    NolkTestGainProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter hands ownership to the base class; gain is only a borrowed pointer for
        // quick access. The default of 1.0 passes audio through unchanged.
        addParameter(gain = new juce::AudioParameterFloat(juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 1.0f));
    }

    const juce::String getName() const override { return "Nolk Test Gain"; }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The parameter is read once per block, so a change takes effect at a block boundary,
        // without a ramp.
        buffer.applyGain(gain->get());
    }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        // The output must be stereo and the input must equal it, so mono or a disabled input is
        // refused.
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
            && layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
    }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override
    {
        // The temporary stream replaces the block's old contents, and its destructor trims the
        // block to the four bytes written.
        juce::MemoryOutputStream(destination, false).writeFloat(gain->get());
    }

    void setStateInformation(const void* data, int size) override
    {
        // Fewer than four bytes leave the gain as it is, and extra bytes are ignored. The cast to
        // int matters: compared as unsigned, a negative size would pass as a huge one.
        if (size >= (int) sizeof(float))
            *gain = juce::MemoryInputStream(data, (size_t) size, false).readFloat();
    }

private:
    juce::AudioParameterFloat* gain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NolkTestGainProcessor)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NolkTestGainProcessor();
}
