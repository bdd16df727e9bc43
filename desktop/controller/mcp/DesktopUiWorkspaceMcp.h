#pragma once

// The colour palette, INVERT PADS and the workspace window layout as MCP tools read and change
// them, through the same undoable paths as the UI. Answers read the state after the change,
// so an agent sees the result of its own call. Message thread only.
#include "desktop/controller/DesktopWorkspaceWindowState.h"
#include "desktop/shell/DesktopDetachedWorkspaceComponent.h"
#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemePalettePreset.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace nolk::desktop
{

class DesktopUiWorkspaceMcp
{
public:
    struct Ports
    {
        std::function<ui::ThemePalettePreset()> activePreset;
        std::function<ui::ThemePalette()> palette;
        std::function<void(ui::ThemePalettePreset)> recordPalettePreset;
        // The stored "desktop.ui.invertPads" (false without settings).
        std::function<bool()> invertPads;
        std::function<void(bool)> recordInvertPads;
        std::function<DesktopWorkspaceWindowState()> workspaceState;
        std::function<bool()> detachedWindowVisible;
        std::function<std::uint32_t()> modelGeneration;
        std::function<void(DesktopWorkspacePane, Page)> setPanePage;
        std::function<void(const DesktopWorkspaceWindowState&)> applyWorkspaceState;
        std::function<void(const DesktopWorkspaceWindowState& before, const DesktopWorkspaceWindowState& after,
                           const juce::String& stepName)>
            recordWorkspaceStateChange;
    };

    explicit DesktopUiWorkspaceMcp(Ports ports);

    juce::var uiThemePaletteStateForMcp() const;
    juce::var setThemePalettePresetFromMcp(const juce::String& presetId);
    juce::var uiInvertPadsStateForMcp() const;
    juce::var setInvertPadsFromMcp(bool enabled);
    juce::var workspaceWindowStateForMcp() const;
    juce::var setWorkspacePanePageFromMcp(const juce::String& pane, const juce::String& page);
    juce::var setDetachedWorkspaceSplitRatioFromMcp(float ratio);

    // "left"/"top" and "right"/"bottom", trimmed, any case.
    static std::optional<DesktopWorkspacePane> workspacePaneFromId(const juce::String& id);

private:
    Ports ports;
};

} // namespace nolk::desktop
