#include "desktop/pluginhost/ExternalPluginScanFormatMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nolk::desktop
{

ExternalPluginScanFormatMode scanFormatModeFromId(juce::String id)
{
    id = id.trim().toLowerCase();
    if (id == "au")
        return ExternalPluginScanFormatMode::au;
    if (id == "vst_au" || id == "vst+au" || id == "vst + au")
        return ExternalPluginScanFormatMode::vstAndAu;
    return ExternalPluginScanFormatMode::vst;
}

juce::String scanFormatModeId(ExternalPluginScanFormatMode mode)
{
    switch (mode)
    {
    case ExternalPluginScanFormatMode::au:
        return "au";
    case ExternalPluginScanFormatMode::vstAndAu:
        return "vst_au";
    case ExternalPluginScanFormatMode::vst:
        break;
    }
    return "vst";
}

juce::String scanFormatModeLabel(ExternalPluginScanFormatMode mode)
{
    switch (mode)
    {
    case ExternalPluginScanFormatMode::au:
        return "AU";
    case ExternalPluginScanFormatMode::vstAndAu:
        return "VST + AU";
    case ExternalPluginScanFormatMode::vst:
        break;
    }
    return "VST";
}

bool shouldScanPluginFormat(const juce::AudioPluginFormat& format, ExternalPluginScanFormatMode mode)
{
    const auto name = format.getName();
    const bool vst = name.equalsIgnoreCase("VST") || name.equalsIgnoreCase("VST3");
    const bool audioUnit = name.equalsIgnoreCase("AudioUnit");
    switch (mode)
    {
    case ExternalPluginScanFormatMode::au:
        return audioUnit;
    case ExternalPluginScanFormatMode::vstAndAu:
        return vst || audioUnit;
    case ExternalPluginScanFormatMode::vst:
        break;
    }
    return vst;
}

} // namespace nolk::desktop
