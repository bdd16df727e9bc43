// Drops onto the pads page: audio files from the operating system replace a pad's sample;
// instrument plug-ins from the browser are assigned to a pad; timeline clips and bounces are
// rendered to a temporary file that becomes the pad's sample.
#include "ui/pads/PadsWorkspaceComponent.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PadTrackModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "ui/drag/DragDescriptionTypes.h"
#include "ui/drag/TimelineDragInfo.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace nolk::ui
{

namespace
{

// A hovering drag is probed on every move: only the first paths, and only regular files, so a
// long list cannot stall the page and a pipe or device is never opened.
constexpr int maximumProbedPaths = 16;

// Checks the type without opening the file. stat follows symbolic links, so a link to a regular
// file passes, while a directory, a pipe or a failed lookup does not.
bool isRegularFile(const juce::String& path)
{
    struct stat info {};
    return ::stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// Gives an empty string for a missing key, a value of another type or a non-object, so callers
// need no checks of their own.
juce::String objectString(const juce::var& object, const char* key)
{
    if (! object.isObject())
        return {};
    const auto value = object.getProperty(key, {});
    return value.isString() ? value.toString() : juce::String();
}

// Reads a number that may arrive as an integer or a double; anything else, including a numeric
// string, gives 0.
int objectInt(const juce::var& object, const char* key)
{
    if (! object.isObject())
        return 0;
    const auto value = object.getProperty(key, {});
    if (value.isInt() || value.isInt64())
        return static_cast<int>(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const auto number = static_cast<double>(value);
        // clamp lets NaN through, and converting NaN to int is undefined, so it is stopped first.
        if (! std::isfinite(number))
            return 0;
        // Clamping precedes the cast because an out-of-range double has no defined int value: 1e12
        // becomes 2147483647.
        return static_cast<int>(std::clamp(number, -2147483648.0, 2147483647.0));
    }
    return 0;
}

// Rebuilds a plug-in state from a browser drag, or returns nothing if the drag is of another type,
// lacks a plugin object or yields an invalid state. The drag handlers use it both to recognise
// such a drag and to read it.
std::optional<domain::ExternalPluginInsertState> instrumentPluginFromDragDescription(const juce::var& description)
{
    if (! description.isObject()
        || description.getProperty("type", {}).toString() != juce::String(browserInstrumentPluginDragType))
        return std::nullopt;
    const auto plugin = description.getProperty("plugin", {});
    if (! plugin.isObject())
        return std::nullopt;
    domain::ExternalPluginInsertState state;
    // A missing field simply becomes empty; the isValid() check at the end decides whether the
    // result is usable.
    const auto text = [&](const char* key) { return objectString(plugin, key).toStdString(); };
    state.name = text("name");
    state.descriptiveName = text("descriptiveName");
    state.formatName = text("formatName");
    state.identifier = text("identifier");
    state.fileOrIdentifier = text("fileOrIdentifier");
    state.manufacturerName = text("manufacturerName");
    state.category = text("category");
    state.version = text("version");
    state.stateBase64 = text("stateBase64");
    state.sharedInstanceId = text("sharedInstanceId");
    const auto note = objectInt(plugin, "padNoteMidi");
    // Zero stands for a missing note and gives 60. Other values are held within 36 to 96, so 20
    // becomes 36 and 120 becomes 96.
    state.padNoteMidi = note == 0 ? 60 : std::clamp(note, 36, 96);
    state.uniqueId = objectInt(plugin, "uniqueId");
    state.deprecatedUid = objectInt(plugin, "deprecatedUid");
    if (! state.isValid())
        return std::nullopt;
    return state;
}

} // namespace

std::optional<domain::ExternalPluginInsertState>
PadsWorkspaceComponent::instrumentPluginFromDescription(const juce::var& description)
{
    return instrumentPluginFromDragDescription(description);
}

void PadsWorkspaceComponent::setTimelineDropRenders(TimelineDropRenders renders)
{
    timelineDropRenders = std::move(renders);
}

// The single place that decides what a page position means for a drop. Hover highlighting and the
// drop itself both call it, so the marked pad and the changed pad follow the same rules. A default
// result means no target.
FileDropTarget PadsWorkspaceComponent::resolveFileDropTarget(juce::Point<int> position) const
{
    // Of the five modes only pads and notes take drops.
    if (! isVisible() || currentMode == PadMode::chords || currentMode == PadMode::levels
        || currentMode == PadMode::slices)
        return {};
    // The details waveform is tried before the grid and stands for the selected pad. With no pad
    // selected, the position falls through to the grid test.
    if (padDetails != nullptr && padDetails->hitTestWaveform(padDetails->getLocalPoint(this, position)))
        if (const auto* selected = session.selectedPadTrack())
            return { FileDropTarget::Kind::padEditorWaveform, selected->id() };
    if (const auto pad = padGrid.padTrackIdAtPosition(padGrid.getLocalPoint(this, position)))
        return { FileDropTarget::Kind::padCell, *pad };
    return {};
}

// Sets both highlights on every call, so moving from a pad cell to the waveform clears the cell,
// and a default target clears both.
void PadsWorkspaceComponent::applyFileDropHighlight(const FileDropTarget& target)
{
    padGrid.setFileDropHoveredPad(target.kind == FileDropTarget::Kind::padCell
                                      ? std::optional<domain::PadTrackId>(target.padTrackId)
                                      : std::nullopt);
    if (padDetails != nullptr)
        padDetails->setWaveformFileDropTarget(target.kind == FileDropTarget::Kind::padEditorWaveform);
}

void PadsWorkspaceComponent::clearFileDropHighlight()
{
    applyFileDropHighlight({});
}

// Returns the first path that is absolute, names a regular file and passes the content probe, or
// an empty File if none does. The cheap checks come first so the probe only sees regular files.
juce::File PadsWorkspaceComponent::firstSupportedAudioFile(const juce::StringArray& files) const
{
    // With 40 dropped files only the first 16 are looked at; audio in seventeenth place is not
    // found.
    const auto count = std::min(files.size(), maximumProbedPaths);
    for (int index = 0; index < count; ++index)
    {
        const auto& path = files[index];
        if (! juce::File::isAbsolutePath(path) || ! isRegularFile(path))
            continue;
        const juce::File file(path);
        if (audioContentProbe.probe(file).has_value())
            return file;
    }
    return {};
}

// The immediate route, used when no background import is installed. An installed replacement
// handler takes precedence over the session.
runtime::PadSampleReplacementResult PadsWorkspaceComponent::replacePadAudioFile(domain::PadTrackId padTrackId,
                                                                                const juce::File& file,
                                                                                juce::String label)
{
    if (onReplacePadSample)
        return onReplacePadSample(std::move(padTrackId), file, std::move(label));
    return session.replacePadSampleFromDroppedFile(std::move(padTrackId), file, auditionEngine, std::move(label),
                                                   false);
}

// The last step of a background import, called from the commit callbacks. It turns the result into
// the text they return: empty on success, otherwise a message that is never empty.
juce::String PadsWorkspaceComponent::replacePadSampleWithPreparedAudio(const domain::PadTrackId& padTrackId,
                                                                       const audio::PreparedAudioAsset& prepared,
                                                                       juce::String label)
{
    const auto result = onReplacePadSampleFromPreparedAudio
                            ? onReplacePadSampleFromPreparedAudio(padTrackId, prepared, std::move(label))
                            : session.replacePadSampleFromPreparedAudio(padTrackId, prepared, auditionEngine,
                                                                        std::move(label), false);
    if (result.ok)
        return {};
    return result.message.isNotEmpty() ? result.message : juce::String("Selected file could not be imported.");
}

// Returns false when the position has no target or the import fails. With a background import the
// result is only what onStartAudioImport returns, since the pad changes later, in the commit.
bool PadsWorkspaceComponent::handleDroppedAudioFile(juce::Point<int> position, const juce::File& file)
{
    const auto target = resolveFileDropTarget(position);
    // The target is already held by value, so the highlight can go before any early return.
    clearFileDropHighlight();
    if (target.kind == FileDropTarget::Kind::none)
        return false;
    if (onStartAudioImport)
    {
        // The pad id is fixed at drop time, so selecting another pad or group while the import
        // runs does not redirect it. The page is held by a SafePointer because it may be deleted
        // before the commit runs.
        runtime::BackgroundAudioImport import;
        import.label = file.getFileName();
        import.files = { file };
        import.commit = [page = juce::Component::SafePointer<PadsWorkspaceComponent>(this), pad = target.padTrackId](
                            std::vector<audio::PreparedAudioAsset> prepared, const juce::String&) {
            // With the page gone there is no pad to fill: the prepared audio is discarded and the
            // empty string reports no error. The commit reads front(), so it needs at least one
            // prepared asset.
            if (page == nullptr)
            {
                prepared.front().discard();
                return juce::String();
            }
            return page->replacePadSampleWithPreparedAudio(pad, prepared.front(), {});
        };
        return onStartAudioImport(std::move(import));
    }
    // Without a background importer the replacement runs within this call, and a failure is
    // reported from here.
    const auto result = replacePadAudioFile(target.padTrackId, file, {});
    if (result.ok)
        return true;
    if (onAudioImportFailed)
        onAudioImportFailed(result.message);
    return false;
}

// Asked before any highlight is shown, so it checks only the kind of file and leaves decoding to
// the drop.
bool PadsWorkspaceComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Any file is taken, so that one which is not audio is refused with a word, not silently.
    const auto count = std::min(files.size(), maximumProbedPaths);
    for (int index = 0; index < count; ++index)
        if (juce::File::isAbsolutePath(files[index]) && isRegularFile(files[index]))
            return true;
    return false;
}

void PadsWorkspaceComponent::fileDragEnter(const juce::StringArray&, int x, int y)
{
    applyFileDropHighlight(resolveFileDropTarget({ x, y }));
}

void PadsWorkspaceComponent::fileDragMove(const juce::StringArray&, int x, int y)
{
    applyFileDropHighlight(resolveFileDropTarget({ x, y }));
}

void PadsWorkspaceComponent::fileDragExit(const juce::StringArray&)
{
    clearFileDropHighlight();
}

void PadsWorkspaceComponent::filesDropped(const juce::StringArray& files, int x, int y)
{
    const auto file = firstSupportedAudioFile(files);
    // An empty File means that nothing among the probed paths was usable audio.
    if (file == juce::File())
    {
        // The failure is reported only when the drop was over a pad or the waveform; elsewhere on
        // the page it is ignored. The target is read before the highlight is cleared.
        const auto overPad = resolveFileDropTarget({ x, y }).kind != FileDropTarget::Kind::none;
        clearFileDropHighlight();
        if (overPad && onAudioImportFailed)
            onAudioImportFailed(files.size() == 1 ? "The dropped file could not be decoded as audio."
                                                  : "None of the dropped files could be decoded as audio.");
        return;
    }
    handleDroppedAudioFile({ x, y }, file);
}

bool PadsWorkspaceComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // A plug-in drag needs only its handler, not the audition engine, so it is settled before the
    // engine check below.
    if (instrumentPluginFromDragDescription(details.description).has_value())
        return static_cast<bool>(onLoadInstrumentPlugin);
    // Timeline drags are rendered through the engine, so without one they are declined from the
    // start.
    if (auditionEngine == nullptr)
        return false;
    return timelineAudioClipDragInfoFromDescription(details.description).has_value()
           || timelineBounceDragInfoFromDescription(details.description).has_value();
}

void PadsWorkspaceComponent::itemDragEnter(const SourceDetails& details)
{
    applyFileDropHighlight(resolveFileDropTarget(details.localPosition));
}

void PadsWorkspaceComponent::itemDragMove(const SourceDetails& details)
{
    applyFileDropHighlight(resolveFileDropTarget(details.localPosition));
}

void PadsWorkspaceComponent::itemDragExit(const SourceDetails&)
{
    clearFileDropHighlight();
}

// Handles a plug-in first, then a timeline clip or bounce. Each path that returns clears the
// highlight, because a drop does not rely on a later exit call to do it.
void PadsWorkspaceComponent::itemDropped(const SourceDetails& details)
{
    if (const auto plugin = instrumentPluginFromDragDescription(details.description))
    {
        const auto target = resolveFileDropTarget(details.localPosition);
        clearFileDropHighlight();
        if (target.kind == FileDropTarget::Kind::none)
            return;
        // A missing handler and one that returns false end the same way, in the failure message.
        if (onLoadInstrumentPlugin && onLoadInstrumentPlugin(target.padTrackId, *plugin))
            return;
        if (onAudioImportFailed)
            onAudioImportFailed("INSTRUMENT ASSIGN FAILED");
        return;
    }

    const auto clip = timelineAudioClipDragInfoFromDescription(details.description);
    const auto bounce = timelineBounceDragInfoFromDescription(details.description);
    // The engine is tested again here because the render helpers below dereference it without a
    // check.
    if ((! clip && ! bounce) || auditionEngine == nullptr)
    {
        clearFileDropHighlight();
        return;
    }
    const auto target = resolveFileDropTarget(details.localPosition);
    if (target.kind == FileDropTarget::Kind::none)
    {
        clearFileDropHighlight();
        return;
    }

    // A bounce keeps the name of its drag; a clip takes the name its render gives.
    const auto dragLabel = bounce ? bounce->label : juce::String();
    // Only prepares the work: what comes back is a function, run either by the background import
    // or directly further down.
    auto render = clip ? timelineAudioClipRender(clip->audioClipId)
                       : timelineBounceRender(timelineBounceRenderRequestFromDragInfo(*bounce));
    if (onStartAudioImport)
    {
        // The import finishes later, so the highlight is removed now and the job keeps its own
        // copies of the pad id and label.
        clearFileDropHighlight();
        runtime::BackgroundAudioImport import;
        import.label = dragLabel.isNotEmpty() ? dragLabel : juce::String(clip ? "AUDIO CLIP" : "BOUNCE");
        import.render = std::move(render);
        import.commit = [page = juce::Component::SafePointer<PadsWorkspaceComponent>(this), pad = target.padTrackId,
                         dragLabel](std::vector<audio::PreparedAudioAsset> prepared, const juce::String& renderedName) {
            if (page == nullptr)
            {
                prepared.front().discard();
                return juce::String();
            }
            // The label is settled at commit time, because a clip's name is known only once its
            // render has finished. A bounce with an empty label also falls back to the rendered
            // name.
            return page->replacePadSampleWithPreparedAudio(pad, prepared.front(),
                                                           dragLabel.isNotEmpty() ? dragLabel : renderedName);
        };
        onStartAudioImport(std::move(import));
        return;
    }

    // The direct route: the render runs to its end here, and the drop handler does not return
    // before it is done.
    const auto rendered = render();
    if (! rendered.ok)
    {
        // A failed render must not leave its file behind either.
        if (rendered.file != juce::File() && rendered.file.existsAsFile())
            rendered.file.deleteFile();
        clearFileDropHighlight();
        if (onAudioImportFailed)
            onAudioImportFailed(rendered.message);
        return;
    }
    const auto label = dragLabel.isNotEmpty() ? dragLabel : rendered.displayName;
    const auto result = replacePadAudioFile(target.padTrackId, rendered.file, label);
    clearFileDropHighlight();
    // The rendered file is temporary and is removed whether or not the replacement succeeded, so
    // it has to come after the replacement call that reads it.
    rendered.file.deleteFile();
    if (! result.ok && onAudioImportFailed)
        onAudioImportFailed(result.message);
}

// Returns a function that renders the clip. An installed hook is copied into it, so replacing the
// hooks later does not affect a job already started. Without a hook, auditionEngine must not be
// null.
std::function<runtime::TimelineAudioClipRenderResult()>
PadsWorkspaceComponent::timelineAudioClipRender(std::uint64_t audioClipId)
{
    if (timelineDropRenders.audioClip)
        return [render = timelineDropRenders.audioClip, audioClipId] { return render(audioClipId); };
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    return session.prepareTimelineAudioClipRender(sequencer, audioClipId);
}

// The bounce counterpart: the request is captured by value because the function may run after the
// caller's request is gone. The session route again needs a non-null auditionEngine.
std::function<runtime::TimelineAudioClipRenderResult()>
PadsWorkspaceComponent::timelineBounceRender(const runtime::TimelineBounceRenderRequest& request)
{
    if (timelineDropRenders.bounce)
        return [render = timelineDropRenders.bounce, request] { return render(request); };
    return session.prepareTimelineBounceRender(*auditionEngine, request);
}

bool PadsWorkspaceComponent::shouldDrawDragImageWhenOver()
{
    return true;
}

} // namespace nolk::ui
