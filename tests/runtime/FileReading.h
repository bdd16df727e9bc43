#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::runtime::test
{
// A file's whole content as bytes; empty when it cannot be read.
inline std::string readFile(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}
} // namespace nolk::runtime::test
