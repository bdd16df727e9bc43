/*
 * Turns a command line into one plug-in scan, a result file and an exit code. The worker picks the
 * switch, reads the values after it by position and hands format and plug-in to the scan function.
 * That function turns an unknown format or a thrown exception into a status attribute, so its
 * caller has an element to write in those cases too. The exit code comes from the same status.
 */
#include "desktop/shell/DesktopPluginScanWorker.h"

#include "desktop/shell/Vst3ProbeWorker.h"

#include <exception>

namespace nolk::desktop
{
namespace
{
const juce::String scanSwitch { "--nolkstudio-scan-plugin" };
const juce::String legacyScanSwitch { "--nolkstudio-scan-vst3" };

juce::String argumentAt(const juce::StringArray& arguments, int index)
{
    const auto& argument = arguments[index];
    return argument.isQuotedString() ? argument.unquoted() : argument;
}
} // namespace

std::unique_ptr<juce::XmlElement> scanPluginForResult(juce::AudioPluginFormatManager& formats,
                                                      const juce::String& formatName,
                                                      const juce::String& plugin)
{
    // Format and plug-in are echoed first, so a failed result still names what was tried.
    auto result = std::make_unique<juce::XmlElement>("NOLKSTUDIO_PLUGIN_SCAN_RESULT");
    result->setAttribute("format", formatName);
    result->setAttribute("plugin", plugin);

    auto* format = findPluginFormat(formats, formatName);
    if (format == nullptr)
    {
        result->setAttribute("status", "missing-format");
        return result;
    }

    try
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, plugin);
        result->setAttribute("status", "ok");
        result->setAttribute("count", found.size());
        // Each description's XML is released into the result element, which then owns it.
        for (auto* description : found)
            if (auto xml = description->createXml())
                result->addChildElement(xml.release());
    }
    catch (const std::exception& error)
    {
        result->setAttribute("status", "exception");
        result->setAttribute("error", juce::String::fromUTF8(error.what()));
    }
    catch (...)
    {
        result->setAttribute("status", "exception");
        result->setAttribute("error", "unknown");
    }
    return result;
}

std::optional<int> runPluginScanWorker(const juce::StringArray& arguments)
{
    // The newer switch wins when both are present; the index is -1 only when neither is.
    const bool legacy = ! arguments.contains(scanSwitch);
    const int index = arguments.indexOf(legacy ? legacyScanSwitch : scanSwitch);
    if (index < 0)
        return std::nullopt;

    // The count includes the switch itself. With the switch at index 1, the older form has the
    // plug-in at 1 + 3 - 2 = 2 and the file at 3; the newer form has them at 3 and 4.
    const int needed = legacy ? 3 : 4;
    if (arguments.size() < index + needed)
        return 1;

    const auto formatName = legacy ? juce::String("VST3") : argumentAt(arguments, index + 1);
    const auto plugin = argumentAt(arguments, index + needed - 2);
    // A relative result path is taken from the working folder, as a shell would.
    const auto resultFile = juce::File::getCurrentWorkingDirectory().getChildFile(argumentAt(arguments, index + needed - 1));

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    const auto result = scanPluginForResult(formats, formatName, plugin);

    if (! result->writeTo(resultFile))
        return 1;
    return result->getStringAttribute("status") == "ok" ? 0 : 1;
}

} // namespace nolk::desktop
