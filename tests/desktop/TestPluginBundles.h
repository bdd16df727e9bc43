#pragma once

// Where the test plug-ins' bundles are, and their descriptions as a scan finds them.
#include "domain/ExternalPluginInsertState.h"
#include "tests/support/BuildPaths.h"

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

// A saved reference to the plug-in in the bundle, as a probe request names it.
inline domain::ExternalPluginInsertState probedStateFor(const juce::String& bundle)
{
    domain::ExternalPluginInsertState state;
    state.name = "Test Gain";
    state.formatName = "VST3";
    state.identifier = "VST3-Test Gain";
    state.fileOrIdentifier = bundle.toStdString();
    return state;
}

// The path of a variant's bundle.
inline juce::String bundlePath(const juce::String& variant)
{
    return variantBundle(variant).getFullPathName();
}

} // namespace nolk::test
