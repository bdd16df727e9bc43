/*
 * Wraps the audio code of a test plug-in in the faults its behaviour asks for. The host calls
 * prepareToPlay and processBlock, which apply faults and delays around the derived class's
 * preparePlugin and processPlugin. The prepared flag, set and cleared by the prepare and release
 * calls, decides whether reading the state may fail. The saved state is a bare run of floats in
 * getParameters order, so reordering parameters changes what an old state means.
 */
#include "TestPluginProcessor.h"

#include <chrono>
#include <limits>
#include <thread>

namespace nolk::testplugin
{

TestPluginProcessor::TestPluginProcessor(const BusesProperties& buses) : juce::AudioProcessor(buses)
{
    act(testPluginBehaviour().onConstruct, "the constructor");
    // Known from the start as well, so that a host reads it at its first prepareToPlay.
    setLatencySamples(testPluginBehaviour().latencySamples);
}

const juce::String TestPluginProcessor::getName() const
{
    return juce::String::fromUTF8(testPluginBehaviour().name.c_str());
}

void TestPluginProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // A fault or an exception from preparePlugin leaves before prepared is set, so the flag keeps
    // its earlier value.
    act(testPluginBehaviour().onPrepare, "prepareToPlay");
    setLatencySamples(testPluginBehaviour().latencySamples);
    preparePlugin(sampleRate, maximumBlockSize);
    prepared = true;
}

void TestPluginProcessor::releaseResources()
{
    prepared = false;
}

void TestPluginProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto& behaviour = testPluginBehaviour();
    act(behaviour.onProcess, "processBlock");
    bool noteStarts = false;
    // The notes are checked before this call is counted in callsInside: a throw from here would
    // otherwise leave the count one too high. The default throwOnNote of -1 matches no MIDI note,
    // as those run from 0 to 127.
    for (const auto event : midi)
    {
        noteStarts = noteStarts || event.getMessage().isNoteOn();
        if (event.getMessage().isNoteOn() && event.getMessage().getNoteNumber() == behaviour.throwOnNote)
            act(TestPluginFault::throwError, "processBlock with note");
    }
    // fetch_add returns the old count, so a lone call sees 1 and a second, overlapping call sees
    // 2.
    const int inside = callsInside.fetch_add(1) + 1;
    if (behaviour.abortOnConcurrentProcess && inside > 1)
        std::abort();
    // The sleep comes while this call is counted, which widens the time in which an overlapping
    // call is noticed.
    if (behaviour.processDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour.processDelayMs));
    processPlugin(buffer, midi);
    if (behaviour.nonFiniteOnNote)
        emitNonFiniteOnNote(buffer, noteStarts);
    // Leaves the count before the sound fault below, which may throw.
    callsInside.fetch_sub(1);
    if (behaviour.onSoundProcess != TestPluginFault::none && buffer.getMagnitude(0, buffer.getNumSamples()) > 0.0f)
        act(behaviour.onSoundProcess, "processBlock with sound");
}

void TestPluginProcessor::emitNonFiniteOnNote(juce::AudioBuffer<float>& buffer, bool noteStarts)
{
    const int samples = buffer.getNumSamples();
    // Measured before the NaN and infinity are written, so they cannot affect what the next block
    // compares with. For silent, loud, loud blocks without notes, only the second block is
    // spoiled.
    const bool sounding = samples > 0 && buffer.getMagnitude(0, samples) > 0.0f;
    if ((noteStarts || (sounding && ! soundedLastBlock)) && samples >= 2 && buffer.getNumChannels() > 0)
    {
        buffer.setSample(0, 0, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample(buffer.getNumChannels() - 1, 1, std::numeric_limits<float>::infinity());
    }
    soundedLastBlock = sounding;
}

bool TestPluginProcessor::hasEditor() const
{
    return testPluginBehaviour().hasEditor;
}

juce::AudioProcessorEditor* TestPluginProcessor::createEditor()
{
    const auto& behaviour = testPluginBehaviour();
    if (! behaviour.hasEditor)
        return nullptr;
    // Shared by every instance in the process that uses this library. With throwOnEditorCreation
    // at 4, the fourth creation throws and the fifth succeeds again; 0 never matches a count that
    // starts at 1.
    static std::atomic<int> creations { 0 };
    if (++creations == behaviour.throwOnEditorCreation)
        act(TestPluginFault::throwError, "createEditor");
    return new juce::GenericAudioProcessorEditor(*this);
}

void TestPluginProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    // Hosts read the state while they create an instance; failing there would make the plug-in
    // unloadable instead of unsaveable.
    if (prepared)
        act(testPluginBehaviour().onGetState, "getStateInformation");
    juce::MemoryOutputStream stream(destination, false);
    for (auto* parameter : getParameters())
        stream.writeFloat(parameter->getValue());
}

void TestPluginProcessor::setStateInformation(const void* data, int size)
{
    act(testPluginBehaviour().onSetState, "setStateInformation");
    // A negative size counts as empty, and the stream reads the host's data in place without
    // copying it.
    juce::MemoryInputStream stream(data, static_cast<size_t>(juce::jmax(0, size)), false);
    for (auto* parameter : getParameters())
    {
        // A short state sets the parameters it covers and leaves the rest alone: 10 bytes set two
        // of them.
        if (stream.getNumBytesRemaining() < static_cast<juce::int64>(sizeof(float)))
            break;
        parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, stream.readFloat()));
    }
}

} // namespace nolk::testplugin
