#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace nolk::desktop
{

// The key press of a shortcut text such as "CMND/CTRL+SHIFT+S": words joined by
// "+", in any case and with blanks around them. "CMND/CTRL" is the Ctrl key
// here. None for an empty text or a key this menu cannot map (F13, "+").
std::optional<juce::KeyPress> menuKeyPressForShortcutText(const juce::String& shortcutText);

} // namespace nolk::desktop
