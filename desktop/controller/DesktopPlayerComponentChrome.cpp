// The controller's wiring of its chrome: the mode bar, the transport footer, the computer-
// keyboard panel, the metronome dialog and the MIDI footer monitor.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopActivePadGrid.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

namespace nolk::desktop
{

DesktopModeBarHooks DesktopPlayerComponent::Impl::makeModeBarHooks()
{
    return { .pageSelected = [this](Page page) { selectWorkspacePage(page); },
             .toggleLowerWorkspace = [this] { toggleWorkspaceVisibilityFromUi(); },
             .keyboardToggled = [this](bool on) { setKeyboardModalShown(on); },
             .metronomeToggled = [this](bool on) { setMetronomeModalShown(on); },
             .history = [this] { openUndoHistoryModal(); },
             .midiToggled = [this](bool on) { setMidiMonitorShown(on); } };
}

DesktopTransportFooter::ActionOverrides DesktopPlayerComponent::Impl::makeTransportActionOverrides()
{
    return { .stop = [this] { return handleTransportStopOverride(); },
             .play = [this] { return handleTransportPlayOverride(); },
             .record = [this] { return handleTransportRecordOverride(); } };
}

void DesktopPlayerComponent::Impl::wireChrome()
{
    chromeWired = true;
    auto& footer = ui->transportFooter;
    footer.setAuditionEngine(core->engine.get());
    footer.playbackModeToggle.setMenuOverlay(&ui->menuOverlay);
    footer.refresh();
    footer.setActionOverrides(makeTransportActionOverrides());
    footer.onLoopChanged = [this] { view().repaintTimeline(); };

    ui->modeBar.setMenuOverlay(&ui->menuOverlay);
    ui->modeBar.onDetach = [this] { detachWorkspaceFromUi(); };
    ui->modeBar.onAttach = [this] { attachWorkspaceFromUi(); };
    ui->mcpModal.onEnabledChanged = [this](bool enabled) { setMcpServerEnabledFromUi(enabled); };
    ui->mcpModal.onRegenerateToken = [this] { regenerateMcpTokenFromUi(); };

    auto& keyboard = ui->keyboardModal;
    keyboard.onNote = [this](int note, std::size_t key, bool down) {
        handleKeyboardMidiNoteMessage(note, static_cast<unsigned>(key), down);
    };
    keyboard.onClose = [this] {
        ui->modeBar.setKeyboardState(false);
        setKeyboardModalShown(false);
    };
    // An armed instrument track plays the keys as notes whatever the pad grid shows; otherwise
    // the grid the user sees decides (the detached window's when it is out).
    ui->padModeProvider = [this] { return desktopPadMode(activePadGrid().padMode()); };
    ui->padCellTrigger = [this](DesktopPadMode mode, unsigned cell, bool press) {
        auto& grid = activePadGrid();
        const auto gesture = press ? ui::PadAuditionGesture::press : ui::PadAuditionGesture::release;
        if (mode == DesktopPadMode::chords)
            grid.triggerChordsPadIndex(cell, gesture);
        else if (mode == DesktopPadMode::levels)
            grid.triggerLevelsPadIndex(cell, gesture);
        else if (mode == DesktopPadMode::slices)
            grid.triggerSlicePadIndex(cell);
    };
    auto padModeIs = [this](DesktopPadMode mode) {
        return ! keyboardRoutesToArmedInstrumentTrack() && view().padModeOnScreen() == mode;
    };
    keyboard.isNotesModeActive = [this, padModeIs] {
        return keyboardRoutesToArmedInstrumentTrack() || padModeIs(DesktopPadMode::notes);
    };
    keyboard.isSlicesModeActive = [padModeIs] { return padModeIs(DesktopPadMode::slices); };
    keyboard.isLevelsModeActive = [padModeIs] { return padModeIs(DesktopPadMode::levels); };
    keyboard.isChordsModeActive = [padModeIs] { return padModeIs(DesktopPadMode::chords); };
    keyboard.currentSlicePage = [this] { return activePadGrid().currentSlicePage(); };
    keyboard.currentChordsOctave = [this] { return activePadGrid().currentChordsOctave(); };
    keyboard.canStepSlicePage = [this](int delta) { return activePadGrid().canStepCurrentSlicePage(delta); };
    keyboard.stepSlicePage = [this](int delta) { return activePadGrid().stepCurrentSlicePage(delta); };
    keyboard.canStepChordsOctave = [this](int delta) { return activePadGrid().canStepCurrentChordsOctave(delta); };
    keyboard.stepChordsOctave = [this](int delta) { return activePadGrid().stepCurrentChordsOctave(delta); };

    auto& metronome = ui->metronomeModal;
    metronome.currentSettings = [this] { return metronomeSettings; };
    metronome.menuOverlay = &ui->menuOverlay;
    // Live while a knob moves; the finished change becomes one undo step and is stored.
    metronome.onSettingsChanged = [this](const DesktopMetronomeSettings& changed) {
        applyMetronomeSettings(changed, notUpdatingModal, notPersisted);
    };
    metronome.onSettingsCommitted = [this](const DesktopMetronomeSettings& before,
                                           const DesktopMetronomeSettings& after, const juce::String& name) {
        recordMetronomeSettingsChange(before, after, name);
    };
    // Closing the dialog switches the metronome toggle off, as the toggle itself would.
    metronome.onClose = [this] {
        if (ui->modeBar.metronomeState())
            ui->modeBar.toggleMetronome();
    };

    // The splitter reports its proposed top; the timeline's height is what lies below the header.
    ui->workspaceSplitter.onDrag = [this](int proposedTop) {
        const auto bounds = getLocalBounds();
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics(bounds, workspaceSplitRatio, false);
        dragWorkspaceSplitter(proposedTop - (bounds.getY() + metrics.header.getHeight()));
    };
    ui->undoHistoryModal.onGoToStep = [this](int row) {
        if (core->undoService.goToUndoStepAt(row))
            refreshAfterUndoRedo();
    };
}

ui::PadsWorkspaceComponent& DesktopPlayerComponent::Impl::activePadGrid()
{
    if (detachedWorkspaceWindow != nullptr)
        return padGridOfShownPage(detachedWorkspaceWindow->content().topHost());
    return padGridOfShownPage(ui->lowerWorkspaceHost);
}

void DesktopPlayerComponent::Impl::selectWorkspacePage(Page page)
{
    if (! chromeWired)
        return;
    // The page takes the lower area back from an open MIDI clip.
    closeMidiClipEditorInLowerWorkspace(keepingFocus);
    // Out of the main window, the choice is the detached window's top pane, as its own step.
    if (workspaceWindowState.detached)
    {
        setWorkspacePanePageFromUi(DesktopWorkspacePane::top, page);
        return;
    }
    activeLowerPage = page;
    workspaceWindowState.embeddedPage = page;
    ui->lowerWorkspaceHost.setPage(page);
    if (page == Page::STEPS || page == Page::PIANO || page == Page::SEQUENCE)
        refreshSequencerUndoSnapshots();
    // Choosing a page shows the lower workspace, also at the next start.
    if (workspaceWindowState.collapsed)
    {
        auto shown = workspaceWindowState;
        shown.collapsed = false;
        applyWorkspaceWindowState(shown, persisted);
    }
    publishDiagnosticsSessionState();
}

void DesktopPlayerComponent::Impl::syncModeBarWithWindowState()
{
    ui->modeBar.setSelectedPage(activeLowerPage);
    ui->modeBar.setWorkspaceDetached(workspaceWindowState.detached);
    ui->modeBar.setPageButtonsVisible(!workspaceWindowState.detached);
    ui->modeBar.setLowerWorkspaceHidden(lowerWorkspaceCollapsed);
}

void DesktopPlayerComponent::Impl::setKeyboardModalShown(bool shown)
{
    if (shown)
        ui->keyboardModal.open(getLocalBounds());
    else
        ui->keyboardModal.close();
}

void DesktopPlayerComponent::Impl::setMetronomeModalShown(bool shown)
{
    if (shown)
        ui->metronomeModal.open(getLocalBounds());
    else
        ui->metronomeModal.dropDragAndHide();
}

void DesktopPlayerComponent::Impl::setMidiMonitorShown(bool shown)
{
    ui->midiFooterMonitor.setShown(shown);
    resized();
}

void DesktopPlayerComponent::Impl::openUndoHistoryModal()
{
    // Row 0 is the step the next undo reverts.
    ui->undoHistoryModal.setBounds(getLocalBounds());
    ui->undoHistoryModal.open(core->undoService.undoNamesNewestFirst());
}

} // namespace nolk::desktop
