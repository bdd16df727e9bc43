#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace nolk::desktop
{

// How a plug-in window answers a key: Space without modifiers is the transport override's
// alone (false without one) and never reaches the shortcuts; any other key handled by the
// shortcuts gives true. Nothing means the key was not handled and the caller may fall back.
std::optional<bool> pluginWindowKeyResult(const juce::KeyPress& key, const std::function<bool()>& transportPlayOverride,
                                          const std::function<bool(const juce::KeyPress&)>& shortcutPressed);

} // namespace nolk::desktop
