/*
 * Passes requests for plug-in editor windows on to the plug-in host and hands its load results
 * back unchanged. It keeps no window state itself; after the project changes, it pushes the stored
 * bypass flags to the host again.
 */
#include "desktop/controller/DesktopHostedPluginEditorWindows.h"

#include "desktop/controller/DesktopExternalPluginEffectIds.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"

namespace nolk::desktop
{

DesktopHostedPluginEditorWindows::DesktopHostedPluginEditorWindows(DesktopExternalPluginHost& pluginHost)
    : host(pluginHost)
{
}

ExternalPluginLoadResult DesktopHostedPluginEditorWindows::showEditorForInstrument(
    const std::string& slotKey, const domain::ExternalPluginInsertState& state, std::function<bool()> onSpaceKey)
{
    return host.showEditorForInstrument(slotKey, state, std::move(onSpaceKey));
}

ExternalPluginLoadResult DesktopHostedPluginEditorWindows::showEditorForEffectId(
    const std::string& effectId, const domain::ExternalPluginInsertState& state, bool bypassed,
    std::function<bool(bool)> onBypass, std::function<bool()> onSpaceKey)
{
    return host.showEditorForEffectId(effectId, state, bypassed, std::move(onBypass), std::move(onSpaceKey));
}

// Walks the project's external inserts and hands each id and flag to the host without first asking
// whether that insert's window is open.
void DesktopHostedPluginEditorWindows::showBypassStates(const domain::ProjectModel& project)
{
    forEachExternalPluginInsert(project, [this](const domain::InsertEffectState& insert) {
        host.setOpenEditorBypassed(insert.id, insert.bypassed);
    });
}

} // namespace nolk::desktop
