#include "desktop/pluginhost/ExternalPluginLog.h"

#include <juce_events/juce_events.h>

namespace nolk::desktop
{

void logPluginRuntime(const juce::String& text)
{
    juce::Logger::writeToLog("Nolk Studio VST runtime: " + text);
}

void logPluginScan(const juce::String& message)
{
    juce::Logger::writeToLog("Nolk Studio VST scan: " + message);
}

juce::String pluginHostThreadLabel()
{
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
        return "message";
    if (auto* thread = juce::Thread::getCurrentThread())
        return thread->getThreadName();
    return "unknown";
}

} // namespace nolk::desktop
