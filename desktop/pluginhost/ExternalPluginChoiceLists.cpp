/*
 * Turns the descriptions of known plug-ins into sorted lists for display. The two choosers share
 * one template that differs only in its rule and drops switched-off plug-ins; the scanned list
 * keeps those and marks them instead. The functions hold no state, so a changed set of disabled
 * identifiers shows up as soon as a list is built again.
 */
#include "desktop/pluginhost/ExternalPluginChoiceLists.h"

#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{

// The identifier is trimmed to match the trimmed form in the disabled list; letter case has to
// match.
bool isDisabled(const domain::ExternalPluginInsertState& state, const juce::StringArray& disabledIdentifiers)
{
    return disabledIdentifiers.contains(juce::String::fromUTF8(state.identifier.c_str()).trim());
}

// Natural order compares digits as numbers and ignores case here, so "Comp 2" comes before "comp
// 10".
int compareDisplayNames(const domain::ExternalPluginInsertState& a, const domain::ExternalPluginInsertState& b)
{
    return pluginDisplayName(a).compareNatural(pluginDisplayName(b), false);
}

template <typename Rule>
std::vector<ExternalPluginChoice> choices(const juce::Array<juce::PluginDescription>& known,
                                          const juce::StringArray& disabledIdentifiers, Rule rule)
{
    std::vector<ExternalPluginChoice> result;
    for (const auto& description : known)
    {
        if (!rule(description))
            continue;
        auto state = stateFromDescription(description);
        if (isDisabled(state, disabledIdentifiers) || !state.isValid())
            continue;
        result.push_back({ std::move(state) });
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return compareDisplayNames(a.state, b.state) < 0; });
    return result;
}

} // namespace

std::vector<ExternalPluginChoice> effectPluginChoices(const juce::Array<juce::PluginDescription>& known,
                                                      const juce::StringArray& disabledIdentifiers)
{
    return choices(known, disabledIdentifiers, isEffectPluginDescription);
}

std::vector<ExternalPluginChoice> instrumentPluginChoices(const juce::Array<juce::PluginDescription>& known,
                                                          const juce::StringArray& disabledIdentifiers)
{
    return choices(known, disabledIdentifiers, isInstrumentPluginDescription);
}

std::vector<ExternalPluginListItem> scannedPluginList(const juce::Array<juce::PluginDescription>& known,
                                                      const juce::StringArray& disabledIdentifiers)
{
    std::vector<ExternalPluginListItem> result;
    for (const auto& description : known)
    {
        if (!isUsablePluginDescription(description))
            continue;
        auto state = stateFromDescription(description);
        if (!state.isValid())
            continue;
        // Worked out before the next statement moves the state away.
        const bool enabled = !isDisabled(state, disabledIdentifiers);
        result.push_back({ std::move(state), enabled });
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        // Plug-ins with the same name, such as one installed in two formats, are ordered by format
        // name.
        if (const int byName = compareDisplayNames(a.state, b.state); byName != 0)
            return byName < 0;
        return juce::String::fromUTF8(a.state.formatName.c_str())
                   .compareNatural(juce::String::fromUTF8(b.state.formatName.c_str()), false)
            < 0;
    });
    return result;
}

} // namespace nolk::desktop
