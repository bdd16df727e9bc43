/*
 * Reads the project document with the parser's own size cap, so both limits change together; a
 * read that yields nothing becomes an empty string.
 */
#include "project/library/ProjectTextFile.h"

#include "platform/CheckedInputFile.h"
#include "project/json/JsonDocumentText.h"

namespace nolk::project
{

std::string readProjectTextFile(const juce::File& file)
{
    return platform::readCheckedFile(file, largestReadableProjectTextBytes()).value_or(std::string());
}

std::size_t largestReadableProjectTextBytes() noexcept
{
    return JsonParseLimits {}.maximumBytes;
}

} // namespace nolk::project
