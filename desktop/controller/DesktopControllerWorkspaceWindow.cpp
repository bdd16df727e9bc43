// Where the lower workspace lives: collapsed, embedded in the main window or detached into a
// window of its own, each change an undo step that also keeps the settings file; and what the
// lower workspaces ask only the controller for (choice lists, sample files, the pad modal).
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"

namespace nolk::desktop
{

void DesktopPlayerComponent::Impl::toggleWorkspaceVisibilityFromUi()
{
    closeMidiClipEditorInLowerWorkspace(keepingFocus);
    const auto before = workspaceWindowState;
    auto state = workspaceWindowState;
    // Detached, the toggle shows or hides the window; embedded, the main window's lower area.
    state.collapsed = state.detached ? !state.collapsed : !lowerWorkspaceCollapsed;
    applyWorkspaceWindowState(state, persisted);
    recordWorkspaceWindowStateChange(before, workspaceWindowState, "Toggle workspace visibility");
}

void DesktopPlayerComponent::Impl::attachWorkspaceFromUi()
{
    closeMidiClipEditorInLowerWorkspace(keepingFocus);
    if (!workspaceWindowState.detached)
        return;
    const auto before = workspaceWindowState;
    auto state = workspaceWindowState;
    // The next detach opens the window where it was last.
    if (detachedWorkspaceWindow != nullptr)
        state.detachedBounds = detachedWorkspaceWindow->getBounds();
    state.embeddedPage = state.leftPage;
    state.detached = false;
    state.collapsed = false;
    applyWorkspaceWindowState(state, persisted);
    recordWorkspaceWindowStateChange(before, workspaceWindowState, "Attach workspace window");
}

void DesktopPlayerComponent::Impl::detachWorkspaceFromUi()
{
    closeMidiClipEditorInLowerWorkspace(keepingFocus);
    if (workspaceWindowState.detached)
        return;
    const auto before = workspaceWindowState;
    auto state = workspaceWindowState;
    // The page on screen goes along into the first pane, except POOL: MIXER takes its place.
    const auto shown = activeLowerPage;
    state.embeddedPage = shown;
    state.leftPage = shown == Page::POOL ? Page::MIXER : shown;
    state.detached = true;
    state.collapsed = false;
    applyWorkspaceWindowState(state, persisted);
    recordWorkspaceWindowStateChange(before, workspaceWindowState, "Detach workspace window");
}

void DesktopPlayerComponent::Impl::syncDetachedWorkspaceWindow()
{
    if (workspaceWindowState.detached && !workspaceWindowState.collapsed)
        ensureDetachedWorkspaceWindow();
    else
        detachedWorkspaceWindow.reset();
    if (detachedWorkspaceWindow != nullptr)
        detachedWorkspaceWindow->content().setState(workspaceWindowState);
}

void DesktopPlayerComponent::Impl::ensureDetachedWorkspaceWindow()
{
    if (detachedWorkspaceWindow != nullptr)
        return;
    // Moves and resizes are kept for the next run, but are not undo steps.
    detachedWorkspaceWindow = std::make_unique<DesktopDetachedWorkspaceWindow>(
        makeDetachedWorkspaceComponent(), workspaceWindowState.detachedBounds, [this] { attachWorkspaceFromUi(); },
        [this](juce::Rectangle<int> bounds) {
            if (workspaceWindowState.detachedBounds == bounds)
                return;
            workspaceWindowState.detachedBounds = bounds;
            persistWorkspaceWindowState();
        });
    // Its panes show the automated values the main window shows.
    detachedWorkspaceWindow->content().setAutomationPlaybackTick(ui->automationPlaybackTick);
}

// --- Choice providers and the pad context modal ----------------------------------------------

DesktopChoiceProviders DesktopPlayerComponent::Impl::makeChoiceProviders()
{
    return { .instrumentPlugins =
                 [this] {
                     if (auto* host = dynamic_cast<DesktopExternalPluginHost*>(core->pluginHost.get()))
                         return host->availableInstrumentPlugins();
                     return std::vector<ExternalPluginChoice> {};
                 },
             .midiOutputs = [] { return juce::MidiOutput::getAvailableDevices(); },
             .inputChannelNames =
                 [this] {
                     auto* device = core->deviceManager.getCurrentAudioDevice();
                     return device != nullptr ? device->getInputChannelNames() : juce::StringArray();
                 },
             .assetStore = [this] { return currentAssetStore(); } };
}

void DesktopPlayerComponent::Impl::openPadContextModal(const ui::PadContextRequest& request)
{
    const auto* pad = core->session.findPadTrack(request.padTrackId);
    const auto* group = core->session.findGroupForPad(request.padTrackId);
    if (pad == nullptr || group == nullptr)
        return;
    padContextReturnFocus = juce::Component::getCurrentlyFocusedComponent();
    ui->padContextModal.onClose = [this] {
        if (auto* focus = padContextReturnFocus.getComponent())
            focus->grabKeyboardFocus();
        padContextReturnFocus = nullptr;
    };
    ui->padContextModal.open(juce::String(request.padTrackId.padNumber()).paddedLeft('0', 2),
                             juce::String::fromUTF8(group->name().c_str()),
                             pad->state() == domain::PadSourceKind::empty ? "EMPTY" : "LOADED");
}

} // namespace nolk::desktop
