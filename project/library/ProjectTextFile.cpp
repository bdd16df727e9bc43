#include "project/library/ProjectTextFile.h"

#include "platform/CheckedInputFile.h"
#include "project/json/JsonDocumentText.h"

namespace nolk::project
{

std::string readProjectTextFile(const juce::File& file)
{
    return platform::readCheckedFile(file, JsonParseLimits {}.maximumBytes).value_or(std::string());
}

} // namespace nolk::project
