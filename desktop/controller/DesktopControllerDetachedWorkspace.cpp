// The controller's side of the detached workspace window: its content wired to the
// controller, and the page and split changes it reports as undo steps.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopWorkspaceWindowStateUndoAction.h"

namespace nolk::desktop
{

// The callbacks given to the content hold this controller, so the content must not be used after
// the controller is gone. Both hosts and the footer's playback toggle get the content's own menu
// overlay.
std::unique_ptr<DesktopDetachedWorkspaceComponent> DesktopPlayerComponent::Impl::makeDetachedWorkspaceComponent()
{
    auto content = std::make_unique<DesktopDetachedWorkspaceComponent>(
        themeSettings, core->session,
        [this](DesktopWorkspacePane pane, Page page) { setWorkspacePanePageFromUi(pane, page); },
        [this](float oldRatio, float newRatio) { setDetachedWorkspaceSplitRatioFromUi(oldRatio, newRatio); });
    configureWorkspaceHost(content->topHost(), &content->menuOverlay());
    configureWorkspaceHost(content->bottomHost(), &content->menuOverlay());
    auto& footer = content->transportFooter();
    footer.setAuditionEngine(core->engine.get());
    footer.playbackModeToggle.setMenuOverlay(&content->menuOverlay());
    footer.refresh();
    content->setTransportActionOverrides(makeTransportActionOverrides());
    content->setLoopToggleCallback([this] { view().repaintTimeline(); });
    // The state goes in last, when the hosts, the footer and the callbacks are already in place.
    content->setState(workspaceWindowState);
    return content;
}

// Closes an open MIDI clip editor, applies and saves the new page, then records the change as an
// undo step. The top pane is stored as leftPage and the other as rightPage.
void DesktopPlayerComponent::Impl::setWorkspacePanePageFromUi(DesktopWorkspacePane pane, Page page)
{
    closeMidiClipEditorInLowerWorkspace(keepingFocus);
    // Copied before applying, since applying changes workspaceWindowState and undo needs the
    // earlier values.
    const auto before = workspaceWindowState;
    auto after = workspaceWindowState;
    // Choosing a page while detached also expands a collapsed workspace, within the same undo
    // step.
    if (after.detached)
        after.collapsed = false;
    if (pane == DesktopWorkspacePane::top)
        after.leftPage = page;
    else
        after.rightPage = page;
    applyWorkspaceWindowState(after, persisted);
    // Records the state as it stands after applying, not the requested one, so redo returns to
    // what really took effect.
    recordWorkspaceWindowStateChange(before, workspaceWindowState,
                                     workspacePanePageStepName(static_cast<int>(pane), page));
}

// Only stores, saves and records the ratio; it does not apply the state, so the caller must
// already show the new split. The old ratio comes from the caller too, and undo goes back to that
// value after clamping.
void DesktopPlayerComponent::Impl::setDetachedWorkspaceSplitRatioFromUi(float oldRatio, float newRatio)
{
    auto before = workspaceWindowState;
    before.splitRatio = clampedWorkspaceSplitRatio(oldRatio);
    workspaceWindowState.splitRatio = clampedWorkspaceSplitRatio(newRatio);
    persistWorkspaceWindowState();
    recordWorkspaceWindowStateChange(before, workspaceWindowState, "Change detached workspace split");
}

void DesktopPlayerComponent::Impl::recordWorkspaceWindowStateChange(const DesktopWorkspaceWindowState& before,
                                                                    const DesktopWorkspaceWindowState& after,
                                                                    const juce::String& name)
{
    // A change that ends where it began leaves no empty step in the undo history.
    if (!workspaceWindowStatesDiffer(before, after))
        return;
    // Undo and redo keep the settings file in step with what they show.
    core->undoService.recordAlreadyPerformed(
        std::make_unique<DesktopWorkspaceWindowStateUndoAction>(
            before, after,
            [this](const DesktopWorkspaceWindowState& state) { applyWorkspaceWindowState(state, persisted); }),
        name, DesktopUndoRedoService::asNewStep);
}

// Undo and redo come in here rather than through the FromUi methods, so replaying a step does not
// record another one.
void DesktopPlayerComponent::Impl::applyWorkspaceWindowState(const DesktopWorkspaceWindowState& state, bool persist)
{
    applyWorkspaceWindowState(state);
    publishDiagnosticsSessionState();
    if (persist)
        persistWorkspaceWindowState();
}

void DesktopPlayerComponent::Impl::persistWorkspaceWindowState()
{
    // Without a settings file the state still holds for this run and is just not saved.
    if (auto* settings = applicationProperties.getUserSettings())
    {
        storeWorkspaceWindowState(*settings, workspaceWindowState);
        settings->saveIfNeeded();
    }
}

// Gives the lower workspace its place back from the clip editor. It does nothing before the
// interface exists or when no clip is being edited, so callers need not check first.
void DesktopPlayerComponent::Impl::closeMidiClipEditorInLowerWorkspace(bool refocusTimeline)
{
    if (ui == nullptr)
        return;
    auto& editor = ui->midiClipEditor;
    if (editor.getMidiClipId() == 0 || !editor.isVisible())
        return;
    // Hiding it with no clip stops its playhead timer.
    editor.setMidiClipId(0);
    editor.pianoRoll().setPlayheadTickExact(std::nullopt);
    editor.setVisible(false);
    // The host comes back only if the lower workspace is not collapsed. Both visibilities are set
    // before resized(), so the layout sees their final values.
    ui->lowerWorkspaceHost.setVisible(!lowerWorkspaceCollapsed);
    resized();
    ui->lowerWorkspaceHost.repaint();
    ui->timelineWorkspace.repaint();
    if (refocusTimeline)
        ui->timelineWorkspace.grabKeyboardFocus();
}

} // namespace nolk::desktop
