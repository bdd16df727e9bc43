/*
 * Empties a plug-in slot and sizes its buffers for the next preparation. detach moves the
 * instance, its monitor and its state into a DetachedExternalPlugin and resets the slot without
 * calling the plug-in; finishRelease makes that call later, so the two halves can run on different
 * threads. detach and prepareWorkBuffers both go through resetProcessMetrics, so no statistics
 * carry over from one plug-in or preparation to the next.
 */
#include "desktop/pluginhost/ExternalPluginSlot.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/PluginCallGuard.h"

#include <algorithm>
#include <cstdint>

namespace nolk::desktop
{

namespace
{
// What one queued note takes in a MIDI buffer: its sample position, its size and three bytes.
constexpr std::size_t instrumentMidiEventBytes = sizeof(std::int32_t) + sizeof(std::uint16_t) + 3;
} // namespace

std::unique_ptr<juce::AudioPluginInstance> DetachedExternalPlugin::finishRelease()
{
    // With the monitor gone first, parameter changes the plug-in makes while releasing reach no
    // listener.
    parameterMonitor.reset();
    if (instance != nullptr)
    {
        // The failure text is dropped: the caller gets the instance back either way.
        juce::String ignored;
        callGuarded([this] { instance->releaseResources(); }, "PLUGIN RELEASE FAILED",
                    "releaseResources exception effect=" + juce::String::fromUTF8(effectId.c_str())
                        + " plugin=" + pluginName,
                    ignored);
    }
    return std::move(instance);
}

DetachedExternalPlugin ExternalPluginSlot::detach()
{
    // The initialisers run in member order, so the display name is read from state before the next
    // one moves it away.
    DetachedExternalPlugin detached { .effectId = effectId,
                                      .pluginName = instance != nullptr ? pluginDisplayName(state) : juce::String(),
                                      .state = std::move(state),
                                      .instance = std::move(instance),
                                      .parameterMonitor = std::move(parameterMonitor) };
    // A moved-from state has unspecified contents, so it is assigned afresh.
    state = {};
    description.reset();
    effectId.clear();

    revision = 0;
    preparedSampleRate = 0.0;
    preparedBlockSize = 0;
    preparedInputChannels = 0;
    preparedOutputChannels = 0;
    latencySamples = 0;
    processLogCountdown = 0;
    effectIdHash = 0;
    resetProcessMetrics();
    prepared = false;
    valid = false;
    editorProcessingPaused = false;
    editorSkipLogged = false;
    realtimeProcessor = nullptr;

    instrumentMidi.clear();
    instrumentMidiEvents = 0;
    droppedMidiEvents = 0;
    realtimeReport.clear();
    processLog.clear();
    if (processBuffer.getNumChannels() != 0 || processBuffer.getNumSamples() != 0)
        processBuffer.setSize(0, 0);
    if (instrumentBuffer.getNumChannels() != 0 || instrumentBuffer.getNumSamples() != 0)
        instrumentBuffer.setSize(0, 0);
    return detached;
}

void ExternalPluginSlot::prepareWorkBuffers(int inputChannels, int outputChannels, int blockSize, bool instrument)
{
    if (instrument)
    {
        instrumentBuffer.setSize(outputChannels, blockSize, false, true, true);
        // 1024 events of 4 + 2 + 3 = 9 bytes reserve 9216 bytes; the clear below empties the queue
        // but keeps that storage.
        instrumentMidi.ensureSize(static_cast<std::size_t>(instrumentMidiCapacity) * instrumentMidiEventBytes);
    }
    else
        instrumentBuffer.setSize(0, 0);
    instrumentMidi.clear();
    instrumentMidiEvents = 0;
    // An insert is processed in place, so the wider side decides: 2 inputs and 1 output need 2
    // channels. An instrument without outputs still gets 1.
    const int channels = std::max(1, instrument ? outputChannels : std::max(outputChannels, inputChannels));
    processBuffer.setSize(channels, blockSize, false, true, true);
    processBuffer.clear();
    resetProcessMetrics();
}

void ExternalPluginSlot::resetProcessMetrics() noexcept
{
    processCalls = 0;
    totalProcessMicros = 0;
    maximumProcessMicros = 0;
    maximumProcessBlockSize = 0;
    nonFiniteSamples = 0;
}

} // namespace nolk::desktop
