// Audio files imported from disk onto the song timeline: one file onto an existing or new track,
// several files onto new tracks, and the timeline-named alias of the one-file import.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpTimelineAudioImportHandlers.h"

namespace nolk::mcp
{
namespace
{
// Adds three tools that put audio files from disk on the song timeline: two that take one file and
// one that takes a list. The one-file tools share a schema with an optional destination, while the
// list tool has its own, as it creates a track for each file. All of them take their start tick
// from this one schema, so its bounds stay equal.
juce::var timelineStartTickSchema()
{
    return integerSchema(0, maxToolInteger, "Timeline start tick");
}

// Both one-file imports take the same six arguments; 0 for a destination means a new track.
juce::var singleFileImportSchema()
{
    // Only "path" is required. The destination ids start at 0, where other id schemas start at 1,
    // because 0 carries a meaning here.
    return objectSchema(
        json::object({ { "path", plainSchema("string") },
                       { "timelineStartTick", timelineStartTickSchema() },
                       { "destinationAudioLaneId", integerSchema(0, maxToolInteger, "Existing audio lane id, or 0") },
                       { "destinationAudioTrackId",
                         integerSchema(0, maxToolInteger, "Existing audio track id, or 0") },
                       { "displayName", plainSchema("string") },
                       { "expectedGeneration", expectedGenerationSchema() } }),
        { "path" });
}
} // namespace

void registerTimelineAudioImportTools(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_browser_add_audio_to_song_timeline", "Add Browser Audio To Song Timeline",
                  "Import an audio file to the SONG timeline by path. If a new track is created, its mono/stereo "
                  "mode is inferred from the file metadata. Undoable as a project edit.",
                  singleFileImportSchema(), changesState, handlers::addAudioToSongTimeline(catalogue.service));
    // There is no destination or display name, since the files go to new tracks. Three paths with
    // timelineStartTick 1920 give three new tracks, each with its clip at 1920. minItems refuses
    // an empty list, which would leave nothing to import.
    catalogue.add("nolk_browser_add_audio_files_to_song_timeline", "Add Browser Audio Files To Song Timeline",
                  "Import multiple audio files to the SONG timeline by path. Creates one new audio track per file, "
                  "all starting at the same timelineStartTick. Undoable as one project edit.",
                  objectSchema(json::object({ { "paths", json::object({ { "type", "array" },
                                                                        { "items", plainSchema("string") },
                                                                        { "minItems", 1 } }) },
                                              { "timelineStartTick", timelineStartTickSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "paths" }),
                  changesState, handlers::addAudioFilesToSongTimeline(catalogue.service));
    // The alias shares the schema with the browser import but is given a different handler
    // function, so a change to import behaviour has to be checked in both.
    catalogue.add("nolk_timeline_create_audio_clip", "Timeline Create Audio Clip",
                  "Import an audio file as a desktop DAW timeline audio clip. Alias of the browser audio timeline "
                  "import, named for automation that works with timelineItems. If a new track is created, its "
                  "mono/stereo mode is inferred from the file metadata.",
                  singleFileImportSchema(), changesState, handlers::createTimelineAudioClip(catalogue.service));
}

} // namespace nolk::mcp
