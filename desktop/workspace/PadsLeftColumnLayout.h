#pragma once

#include "ui/pads/PadsWorkspaceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// The pages that embed a pads page beside their own editor show only its left column (group
// tabs, grid and mode buttons): the page is laid out over the whole `area` (in the clip's
// parent) as if it were alone, and the clip, its parent, takes just the column.
void layoutPadsLeftColumn(juce::Component& clip, ui::PadsWorkspaceComponent& page, juce::Rectangle<int> area);

} // namespace nolk::desktop
