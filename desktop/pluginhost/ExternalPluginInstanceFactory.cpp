#include "desktop/pluginhost/ExternalPluginInstanceFactory.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/ExternalPluginLog.h"

#include <exception>

namespace nolk::desktop
{
namespace
{

juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

} // namespace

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
    logPluginRuntime("createInstance lookup begin plugin=" + displayName + " format=" + utf8(state.formatName)
                     + " file=" + utf8(state.fileOrIdentifier) + " identifier=" + utf8(state.identifier));

    const auto description = lookUp(state, displayName, error);
    if (!description)
        return nullptr;

    auto instance = instantiate(*description, displayName, sampleRate, blockSize, error);
    if (instance == nullptr || state.stateBase64.empty())
        return instance;
    if (!restoreState(*instance, state, displayName, error))
        return nullptr;
    return instance;
}

std::optional<juce::PluginDescription>
ExternalPluginInstanceFactory::lookUp(const domain::ExternalPluginInsertState& state, const juce::String& displayName,
                                      juce::String& error) const
{
    try
    {
        if (auto description = describe(state))
            return description;
        error = "PLUGIN DESCRIPTION NOT FOUND";
        logPluginRuntime("createInstance lookup failed plugin=" + displayName);
    }
    catch (const std::exception& exception)
    {
        error = "PLUGIN LOOKUP FAILED: " + juce::String(exception.what());
        logPluginRuntime("createInstance lookup exception plugin=" + displayName + " message=" + exception.what());
    }
    catch (...)
    {
        error = "PLUGIN LOOKUP FAILED";
        logPluginRuntime("createInstance lookup exception plugin=" + displayName);
    }
    return std::nullopt;
}

std::unique_ptr<juce::AudioPluginInstance>
ExternalPluginInstanceFactory::instantiate(const juce::PluginDescription& description, const juce::String& displayName,
                                           double sampleRate, int blockSize, juce::String& error) const
{
    logPluginRuntime("createPluginInstance begin plugin=" + displayName + " rate=" + juce::String(sampleRate, 1)
                     + " block=" + juce::String(blockSize) + " thread=" + pluginHostThreadLabel());

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String creationError;
    try
    {
        const juce::ScopedLock lock(formatLock);
        instance = formatManager.createPluginInstance(description, sampleRate, blockSize, creationError);
    }
    catch (const std::exception& exception)
    {
        error = "PLUGIN INSTANCE CREATE FAILED: " + juce::String(exception.what());
        logPluginRuntime("createPluginInstance exception plugin=" + displayName + " message=" + exception.what());
        return nullptr;
    }
    catch (...)
    {
        error = "PLUGIN INSTANCE CREATE FAILED";
        logPluginRuntime("createPluginInstance exception plugin=" + displayName);
        return nullptr;
    }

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
    try
    {
        if (!data.fromBase64Encoding(utf8(state.stateBase64)))
        {
            // A damaged state text loses the plug-in's settings, not the plug-in.
            logPluginRuntime("setStateInformation skipped invalid-base64 plugin=" + displayName);
            return true;
        }
    }
    catch (const std::exception& exception)
    {
        error = "PLUGIN STATE DECODE FAILED: " + juce::String(exception.what());
        logPluginRuntime("setStateInformation decode exception plugin=" + displayName + " message="
                         + exception.what());
        return false;
    }
    catch (...)
    {
        error = "PLUGIN STATE DECODE FAILED";
        logPluginRuntime("setStateInformation decode exception plugin=" + displayName);
        return false;
    }

    logPluginRuntime("setStateInformation begin plugin=" + displayName + " bytes=" + juce::String(data.getSize()));
    try
    {
        instance.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    }
    catch (const std::exception& exception)
    {
        error = "PLUGIN STATE RESTORE FAILED: " + juce::String(exception.what());
        logPluginRuntime("setStateInformation exception plugin=" + displayName + " message=" + exception.what());
        return false;
    }
    catch (...)
    {
        error = "PLUGIN STATE RESTORE FAILED";
        logPluginRuntime("setStateInformation exception plugin=" + displayName);
        return false;
    }
    logPluginRuntime("setStateInformation done plugin=" + displayName);
    return true;
}

} // namespace nolk::desktop
