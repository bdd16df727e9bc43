/*
 * Sorts plug-in descriptions into instruments and effects by flag, channel counts and category
 * words, and copies a description into the form a project stores. The effect test gives way to the
 * instrument test, so no description is both.
 */
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"

namespace nolk::desktop
{

bool pluginCategoryContains(const juce::PluginDescription& description, const juce::String& word)
{
    return description.category.toLowerCase().contains(word.toLowerCase());
}

bool isInstrumentPluginDescription(const juce::PluginDescription& description)
{
    return description.isInstrument || pluginCategoryContains(description, "instrument")
        || pluginCategoryContains(description, "synth");
}

bool isEffectPluginDescription(const juce::PluginDescription& description)
{
    // A synth with a side-chain input has audio in and out, and would pass the channel test below
    // as an effect.
    if (isInstrumentPluginDescription(description))
        return false;
    return (description.numInputChannels > 0 && description.numOutputChannels > 0)
        || pluginCategoryContains(description, "fx") || pluginCategoryContains(description, "effect");
}

bool isUsablePluginDescription(const juce::PluginDescription& description)
{
    // The output test lets in what neither rule claims: 0 inputs, 2 outputs and the category
    // "Generator" is no effect and no instrument, yet usable.
    return isEffectPluginDescription(description) || isInstrumentPluginDescription(description)
        || description.numOutputChannels > 0;
}

domain::ExternalPluginInsertState stateFromDescription(const juce::PluginDescription& description)
{
    domain::ExternalPluginInsertState state;
    state.name = description.name.toStdString();
    state.descriptiveName = description.descriptiveName.toStdString();
    state.formatName = description.pluginFormatName.toStdString();
    state.identifier = description.createIdentifierString().toStdString();
    state.fileOrIdentifier = description.fileOrIdentifier.toStdString();
    state.manufacturerName = description.manufacturerName.toStdString();
    state.category = description.category.toStdString();
    state.version = description.version.toStdString();
    state.padNoteMidi = 60;
    state.uniqueId = description.uniqueId;
    state.deprecatedUid = description.deprecatedUid;
    return state;
}

juce::String pluginDisplayName(const domain::ExternalPluginInsertState& state)
{
    // The state holds UTF-8 bytes, so they go through fromUTF8; the plain juce::String constructor
    // expects ASCII.
    return juce::String::fromUTF8(state.descriptiveName.empty() ? state.name.c_str() : state.descriptiveName.c_str());
}

} // namespace nolk::desktop
