// One timeline item erased as the timeline's ERASE tool does it.
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/catalogue/TimelineItemAddressSchema.h"
#include "mcp/tools/McpTimelineItemHandlers.h"

namespace nolk::mcp
{

void registerTimelineEraseTool(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_erase_timeline_item", "Erase Timeline Item",
                  "Erase one desktop DAW timeline item, matching the ERASE tool behavior from the timeline UI. kind "
                  "must be sequence_block, pad_clip, audio_clip, or midi_clip.",
                  timelineItemAddressSchema(catalogue), changesState,
                  handlers::eraseTimelineItem(catalogue.service));
}

} // namespace nolk::mcp
