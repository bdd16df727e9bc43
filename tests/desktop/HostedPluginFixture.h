#pragma once

// A plug-in host that knows Test Gain, Test Synth and the variants a test asks for, probes with
// the real application, and prepares and plays them the way the engine does.
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "tests/desktop/PluginHostTestFixture.h"
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"

#include <cmath>
#include <string>

namespace nolk::test
{

class HostedPluginTest : public PluginHostTest
{
protected:
    HostedPluginTest()
    {
        addKnown(gain);
        addKnown(synth);
        impl().probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
    }

    // A known renamed copy of a test plug-in ("Test Gain Latency 512"), and its state.
    domain::ExternalPluginInsertState knownVariant(const juce::String& bundleName)
    {
        const auto description = readDescription(
            juce::File(NOLK_TEST_PLUGIN_VARIANTS_DIR).getChildFile(bundleName + ".vst3"));
        addKnown(description);
        return desktop::stateFromDescription(description);
    }

    bool prepareInsert(const std::string& effectId, const domain::ExternalPluginInsertState& state, int bank = 0,
                       int position = 0, int block = 512)
    {
        return host.prepareExternalPluginInsert(bank, position, effectId, state, 1, 48000.0, block, 2);
    }

    desktop::ExternalPluginSlot* slotOf(const std::string& effectId)
    {
        for (auto& slot : impl().slots)
            if (slot.effectId == effectId)
                return &slot;
        return nullptr;
    }

    // A stereo buffer of a constant level on every channel.
    static juce::AudioBuffer<float> filled(int channels, int samples, float level)
    {
        juce::AudioBuffer<float> buffer(channels, samples);
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), level, samples);
        return buffer;
    }

    const juce::PluginDescription gain = readDescription(juce::File(NOLK_TEST_GAIN_VST3));
    const juce::PluginDescription synth = readDescription(juce::File(NOLK_TEST_SYNTH_VST3));
    const domain::ExternalPluginInsertState gainState = desktop::stateFromDescription(gain);
    const domain::ExternalPluginInsertState synthState = desktop::stateFromDescription(synth);
};

// The frequency of a steady tone: its upward zero crossings over the span.
inline double measuredFrequency(const float* samples, int count, double sampleRate)
{
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (int index = 1; index < count; ++index)
        if (samples[index - 1] < 0.0f && samples[index] >= 0.0f)
        {
            if (first < 0)
                first = index;
            else
                ++crossings;
            last = index;
        }
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

} // namespace nolk::test
