#pragma once

#include "TestPluginBehaviour.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace nolk::testplugin
{

// What the test plug-ins share: the name and behaviour picked from the bundle, a generic editor,
// one program, and a state made of every parameter's value in order.
class TestPluginProcessor : public juce::AudioProcessor
{
public:
    explicit TestPluginProcessor(const BusesProperties& buses);

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumBlockSize) final;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) final;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) final;
    void setStateInformation(const void* data, int size) final;

protected:
    virtual void preparePlugin(double sampleRate, int maximumBlockSize) = 0;
    virtual void processPlugin(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;

private:
    // Puts out the NaN and the infinity when a note starts (see nonFiniteOnNote).
    void emitNonFiniteOnNote(juce::AudioBuffer<float>& buffer, bool noteStarts);

    std::atomic<bool> prepared { false };
    std::atomic<int> callsInside { 0 };
    bool soundedLastBlock { false };
};

} // namespace nolk::testplugin
