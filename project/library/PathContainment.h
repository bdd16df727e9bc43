#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// True when `path`, with every symbolic link on the way resolved, stays inside `root` (or is
// the root). A missing path is judged by the nearest folder above it that exists; a dangling
// link is never inside. A root that does not exist holds nothing that could lead out, so
// any path below it counts as inside.
bool staysInside(const juce::File& root, const juce::File& path);

} // namespace nolk::project
