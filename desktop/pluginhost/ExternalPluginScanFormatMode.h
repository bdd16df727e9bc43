#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class AudioPluginFormat;
}

namespace nolk::desktop
{

// Which plug-in formats a scan covers. The ids are what the settings store and what the MCP
// callers send; all three stay even where a format is missing (no Audio Units on Linux).
enum class ExternalPluginScanFormatMode
{
    vst = 0,
    au = 1,
    vstAndAu = 2,
};

// Trimmed and lower-cased: "au" is mode 1; "vst_au", "vst+au" and "vst + au" mode 2; anything
// else, the empty text included, mode 0. The labels therefore read back as their modes.
ExternalPluginScanFormatMode scanFormatModeFromId(juce::String id);

// "vst", "au", "vst_au".
juce::String scanFormatModeId(ExternalPluginScanFormatMode mode);
// "VST", "AU", "VST + AU".
juce::String scanFormatModeLabel(ExternalPluginScanFormatMode mode);

// Whether a scan in this mode walks the format, by its name ignoring case: "VST" or "VST3" for
// mode 0, "AudioUnit" for mode 1, any of them for mode 2.
bool shouldScanPluginFormat(const juce::AudioPluginFormat& format, ExternalPluginScanFormatMode mode);

} // namespace nolk::desktop
