#pragma once

// A song timeline item named by its kind and id, as the move, delete and erase tools take it.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"

namespace nolk::mcp
{

inline juce::var timelineItemIdSchema()
{
    return integerSchema(1, maxToolInteger, "Timeline item id from timelineItems");
}

// {"kind", "itemId", "expectedGeneration"}, the first two required; "kind" is the catalogue's one
// shared value, placed by reference.
inline juce::var timelineItemAddressSchema(const McpToolCatalogue& catalogue)
{
    return objectSchema(json::object({ { "kind", catalogue.timelineItemKindSchema },
                                       { "itemId", timelineItemIdSchema() },
                                       { "expectedGeneration", expectedGenerationSchema() } }),
                        { "kind", "itemId" });
}

} // namespace nolk::mcp
