/*
 * Builds JSON-style answers for MCP calls about the colour palette, the pad inversion switch and
 * the workspace window, and passes requested changes on through the ports. The class keeps no
 * state besides those ports, so each answer is built from what they return at that moment. A
 * setter checks or clamps its input where needed, calls the port that makes the change, and then
 * reuses the matching state method for its answer. Names that match nothing are refused before a
 * changing port is called.
 */
#include "desktop/controller/mcp/DesktopUiWorkspaceMcp.h"

#include "desktop/controller/mcp/DesktopMcpResults.h"
#include "mcp/McpJson.h"

#include <array>

namespace nolk::desktop
{

namespace
{
// The juce::var takes shared ownership of the new DynamicObject by reference counting, so nothing
// here deletes it.
juce::var boundsVar(juce::Rectangle<int> bounds)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("x", bounds.getX());
    object->setProperty("y", bounds.getY());
    object->setProperty("width", bounds.getWidth());
    object->setProperty("height", bounds.getHeight());
    return juce::var(object);
}

// Sets which presets the palette answer lists and in what order. A preset left out here could
// still be reported as active, but no entry would then be marked active. The "expected" text of
// the setter's error is written by hand and has to be kept in step.
constexpr std::array<ui::ThemePalettePreset, 4> presetsInOrder { ui::ThemePalettePreset::dark,
                                                                 ui::ThemePalettePreset::light,
                                                                 ui::ThemePalettePreset::dark2,
                                                                 ui::ThemePalettePreset::light2 };
} // namespace

// The methods call the ports without testing them, and an empty std::function throws when called,
// so the owner has to set every port that is used.
DesktopUiWorkspaceMcp::DesktopUiWorkspaceMcp(Ports portsToUse) : ports(std::move(portsToUse)) {}

juce::var DesktopUiWorkspaceMcp::uiThemePaletteStateForMcp() const
{
    // Read once, so that the top-level id and the entries' "active" flags describe the same
    // preset.
    const auto active = ports.activePreset();
    auto* object = new juce::DynamicObject();
    object->setProperty("ok", true);
    object->setProperty("activePreset", ui::themePalettePresetId(active));
    object->setProperty("activePresetLabel", ui::themePalettePresetLabel(active));
    juce::Array<juce::var> presets;
    for (const auto preset : presetsInOrder)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty("id", ui::themePalettePresetId(preset));
        entry->setProperty("label", ui::themePalettePresetLabel(preset));
        entry->setProperty("active", preset == active);
        presets.add(juce::var(entry));
    }
    object->setProperty("presets", presets);
    return juce::var(object);
}

juce::var DesktopUiWorkspaceMcp::setThemePalettePresetFromMcp(const juce::String& presetId)
{
    // Only a starting value for the lookup to overwrite; when the id is unknown the method returns
    // before using it.
    auto preset = ui::ThemePalettePreset::dark;
    if (!ui::themePalettePresetFromId(presetId, preset))
    {
        return mcp::json::object({ { "ok", false },
                                   { "error", "Unknown UI theme palette preset: " + presetId },
                                   { "expected", "dark, light, dark2, or light2" } });
    }
    // Whole palettes are compared, not preset ids, so the change flag tells whether the colours
    // differ after the step.
    const auto before = ports.palette();
    ports.recordPalettePreset(preset);
    return detail::withChanged(uiThemePaletteStateForMcp(), !(ports.palette() == before));
}

juce::var DesktopUiWorkspaceMcp::uiInvertPadsStateForMcp() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty("ok", true);
    object->setProperty("enabled", ports.invertPads());
    return juce::var(object);
}

juce::var DesktopUiWorkspaceMcp::setInvertPadsFromMcp(bool enabled)
{
    // The stored switch is read before and after the step, so asking for true when it is already
    // true reports no change.
    const auto before = ports.invertPads();
    ports.recordInvertPads(enabled);
    return detail::withChanged(uiInvertPadsStateForMcp(), ports.invertPads() != before);
}

juce::var DesktopUiWorkspaceMcp::workspaceWindowStateForMcp() const
{
    const auto state = ports.workspaceState();
    auto* object = new juce::DynamicObject();
    object->setProperty("ok", true);
    // Widened to a signed 64-bit value because juce::var has no unsigned type; 3000000000 would
    // not fit its 32-bit int.
    object->setProperty("modelGeneration", static_cast<juce::int64>(ports.modelGeneration()));
    object->setProperty("detached", state.detached);
    object->setProperty("attached", !state.detached);
    object->setProperty("collapsed", state.collapsed);
    object->setProperty("embeddedPage", pageId(state.embeddedPage));
    // The state's left and right pages are reported as top and bottom, the same pairing
    // workspacePaneFromId accepts.
    object->setProperty("topPage", pageId(state.leftPage));
    object->setProperty("bottomPage", pageId(state.rightPage));
    object->setProperty("splitRatio", state.splitRatio);
    object->setProperty("detachedWindowVisible", ports.detachedWindowVisible());
    object->setProperty("detachedBounds", boundsVar(state.detachedBounds));
    return juce::var(object);
}

std::optional<DesktopWorkspacePane> DesktopUiWorkspaceMcp::workspacePaneFromId(const juce::String& id)
{
    const auto text = id.trim().toLowerCase();
    if (text == "left" || text == "top")
        return DesktopWorkspacePane::top;
    if (text == "right" || text == "bottom")
        return DesktopWorkspacePane::bottom;
    return std::nullopt;
}

juce::var DesktopUiWorkspaceMcp::setWorkspacePanePageFromMcp(const juce::String& pane, const juce::String& page)
{
    const auto chosenPane = workspacePaneFromId(pane);
    const auto chosenPage = pageFromId(page);
    // Both names are resolved before the port is called, so one bad name leaves both panes as they
    // were.
    if (!chosenPane || !chosenPage)
    {
        return mcp::json::object({ { "ok", false }, { "error", "Unknown workspace pane or page" } });
    }
    ports.setPanePage(*chosenPane, *chosenPage);
    return workspaceWindowStateForMcp();
}

juce::var DesktopUiWorkspaceMcp::setDetachedWorkspaceSplitRatioFromMcp(float ratio)
{
    const auto before = ports.workspaceState();
    // Starts from a copy of the whole state so that only the split ratio differs when it is
    // applied.
    auto after = before;
    after.splitRatio = clampedWorkspaceSplitRatio(ratio);
    ports.applyWorkspaceState(after);
    // The state is read again after applying, so the undo step holds what really took effect. The
    // "before" copy has to be taken ahead of the apply call, or the step would have nothing to go
    // back to.
    ports.recordWorkspaceStateChange(before, ports.workspaceState(), "Change detached workspace split");
    return workspaceWindowStateForMcp();
}

} // namespace nolk::desktop
