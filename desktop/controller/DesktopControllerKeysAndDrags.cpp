// The controller's keys (those no focused child took) and the audio drags that leave the
// window as files.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/shell/DesktopMenuShortcut.h"
#include "runtime/EnginePadSampleEdits.h"

namespace nolk::desktop
{

bool DesktopPlayerComponent::Impl::keyPressed(const juce::KeyPress& key)
{
    return keyHandling.keyPressed(key);
}

bool DesktopPlayerComponent::Impl::handleDesktopShortcut(const juce::KeyPress& key)
{
    if (ui != nullptr && ui->keyboardModal.isVisible() && DesktopKeyboardModal::isPanelKey(key))
    {
        ui->keyboardModal.grabKeyboardFocus();
        return true;
    }
    for (int index = 0; index < settingsShortcutActionCount; ++index)
        if (const auto bound = menuKeyPressForShortcutText(shortcutTexts[static_cast<std::size_t>(index)]);
            bound && *bound == key)
            return performShortcutAction(static_cast<SettingsShortcutAction>(index));
    return false;
}

bool DesktopPlayerComponent::Impl::performShortcutAction(SettingsShortcutAction action)
{
    using Action = SettingsShortcutAction;
    const auto openPage = [this](Page page) {
        ui->modeBar.choosePage(page);
        return true;
    };
    switch (action)
    {
        case Action::undo: return undoFromUi();
        case Action::redo: return redoFromUi();
        case Action::saveProject: projectLifecycle->beginSaveProject({}); return true;
        case Action::saveProjectAs: projectLifecycle->beginSaveProjectAs({}); return true;
        case Action::openPads: return openPage(Page::PADS);
        case Action::openSteps: return openPage(Page::STEPS);
        case Action::openPiano: return openPage(Page::PIANO);
        case Action::openSequence: return openPage(Page::SEQUENCE);
        case Action::openPool: return openPage(Page::POOL);
        case Action::openMixer: return openPage(Page::MIXER);
        case Action::openLive: return openPage(Page::LIVE);
        case Action::openBrowser: return openPage(Page::BROWSER);
        case Action::toggleWorkspace: toggleWorkspaceVisibilityFromUi(); return true;
        case Action::openRender: openRenderModal(); return true;
        default:
            // The settings and render dialogs and the timeline's tools arrive with their work.
            return false;
    }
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
