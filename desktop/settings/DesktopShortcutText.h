#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// The key press as the key that was pressed: under Ctrl, X11 turns the main row's 8 (and "?")
// into the DEL character, which the framework then hands on as the key code; every shortcut is
// matched by key, so that character becomes its key again. Any other key press is returned as
// it is.
juce::KeyPress desktopKeyPressByKey(const juce::KeyPress& key);

// The key of a key press alone as a shortcut text's key name: "SPACE", "TAB", the arrows,
// "HOME", "END", "PAGE UP", "PAGE DOWN", "F1".."F12", or one printable ASCII character (letters
// upper-cased), named by key (see desktopKeyPressByKey). Empty for a key without a name (Return, Escape, Backspace, Delete, F13 ...).
juce::String desktopShortcutKeyName(const juce::KeyPress& key);

// The key press as a shortcut text: "CMND/CTRL" (else "CTRL"), "ALT", "SHIFT" and the key name,
// joined with "+". SHIFT is left out of "+", which needs it to be typed. Empty when the key has
// no name.
juce::String desktopShortcutTextForKey(const juce::KeyPress& key);

} // namespace nolk::desktop
