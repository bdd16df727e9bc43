/*
 * Renders the song, or one stem of it, to an audio file in two steps. The prepare methods read the
 * arguments, build a tick range with the items to play, and hand them to a common stage builder,
 * which creates the render job and returns a callable. Running that callable renders to a
 * temporary file, makes the destination folder, reserves a name, converts, and describes the file
 * as JSON. The callable carries its own copies and the shared job, so it doesn't reach back into
 * this object. Failures in either step are thrown as tool errors.
 */
#include "mcp/McpSongRender.h"

#include "project/library/FileNameText.h"

#include "audio/engine/OfflineRenderStop.h"
#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpJson.h"
#include "mcp/McpRenderedFileCleanup.h"
#include "mcp/McpSongRenderSelection.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "platform/FolderCreation.h"
#include "project/library/FileNameText.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineExportRenderJob.h"

#include <memory>
#include <mutex>

namespace nolk::mcp
{
namespace
{
constexpr const char* emptyRange = "There is no song timeline range to render";

juce::String stemNameOf(const juce::var& stem, int number)
{
    // A name that is blank after trimming counts as missing, so the first stem becomes "stem 1".
    const auto name = optionalString(stem, "name", {}).trim();
    return name.isNotEmpty() ? name : "stem " + juce::String(number);
}

// The library's rule for file names; a name with nothing left of it (dots alone would name the
// folder itself or its parent) is "render".
juce::String cleanFileName(const juce::String& name)
{
    const auto cleaned = project::fileNameStemFromText(name);
    return cleaned.isEmpty() ? juce::String("render") : cleaned;
}

// The first free "<prefix>.ext" or "<prefix> (n).ext" of the folder, made empty at once: renders
// run side by side on the server's workers, and none may take another's name.
juce::File reserveRenderFile(const juce::File& folder, const juce::String& prefix, const char* extension)
{
    // Being static, the lock is shared by every instance, as separate render objects can write to
    // the same folder.
    static std::mutex choosing;
    const std::lock_guard lock(choosing);
    // Searching and creating happen under one lock: once the empty file exists, the next search
    // passes over it. If "Mix.wav" is taken, the second render gets "Mix (2).wav".
    auto file = folder.getNonexistentChildFile(prefix, extension, true);
    file.create();
    return file;
}
} // namespace

McpSongRender::McpSongRender(const runtime::ProjectSession& sessionToUse, const audio::PadAuditionEngine& engineToUse,
                             FileWriter writerToUse)
    : session(sessionToUse), engine(engineToUse), writer(std::move(writerToUse))
{
}

McpRenderOptions McpSongRender::options(const juce::var& arguments, const juce::File& defaultDestination) const
{
    return readMcpRenderOptions(arguments, defaultDestination, engine.getSequencerSongLoopEnabled());
}

runtime::TimelineExportRenderRequest McpSongRender::requestForRange(const juce::String& range) const
{
    runtime::TimelineExportRenderRequest request;
    // A loop starting at 960 with length 1920 gives the range 960 to 2880 and is cut there without
    // an effect tail. Any other range text selects the whole song, from 0 to the end of its last
    // item.
    if (range == "loop")
    {
        request.startTick = engine.getSequencerSongLoopStartTick();
        request.endTick = request.startTick + engine.getSequencerSongLoopLengthTicks();
        request.detectEffectTail = false;
    }
    else
    {
        request.startTick = 0;
        request.endTick = songTimelineContentEndTick(engine.getSequencerArrangement());
        request.detectEffectTail = true;
    }
    return request;
}

juce::String McpSongRender::baseName(const juce::var& arguments) const
{
    // The project's display name is the default. The result is cleaned because it becomes a file
    // name and, for stems, a folder name too.
    auto name = optionalString(arguments, "name", juce::String(session.getCurrentProjectDisplayName())).trim();
    return cleanFileName(name.isNotEmpty() ? name : juce::String("render"));
}

juce::File McpSongRender::rendersFolder() const
{
    return session.libraryService().libraryDirectory().getChildFile("Renders");
}

runtime::TimelineExportRenderRequest McpSongRender::baseRequest(const McpRenderOptions& options) const
{
    auto request = requestForRange(options.range);
    const double deviceRate = engine.currentSampleRate();
    // A running device's rate takes precedence for the render itself; the requested rate steps in
    // only when the device reports none. With a device at 48000 and a request for 44100, the
    // render runs at 48000 and the writer is told 44100.
    request.sampleRate = deviceRate > 0.0 ? deviceRate : options.sampleRate;
    request.sequencerState = engine.saveSequencerStateJson();
    request.pluginInsertProcessor = engine.externalPluginInsertProcessor();
    // An empty song gives 0 to 0 and a loop without length gives equal ends; both are refused
    // here, before a job is built.
    if (request.startTick >= request.endTick)
        throw ToolError(emptyRange);
    return request;
}

ToolWorkerStage McpSongRender::renderStage(const char* type, const runtime::TimelineExportRenderRequest& request,
                                           const McpRenderOptions& options, const juce::String& prefix,
                                           const juce::String& stemName, const char* renderFailed,
                                           const char* writeFailed) const
{
    // Everything the stage reads is copied here, on the message thread.
    auto job = std::make_shared<runtime::TimelineExportRenderJob>(session.prepareTimelineExportRender(request));
    // Built now and not in the stage, so the generation reported is the one the render was
    // prepared from, even if the project changes meanwhile.
    auto summary = json::object({ { "ok", true },
                                  { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                  { "type", type },
                                  { "range", options.range },
                                  { "detectEffectTail", request.detectEffectTail },
                                  { "startTick", static_cast<juce::int64>(request.startTick) },
                                  { "endTick", static_cast<juce::int64>(request.endTick) },
                                  { "directory", options.destinationDirectory.getFullPathName() } });

    // The writer is copied by name so that the lambda doesn't capture this object. The two failure
    // texts are captured as bare pointers and must outlive the stage, which holds for the string
    // literals passed below.
    return [job, summary, options, prefix, stemName, renderFailed, writeFailed,
            write = writer](const ToolStageStop& stopRequested) {
        // The inner lambda limits the stop's scope to the render; the conversion gets the stop
        // request as an argument instead.
        const auto rendered = [&] {
            // The render sits behind the session's job: the stop reaches it through this thread.
            const audio::ScopedOfflineRenderStop offlineStop(stopRequested);
            return job->render();
        }();
        const TempFileCleanup temporary(rendered.file); // gone on every path below
        if (! rendered.ok)
            throw ToolError(rendered.message.isNotEmpty() ? rendered.message.toStdString() : std::string(renderFailed));

        // Folders made here are provisional until keep() is called, so each throw before that
        // leaves them to this object's cleanup.
        platform::FoldersMadeForWrite destination(options.destinationDirectory);
        if (! destination.made())
            throw ToolError("Could not create the render destination folder");

        const bool mp3 = options.fileType == "mp3";
        // The name can be reserved only once the folder exists, since reserving creates the file.
        const auto file = reserveRenderFile(options.destinationDirectory, prefix, mp3 ? ".mp3" : ".wav");
        juce::String error;
        if (! write(rendered.file, file, options.fileType, options.sampleRate, options.bitDepth, options.mp3BitRateKbps,
                    error, stopRequested))
        {
            // The reserved file is removed by hand, as nothing else owns it. It goes before the
            // throw unwinds the folder object, so that it no longer occupies a folder to be taken
            // back.
            file.deleteFile();
            throw ToolError(error.isNotEmpty() ? error.toStdString() : std::string(writeFailed));
        }
        destination.keep();

        auto object = json::object({ { "path", file.getFullPathName() }, { "name", file.getFileName() } });
        auto* members = object.getDynamicObject();
        if (stemName.isNotEmpty())
            members->setProperty("stemName", stemName);
        members->setProperty("fileType", options.fileType);
        members->setProperty("sampleRate", options.sampleRate);
        // An MP3 is reported as 16 bit with its bit rate; a WAV shows its real bit depth and a bit
        // rate of 0.
        members->setProperty("bitDepth", mp3 ? 16 : options.bitDepth);
        members->setProperty("mp3BitRateKbps", mp3 ? options.mp3BitRateKbps : 0);
        members->setProperty("peak", static_cast<double>(rendered.peak));
        members->setProperty("writtenPeak", static_cast<double>(rendered.writtenPeak));
        members->setProperty("limited", rendered.wasLimited());

        // Copying a juce::var shares the object behind it, so the summary is cloned; otherwise
        // adding the files would change the stage's own copy.
        auto result = summary.clone();
        result.getDynamicObject()->setProperty("files", juce::var(juce::Array<juce::var> { std::move(object) }));
        return result;
    };
}

ToolWorkerStage McpSongRender::prepareMaster(const juce::var& arguments) const
{
    const auto name = baseName(arguments);
    const auto chosen = options(arguments, rendersFolder());
    auto request = baseRequest(chosen);

    addAllRenderableClips(engine.getSequencerArrangement(), request);
    // A valid range can still hold nothing, for example a loop set over a gap between clips.
    if (request.sequenceBlockIds.empty() && request.padClipIds.empty() && request.audioClipIds.empty()
        && request.midiClipIds.empty())
        throw ToolError("There is no song timeline audio to render");
    // As the render dialog's master: a fixed-point file sounds like playback.
    request.masterOutputSafety = chosen.fileType == "mp3" || chosen.bitDepth != 32;

    return renderStage("master", request, chosen, name, {}, "Render failed", "Could not write the render file");
}

ToolWorkerStage McpSongRender::prepareStem(const juce::var& arguments) const
{
    // The base name serves twice: with name "Mix" and stem "Drums", the default folder is
    // "Renders/Mix" and the file prefix is "Mix - Drums" before cleaning.
    const auto name = baseName(arguments);
    const auto chosen = options(arguments, rendersFolder().getChildFile(name));

    // getArray gives null for a value that isn't an array, so both that and an empty list end in
    // the same error.
    const auto* stems = requireProperty(arguments, "stems").getArray();
    if (stems == nullptr || stems->isEmpty())
        throw ToolError("stems must be a non-empty array");
    if (stems->size() > 1)
        throw ToolError("Render one stem per nolk_render_song_stems call; multi-stem renders can exceed the MCP "
                        "message-thread timeout");

    const auto base = baseRequest(chosen);

    constexpr int number = 1;
    const auto& stem = stems->getReference(0);
    if (stem.getDynamicObject() == nullptr)
        throw ToolError("Each stem must be an object");
    const auto stemName = stemNameOf(stem, number);
    const auto padIndices = optionalIntegerSet(stem, "globalPadIndices", 0, 127);
    const auto audioTrackIds = optionalIdSet(stem, "audioTrackIds");
    // One of the two selections is enough; with neither, the stem could not match a clip.
    if (padIndices.empty() && audioTrackIds.empty())
        throw ToolError(("Stem " + juce::String(number) + " must include globalPadIndices or audioTrackIds")
                            .toStdString());

    auto request = base;
    addClipsForRenderStem(engine.getSequencerArrangement(), request,
                          std::set<int>(padIndices.begin(), padIndices.end()), audioTrackIds);
    // MIDI clips are left out of this test because the stem selection doesn't add them.
    if (request.sequenceBlockIds.empty() && request.padClipIds.empty() && request.audioClipIds.empty())
        throw ToolError("Selected stems do not contain clips in the selected range");

    return renderStage("stems", request, chosen, cleanFileName(name + " - " + stemName), stemName, "Stem render failed",
                       "Could not write the stem render file");
}

} // namespace nolk::mcp
