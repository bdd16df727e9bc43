#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// Shows a top-level window placed with setBounds, its first frame painted while it is still
// hidden. On X11 the framework sends the window's bounds to the server once more when it first
// paints, from what it last knew of them: a move made by someone else between the window's
// appearance and that paint (a window manager's placement, a script, the user) was undone and
// never reported. Painted before it appears, that repeat reaches the server before anyone can
// see the window to move it.
void showWithFirstFramePainted(juce::Component& window);

} // namespace nolk::desktop
