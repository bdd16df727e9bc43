#pragma once

#include "desktop/controller/DesktopPluginEditorWindows.h"

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::desktop
{

class DesktopExternalPluginHost;

// The controller's plug-in editor windows, opened by the application's plug-in host. Message
// thread; the host must outlive it.
class DesktopHostedPluginEditorWindows final : public DesktopPluginEditorWindows
{
public:
    explicit DesktopHostedPluginEditorWindows(DesktopExternalPluginHost& host);

    ExternalPluginLoadResult showEditorForInstrument(const std::string& slotKey,
                                                     const domain::ExternalPluginInsertState& state,
                                                     std::function<bool()> onSpaceKey) override;
    ExternalPluginLoadResult showEditorForEffectId(const std::string& effectId,
                                                   const domain::ExternalPluginInsertState& state, bool bypassed,
                                                   std::function<bool(bool)> onBypass,
                                                   std::function<bool()> onSpaceKey) override;

    // After an undo or redo: every open insert window shows its insert's bypass flag again.
    void showBypassStates(const domain::ProjectModel& project);

private:
    DesktopExternalPluginHost& host;
};

} // namespace nolk::desktop
