/*
 * Reads a plug-in's name behind catch handlers, since getName runs plug-in code that may throw,
 * and puts a fixed name in place of a blank or failed result.
 */
#include "desktop/pluginhost/SafeProcessorName.h"

#include "desktop/pluginhost/ExternalPluginLog.h"

#include <exception>

namespace nolk::desktop
{

juce::String safeProcessorName(juce::AudioProcessor& processor, const char* context)
{
    const juce::String fallback("External Plugin");
    // Built before the try so that both handlers can log it; a null context reads as empty.
    const juce::String failure = "processor name exception context=" + juce::String(context != nullptr ? context : "");
    try
    {
        const auto name = processor.getName().trim();
        return name.isNotEmpty() ? name : fallback;
    }
    catch (const std::exception& exception)
    {
        const juce::String message(exception.what());
        logPluginRuntime(message.isNotEmpty() ? failure + " message=" + message : failure);
    }
    catch (...)
    {
        logPluginRuntime(failure);
    }
    return fallback;
}

} // namespace nolk::desktop
