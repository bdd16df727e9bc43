/*
 * Translates a scan mode between its enum value, its stored id and its label, and decides from a
 * format's name whether a scan in that mode covers it.
 */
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

namespace
{
struct ModeNames
{
    const char* id;
    const char* label;
};

// Indexed by the mode's value.
constexpr ModeNames modeNames[] = { { "vst", "VST" }, { "au", "AU" }, { "vst_au", "VST + AU" } };

// The enum values 0, 1 and 2 are the table's indices, so both must be changed together. Nothing
// checks the range here: a mode cast from another number would read outside the array.
const ModeNames& namesOf(ExternalPluginScanFormatMode mode)
{
    return modeNames[static_cast<int>(mode)];
}
} // namespace

juce::String scanFormatModeId(ExternalPluginScanFormatMode mode)
{
    return namesOf(mode).id;
}

juce::String scanFormatModeLabel(ExternalPluginScanFormatMode mode)
{
    return namesOf(mode).label;
}

bool shouldScanPluginFormat(const juce::AudioPluginFormat& format, ExternalPluginScanFormatMode mode)
{
    // Whole names are compared, so a format such as LV2 belongs to no mode, not even to vstAndAu.
    const auto name = format.getName();
    const bool vst = name.equalsIgnoreCase("VST") || name.equalsIgnoreCase("VST3");
    const bool audioUnit = name.equalsIgnoreCase("AudioUnit");
    switch (mode)
    {
    case ExternalPluginScanFormatMode::au:
        return audioUnit;
    case ExternalPluginScanFormatMode::vstAndAu:
        return vst || audioUnit;
    // Leaves the switch for the shared return below, which also answers for a value outside the
    // enum.
    case ExternalPluginScanFormatMode::vst:
        break;
    }
    return vst;
}

} // namespace nolk::desktop
