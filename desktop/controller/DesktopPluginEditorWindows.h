#pragma once

#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "domain/ExternalPluginInsertState.h"

#include <functional>
#include <string>

namespace nolk::desktop
{

// The windows that show hosted plug-ins' own editors. The space bar in such a window calls
// `onSpaceKey` (the transport's play toggle); an insert's window shows its bypass state and
// calls `onBypass` with the new state, which answers whether the change was applied.
class DesktopPluginEditorWindows
{
public:
    virtual ~DesktopPluginEditorWindows() = default;

    virtual ExternalPluginLoadResult showEditorForInstrument(const std::string& slotKey,
                                                             const domain::ExternalPluginInsertState& state,
                                                             std::function<bool()> onSpaceKey)
        = 0;
    virtual ExternalPluginLoadResult showEditorForEffectId(const std::string& effectId,
                                                           const domain::ExternalPluginInsertState& state,
                                                           bool bypassed, std::function<bool(bool)> onBypass,
                                                           std::function<bool()> onSpaceKey)
        = 0;
};

} // namespace nolk::desktop
