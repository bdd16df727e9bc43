#pragma once

#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include <vector>

namespace nolk::desktop
{

// One undo step of parameter changes made inside one hosted plug-in's own editor. Recorded
// after the fact: its first perform() leaves the plug-in alone, since the values are already
// there. Undo and redo find the plug-in again by effect id, so they also reach an instance that
// was created anew under the same id; the host must outlive the step.
class DesktopExternalPluginHost::Impl::ParameterUndoAction final : public juce::UndoableAction
{
public:
    struct Change
    {
        PluginParameterLocator locator;
        float oldValue { 0.0f };
        float newValue { 0.0f };
    };

    // Both values of each change are clamped to 0..1.
    ParameterUndoAction(Impl& host, const std::vector<ExternalPluginParameterUndoMonitor::ReadyChange>& changes);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    const std::vector<Change>& getChanges() const noexcept { return changes; }

private:
    // Redo writes the new values in the order they settled; undo writes the old ones in reverse
    // order, so a parameter changed twice in one step ends where it stood before the step.
    // True when at least one value was written.
    bool apply(bool redo);

    Impl& host;
    std::vector<Change> changes;
    bool skipNextPerform { true };
};

} // namespace nolk::desktop
