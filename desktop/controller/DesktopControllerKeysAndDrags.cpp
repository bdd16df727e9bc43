// The controller's keys (those no focused child took) and the audio drags that leave the
// window as files.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "runtime/EnginePadSampleEdits.h"

#include <cstring>
#include <typeinfo>
#include <vector>

namespace nolk::desktop
{

bool DesktopPlayerComponent::Impl::keyPressed(const juce::KeyPress& key)
{
    return keyHandling.keyPressed(key);
}

// --- Drags out of the window ------------------------------------------------------------------

namespace
{

// The framework's drag image. Its class is private to the framework's drag container, so it is
// known by its type's name alone.
bool isFrameworkDragImage(const juce::Component& component)
{
    return std::strcmp(typeid(component).name(), "N4juce20DragAndDropContainer18DragImageComponentE") == 0;
}

// Ends the drags inside the window as Escape ends them, which the framework offers no call for:
// the drag images among the container's children, and the windows of drags that may leave the
// application (one pointer drags one thing at a time). Called only where no drag image's own code
// is on the stack.
void cancelFrameworkDrags(juce::Component& container)
{
    std::vector<juce::Component::SafePointer<juce::Component>> images;
    for (auto* child : container.getChildren())
        if (isFrameworkDragImage(*child))
            images.emplace_back(child);
    auto& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = desktop.getComponent(index); window != nullptr && isFrameworkDragImage(*window))
            images.emplace_back(window);
    for (auto& image : images)
        if (image != nullptr)
        {
            // Hidden first, so it ends at once instead of sliding back to where the drag began.
            image->setVisible(false);
            image->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        }
}

} // namespace

DesktopExternalAudioDrag::Renders DesktopPlayerComponent::Impl::makeExternalAudioDragRenders()
{
    return { .audioClip =
                 [this](std::uint64_t audioClipId) {
                     return core->session.renderTimelineAudioClipToTemporaryFile(core->sessionSequencer, audioClipId);
                 },
             .bounce =
                 [this](const runtime::TimelineBounceRenderRequest& request) {
                     return core->session.renderTimelineBounceToTemporaryFile(*core->engine, request);
                 },
             .pad =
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
    const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray&, bool&)
{
    // Answering yes would make the framework delete its drag image inside that image's own mouse
    // handler, which reads it once more afterwards: the drag leaves as files once the handler has
    // returned, and the framework is told no.
    if (!canRenderExternalAudioDragDescription(details.description))
        return false;
    juce::MessageManager::callAsync(
        [controller = juce::Component::SafePointer<Impl>(this), description = details.description] {
            if (controller != nullptr)
                controller->dragOutAsFiles(description);
        });
    return false;
}

bool DesktopPlayerComponent::Impl::externalDragFiles(const juce::var& description, juce::StringArray& files,
                                                     bool& canMoveFiles)
{
    const auto path = renderAndRetainExternalAudioDragFile(description);
    if (!path)
        return false;
    files.add(*path);
    // The receiver copies: the file stays ours until its lease ends.
    canMoveFiles = false;
    return true;
}

bool DesktopPlayerComponent::Impl::dragOutAsFiles(const juce::var& description)
{
    // A button let go meanwhile ended the drag where it was.
    if (!juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return false;
    juce::StringArray files;
    bool canMoveFiles = false;
    if (!externalDragFiles(description, files, canMoveFiles))
        return false;
    // The drag inside the window ends, so letting go over it again drops the files alone.
    cancelFrameworkDrags(*this);
    return performExternalDragDropOfFiles(files, canMoveFiles);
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
