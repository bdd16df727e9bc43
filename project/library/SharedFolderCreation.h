#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// Creates a folder (and its parents) that other operations may be creating at the same moment,
// such as the project library while two imports arrive at once. The toolkit's own creation fails
// when another thread makes a folder between its check and its mkdir; here that counts as done.
bool createSharedFolder(const juce::File& folder);

} // namespace nolk::project
