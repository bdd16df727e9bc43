#pragma once

// The default theme's accent as screenshots of the running application show it.
#include <juce_core/juce_core.h>

namespace nolk::test
{

constexpr juce::uint32 applicationAccentColour = 0xFF22D3C5u;

} // namespace nolk::test
