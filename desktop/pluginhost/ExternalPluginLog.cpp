/*
 * Writes the plug-in host's log lines to the process-wide JUCE logger, and scan lines to a file as
 * well.
 */
#include "desktop/pluginhost/ExternalPluginLog.h"

#include "desktop/shell/DesktopApplicationFolder.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace nolk::desktop
{

void logPluginRuntime(const juce::String& text)
{
    juce::Logger::writeToLog("Nolk Studio VST runtime: " + text);
}

void logPluginScan(const juce::String& message)
{
    // Comes before the folder check, so the logger gets the line even when the file cannot.
    juce::Logger::writeToLog("Nolk Studio VST scan: " + message);

    // The scan thread and the message thread both write; whole lines, one at a time.
    static std::mutex fileLock;
    const std::scoped_lock lock(fileLock);
    const auto file = pluginScanLogFile();
    if (! file.getParentDirectory().createDirectory())
        return;
    // The two false arguments turn off UTF-16 and its byte order mark, so the file stays UTF-8.
    file.appendText(juce::Time::getCurrentTime().toString(true, true, true, true) + " | scan | " + message + "\n",
                    false, false, "\n");
}

juce::File pluginScanLogFile()
{
    return desktopApplicationFolder().getChildFile("plugin-scan.log");
}

juce::String pluginHostThreadLabel()
{
    // Asking without creating keeps a mere log call from making a message manager on the wrong
    // thread.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
        return "message";
    // Null on threads JUCE did not start.
    if (auto* thread = juce::Thread::getCurrentThread())
        return thread->getThreadName();
    return "unknown";
}

} // namespace nolk::desktop
