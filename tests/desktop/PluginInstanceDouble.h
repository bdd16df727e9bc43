#pragma once

// An in-process stand-in for a hosted plug-in, for what no real plug-in does on request: a name
// that throws, a layout that changes once an editor exists, a preparation that throws, an editor
// that records what would reach a plug-in's view, and parameters of any number (added with
// addHostedParameter) that may refuse a value. Stereo in and out; it accepts any layout until
// told otherwise, and records its preparations.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

struct PluginDoubleBehaviour
{
    // The name; may throw. Empty: "Plugin Double".
    std::function<juce::String()> name;
    // Building an editor turns the plug-in mono, and it accepts nothing else afterwards.
    bool monoOnceEditorExists { false };
    bool throwOnPrepare { false };
    // Its editor reports a size of 0 x 0.
    bool zeroSizeEditor { false };
    // Its editor stands in for the framework's window over a plug-in's own view: it attaches the
    // view when it first shows and passes on each size it gets while its window is on the
    // desktop, as that window does. Each call is added here ("attach", "size <w>x<h>").
    std::vector<std::string>* viewCalls { nullptr };
};

class PluginInstanceDouble final : public juce::AudioPluginInstance
{
public:
    using Behaviour = PluginDoubleBehaviour;

    explicit PluginInstanceDouble(Behaviour behaviourToUse = {})
        : juce::AudioPluginInstance(BusesProperties()
                                        .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                        .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          behaviour(std::move(behaviourToUse))
    {
    }

    void fillInPluginDescription(juce::PluginDescription& description) const override
    {
        description.name = "Plugin Double";
    }
    const juce::String getName() const override { return behaviour.name ? behaviour.name() : "Plugin Double"; }

    void prepareToPlay(double sampleRate, int blockSize) override
    {
        if (behaviour.throwOnPrepare)
            throw std::runtime_error("prepare refused");
        preparedSampleRate = sampleRate;
        preparedBlockSize = blockSize;
        ++preparations;
    }
    void releaseResources() override { ++releases; }
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override
    {
        if (behaviour.monoOnceEditorExists)
        {
            editorBuilt = true;
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add(juce::AudioChannelSet::mono());
            mono.outputBuses.add(juce::AudioChannelSet::mono());
            setBusesLayout(mono);
        }
        if (behaviour.zeroSizeEditor)
            return new ZeroSizeEditor(*this);
        if (behaviour.viewCalls != nullptr)
            return new ViewEditor(*this, *behaviour.viewCalls);
        return new juce::GenericAudioProcessorEditor(*this);
    }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    double preparedSampleRate { 0.0 };
    int preparedBlockSize { 0 };
    int preparations { 0 };
    int releases { 0 };

protected:
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        if (! editorBuilt)
            return true;
        return layouts.getMainInputChannels() == 1 && layouts.getMainOutputChannels() == 1;
    }

private:
    struct ZeroSizeEditor final : juce::AudioProcessorEditor
    {
        explicit ZeroSizeEditor(juce::AudioProcessor& processor) : juce::AudioProcessorEditor(processor) {}
    };

    // Watches itself and its parents as the framework's view window does, with the same tests.
    struct ViewEditor final : juce::AudioProcessorEditor, private juce::ComponentMovementWatcher
    {
        ViewEditor(juce::AudioProcessor& processor, std::vector<std::string>& callsToRecord)
            : juce::AudioProcessorEditor(processor), juce::ComponentMovementWatcher(this), calls(callsToRecord)
        {
            setSize(300, 200);
        }

        void componentMovedOrResized(bool, bool wasResized) override
        {
            if (wasResized && getTopLevelComponent()->getPeer() != nullptr)
                calls.push_back("size " + std::to_string(getWidth()) + "x" + std::to_string(getHeight()));
        }
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override
        {
            if (! attached && isShowing())
            {
                attached = true;
                calls.push_back("attach");
            }
            componentMovedOrResized(true, true);
        }
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        std::vector<std::string>& calls;
        bool attached { false };
    };

    Behaviour behaviour;
    bool editorBuilt { false };
};

// A hosted parameter for the double: its name may be blank, its setter may throw.
class PluginParameterDouble final : public juce::AudioPluginInstance::HostedParameter
{
public:
    PluginParameterDouble(juce::String parameterName, juce::String id, bool throwOnSet = false)
        : name(std::move(parameterName)), parameterId(std::move(id)), throwing(throwOnSet)
    {
    }

    float getValue() const override { return value; }
    void setValue(float newValue) override
    {
        if (throwing)
            throw std::runtime_error("refused");
        value = newValue;
    }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName(int) const override { return name; }
    juce::String getLabel() const override { return {}; }
    float getValueForText(const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return parameterId; }

    float value { 0.0f };

private:
    juce::String name;
    juce::String parameterId;
    bool throwing;
};

} // namespace nolk::test
