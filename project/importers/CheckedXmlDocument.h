#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nolk::project
{

class ForeignImportBudget;

// Nesting deeper than this is no document an application of ours writes; the framework's
// parser recurses once per level.
inline constexpr int maximumXmlNesting = 32;

// The whole content of a regular file of at most `maximumBytes` bytes, counted against the
// import's budget; nothing when it is larger, cannot be read whole or passes the budget.
std::optional<std::string> readCappedFile(const juce::File& file, std::int64_t maximumBytes,
                                          ForeignImportBudget& budget);

// The root element of an XML text from outside, or null when the text is not one complete,
// well-nested UTF-8 document, nests elements deeper than `maximumNesting`, or carries a
// document type declaration (whose entities the framework's parser would expand, and read
// from disk). The checks run on the raw text before the framework's parser sees it; the text
// is released once the parser has its own copy.
std::unique_ptr<juce::XmlElement> parseCheckedXml(std::string text, int maximumNesting = maximumXmlNesting);

} // namespace nolk::project
