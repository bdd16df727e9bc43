// Offline renders of the song to files, and the stem separation jobs of song timeline audio
// through the outside separation service, with their two compatibility aliases.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpRenderStemHandlers.h"

namespace nolk::mcp
{
namespace
{
// Adds the song render tools and the stem separation tools to the catalogue; a call of the
// functions here renders and separates nothing, it pairs a name, a description and an argument
// schema with a handler. The handlers work on the catalogue's service, which therefore has to
// outlive them. The two renders begin from the same option set, and the stem render adds a
// required "stems" argument. Separation is a start, poll and cancel set around a jobId, and its
// two aliases are further entries with handlers of their own.
void registerRenderTools(McpToolCatalogue& catalogue)
{
    // No required list is passed, so a call without arguments satisfies the schema and the render
    // options are optional as far as it is concerned.
    catalogue.add("nolk_render_song_master", "Render Song Master",
                  "Offline-render SONG as a master file using the render/export engine, separate from bounce. ALL "
                  "renders include detected reverb/delay tail; LOOP renders are exact. 16/24-bit WAV and MP3 masters pass "
                  "playback's output safety stage (32-bit float files do not). Returns written file paths with the "
                  "mix's peak, the written peak and whether the master was limited.",
                  objectSchema(renderOptionProperties()), changesState, handlers::renderSongMaster(catalogue.service));

    // A properties object of its own, so the master tool's never receives "stems".
    auto stemsProperties = renderOptionProperties();
    // The index runs from 0 across the groups while groupIndex and padIndex count from 1: group 1
    // pad 1 gives 0, group 3 pad 5 gives 2 * 16 + 4 = 36, and group 8 pad 16 gives 7 * 16 + 15 =
    // 127, the upper bound. No field is marked required, so a stem can name pads alone, tracks
    // alone or both.
    const auto stem = objectSchema(json::object(
        { { "name", stringSchema() },
          { "globalPadIndices",
            json::object({ { "type", "array" },
                           { "items",
                             integerSchema(0, 127, "Global pad index: (groupIndex - 1) * 16 + (padIndex - 1)") } }) },
          { "audioTrackIds", idArraySchema("Audio track id from nolk_get_project_state.audioTracks") } }));
    // The argument stays an array although minItems and maxItems together allow exactly one stem.
    // Several stems therefore take several calls, which keeps one call from holding the message
    // thread for the whole set.
    stemsProperties.getDynamicObject()->setProperty(
        "stems", json::object({ { "type", "array" },
                                { "items", stem },
                                { "minItems", 1 },
                                { "maxItems", 1 },
                                { "description",
                                  "Render one stem per call. Each stem is a named group of globalPadIndices and/or "
                                  "audioTrackIds. For mute groups, put all pads from that mute group into the same "
                                  "stem." } }));
    // "stems" is required here while the shared render options stay optional, so the smallest
    // valid call names one stem and nothing else.
    catalogue.add("nolk_render_song_stems", "Render Song Stems",
                  "Offline-render explicit SONG stems using the render/export engine, separate from bounce. Agents "
                  "should use nolk_get_project_state groups/pads globalPadIndex and muteGroup to group muted pads "
                  "into one stem when needed. Render one stem per call to avoid message-thread timeouts. Returns "
                  "written file paths.",
                  objectSchema(stemsProperties, { "stems" }),
                  changesState, handlers::renderSongStems(catalogue.service));
}

// The arguments of a separation request; the tool and its alias place this one object.
juce::var stemSeparationProperties()
{
    // The end is exclusive, so endTick starts at 1: the shortest range at the song start is 0 to
    // 1, and 0 to 960 covers ticks 0 to 959. Each tick is bounded by itself; the schema does not
    // express that the end must follow the start.
    const auto range = objectSchema(
        json::object({ { "startTick", integerSchema(0, maxToolInteger, "Start tick, inclusive") },
                       { "endTick", integerSchema(1, maxToolInteger, "End tick, exclusive") } }),
        { "startTick", "endTick" });
    // The source can be named by clip ids, or by a track with a tick range, and the range can be
    // nested in "range" or given as flat startTick and endTick. Nothing is marked required at this
    // level; the callers add "stem" to the required list when they wrap these properties.
    return json::object(
        { { "stem", stringEnumSchema({ "vocals", "drum", "bass", "piano", "electric_guitar", "acoustic_guitar",
                                       "synthesizer", "strings", "wind" },
                                     "Single LALAL.AI stem id. No multistem request is exposed.") },
          { "audioClipIds", idArraySchema("Audio clip ids from nolk_get_project_state.timelineItems") },
          { "audioTrackId", integerSchema(1, maxToolInteger, "Audio track id from nolk_get_project_state.audioTracks") },
          { "range", range },
          { "startTick",
            integerSchema(0, maxToolInteger, "Alternative range start tick when range object is omitted") },
          { "endTick", integerSchema(1, maxToolInteger, "Alternative range end tick when range object is omitted") },
          { "importBackTrack", booleanSchema("Import the LALAL.AI back/no-stem track too; default true") },
          { "expectedGeneration", expectedGenerationSchema() } });
}

// Shared by the status and cancel tools. Leaving jobId out of the required list is what lets a
// caller ask for the latest job, or cancel the current one, without having kept its id.
juce::var optionalStemJobIdSchema()
{
    return objectSchema(
        json::object({ { "jobId", stringSchema("Optional job id returned by nolk_separate_timeline_stem") } }));
}

void registerStemSeparationTools(McpToolCatalogue& catalogue)
{
    // A juce::var that holds an object shares it by reference count, so a property set on this one
    // later would show up under both the tool and its alias.
    const auto separationProperties = stemSeparationProperties();
    // The brace-initialised handlers below take the service by address, while the factory
    // functions take catalogue.service itself.
    auto* const service = &catalogue.service;

    // Only "stem" is required, because a plain required list cannot say "either audioClipIds or a
    // track with a range". The call returns before the work is done, so a returned jobId means
    // started, not finished.
    catalogue.add("nolk_separate_timeline_stem", "Separate Timeline Stem",
                  "Start a SONG timeline LALAL.AI stem separation job. Provide either audioClipIds or audioTrackId "
                  "plus range/startTick/endTick. The call returns immediately with a jobId; poll "
                  "nolk_get_stem_separation_job while upload, split, polling, download and import run "
                  "asynchronously.",
                  objectSchema(separationProperties, { "stem" }), changesState,
                  handlers::SeparateTimelineStemHandler { service });
    // Marked readsOnly, unlike its neighbours, since it is meant to be polled again and again
    // while the job runs.
    catalogue.add("nolk_get_stem_separation_job", "Get Stem Separation Job",
                  "Read a LALAL.AI timeline stem separation job returned by nolk_separate_timeline_stem. If jobId is "
                  "omitted, returns the latest stem separation job for this desktop session.",
                  optionalStemJobIdSchema(), readsOnly, handlers::getStemSeparationJob(catalogue.service));
    catalogue.add("nolk_cancel_stem_separation_job", "Cancel Stem Separation Job",
                  "Cancel a running LALAL.AI timeline stem separation job. If jobId is omitted, cancels the current "
                  "stem separation job, matching the overlay CANCEL button.",
                  optionalStemJobIdSchema(), changesState, handlers::cancelStemSeparationJob(catalogue.service));
    // Uses the same properties object, required list and handler type as
    // nolk_separate_timeline_stem, so a change to either the arguments or the handler reaches both
    // names.
    catalogue.add("nolk_request_stem_separation", "Request Stem Separation",
                  "Compatibility alias for nolk_separate_timeline_stem. Prefer nolk_separate_timeline_stem for new "
                  "agents because it exposes audioTrackId/range and importBackTrack.",
                  objectSchema(separationProperties, { "stem" }), changesState,
                  handlers::SeparateTimelineStemHandler { service });
    // This alias has no jobId argument and a handler type of its own, so a caller who wants to
    // cancel one particular job has to use nolk_cancel_stem_separation_job.
    catalogue.add("nolk_cancel_stem_separation", "Cancel Stem Separation",
                  "Compatibility alias for nolk_cancel_stem_separation_job.", emptyPropertiesSchema(), changesState,
                  handlers::CancelStemSeparationHandler { service });
}
} // namespace

void registerRenderStemTools(McpToolCatalogue& catalogue)
{
    registerRenderTools(catalogue);
    registerStemSeparationTools(catalogue);
}

} // namespace nolk::mcp
