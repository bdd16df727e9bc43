/*
 * Builds a plug-in instance in stages: look up the description, create the instance from it, then
 * restore the saved state into it. The calls into the lookup, the format manager and the plug-in
 * go through callGuarded, and a false result from it ends the run with an empty result. One error
 * text is passed by reference through all stages. The format lock is held for the creation call
 * alone, not for the lookup or the restore.
 */
#include "desktop/pluginhost/ExternalPluginInstanceFactory.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"
#include "desktop/pluginhost/PluginCallGuard.h"

namespace nolk::desktop
{
// The manager and the lock are kept by reference, so both must outlive the factory; the lookup is
// owned.
ExternalPluginInstanceFactory::ExternalPluginInstanceFactory(juce::AudioPluginFormatManager& formats,
                                                             juce::CriticalSection& lock, DescriptionLookup lookup)
    : formatManager(formats), formatLock(lock), describe(std::move(lookup))
{
}

std::unique_ptr<juce::AudioPluginInstance>
ExternalPluginInstanceFactory::createInstance(const domain::ExternalPluginInsertState& state, double sampleRate,
                                              int blockSize, juce::String& error) const
{
    const auto displayName = pluginDisplayName(state);
    logPluginRuntime("createInstance lookup begin plugin=" + displayName + " format=" + detail::utf8(state.formatName)
                     + " file=" + detail::utf8(state.fileOrIdentifier)
                     + " identifier=" + detail::utf8(state.identifier));

    const auto description = lookUp(state, displayName, error);
    if (!description)
        return nullptr;

    auto instance = instantiate(*description, displayName, sampleRate, blockSize, error);
    // Two outcomes leave here: a failed creation, as a null pointer with error already set, and a
    // reference without saved state, as a new instance in its default state.
    if (instance == nullptr || state.stateBase64.empty())
        return instance;
    // Returning null destroys the instance, so a plug-in whose restore stopped half-way is not
    // handed out.
    if (!restoreState(*instance, state, displayName, error))
        return nullptr;
    return instance;
}

std::optional<juce::PluginDescription>
ExternalPluginInstanceFactory::lookUp(const domain::ExternalPluginInsertState& state, const juce::String& displayName,
                                      juce::String& error) const
{
    // The lookup can fail in two ways: callGuarded reports a call that did not complete, while an
    // empty answer is a normal return and gets its own text below.
    std::optional<juce::PluginDescription> description;
    if (!callGuarded([&] { description = describe(state); }, "PLUGIN LOOKUP FAILED",
                     "createInstance lookup exception plugin=" + displayName, error))
        return std::nullopt;
    if (!description)
    {
        error = "PLUGIN DESCRIPTION NOT FOUND";
        logPluginRuntime("createInstance lookup failed plugin=" + displayName);
    }
    return description;
}

std::unique_ptr<juce::AudioPluginInstance>
ExternalPluginInstanceFactory::instantiate(const juce::PluginDescription& description, const juce::String& displayName,
                                           double sampleRate, int blockSize, juce::String& error) const
{
    logPluginRuntime("createPluginInstance begin plugin=" + displayName + " rate=" + juce::String(sampleRate, 1)
                     + " block=" + juce::String(blockSize) + " thread=" + pluginHostThreadLabel());

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String creationError;
    const bool returned = callGuarded(
        [&] {
            // The lock's scope is the lambda, so other users of the format manager do not wait
            // while the code below builds texts and logs.
            const juce::ScopedLock lock(formatLock);
            instance = formatManager.createPluginInstance(description, sampleRate, blockSize, creationError);
        },
        "PLUGIN INSTANCE CREATE FAILED", "createPluginInstance exception plugin=" + displayName, error);
    if (!returned)
        return nullptr;

    // A null pointer is the format manager's ordinary way to refuse. Its reason, when it gives
    // one, follows a colon in the user's text; without one the colon is left out too.
    if (instance == nullptr)
    {
        error = creationError.isEmpty() ? juce::String("PLUGIN INSTANCE CREATE FAILED")
                                        : "PLUGIN INSTANCE CREATE FAILED: " + creationError;
        logPluginRuntime("createPluginInstance failed plugin=" + displayName + " error=" + creationError);
        return nullptr;
    }
    logPluginRuntime("createPluginInstance done plugin=" + displayName);
    return instance;
}

bool ExternalPluginInstanceFactory::restoreState(juce::AudioPluginInstance& instance,
                                                 const domain::ExternalPluginInsertState& state,
                                                 const juce::String& displayName, juce::String& error)
{
    juce::MemoryBlock data;
    bool decoded = false;
    // This reads JUCE's own encoding, a byte count, a dot and then the data, so the text must come
    // from toBase64Encoding. Standard Base64 has no dot and is rejected.
    if (!callGuarded([&] { decoded = data.fromBase64Encoding(detail::utf8(state.stateBase64)); },
                     "PLUGIN STATE DECODE FAILED", "setStateInformation decode exception plugin=" + displayName, error))
        return false;
    if (!decoded)
    {
        // A damaged state text loses the plug-in's settings, not the plug-in.
        logPluginRuntime("setStateInformation skipped invalid-base64 plugin=" + displayName);
        // True keeps the instance, since createInstance drops it on false.
        return true;
    }

    logPluginRuntime("setStateInformation begin plugin=" + displayName + " bytes=" + juce::String(data.getSize()));
    if (!callGuarded([&] { instance.setStateInformation(data.getData(), static_cast<int>(data.getSize())); },
                     "PLUGIN STATE RESTORE FAILED", "setStateInformation exception plugin=" + displayName, error))
        return false;
    logPluginRuntime("setStateInformation done plugin=" + displayName);
    return true;
}

} // namespace nolk::desktop
