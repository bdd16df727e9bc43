#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace nolk::desktop
{

// Turns a saved plug-in reference into a live in-process instance: finds its description,
// asks the format manager for an instance at the given rate and block size, and restores the
// saved state. The only place that creates in-process instances; callers have already probed
// the plug-in in a child process and still call setPlayConfigDetails and prepareToPlay.
//
// Every failure gives an empty result and an upper-case error text ("PLUGIN DESCRIPTION NOT
// FOUND", "PLUGIN INSTANCE CREATE FAILED: ...", "PLUGIN STATE RESTORE FAILED: ..."); nothing is
// thrown to the caller. A state text the decoder rejects is not an error: the instance comes
// back in its default state and only the log says so. Every step is logged through
// logPluginRuntime.
class ExternalPluginInstanceFactory
{
public:
    using DescriptionLookup
        = std::function<std::optional<juce::PluginDescription>(const domain::ExternalPluginInsertState&)>;

    // The format lock guards every use of the format manager; the lookup takes its own lock, and
    // the two are never held together.
    ExternalPluginInstanceFactory(juce::AudioPluginFormatManager& formatManager, juce::CriticalSection& formatLock,
                                  DescriptionLookup describe);

    // error is left untouched on success.
    std::unique_ptr<juce::AudioPluginInstance> createInstance(const domain::ExternalPluginInsertState& state,
                                                              double sampleRate, int blockSize,
                                                              juce::String& error) const;

private:
    std::optional<juce::PluginDescription> lookUp(const domain::ExternalPluginInsertState& state,
                                                  const juce::String& displayName, juce::String& error) const;
    std::unique_ptr<juce::AudioPluginInstance> instantiate(const juce::PluginDescription& description,
                                                           const juce::String& displayName, double sampleRate,
                                                           int blockSize, juce::String& error) const;
    static bool restoreState(juce::AudioPluginInstance& instance, const domain::ExternalPluginInsertState& state,
                             const juce::String& displayName, juce::String& error);

    juce::AudioPluginFormatManager& formatManager;
    juce::CriticalSection& formatLock;
    DescriptionLookup describe;
};

} // namespace nolk::desktop
