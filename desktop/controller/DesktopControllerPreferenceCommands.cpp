// The controller's side of preferences as undo steps and of the MIDI page's mapping presets:
// the two collaborators' ports and the settings dialog's hooks that reach them.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopMidiMappingPresets.h"

namespace nolk::desktop
{

// Gives preference changes what they need to apply a value and to show it again, so that undo and
// redo can update the same places as the first change. Parts of core are named directly, so core
// must exist when this runs.
DesktopPreferenceChanges::Ports DesktopPlayerComponent::Impl::preferenceChangesPorts()
{
    // Looks the dialog up on every call and answers null when it or the UI is missing. The lambdas
    // below capture this helper by copy, because it is a local and a captured reference would
    // dangle once this method returns.
    const auto dialog = [this]() -> SettingsModal* { return ui != nullptr ? ui->settingsModal.get() : nullptr; };
    return {
        .undoService = core->undoService,
        .theme = themeSettings,
        .devices = core->audioDeviceCoordinator,
        .deviceManager = core->deviceManager,
        .audioImportOptions = audioImportOptions,
        .userSettings = [this] { return applicationProperties.getUserSettings(); },
        .refreshSettingsDiagnostics = [this] { settingsRefreshers.refreshSettingsDiagnostics(); },
        .refreshInvertPadsSettings =
            [this](bool invert) {
                // The member is set before the refresh because refreshInvertPadsSettings takes no
                // argument and shows whatever the member holds; the other order would show the old
                // value. The waveform port below works the same way.
                invertPads = invert;
                refreshInvertPadsSettings();
            },
        .refreshTimelineWaveformLodSettings =
            [this](const TimelineWaveformLodSettings& lod) {
                timelineWaveformLod = lod;
                refreshTimelineWaveformLodSettings();
            },
        .saveTheme =
            [this] {
                if (auto* settings = applicationProperties.getUserSettings())
                {
                    // Writing the theme into the settings changes them only in memory; the save
                    // that follows puts them on disk.
                    themeSettings.saveTo(*settings);
                    settings->saveIfNeeded();
                }
            },
        .dialogSelectedPalettePreset = [dialog]() -> std::optional<ui::ThemePalettePreset> {
            // The dialog keeps its preset as a plain int, so it is converted here and back again
            // in the next port. An empty result means there is no dialog, which a caller can tell
            // apart from the preset numbered 0.
            if (auto* modal = dialog())
                return static_cast<ui::ThemePalettePreset>(modal->activeThemePalettePreset);
            return std::nullopt;
        },
        .selectDialogPalettePreset =
            [dialog](ui::ThemePalettePreset preset) {
                if (auto* modal = dialog())
                {
                    // The value goes in before the refresh, so the buttons are redrawn from the
                    // new choice.
                    modal->activeThemePalettePreset = static_cast<int>(preset);
                    modal->refreshThemePalettePresetButtons();
                }
            },
        .useAudioImportOptions =
            [this, dialog](const audio::AudioAssetImportOptions& options) {
                // The session takes the options even with no dialog open, since they govern
                // imports; the dialog only mirrors them.
                core->session.setAudioAssetImportOptions(options);
                if (auto* modal = dialog())
                {
                    modal->audioImportOptions = options;
                    modal->refreshAudioImportControls();
                    modal->repaint();
                }
            },
        .setEngineProcessBlockSize =
            [this](int blockSize) {
                // The size must be stored first: the call that prepares the engine again takes no
                // argument and so relies on the size already set.
                core->engine->setRenderAheadProcessBlockSize(blockSize);
                core->engine->reprepareForProcessBlockSize();
            },
        .afterInputChannelChange =
            [this] {
                // The timeline's hardware inputs are synced before the routing is published, so
                // the audition engine is not given routing based on the previous channels. The
                // repaint comes last and shows the result.
                syncTimelineHardwareInputs();
                publishMixerRoutingToAuditionEngineNow(keepStaleInserts, leavePluginsUnprepared);
                view().repaintTimeline();
            },
        .refreshOpenAudioPage =
            [this, dialog] {
                auto* modal = dialog();
                // A hidden dialog is left alone, so a device change costs no page refresh while
                // nobody can see the page.
                if (modal == nullptr || !modal->isVisible())
                    return;
                // The cached buffer sizes are dropped before the page is refreshed; otherwise the
                // page could be filled from sizes found before the change.
                core->audioDeviceCoordinator.settings().clearCompatibleBufferSizeCache();
                refreshSettingsAudioPage();
            },
        .showAudioDeviceError =
            [dialog](const juce::String& error) {
                if (auto* modal = dialog())
                {
                    // The controls are refreshed first and the error text is set afterwards, so
                    // the message stands whatever the refresh wrote. For "device busy" the line
                    // reads "ERROR: device busy".
                    modal->refreshAudioMidiControls();
                    modal->audioStatusText = "ERROR: " + error;
                    modal->repaint();
                }
            },
    };
}

// Ties the preset commands to the session, the undo gesture and the MIDI page. The
// refreshMidiMappingPresetList port reads the commands object itself, so it may be called only
// after that object has been constructed.
DesktopMidiMappingPresetCommands::Ports DesktopPlayerComponent::Impl::midiMappingPresetPorts()
{
    return {
        .session = core->session,
        .projectGesture = projectUndoGesture,
        .fileChooserSlot = fileChooserSlot,
        .presetFolder = [] { return midiMappingPresetDirectory(); },
        .finishMidiMappingValueUndoGesture = [this] { midiLearn.finishMidiMappingValueUndoGesture(); },
        .refreshMidiMappingPresetList =
            [this](const juce::String& selected) {
                // Two names are at work: the controller keeps the current preset as the commands
                // report it, while the list is told which entry to select. The member is updated
                // before the list is rebuilt.
                selectedMidiMappingPreset = midiMappingPresetCommands.currentPresetName();
                refreshMidiMappingPresetList(selected);
            },
        .refreshMidiMappingSettingsList = [this] { refreshMidiMappingSettingsList(); },
        .setMidiMappingPresetStatus = [this](const juce::String& text) { setMidiMappingPresetStatus(text); },
    };
}

// Turns the dialog's callbacks into recorded preference changes and preset commands. The dialog is
// passed in, so this can run before ui holds it.
void DesktopPlayerComponent::Impl::wirePreferenceAndPresetCommands(SettingsModal& dialog)
{
    // The lambdas capture this local reference by reference, which binds them to the member it
    // names, not to the local, so they remain valid after the method returns. The member has to
    // outlive the dialog's callbacks.
    auto& changes = preferenceChanges;
    dialog.onIncludeProjectPathsChanged = [&changes](bool on) { changes.recordDiagnosticProjectPathsChange(on); };
    dialog.onIncludeMcpHistoryChanged = [&changes](bool on) { changes.recordDiagnosticMcpHistoryChange(on); };
    dialog.onInvertPadsChanged = [&changes](bool on) { changes.recordInvertPadsChange(on); };
    dialog.onWaveformLodOnMovementChanged = [&changes](bool on) {
        changes.recordTimelineWaveformLodOnMovementChange(on);
    };
    dialog.onWaveformLodOnAudioClipEditChanged = [&changes](bool on) {
        changes.recordTimelineWaveformLodOnAudioClipEditChange(on);
    };
    dialog.onWaveformLodOnPlayChanged = [&changes](bool on) { changes.recordTimelineWaveformLodOnPlayChange(on); };
    dialog.onThemePalettePresetChosen = [&changes](ui::ThemePalettePreset preset) {
        changes.recordThemePalettePresetChange(preset);
    };
    dialog.onAudioImportOptionsChanged = [&changes](audio::AudioAssetImportOptions options) {
        changes.recordAudioImportSettingsChange(options);
    };
    // First channel and count are folded into a single source id before recording. The result is
    // returned to the dialog, as it is for the two block sizes, while the switches above return
    // nothing.
    dialog.onAudioInputChannelChosen = [&changes](int first, int count) {
        return changes.recordAudioInputChannelChange(DesktopPreferenceChanges::audioInputChannelSourceId(first, count));
    };
    dialog.onAudioBlockSizeChosen = [&changes](int size) { return changes.recordAudioBlockSizeChange(size); };
    dialog.onAudioProcessBlockSizeChosen = [&changes](int size) {
        return changes.recordAudioProcessBlockSizeChange(size);
    };

    // Same capture rule as for the preference changes: the callbacks refer to the member.
    auto& presets = midiMappingPresetCommands;
    dialog.onMidiMappingPresetChosen = [&presets](juce::String name) { presets.loadInternalMidiMappingPreset(name); };
    dialog.onLoadMidiMappingPresetFile = [&presets] { presets.launchMidiMappingPresetLoadChooser(); };
    dialog.onSaveMidiMappingPresetFile = [&presets] { presets.launchMidiMappingPresetSaveChooser(); };
    dialog.onRemoveMidiMappingPreset = [&presets](juce::String name) {
        presets.removeInternalMidiMappingPreset(name);
    };
}

// Shows the stored value everywhere it is visible: the main window's host, both hosts of a
// detached window if there is one, and the dialog's switch. It only displays; recording the change
// as an undo step happens elsewhere.
void DesktopPlayerComponent::Impl::refreshInvertPadsSettings()
{
    if (ui == nullptr)
        return;
    showInvertPadsIn(ui->lowerWorkspaceHost);
    if (detachedWorkspaceWindow != nullptr)
    {
        showInvertPadsIn(detachedWorkspaceWindow->content().topHost());
        showInvertPadsIn(detachedWorkspaceWindow->content().bottomHost());
    }
    if (ui->settingsModal != nullptr)
        ui->settingsModal->invertPadsRow.setOn(invertPads);
}

// One host has five pad views, its own page and one embedded in each of four others, and all must
// agree. With a detached window, a refresh makes 3 x 5 = 15 calls. A new page with embedded pads
// has to be added to this list.
void DesktopPlayerComponent::Impl::showInvertPadsIn(DesktopLowerWorkspaceHost& host)
{
    for (auto* pads : { &host.padsWorkspace(), &host.stepsWorkspace().embeddedPadsWorkspace(),
                        &host.pianoWorkspace().embeddedPadsWorkspace(),
                        &host.sequenceWorkspace().embeddedPadsWorkspace(),
                        &host.browserWorkspace().embeddedPadsWorkspace() })
        pads->setInvertPads(invertPads);
}

void DesktopPlayerComponent::Impl::refreshTimelineWaveformLodSettings()
{
    if (ui == nullptr)
        return;
    // The three flags go by position, in the order movement, audio clip edit, play, so a swapped
    // pair would compile and go unnoticed.
    ui->timelineWorkspace.trackArea().setWaveformLevelOfDetail(timelineWaveformLod.onMovement,
                                                               timelineWaveformLod.onAudioClipEdit,
                                                               timelineWaveformLod.onPlay);
    // The track area above is updated even without a dialog, because the setting affects drawing
    // whether or not its switches exist.
    if (auto* dialog = ui->settingsModal.get())
    {
        dialog->waveformLodOnMovementRow.setOn(timelineWaveformLod.onMovement);
        dialog->waveformLodOnAudioClipEditRow.setOn(timelineWaveformLod.onAudioClipEdit);
        dialog->waveformLodOnPlayRow.setOn(timelineWaveformLod.onPlay);
    }
}

void DesktopPlayerComponent::Impl::setMidiMappingPresetStatus(const juce::String& text)
{
    if (ui == nullptr)
        return;
    // The monitor is where the status shows: switched on as the View menu's MIDI item would.
    if (!ui->modeBar.midiState())
        ui->modeBar.toggleMidi();
    // The toggle above is guarded because it would switch MIDI off if it were already on; showing
    // the monitor needs no such test, since it is given the wanted state outright.
    ui->midiFooterMonitor.setShown(true);
    view().setMidiMonitorText(text);
    // Lays the window out again, because the footer monitor may just have appeared and needs its
    // space.
    resized();
}

} // namespace nolk::desktop
