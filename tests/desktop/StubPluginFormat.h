#pragma once

// A plug-in format that finds nothing and creates nothing, for tests that script one call of a
// format and need the rest to stay out of the way.
#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace nolk::test
{

class StubPluginFormat : public juce::AudioPluginFormat
{
public:
    explicit StubPluginFormat(juce::String formatName) : name(std::move(formatName)) {}

    juce::String getName() const override { return name; }
    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType(const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier(const juce::String& identifier) override { return identifier; }
    bool pluginNeedsRescanning(const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist(const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return true; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation(const juce::PluginDescription&) const override { return false; }

protected:
    void createPluginInstance(const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
    {
        callback(nullptr, "not loadable");
    }

private:
    juce::String name;
};

} // namespace nolk::test
