#pragma once

// Runtime problems the plug-in host reports: an insert's own problem card when the report names
// a hosted insert of the project, else a generic card (an instrument, or an insert already gone).
#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "domain/InsertEffectState.h"
#include "domain/ProjectModel.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace nolk::desktop
{

// The first hosted-plug-in insert with that id: send A, send B, master, each group (its chain,
// then its pads'), then the audio tracks. Null when there is none.
const domain::InsertEffectState* findExternalInsertEffectById(const domain::ProjectModel& project,
                                                              const std::string& effectId);

struct DesktopExternalPluginProblemPorts
{
    std::function<const domain::ProjectModel&()> project;
    std::function<void(const domain::InsertEffectState&, const ExternalPluginLoadResult&)> showInsertProblem;
    std::function<void(const juce::String& caption, const juce::String& heading, const juce::String& message)>
        showProblemOverlay;
};

void handleExternalPluginRuntimeProblem(const DesktopExternalPluginProblemPorts& ports, const std::string& effectId,
                                        const ExternalPluginLoadResult& result);

} // namespace nolk::desktop
