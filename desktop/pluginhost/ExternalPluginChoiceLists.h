#pragma once

#include "desktop/pluginhost/ExternalPluginChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace nolk::desktop
{

// The lists the rest of the application sees instead of the known descriptions. Entries whose
// state is not valid (no name, format or identifier) are left out of every list. The disabled
// identifiers are compared with each entry's trimmed identifier, exactly.

// Enabled effects, by display name (natural order, ignoring case).
std::vector<ExternalPluginChoice> effectPluginChoices(const juce::Array<juce::PluginDescription>& known,
                                                      const juce::StringArray& disabledIdentifiers);

// Enabled instruments, ordered as the effects.
std::vector<ExternalPluginChoice> instrumentPluginChoices(const juce::Array<juce::PluginDescription>& known,
                                                          const juce::StringArray& disabledIdentifiers);

// Every usable plug-in, disabled ones included, by display name and then by format name.
std::vector<ExternalPluginListItem> scannedPluginList(const juce::Array<juce::PluginDescription>& known,
                                                      const juce::StringArray& disabledIdentifiers);

} // namespace nolk::desktop
