#pragma once

#include "ui/pages/DesktopPages.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::desktop
{

// How a lower-workspace page is stored in the settings: its title in lower case, except POOL,
// which is stored as "song". A value outside the eight pages is written as "pads".
juce::String pageId(Page page);

// Reads a stored page id back, ignoring case and surrounding blanks; "pool" and "song" both
// name POOL. No value for a text that names no page.
std::optional<Page> pageFromId(const juce::String& id);

} // namespace nolk::desktop
