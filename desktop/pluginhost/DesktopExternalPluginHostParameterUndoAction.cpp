/*
 * Writes the parameter values of one undo step back into a hosted plug-in, or forward again on
 * redo, through one shared routine that carries on after a failed write.
 */
#include "desktop/pluginhost/DesktopExternalPluginHostParameterUndoAction.h"

namespace nolk::desktop
{

DesktopExternalPluginHost::Impl::ParameterUndoAction::ParameterUndoAction(
    Impl& owner, const std::vector<ExternalPluginParameterUndoMonitor::ReadyChange>& settled)
    : host(owner)
{
    changes.reserve(settled.size());
    for (const auto& each : settled)
        changes.push_back({ each.locator, juce::jlimit(0.0f, 1.0f, each.oldValue),
                            juce::jlimit(0.0f, 1.0f, each.newValue) });
}

bool DesktopExternalPluginHost::Impl::ParameterUndoAction::perform()
{
    // Used up by the first call; the next perform(), a redo, writes the values.
    if (skipNextPerform)
    {
        skipNextPerform = false;
        return true;
    }
    return apply(true);
}

bool DesktopExternalPluginHost::Impl::ParameterUndoAction::undo()
{
    return apply(false);
}

// One unit for each value kept: three changes count as 6.
int DesktopExternalPluginHost::Impl::ParameterUndoAction::getSizeInUnits()
{
    return 2 * static_cast<int>(changes.size());
}

bool DesktopExternalPluginHost::Impl::ParameterUndoAction::apply(bool redo)
{
    bool wrote = false;
    const auto write = [&](const Change& change) {
        // The call stands left of the || on purpose: the other way round, the first success would
        // skip the remaining writes.
        wrote = host.applyParameterUndoValue(change.locator, redo ? change.newValue : change.oldValue) || wrote;
    };
    if (redo)
        for (const auto& change : changes)
            write(change);
    else
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            write(*change);
    return wrote;
}

} // namespace nolk::desktop
