#pragma once

#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "desktop/pluginhost/PluginQuarantineEntry.h"
#include "desktop/settings/SettingsVstPluginListItem.h"

#include <vector>

namespace nolk::desktop
{

// The detail line of a scanned plug-in: maker, category and file name joined with " / ".
juce::String settingsVstPluginDetailLine(const domain::ExternalPluginInsertState& state);

// The VST page's plug-in rows: every scanned plug-in in the host's order, then each quarantined
// candidate the list does not hold (a scan crash is never listed), named after its file. A
// quarantined plug-in is marked and its detail line says why ("QUARANTINED: PROBE TIMEOUT").
std::vector<SettingsVstPluginListItem> settingsVstPluginItems(const std::vector<ExternalPluginListItem>& scanned,
                                                              const std::vector<PluginQuarantineEntry>& quarantined);

} // namespace nolk::desktop
