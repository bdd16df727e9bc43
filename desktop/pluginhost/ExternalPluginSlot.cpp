#include "desktop/pluginhost/ExternalPluginSlot.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/PluginCallGuard.h"

namespace nolk::desktop
{

void ExternalPluginSlot::release()
{
    if (instance != nullptr)
    {
        juce::String ignored;
        callGuarded([this] { instance->releaseResources(); }, "PLUGIN RELEASE FAILED",
                    "releaseResources exception effect=" + juce::String::fromUTF8(effectId.c_str())
                        + " plugin=" + pluginDisplayName(state),
                    ignored);
        instance.reset();
    }
    state = {};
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
    if (processBuffer.getNumChannels() != 0 || processBuffer.getNumSamples() != 0)
        processBuffer.setSize(0, 0);
    if (instrumentBuffer.getNumChannels() != 0 || instrumentBuffer.getNumSamples() != 0)
        instrumentBuffer.setSize(0, 0);
}

void ExternalPluginSlot::resetProcessMetrics() noexcept
{
    processCalls = 0;
    totalProcessMicros = 0;
    maximumProcessMicros = 0;
    maximumProcessBlockSize = 0;
}

} // namespace nolk::desktop
