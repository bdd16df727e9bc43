#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nolk::desktop
{

// How the host classifies a known plug-in description. The choice lists and the acceptance of
// scan results use the same rules, so a plug-in a scan accepts is one a list can offer.

// Whether the category contains the word, ignoring case.
bool pluginCategoryContains(const juce::PluginDescription& description, const juce::String& word);

// The instrument flag, or "instrument" or "synth" in the category.
bool isInstrumentPluginDescription(const juce::PluginDescription& description);

// Never an instrument; audio in and out, or "fx" or "effect" in the category.
bool isEffectPluginDescription(const juce::PluginDescription& description);

// An effect, an instrument, or anything with outputs.
bool isUsablePluginDescription(const juce::PluginDescription& description);

// The description in the form a project stores it: identity fields filled, no saved state, no
// shared instance id, pad note 60. The identifier is the description's identifier string,
// untrimmed.
domain::ExternalPluginInsertState stateFromDescription(const juce::PluginDescription& description);

// The descriptive name when not empty, else the name.
juce::String pluginDisplayName(const domain::ExternalPluginInsertState& state);

} // namespace nolk::desktop
