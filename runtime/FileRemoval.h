#pragma once

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// Deletes the file when there is one; an empty path or a missing file is no error.
inline void deleteFileIfPresent(const juce::File& file)
{
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        file.deleteFile();
}

} // namespace nolk::runtime
