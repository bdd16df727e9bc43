/*
 * Turns tool arguments into audio clips on the song timeline. Each handler checks the generation,
 * reads its arguments and tests its files before it opens a project edit; inside the edit
 * importFile hands the session one file at a time and the answer is built from what the session
 * reports. The two single-file tools come from one factory and differ in step name and in whether
 * song playback is refreshed, while the multi-file tool loops over the same importFile with one
 * shared start tick. The handlers hold the service by reference, so it has to outlive them.
 */
#include "mcp/tools/McpTimelineAudioImportHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/samples/AudioAssetImporter.h"
#include "domain/AudioTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpTimelineItemsResult.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <vector>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;
using desktop::idVar;

namespace
{
// Arguments of a one-file call after parsing. The defaults mean "not given" and go to the session
// unchanged, so no separate flags are kept.
struct SingleFileImport
{
    juce::File file;
    std::int64_t timelineStartTick = 0;
    // 0 names no lane, and likewise no track below; with both at 0 the import gets a new track.
    std::uint64_t audioLaneId = 0;
    std::uint64_t audioTrackId = 0;
    juce::String displayName;
};

// A missing tick means 0, the start of the song. A given one is read with the range 0 to
// largestToolTick, the same for one file and for several.
std::int64_t optionalTick(const juce::var& arguments)
{
    return hasArgument(arguments, "timelineStartTick")
               ? requireInt(arguments, "timelineStartTick", 0, largestToolTick)
               : 0;
}

// The lower bound is 0, not 1, so a caller may send 0 and get the same as leaving the argument
// out. Having no negative values also keeps the cast to unsigned from wrapping.
std::uint64_t optionalDestinationId(const juce::var& arguments, const juce::String& name)
{
    return hasArgument(arguments, name) ? static_cast<std::uint64_t>(requireInt(arguments, name, 0, largestToolId))
                                        : 0;
}

// Reads the arguments only: whether the lane or track exists is not looked up here, and when both
// ids are given both are passed on to the session.
SingleFileImport readSingleFileImport(const juce::var& arguments)
{
    SingleFileImport import;
    import.file = requireAbsolutePath(arguments, "path");
    import.timelineStartTick = optionalTick(arguments);
    import.audioLaneId = optionalDestinationId(arguments, "destinationAudioLaneId");
    import.audioTrackId = optionalDestinationId(arguments, "destinationAudioTrackId");
    // Without the argument the name stays empty, which is also what the multi-file tool passes for
    // each of its files.
    if (hasArgument(arguments, "displayName"))
        import.displayName = requireString(arguments, "displayName");
    return import;
}

// What the session would refuse the file for once the undo step is open, told before it opens
// (the session's own words); empty when the file is a readable audio file.
juce::String unreadableFileReason(const DesktopMcpService& service, const juce::File& file)
{
    // Tested before decoding so that a missing file, or a folder, gets its own message and not the
    // one about decoding.
    if (! file.existsAsFile())
        return "Dropped file is not available.";
    // Only whether the probe finds something counts; what it found is dropped, and the import is
    // given the file itself.
    if (! service.projectSession().audioAssetImporter().probe().probe(file).has_value())
        return "Selected file could not be decoded as audio.";
    return {};
}

// Reads the mode back from the track the clip landed on, not from the file: a file dropped on an
// existing mono track answers "mono". A track that cannot be found answers "stereo". The returned
// text is a literal, so the pointer stays valid.
const char* channelModeOf(const DesktopMcpService& service, std::uint64_t audioTrackId)
{
    const auto* track = service.projectSession().findAudioTrack(audioTrackId);
    return track != nullptr && track->channelMode() == domain::AudioTrackChannelMode::mono ? "mono" : "stereo";
}

// The one call into the session shared by all the tools here. A refusal comes back as ok == false
// and is not thrown, so that each caller can word its own error; the caller must have the project
// edit open already.
runtime::TimelineAudioImportResult importFile(DesktopMcpService& service, const juce::File& file,
                                              std::int64_t timelineStartTick, std::uint64_t audioLaneId,
                                              std::uint64_t audioTrackId, const juce::String& displayName)
{
    runtime::EngineSessionSequencer sequencer(service.audioEngine());
    return service.projectSession().importAudioFileToSongTimeline(file, timelineStartTick, sequencer, audioLaneId,
                                                                  audioTrackId, displayName);
}

// Builds the handler for both single-file tools. stepName is kept as a bare pointer until the
// handler runs, so it must be a literal or something that lives as long.
ToolHandler singleFileImportHandler(DesktopMcpService& service, const char* stepName, bool playsTheSong)
{
    return [&service, stepName, playsTheSong](const juce::var& arguments) {
        // Comes before any argument is read, any file is touched or any edit is opened.
        service.requireFreshGeneration(arguments);
        const auto request = readSingleFileImport(arguments);
        // An empty reason means the file passed. The probe runs outside the edit, so a bad file
        // leaves no undo step behind.
        if (const auto reason = unreadableFileReason(service, request.file); reason.isNotEmpty())
            throw ToolError(reason.toStdString());

        // The lambda returns the tool's answer through runInUndoGesture. A ToolError thrown inside
        // it undoes the step, so every refusal below can simply throw.
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            const auto imported = importFile(service, request.file, request.timelineStartTick, request.audioLaneId,
                                             request.audioTrackId, request.displayName);
            // The session's own message is preferred; the fixed text only fills in when that
            // message is empty.
            if (! imported.ok)
                throw ToolError(imported.message.isNotEmpty() ? imported.message.toStdString()
                                                              : std::string("Timeline import failed"));

            // After the import, so the refreshed playback includes the new clip, and before the
            // answer, so the generation and the items are read in their final state.
            if (playsTheSong)
                service.refreshSongPlaybackAfterMcpTimelineEdit();

            // The ids come from the import result, not from the request: a call that named no lane
            // or track learns here which ones it got.
            auto result = json::object(
                { { "ok", true },
                  { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                  { "audioTrackId", idVar(imported.audioTrackId) },
                  { "audioLaneId", idVar(imported.audioLaneId) },
                  { "audioClipId", idVar(imported.audioClipId) },
                  { "audioAssetId", idVar(imported.audioAssetId) },
                  { "channelMode", channelModeOf(service, imported.audioTrackId) } });
            // Added afterwards because only the tool that refreshes playback reports the items.
            // getDynamicObject is used without a null test, which relies on json::object having
            // built an object.
            if (playsTheSong)
                result.getDynamicObject()->setProperty(
                    "timelineItems", desktop::timelineItemsVar(service.audioEngine().getSequencerArrangement()));
            return result;
        });
    };
}

// A file of the multi-file call: the text as the caller sent it and the file it names.
struct DroppedFile
{
    // Kept untrimmed and sent back in the answer, so the caller can match each import to its own
    // text. For " /a/b.wav " this holds the blanks while file names /a/b.wav.
    juce::String path;
    juce::File file;
};

// Works in two passes: types and blanks for the whole list first, absolute paths second. ["a.wav",
// 5] therefore fails with "only strings" and not with the complaint about "a.wav". Order and
// repeats are kept, so a path listed twice is imported twice.
std::vector<DroppedFile> requireDroppedFiles(const juce::var& arguments)
{
    const auto& paths = requireProperty(arguments, "paths");
    // Null when the value is not an array, so a single path sent as plain text is refused and not
    // taken as a list of one. The pointer borrows from paths, which must stay in scope for both
    // loops.
    const auto* elements = paths.getArray();
    if (elements == nullptr)
        throw ToolError("paths must be an array of strings");
    if (elements->isEmpty())
        throw ToolError("paths must contain at least one string");

    for (const auto& element : *elements)
    {
        // Asked explicitly because toString would turn the number 5 into the text "5" and let it
        // through to the path test.
        if (! element.isString())
            throw ToolError("paths must contain only strings");
        if (element.toString().trim().isEmpty())
            throw ToolError("paths must not contain empty strings");
    }

    // Only paths from the root: a relative one would resolve against whatever folder the
    // application happened to start in.
    std::vector<DroppedFile> files;
    for (const auto& element : *elements)
    {
        const auto trimmed = element.toString().trim();
        // Looks at the first character only. Where the separator is a slash, "/a.wav" passes and
        // "a.wav" is refused, and so is "~/a.wav", which juce::File would otherwise expand to the
        // home folder.
        if (! trimmed.startsWithChar(juce::File::getSeparatorChar()))
            throw ToolError("paths must contain only absolute paths");
        files.push_back({ element.toString(), juce::File(trimmed) });
    }
    return files;
}
} // namespace

ToolHandler addAudioToSongTimeline(DesktopMcpService& service)
{
    return singleFileImportHandler(service, "Drop audio file on SONG timeline", false);
}

// Same handler as above; the flag adds the playback refresh and the "timelineItems" of the answer.
ToolHandler createTimelineAudioClip(DesktopMcpService& service)
{
    return singleFileImportHandler(service, "Create audio clip on timeline", true);
}

// Every file starts at the same tick: three files at tick 960 give three clips at 960 on three
// tracks, not one after another.
ToolHandler addAudioFilesToSongTimeline(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto files = requireDroppedFiles(arguments);
        const auto timelineStartTick = optionalTick(arguments);

        // A loop of its own, so a missing file anywhere in the list is reported before any file is
        // decoded. If the first file is undecodable and the second missing, the second is the one
        // named.
        for (const auto& dropped : files)
            if (! dropped.file.existsAsFile())
                throw ToolError(("Dropped file is not available: " + dropped.file.getFileName()).toStdString());
        // Tests existence again before probing, so a file that vanished since the loop above is
        // still caught. The file name is appended because the reason alone does not say which of
        // several files is meant.
        for (const auto& dropped : files)
            if (const auto reason = unreadableFileReason(service, dropped.file); reason.isNotEmpty())
                throw ToolError((reason + " (" + dropped.file.getFileName() + ")").toStdString());

        // The number is part of the text even for one file: "Drop 1 audio files on SONG timeline".
        const auto stepName = "Drop " + juce::String(static_cast<int>(files.size())) + " audio files on SONG timeline";
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            juce::Array<juce::var> imports;
            for (const auto& dropped : files)
            {
                // Lane 0 and track 0 ask for a new track on each pass, and the empty name gives no
                // display name of the caller's.
                const auto imported = importFile(service, dropped.file, timelineStartTick, 0, 0, {});
                // Throwing here puts back what the earlier files added: all of them or none.
                if (! imported.ok)
                    throw ToolError((imported.message.isNotEmpty()
                                         ? imported.message + " (" + dropped.file.getFileName() + ")"
                                         : "Selected file could not be imported: " + dropped.file.getFileName())
                                        .toStdString());

                // Entries follow the order of "paths", one for each file, since any failure has
                // thrown before this point.
                imports.add(json::object({ { "path", dropped.path },
                                           { "audioTrackId", idVar(imported.audioTrackId) },
                                           { "audioLaneId", idVar(imported.audioLaneId) },
                                           { "audioClipId", idVar(imported.audioClipId) },
                                           { "audioAssetId", idVar(imported.audioAssetId) },
                                           { "channelMode", channelModeOf(service, imported.audioTrackId) } }));
            }

            // Once after the loop, so playback takes over the finished set of clips and not each
            // stage of it.
            service.refreshSongPlaybackAfterMcpTimelineEdit();
            return json::object(
                { { "ok", true },
                  { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                  { "timelineStartTick", static_cast<juce::int64>(timelineStartTick) },
                  { "importedCount", imports.size() },
                  { "imports", imports },
                  { "timelineItems", desktop::timelineItemsVar(service.audioEngine().getSequencerArrangement()) } });
        });
    };
}

} // namespace nolk::mcp::handlers
