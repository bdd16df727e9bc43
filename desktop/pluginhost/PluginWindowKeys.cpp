/*
 * Decides what a key pressed in a plug-in window does by asking either the play override or the
 * shortcuts.
 */
#include "desktop/pluginhost/PluginWindowKeys.h"

namespace nolk::desktop
{

std::optional<bool> pluginWindowKeyResult(const juce::KeyPress& key, const std::function<bool()>& transportPlayOverride,
                                          const std::function<bool(const juce::KeyPress&)>& shortcutPressed)
{
    // The override's false is returned as an answer, which differs from nullopt, so a refused
    // Space does not look unhandled.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! key.getModifiers().isAnyModifierKeyDown())
        return transportPlayOverride ? transportPlayOverride() : false;
    if (shortcutPressed && shortcutPressed(key))
        return true;
    return std::nullopt;
}

} // namespace nolk::desktop
