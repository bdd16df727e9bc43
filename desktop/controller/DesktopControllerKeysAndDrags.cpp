// The controller's keys (those no focused child took) and the audio drags that leave the
// window as files.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "runtime/EnginePadSampleEdits.h"

namespace nolk::desktop
{

bool DesktopPlayerComponent::Impl::keyPressed(const juce::KeyPress& key)
{
    return keyHandling.keyPressed(key);
}

// --- Drags out of the window ------------------------------------------------------------------

DesktopExternalAudioDrag::Renders DesktopPlayerComponent::Impl::makeExternalAudioDragRenders()
{
    return { [this](std::uint64_t audioClipId) {
                return core->session.renderTimelineAudioClipToTemporaryFile(core->sessionSequencer, audioClipId);
            },
             [this](const runtime::TimelineBounceRenderRequest& request) {
                 return core->session.renderTimelineBounceToTemporaryFile(*core->engine, request);
             },
             [this](const domain::PadTrackId& padTrackId) {
                 const runtime::EnginePadSampleEdits liveEngine(*core->engine);
                 return core->session.renderPadToTemporaryFileForSongTimeline(liveEngine, padTrackId);
             } };
}

bool DesktopPlayerComponent::Impl::canRenderExternalAudioDragDescription(const juce::var& description) const
{
    return DesktopExternalAudioDrag::canRenderDescription(description);
}

std::optional<juce::String> DesktopPlayerComponent::Impl::renderAndRetainExternalAudioDragFile(
    const juce::var& description)
{
    return externalAudioDrag.renderAndRetain(description);
}

void DesktopPlayerComponent::Impl::cleanupExternalAudioDragFiles(double nowMs, bool force)
{
    dragFileLeases.cleanup(nowMs, force);
}

bool DesktopPlayerComponent::Impl::shouldDropFilesWhenDraggedExternally(
    const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files, bool& canMoveFiles)
{
    const auto path = renderAndRetainExternalAudioDragFile(details.description);
    if (!path)
        return false;
    files.add(*path);
    // The receiver copies: the file stays ours until its lease ends.
    canMoveFiles = false;
    return true;
}

void DesktopPlayerComponent::Impl::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    // Shift turns an audio drag into one that may leave the window, often for a plug-in's own
    // window: the unpinned ones must stay open and above the application while it runs.
    if (!juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown()
        || !canRenderExternalAudioDragDescription(details.description))
        return;
    if (auto* host = dynamic_cast<DesktopExternalPluginHost*>(core->pluginHost.get()))
        host->preserveUnpinnedEditorsForAudioDrag();
}

} // namespace nolk::desktop
