#include "project/library/ProjectTextFile.h"

#include "project/json/JsonDocumentText.h"

namespace nolk::project
{

std::string readProjectTextFile(const juce::File& file)
{
    juce::FileInputStream input(file);

    if (! input.openedOk() || input.getTotalLength() > static_cast<juce::int64>(JsonParseLimits {}.maximumBytes))
        return {};

    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock(bytes);
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

} // namespace nolk::project
