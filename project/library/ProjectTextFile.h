#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace nolk::project
{

// A package's project.json as stored. A file above the parser's size cap, or one that is no
// regular file (a FIFO, a device), is not read at all: it comes back as no text, which the
// serializer refuses as it would refuse the text itself.
std::string readProjectTextFile(const juce::File& file);

// The most bytes a project.json may hold and still be read.
std::size_t largestReadableProjectTextBytes() noexcept;

} // namespace nolk::project
