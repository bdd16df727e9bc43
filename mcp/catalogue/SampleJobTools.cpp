// Destructive edits and analysis of pad samples and song timeline audio clips, most of them run
// as background jobs whose state "nolk_get_job_status" reads.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpAudioClipEditHandlers.h"
#include "mcp/tools/McpPadSampleJobHandlers.h"
#include "mcp/tools/McpSilenceHandlers.h"

namespace nolk::mcp
{
namespace
{
// The pad every pad job edits, then the guard.
juce::var padJobSchema()
{
    // The pad is named by a group and a 1-based position inside it, not by the 0-127 index that
    // the stem render takes. The generation guard is left out of the required list, so a call that
    // names just the pad satisfies the schema.
    return objectSchema(json::object({ { "groupIndex", groupIndexSchema() },
                                       { "padIndex", integerSchema(1, 16, "Pad 1-16 within the group") },
                                       { "expectedGeneration", expectedGenerationSchema() } }),
                        { "groupIndex", "padIndex" });
}

// Ids start at 1, so 0 is outside the schema and cannot stand for "no clip". The clip tools and
// the two clip silence tools in this file take their id from here, which keeps the bounds the
// same.
juce::var audioClipIdSchema()
{
    return integerSchema(1, maxToolInteger, "Song timeline audio clip id");
}

// The three silence settings the analysis and both removals share, appended to `properties`.
juce::var withSilenceSettings(juce::var properties)
{
    // `properties` must already hold an object, as getDynamicObject gives null for other values
    // and the next line dereferences it. The parameter is a copy of the var but shares the object,
    // so the settings are written into the object the caller passed.
    auto* object = properties.getDynamicObject();
    // The scale is decibels below full level, so a lower value finds less silence: at -45 a frame
    // peaking at -50 dB counts as silent and one peaking at -40 dB does not. The default is given
    // as description text, so a changed default in the handlers has to be repeated here.
    object->setProperty("thresholdDb",
                        numberSchema(-96.0, 0.0, "Frames below this peak level are silent; default -45"));
    object->setProperty("minSilenceMs", numberSchema(20.0, 60000.0, "Minimum silence duration; default 250"));
    // Padding comes off both ends of a silence. With the defaults a silence of 1000 ms would lose
    // 1000 - 2 * 80 = 840 ms, and one at the 250 ms minimum would lose 90 ms.
    object->setProperty("paddingMs",
                        numberSchema(0.0, 5000.0, "Audio kept at both sides of each removed silence; default 80"));
    // Returning the var lets a caller build the base object and add the settings in a single
    // expression.
    return properties;
}

// Four of these tools need nothing but the pad and share padJobSchema. Setting the BPM and
// stretching add a required value, so they spell out a schema of their own; a change to the pad
// arguments has to be made in all three places.
void registerPadSampleJobTools(McpToolCatalogue& catalogue)
{
    // Marked changesState although the call itself just starts the job. The undo entry belongs to
    // a job that succeeded, so a caller should not count on it until the status has left running.
    catalogue.add("nolk_truncate_pad", "Truncate Pad Sample",
                  "Start an asynchronous destructive TRUNCATE for a sampled pad. Returns a jobId; poll "
                  "nolk_get_job_status until the job leaves running. On success it is undoable as 'TRUNCATE SAMPLE'.",
                  padJobSchema(), changesState, handlers::truncatePad(catalogue.service));
    catalogue.add("nolk_normalize_pad", "Normalize Pad Sample",
                  "Start an asynchronous destructive NORMALIZE for a sampled pad. Returns a jobId; poll "
                  "nolk_get_job_status until the job leaves running. On success it is undoable as 'NORMALIZE "
                  "SAMPLE'.",
                  padJobSchema(), changesState, handlers::normalizePad(catalogue.service));
    // Non-destructive refers to the audio. The estimated BPM and key are still written to the pad
    // sample as an undoable change, hence changesState rather than readsOnly.
    catalogue.add("nolk_analyze_pad_sample", "Analyze Pad Sample",
                  "Start an asynchronous non-destructive ANALYZE for a sampled pad. The action estimates BPM and key, "
                  "stores the result on the pad sample, and is undoable.",
                  padJobSchema(), changesState, handlers::analyzePadSample(catalogue.service));
    // The description promises no jobId here: this stores a value rather than processing audio.
    // "bpm" is required and limited to 20 to 320, so the tool offers no way to clear the stored
    // value by omission.
    catalogue.add("nolk_set_pad_sample_bpm", "Set Pad Sample BPM",
                  "Manually set the stored BPM analysis value for a sampled pad. This matches double-click editing "
                  "the BPM value in Pad Details and is undoable.",
                  objectSchema(json::object({ { "groupIndex", groupIndexSchema() },
                                              { "padIndex", integerSchema(1, 16, "Pad 1-16 within the group") },
                                              { "bpm", numberSchema(20.0, 320.0, "Manual BPM value") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "groupIndex", "padIndex", "bpm" }),
                  changesState,
                  handlers::setPadSampleBpm(catalogue.service));
    // The schema carries the pad and the guard alone, so a caller cannot pass a target rate or
    // quality through this tool.
    catalogue.add("nolk_resample_pad", "Resample Pad Sample",
                  "Start an asynchronous destructive RESAMPLE for a sampled pad. Returns a jobId; poll "
                  "nolk_get_job_status until the job leaves running. On success it is undoable as 'RESAMPLE SAMPLE'.",
                  padJobSchema(), changesState, handlers::resamplePad(catalogue.service));
    // The length is given in beats and turned into time through the project tempo: 4 beats at 120
    // BPM last 4 * 60 / 120 = 2 seconds. The lower bound of 0.25 is a sixteenth note. The region
    // stretched is the pad's current START/END, so those have to be set before the call.
    catalogue.add(
        "nolk_stretch_pad", "Stretch Pad Sample",
        "Start an asynchronous destructive STRETCH edit for a sampled pad's current START/END region, rendering it "
        "to targetBeats at project tempo. Returns a jobId; poll nolk_get_job_status until the job leaves running. On "
        "success it is undoable as 'STRETCH SAMPLE'.",
        objectSchema(json::object({ { "groupIndex", groupIndexSchema() },
                                    { "padIndex", integerSchema(1, 16, "Pad 1-16 within the group") },
                                    { "targetBeats",
                                      numberSchema(0.25, 256.0, "Stretch target length in quarter-note beats") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "groupIndex", "padIndex", "targetBeats" }),
        changesState, handlers::stretchPad(catalogue.service));
}

// The stretch and the bend start jobs and hand back a jobId, while the reverse is described as a
// direct project edit with nothing to poll.
void registerAudioClipJobTools(McpToolCatalogue& catalogue)
{
    // Start and length are both required, so the caller states the whole target position and not
    // just a ratio. A start of 1920 with a length of 960 puts the clip's end at 2880. The length
    // begins at 1, which rules out an empty clip.
    catalogue.add(
        "nolk_stretch_audio_clip", "Stretch Audio Clip",
        "Start an asynchronous time-stretch of a song timeline audio clip to a target start tick and length in "
        "ticks. Returns a jobId; poll nolk_get_job_status until the job leaves running. On success it is undoable "
        "as 'TIMESTRETCH AUDIO CLIP'.",
        objectSchema(json::object({ { "audioClipId", audioClipIdSchema() },
                                    { "timelineStartTick", integerSchema(0, maxToolInteger, "Target timeline start tick") },
                                    { "timelineLengthTicks",
                                      integerSchema(1, maxToolInteger, "Target clip length in ticks") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "audioClipId", "timelineStartTick", "timelineLengthTicks" }),
        changesState, handlers::stretchAudioClip(catalogue.service));
    // Both ticks are positions on the song timeline, not offsets into the clip. For a clip
    // starting at tick 0, source 960 and target 1200 stretch the first 960 ticks over 1200 and
    // move the rest 240 ticks later. The schema checks the numeric bounds only; that the source
    // lies inside the clip depends on the clip and cannot be written here.
    catalogue.add(
        "nolk_bend_audio_clip", "Bend Audio Clip",
        "Start an asynchronous offline BEND edit for one SONG timeline audio clip. sourceTimelineTick selects the "
        "source point inside the clip; targetTimelineTick moves that point. Audio before the source point is "
        "time-stretched or cut to the target, and the remaining audio shifts after it. Returns a jobId; poll "
        "nolk_get_job_status until the job leaves running. On success it is undoable as 'BEND AUDIO CLIP'.",
        objectSchema(json::object({ { "audioClipId", audioClipIdSchema() },
                                    { "sourceTimelineTick",
                                      integerSchema(0, maxToolInteger, "Source point inside the current clip") },
                                    { "targetTimelineTick",
                                      integerSchema(0, maxToolInteger,
                                                    "Target timeline position for that source point") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "audioClipId", "sourceTimelineTick", "targetTimelineTick" }),
        changesState, handlers::bendAudioClip(catalogue.service));
    // "reverse" stays out of the required list because its absence means toggle. Repeating a call
    // without it flips the clip back, so a caller that may retry should send the state it wants.
    catalogue.add("nolk_set_audio_clip_reverse", "Set Audio Clip Reverse",
                  "Set or toggle REVERSE for one SONG timeline audio clip. Use audioClipId values from "
                  "nolk_get_project_state.audioClips or timelineItems where kind is audio_clip. When reverse is "
                  "omitted, the tool toggles the current value. Undoable as one project edit.",
                  objectSchema(json::object({ { "audioClipId", audioClipIdSchema() },
                                              { "reverse", booleanSchema("Desired reverse state; omit to toggle") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "audioClipId" }),
                  changesState, handlers::setAudioClipReverse(catalogue.service));
}

void registerSilenceAndJobStatusTools(McpToolCatalogue& catalogue)
{
    // The analysis gets no expectedGeneration, in contrast to the two removals below: it is
    // registered as readsOnly and has no project edit to guard.
    auto analysis = withSilenceSettings(json::object({ { "audioClipId", audioClipIdSchema() } }));
    analysis.getDynamicObject()->setProperty(
        "includeAudioSegments", booleanSchema("Include non-silent segments in segments output; default true"));
    // The render goes to a temporary file, which is why the tool can be readsOnly. Its ranges
    // already include the padding, so a caller must not subtract it again. The removal tools
    // accept settings rather than ranges and detect anew, so the same threshold, minimum and
    // padding must be sent to remove what was shown here.
    catalogue.add("nolk_analyze_audio_clip_silence", "Analyze Audio Clip Silence",
                  "Render one song timeline audio clip to a temporary file and detect silence ranges. Use audioClipId "
                  "values from nolk_get_project_state.audioClips. removableSilences are already padded and can be "
                  "removed by nolk_remove_silence_from_audio_clip.",
                  objectSchema(analysis, { "audioClipId" }), readsOnly,
                  handlers::analyzeAudioClipSilence(catalogue.service));

    // Built afresh instead of extending `analysis`: the object is shared by reference, so reuse
    // would offer includeAudioSegments to the removal and put the guard on the analysis.
    auto clipRemoval = withSilenceSettings(json::object({ { "audioClipId", audioClipIdSchema() } }));
    // Set after the silence settings so that the guard stays the last property, as in the other
    // schemas here.
    clipRemoval.getDynamicObject()->setProperty("expectedGeneration", expectedGenerationSchema());
    // Only the clip id is required. A call without settings runs on the defaults that the property
    // descriptions state.
    catalogue.add("nolk_remove_silence_from_audio_clip", "Remove Silence From Audio Clip",
                  "Detect and remove silence ranges from one song timeline audio clip. This returns a jobId using the "
                  "same MCP job status shape as the other destructive audio tools. Undoable as 'Remove silence from "
                  "AUDIO CLIP N'.",
                  objectSchema(clipRemoval, { "audioClipId" }), changesState,
                  handlers::removeSilenceFromAudioClip(catalogue.service));

    // The same settings under a track id in place of a clip id; one threshold, minimum and padding
    // then apply to the clips of the whole track.
    auto trackRemoval = withSilenceSettings(
        json::object({ { "audioTrackId", integerSchema(1, maxToolInteger, "Audio track id") } }));
    trackRemoval.getDynamicObject()->setProperty("expectedGeneration", expectedGenerationSchema());
    // The clips are those routed to the track at the time of the edit, and they share one undo
    // step, so a single undo brings the track back as a whole.
    catalogue.add("nolk_remove_silence_from_audio_track", "Remove Silence From Audio Track",
                  "Detect and remove silence ranges from every current clip routed to one audio track. Use "
                  "audioTrackId values from nolk_get_project_state.audioTracks. Undoable as one project gesture.",
                  objectSchema(trackRemoval, { "audioTrackId" }), changesState,
                  handlers::removeSilenceFromAudioTrack(catalogue.service));

    // jobId is required here, unlike in the stem separation status tool, which can fall back to
    // the latest job. Stem separation jobs are read through that tool instead. The description
    // names the tools whose jobs it reads, so a new job tool should be added to that text.
    catalogue.add("nolk_get_job_status", "Get Job Status",
                  "Read the current status of an asynchronous MCP job returned by audio tools such as "
                  "nolk_truncate_pad, nolk_normalize_pad, nolk_analyze_pad_sample, nolk_resample_pad, "
                  "nolk_stretch_pad, nolk_stretch_audio_clip, nolk_bend_audio_clip, or the remove-silence tools.",
                  objectSchema(json::object({ { "jobId", stringSchema() } }), { "jobId" }), readsOnly,
                  handlers::getJobStatus(catalogue.service));
}
} // namespace

// Fills the catalogue and starts no job. The status tool goes in last, after the tools whose ids
// it reads.
void registerSampleJobTools(McpToolCatalogue& catalogue)
{
    registerPadSampleJobTools(catalogue);
    registerAudioClipJobTools(catalogue);
    registerSilenceAndJobStatusTools(catalogue);
}

} // namespace nolk::mcp
