// Pattern clips and sequence blocks placed on the song timeline, each under its older SONG name
// and its newer timeline name, and one timeline item moved or deleted.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/catalogue/TimelineItemAddressSchema.h"
#include "mcp/tools/McpTimelineItemHandlers.h"

namespace nolk::mcp
{
namespace
{
// The two names of a pair differ only in how they describe the start tick.
juce::var patternClipsSchema(const char* startTickDescription)
{
    // Only patternId is in the required list, so a call holding just patternId 3 fits the schema:
    // one clip set is created and it goes to the end of the arrangement. A timelineStartTick of 0
    // is a real position, the very start of the timeline, and must stay distinct from leaving the
    // argument out.
    return objectSchema(
        json::object({ { "patternId",
                         integerSchema(1, maxToolInteger, "Pattern id from nolk_get_project_state.patterns") },
                       { "repeatCount", integerSchema(1, 64, "Number of repeated clip sets to create; default 1") },
                       { "timelineStartTick", integerSchema(0, maxToolInteger, startTickDescription) },
                       { "expectedGeneration", expectedGenerationSchema() } }),
        { "patternId" });
}

// Has the same shape as patternClipsSchema, but the source is chosen by a sequence number from 1
// to 99 instead of an id that may run up to maxToolInteger.
juce::var sequenceBlockSchema(const char* startTickDescription)
{
    return objectSchema(
        json::object(
            { { "sequenceNumber", integerSchema(1, 99, "Sequence number from nolk_get_project_state.sequences") },
              { "repeatCount", integerSchema(1, 64, "Number of repeated blocks to create; default 1") },
              { "timelineStartTick", integerSchema(0, maxToolInteger, startTickDescription) },
              { "expectedGeneration", expectedGenerationSchema() } }),
        { "sequenceNumber" });
}
} // namespace

// The handlers are built here, at registration, from catalogue.service. Both names of a pair use
// the same schema builder and the same handler factory, so a change to either reaches the older
// and the newer name together; only the title and the wording differ between them.
void registerTimelinePlacementTools(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_song_add_pattern_block", "Add Pattern Clips To Song",
                  "Create one or more detached pattern clips on the desktop SONG timeline. If timelineStartTick is "
                  "provided, the first clip set is placed exactly there and repeats follow sequentially. If "
                  "omitted, clips are appended to the end of the full DAW arrangement. Undoable as a project edit "
                  "and activates SONG.",
                  patternClipsSchema("Exact SONG timeline start tick for the first clip set"), changesState, handlers::songAddPatternBlock(catalogue.service));
    // This name adds no behaviour of its own. Its description steers an agent away from the older
    // name, which stays registered above and still works.
    catalogue.add("nolk_timeline_create_pattern_clips", "Timeline Create Pattern Clips",
                  "Create detached pattern clips on the desktop DAW timeline. Prefer this over the legacy "
                  "nolk_song_add_pattern_block name.",
                  patternClipsSchema("Exact timeline start tick for the first clip set"), changesState, handlers::songAddPatternBlock(catalogue.service));
    // The source sequence must exist before this call, so an empty project needs
    // nolk_create_sequence, then nolk_sequence_assign_pattern, then this tool. The description
    // spells that order out because an empty sequences list leaves the caller no valid
    // sequenceNumber to send.
    catalogue.add("nolk_song_add_sequence_block", "Add Sequence Block To Song",
                  "Create one or more optional sequence-block timeline items from a sequence. If timelineStartTick "
                  "is provided, the first block is placed exactly there and repeats follow sequentially. If "
                  "omitted, blocks are appended to the end of the full DAW arrangement. If "
                  "nolk_get_project_state.sequences is empty, call nolk_create_sequence and "
                  "nolk_sequence_assign_pattern first; this tool does not auto-create the source sequence. Undoable "
                  "as a project edit and activates SONG.",
                  sequenceBlockSchema("Exact SONG timeline start tick for the first block"), changesState, handlers::songAddSequenceBlock(catalogue.service));
    // Takes repeatCount like its older twin, so one call can still create up to 64 blocks although
    // the description speaks of a single item.
    catalogue.add("nolk_timeline_create_sequence_block", "Timeline Create Sequence Block",
                  "Create an optional sequence-block timeline item from a sequence. Desktop timeline playback does "
                  "not require sequence blocks.",
                  sequenceBlockSchema("Exact timeline start tick for the first block"), changesState, handlers::songAddSequenceBlock(catalogue.service));
    // A move needs the item's address and its new start tick, so those three are required. The
    // lane applies to audio clips alone; the schema does not tie it to kind, and that condition is
    // carried by the description text. The list of kinds comes from the catalogue, but the
    // sentence naming them is written by hand here and in the delete tool, so a new kind means
    // editing both texts.
    catalogue.add(
        "nolk_timeline_move_item", "Timeline Move Item",
        "Move one desktop DAW timeline item. kind must be sequence_block, pad_clip, audio_clip, or midi_clip. For "
        "audio clips, destinationAudioLaneId may move the clip to another audio lane.",
        objectSchema(json::object({ { "kind", catalogue.timelineItemKindSchema },
                                    { "itemId", timelineItemIdSchema() },
                                    { "timelineStartTick",
                                      integerSchema(0, maxToolInteger, "New timeline start tick") },
                                    { "destinationAudioLaneId",
                                      integerSchema(1, maxToolInteger,
                                                    "Optional destination audio lane for audio_clip") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "kind", "itemId", "timelineStartTick" }),
        changesState, handlers::moveTimelineItem(catalogue.service));
    // Deleting needs nothing beyond the item's address, so the shared address schema is enough and
    // no tick or lane is declared.
    catalogue.add("nolk_timeline_delete_item", "Timeline Delete Item",
                  "Delete one desktop DAW timeline item. kind must be sequence_block, pad_clip, audio_clip, or "
                  "midi_clip.",
                  timelineItemAddressSchema(catalogue), changesState, handlers::deleteTimelineItem(catalogue.service));
}

} // namespace nolk::mcp
