#pragma once

// Where the test plug-ins' bundles are, and their descriptions as a scan finds them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace nolk::test
{

// The renamed copy of Test Gain that behaves as the variant says ("Hang On Prepare").
inline juce::File variantBundle(const juce::String& variant)
{
    return juce::File(NOLK_TEST_PLUGIN_VARIANTS_DIR).getChildFile("Test Gain " + variant + ".vst3");
}

// The one description a scan of the bundle finds, read in this process.
inline juce::PluginDescription readDescription(const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.size() != 1)
    {
        ADD_FAILURE() << found.size() << " plug-ins in " << bundle.getFullPathName();
        return {};
    }
    return *found.getFirst();
}

} // namespace nolk::test
