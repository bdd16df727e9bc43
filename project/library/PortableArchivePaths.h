#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// An archive path a package may hold: manifest.json, project.json, or a path below assets/,
// previews/ or renders/, with no "..", no backslash and no leading separator. Exact, case
// included.
bool isSafeArchivePath(const juce::String& path);

} // namespace nolk::project
