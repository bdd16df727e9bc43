/*
 * Keeps the editor of the selected pad in step with the session. Session notifications and host
 * setters end mostly in refresh(), which picks the instrument panel, the empty waveform or the
 * sample waveform and pushes the stored settings into it. Edits go the other way: the callbacks
 * set in connectWaveform() look up the selected pad again and pass the change to the session or
 * the host. The playhead is driven separately, by a slow timer or by display frames, and
 * updateTimerState() chooses between them whenever an input of that choice changes. The mode flags
 * must be settled before refresh() runs, since it reads them to decide what is visible.
 */
#include "ui/padeditor/PadDetailsComponent.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadPlayheadSnapshot.h"
#include "domain/ChopCuePoints.h"
#include "domain/PadTrackModel.h"
#include "ui/drawing/MonoFont.h"
#include "runtime/EnginePadSampleEdits.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/padeditor/PadDetailsRenameOverlay.h"
#include "ui/padeditor/PadDetailsResampleConfirmOverlay.h"
#include "ui/padeditor/PadSourceQueries.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{

// Joins id, content hash and path, so a change in any one of them counts as another sample. The
// separators make the result non-empty even when all three parts are blank ("||"), so it can never
// equal the empty text that forgetShownSample() leaves behind.
juce::String sourceIdentity(const domain::AudioSampleSource& sample)
{
    return juce::String(sample.asset.assetId) + "|" + juce::String(sample.asset.contentHash) + "|"
           + juce::String(sample.asset.packageRelativeAssetPath);
}

// In the order of the action column; STRETCH and UNDO live only in the compact options menu.
const char* const sampleActionNames[] = { "BROWSE", "RENAME",  "ANALYZE", "TRUNCATE", "NORMALIZE",
                                          "SEPARATE STEMS", "CHOP", "RESAMPLE", "REMOVE", "CLEAR PAD" };
// Same order as InstrumentAction, whose ids start at 201: index 1 here belongs to removeInstrument
// = 202.
const char* const instrumentActionNames[] = { "RENAME", "REMOVE INSTRUMENT", "CLEAR PAD" };
// Indexed by column, so the order has to match the array in stepper().
const char* const stepperLabels[] = { "PAGE", "TYPE", "POLY", "PITCH", "LOOP", "ADSR", "MUTE" };
} // namespace

// The timing parameter is moved into the member first, so the steppers and the waveform take their
// factories from the member. That works because timing is declared before them in the class;
// moving its declaration below them would hand them an unconstructed object.
PadDetailsComponent::PadDetailsComponent(ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                         bool isFramed, bool isExpanded, bool isCompact, Timing timingToUse)
    : theme(themeToUse),
      session(sessionToUse),
      framed(isFramed),
      expanded(isExpanded),
      compact(isCompact),
      timing(std::move(timingToUse)),
      browseButton(std::make_unique<Button>(themeToUse, "BROWSE", Button::Kind::label)),
      padTypeButton(std::make_unique<Button>(themeToUse, "PAD TYPE", Button::Kind::label)),
      sampleOptionsButton(std::make_unique<Button>(themeToUse, "Sample options", Button::Kind::ellipsis)),
      cancelButton(std::make_unique<Button>(themeToUse, "CANCEL", Button::Kind::label)),
      confirmButton(std::make_unique<Button>(themeToUse, "CONFIRM", Button::Kind::label)),
      pageStepper(themeToUse, timing.timers),
      typeStepper(themeToUse, timing.timers),
      polyStepper(themeToUse, timing.timers),
      pitchStepper(themeToUse, timing.timers),
      loopStepper(themeToUse, timing.timers),
      adsrStepper(themeToUse, timing.timers),
      muteStepper(themeToUse, timing.timers),
      waveform(themeToUse, timing.clock, timing.timers)
{
    // Created, like the timers, before the refresh() at the end of the constructor, which
    // dereferences the panel and stops or starts the refresh timer.
    instrumentPanel = std::make_unique<InstrumentPanel>(themeToUse);
    refreshTimer = timing.timers([this] { timerCallback(); });
    // Acts as a one-shot: the first tick stops the timer, and the repaint lets an expired status
    // text disappear.
    statusTimer = timing.timers([this] {
        statusTimer->stop();
        repaint();
    });

    theme.addListener(*this);
    session.addListener(*this);
    bpmEditor.addListener(this);

    bpmEditor.setMultiLine(false, true);
    bpmEditor.setReturnKeyStartsNewLine(false);
    bpmEditor.setScrollbarsShown(false);
    bpmEditor.setSelectAllWhenFocused(true);
    bpmEditor.setJustification(juce::Justification::centredLeft);
    bpmEditor.setFont(desktop::monoFont(10.0f, juce::Font::bold));
    // At most seven characters, enough for "123.456"; both the point and the comma are accepted as
    // decimal separators. The final true hands ownership of the filter to the editor.
    bpmEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(7, "0123456789.,"), true);
    bpmEditor.setPopupMenuEnabled(false);
    // Added hidden, unlike the children added with addAndMakeVisible(); it has to be shown
    // explicitly when BPM editing begins.
    addChildComponent(bpmEditor);
    refreshBpmEditorColours();

    connectWaveform();

    for (auto* button : { browseButton.get(), padTypeButton.get(), sampleOptionsButton.get(), cancelButton.get(),
                          confirmButton.get() })
        addAndMakeVisible(*button);
    addAndMakeVisible(waveform);
    addAndMakeVisible(*instrumentPanel);
    for (int column = 0; column < 7; ++column)
    {
        addAndMakeVisible(stepper(column));
        stepper(column).setLabel(stepperLabels[column]);
    }

    // These two belong to the stretch editor and were made visible by the loop above, so they are
    // hidden again until it needs them.
    cancelButton->setVisible(false);
    confirmButton->setVisible(false);
    connectSteppers();
    pitchStepper.setEditAllowedCharacters("0123456789");

    // A button's position in this vector is not its SampleAction id, because two actions have no
    // button: "SEPARATE STEMS" sits at index 5, while separateStems is 7 and 5 is stretch. Look
    // buttons up through sampleActionButton() rather than by casting the id.
    for (const auto* name : sampleActionNames)
    {
        sampleActionButtons.push_back(std::make_unique<Button>(theme, name, Button::Kind::label));
        addChildComponent(*sampleActionButtons.back());
    }
    for (const auto* name : instrumentActionNames)
    {
        instrumentActionButtons.push_back(std::make_unique<Button>(theme, name, Button::Kind::label));
        addChildComponent(*instrumentActionButtons.back());
    }

    // The selected pad is looked up at click time instead of being captured, since the selection
    // can change during the editor's life.
    browseButton->onClick = [this] {
        if (const auto* pad = session.selectedPadTrack(); pad != nullptr && onBrowseRequested)
            onBrowseRequested(pad->id());
    };
    connectActions();
    padTypeButton->onClick = [this] { showSourceTypeMenu(*padTypeButton); };
    // Only plugin instruments have a window to request here; on a MIDI instrument pad the same
    // panel is shown but the click does nothing.
    instrumentPanel->onClick = [this] {
        const auto* pad = session.selectedPadTrack();
        if (pad != nullptr && pad->state() == domain::PadSourceKind::instrumentPlugin && onOpenInstrumentRequested)
            onOpenInstrumentRequested(pad->id());
    };
    instrumentPanel->setVisible(false);

    // Has to come last: it updates the buttons, steppers and waveform built above. No timer or
    // frame callback starts yet, because the audition engine is still null.
    refresh();
}

// The sources of callbacks into this object are shut down while its members still exist: frames
// and refresh timer first, then the text listener, then the menu, then the session and theme. The
// overlay is held by a SafePointer, so it reads as null when the host has already deleted it.
PadDetailsComponent::~PadDetailsComponent()
{
    playheadVBlank.reset();
    refreshTimer->stop();
    bpmEditor.removeListener(this);
    if (optionsMenuOverlay != nullptr)
        optionsMenuOverlay->closeMenu();
    session.removeListener(*this);
    theme.removeListener(*this);
}

// Columns outside 0..6 are clamped instead of rejected: -1 gives the PAGE stepper and 9 gives
// MUTE.
ValueStepperComponent& PadDetailsComponent::stepper(int column)
{
    ValueStepperComponent* const steppers[] = { &pageStepper, &typeStepper,  &polyStepper, &pitchStepper,
                                                &loopStepper, &adsrStepper, &muteStepper };
    return *steppers[std::clamp(column, 0, 6)];
}

// Every callback that edits a pad fetches the selected one again when it fires and does nothing
// when there is none. Capturing this is enough, since the waveform is a member and cannot outlive
// the component.
void PadDetailsComponent::connectWaveform()
{
    waveform.onPadDragStart = [this](const juce::MouseEvent& event) { startPadTimelineRenderDragFromWaveform(event); };
    waveform.onStretchTimelineEdit = [this](WaveformPreviewComponent::StretchTimelineEdit edit) {
        updateStretchPendingEdit(edit);
    };
    waveform.onRegionChanged = [this](domain::SampleRegion region) {
        if (const auto* pad = session.selectedPadTrack())
            session.requestPadSampleRegionSnap(pad->id(), region);
    };
    waveform.onAdsrChanged = [this](domain::AdsrEnvelope envelope) {
        if (const auto* pad = session.selectedPadTrack())
            session.setPadAdsr(pad->id(), envelope);
    };
    // Read, change, write back: the stored loop settings are copied, one handler alters its own
    // fields, and the whole set is committed. Dragging the crossfade therefore leaves start, end
    // and release as stored. The handlers below capture this helper by value because the local
    // variable is gone by the time they run.
    const auto withLoop = [this](auto change) {
        const auto* pad = session.selectedPadTrack();
        const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
        if (sample == nullptr)
            return;
        auto loop = sample->playback.loop;
        change(loop);
        commitLoopSettings(loop);
    };
    waveform.onLoopRegionChanged = [withLoop](double start, double end) {
        withLoop([&](domain::LoopSettings& loop) {
            loop.loopStartNormalized = start;
            loop.loopEndNormalized = end;
        });
    };
    waveform.onLoopCrossfadeChanged = [withLoop](double seconds) {
        withLoop([&](domain::LoopSettings& loop) { loop.crossfadeSeconds = seconds; });
    };
    // Unlike the other loop handlers this one also refreshes the steppers after the commit, so the
    // order matters: they should read the new state.
    waveform.onLoopActiveChanged = [this, withLoop](bool active) {
        withLoop([&](domain::LoopSettings& loop) { loop.loopActive = active; });
        refreshParameterSteppers(session.selectedPadTrack());
    };
    waveform.onLoopReleaseChanged = [withLoop](double position) {
        withLoop([&](domain::LoopSettings& loop) { loop.loopReleaseNormalized = position; });
    };
    waveform.onChopCueMoved = [this](int index, double position) {
        if (const auto* pad = session.selectedPadTrack())
            session.moveChopCuePoint(pad->id(), index, position);
    };
    // The slice is stored before the host is told. If the host answers with setActiveChopSlice()
    // for the same slice, that call finds nothing changed and returns without another refresh.
    waveform.onChopSliceSelected = [this](int slice) {
        const auto* pad = session.selectedPadTrack();
        if (pad == nullptr)
            return;
        activeChopSlice = slice;
        if (onActiveChopSliceChanged)
            onActiveChopSliceChanged(pad->id(), slice);
    };
    waveform.onDragGestureBegin = [this] {
        if (session.selectedPadTrack() != nullptr && onEditGestureBegin)
            onEditGestureBegin();
    };
    waveform.onDragGestureEnd = [this] {
        if (session.selectedPadTrack() != nullptr && onEditGestureEnd)
            onEditGestureEnd();
    };
    waveform.onEditAutomation = [this](juce::String name) {
        if (onEditAutomation)
            onEditAutomation(name);
    };
    waveform.hasAutomation = [this](juce::String name) { return hasAutomation && hasAutomation(name); };
    waveform.onRemoveAutomation = [this](juce::String name) {
        if (onRemoveAutomation)
            onRemoveAutomation(name);
    };
    waveform.canMapMidi = [this](juce::String name) { return ! canMapMidi || canMapMidi(name); };
    waveform.onMapMidi = [this](juce::String name) {
        if (onMapMidi)
            onMapMidi(name);
    };
}

// Turns the 1-based active slice into a range between two cues, the last slice running to the end
// of the file. With cues at 0, 0.25 and 0.6, slice 2 reveals 0.25..0.6 and slice 3 reveals
// 0.6..1.0; slice 0 or 4 is ignored, which also covers a slice number left over from a sample with
// more cues.
void PadDetailsComponent::revealActiveChopSlice()
{
    const auto* pad = session.selectedPadTrack();
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! activeChopSlice.has_value())
        return;
    const auto& chop = sample->chop;
    // The stored count is clamped to the array's capacity before it is used as a bound for
    // indexing.
    const auto count = std::clamp(chop.cueCount, 0, domain::ChopCuePoints::maximumCueCount);
    const auto index = *activeChopSlice - 1;
    if (index < 0 || index >= count)
        return;
    const auto end = index + 1 < count ? chop.cuePositionsNormalized[static_cast<std::size_t>(index + 1)] : 1.0;
    waveform.revealSliceRange(chop.cuePositionsNormalized[static_cast<std::size_t>(index)], end);
}

// --- Refresh -----------------------------------------------------------------------------------------------

void PadDetailsComponent::forgetShownSample()
{
    // Clearing both keys makes the next refresh() with a sample treat it as new, so even the same
    // file is loaded again. This must accompany resetWaveform(), which empties the model: with the
    // path kept, the waveform would stay blank.
    loadedFilePath.clear();
    loadedSourceIdentity.clear();
    adsrOverlayShown = false;
    loopEditorShown = false;
    stretchEditorActive = false;
    pendingStretchEdit.reset();
}

// Switches off every editing layer before changing the model, so no handles remain over an empty
// view. The flag only chooses how the emptiness is presented: a sample whose file cannot be found,
// or no sample at all.
void PadDetailsComponent::resetWaveform(bool markMissing)
{
    waveform.resetViewport();
    waveform.setRegionEditable(false);
    waveform.setAdsrOverlayVisible(false);
    waveform.setLoopEditorVisible(false);
    waveform.setLoopActive(false);
    waveform.setChopEditorVisible(false);
    waveform.setStretchTimelineVisible(false);
    waveform.clearOperationOverlay();
    if (markMissing)
        waveform.model().markMissing();
    else
        waveform.model().clear();
}

// Three outcomes: an instrument pad shows the panel, a pad without a sample (or no pad) shows an
// empty waveform with BROWSE, and a sample pad gets its stored settings applied. It runs after
// every change to the selected pad, so it must be cheap to repeat; the identity and path
// comparisons near the end keep it from resetting the zoom or reading the file each time.
void PadDetailsComponent::refresh()
{
    const auto* pad = session.selectedPadTrack();
    // Shared ending of the two early exits. Button visibility is settled before resized() lays
    // things out, and the timers are decided last because they depend on whether the waveform is
    // visible.
    const auto finish = [this, pad] {
        refreshActionButtons(pad);
        refreshParameterSteppers(pad);
        resized();
        repaint();
        updateTimerState();
    };

    if (isInstrumentKind(pad))
    {
        forgetShownSample();
        resetWaveform(false);
        waveform.setVisible(false);
        instrumentPanel->setVisible(true);
        browseButton->setVisible(false);
        padTypeButton->setVisible(! compact);
        sampleOptionsButton->setVisible(! expanded);
        finish();
        return;
    }

    waveform.setVisible(true);
    instrumentPanel->setVisible(false);

    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
    {
        forgetShownSample();
        resetWaveform(false);
        browseButton->setVisible(true);
        padTypeButton->setVisible(! compact);
        sampleOptionsButton->setVisible(false);
        finish();
        return;
    }

    browseButton->setVisible(false);
    padTypeButton->setVisible(false);
    sampleOptionsButton->setVisible(! expanded && ! stretchEditorActive);
    refreshActionButtons(pad);
    refreshParameterSteppers(pad);

    // Without a resolver the file is empty and the sample is handled as missing, the same as when
    // the resolved path does not exist.
    const auto file = assetResolver ? assetResolver(*sample) : juce::File();
    if (assetResolver && file.existsAsFile())
    {
        const auto length = sample->metadata.lengthInSamples;
        const auto& playback = sample->playback;
        // The smallest region is one sample frame as a fraction of the file: 1/48000 for 48000
        // frames. Lengths below 2 use 0.0001 instead, since 0 would divide by zero and 1 would
        // make the whole file the minimum.
        waveform.setRegion(playback.region, length < 2 ? 0.0001 : 1.0 / static_cast<double>(length));
        waveform.setAdsr(playback.adsr);
        // Chop and stretch modes hide the envelope and loop layers without clearing their shown
        // flags, so those layers can return when the mode ends.
        const auto otherMode = chopModeActive || stretchEditorActive;
        waveform.setAdsrOverlayVisible(adsrOverlayShown && ! otherMode);
        waveform.setRegionEditable(true);
        const auto& loop = playback.loop;
        waveform.setLoopActive(loop.loopActive);
        waveform.setLoopRegion(loop.loopStartNormalized, loop.loopEndNormalized);
        waveform.setLoopRelease(loop.loopReleaseNormalized);
        // A crossfade may take at most half the loop, in seconds: a loop from 0.25 to 0.75 of a 4
        // second sample allows 0.5 * 4 / 2 = 1 second. An inverted or empty loop gives no positive
        // value and is passed on as 0.
        const auto maximum = (loop.loopEndNormalized - loop.loopStartNormalized) * sample->metadata.durationSeconds / 2.0;
        waveform.setLoopCrossfade(loop.crossfadeSeconds, maximum > 0.0 ? maximum : 0.0);
        waveform.setLoopEditorVisible(loopEditorShown && ! otherMode);

        // Chop and stretch editing exclude each other, and chop wins: entering this branch drops
        // an open stretch edit.
        if (chopModeActive)
        {
            stretchEditorActive = false;
            pendingStretchEdit.reset();
            waveform.setChopEditorVisible(true);
            const auto& chop = sample->chop;
            // The cue array has a fixed capacity, so the count is clamped before it becomes an
            // iterator offset; only the cues in use are copied.
            const auto count = std::clamp(chop.cueCount, 0, domain::ChopCuePoints::maximumCueCount);
            waveform.setChopCuePoints(
                std::vector<double>(chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + count),
                domain::chopMinimumSliceLengthNormalized(length));
            // The editor counts slices from 1, the waveform from 0: slice 3 is passed as index 2,
            // and no slice stays empty.
            waveform.setChopActiveSliceIndex(activeChopSlice.has_value() ? std::optional<int>(*activeChopSlice - 1)
                                                                         : std::nullopt);
            waveform.setStretchTimelineVisible(false);
        }
        else
        {
            waveform.setChopEditorVisible(false);
            if (stretchEditorActive)
                showStretchTimeline(*sample);
            else
                waveform.setStretchTimelineVisible(false);
        }

        const auto identity = sourceIdentity(*sample);
        // True for a replaced sample, for a newly selected pad with another sample, and for the
        // first sample after forgetShownSample(). Plain parameter edits leave the identity alone,
        // so they keep the user's zoom and scroll position.
        if (identity != loadedSourceIdentity)
        {
            loadedSourceIdentity = identity;
            stretchEditorActive = false;
            pendingStretchEdit.reset();
            if (auditionEngine != nullptr)
                auditionEngine->stopManualPad(pad->id());
            waveform.resetViewport();
            // The reset hides the loop handles; show them again when they were asked for.
            waveform.setLoopEditorVisible(loopEditorShown && ! chopModeActive);
        }
        // Compared separately from the identity, so two pads sharing one file can switch without
        // loading it again. The path is recorded before the asynchronous load starts, which keeps
        // further refreshes from starting a second one meanwhile.
        if (file.getFullPathName() != loadedFilePath)
        {
            loadedFilePath = file.getFullPathName();
            waveform.model().loadFromFileAsync(file);
        }
    }
    else
    {
        forgetShownSample();
        resetWaveform(true);
    }

    // Repeated although it already ran above, because the branches in between can clear the
    // overlay and stretch flags.
    refreshParameterSteppers(pad);
    resized();
    repaint();
    updateTimerState();
}

void PadDetailsComponent::setAssetResolver(AssetResolver resolver)
{
    assetResolver = std::move(resolver);
    refresh();
}

void PadDetailsComponent::setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs,
                                                           AudioInputChoicesProvider audioInputs)
{
    midiOutputChoices = std::move(midiOutputs);
    audioInputChoices = std::move(audioInputs);
    refresh();
}

// An unchanged slice, including empty to empty, returns early and skips the full refresh.
void PadDetailsComponent::setActiveChopSlice(std::optional<int> slice)
{
    if (slice == activeChopSlice)
        return;
    activeChopSlice = slice;
    refresh();
}

void PadDetailsComponent::setOptionsMenuOverlay(DropdownMenuOverlay* overlay)
{
    optionsMenuOverlay = overlay;
    // Starts at 1: the PAGE stepper only switches pages and gets no automation menu.
    for (int column = 1; column < 7; ++column)
        stepper(column).setAutomationMenuOverlay(overlay);
    waveform.setAutomationMenuOverlay(overlay);
}

bool PadDetailsComponent::hitTestWaveform(juce::Point<int> point) const
{
    return waveform.getBounds().contains(point);
}

void PadDetailsComponent::setWaveformFileDropTarget(bool target)
{
    waveform.setFileDropTarget(target);
}

// --- Session notifications ----------------------------------------------------------------------------------

void PadDetailsComponent::projectSelectionChanged(runtime::ProjectSession&)
{
    closeOverlays();
    if (optionsMenuOverlay != nullptr)
        optionsMenuOverlay->closeMenu();
    finishBpmTextEdit(false);
    statusText.clear();
    stretchEditorActive = false;
    pendingStretchEdit.reset();
    waveform.clearOperationOverlay();
    waveform.resetViewport();
    refresh();
    updateTimerState();
}

// Changes to other pads are ignored, since only the selected one is on screen.
void PadDetailsComponent::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId id)
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr || pad->id() != id)
        return;
    refresh();
    updateTimerState();
}

// Matters only while the stretch timeline is open. A half-made edit is given up in both places
// that hold it: here before the refresh, and in the waveform after it.
void PadDetailsComponent::projectSequencerChanged(runtime::ProjectSession&)
{
    if (! stretchEditorActive)
        return;
    pendingStretchEdit.reset();
    refresh();
    waveform.resetStretchTimelineEdit();
    updateTimerState();
}

void PadDetailsComponent::projectAudioPanicTriggered(runtime::ProjectSession&)
{
    waveform.clearPlaybackPlayhead();
}

void PadDetailsComponent::themeChanged()
{
    refreshBpmEditorColours();
    repaint();
}

// --- Timer and playhead ------------------------------------------------------------------------------------

void PadDetailsComponent::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    padSampleEdits = engine != nullptr ? std::make_unique<runtime::EnginePadSampleEdits>(*engine) : nullptr;
    refreshActionButtons(session.selectedPadTrack());
    if (engine == nullptr)
        waveform.clearPlaybackPlayhead();
    updateTimerState();
}

void PadDetailsComponent::setUiActive(bool active)
{
    uiActive = active;
    updateTimerState();
}

void PadDetailsComponent::setLowPowerMode(bool lowPower)
{
    if (lowPower == lowPowerMode)
        return;
    lowPowerMode = lowPower;
    updateTimerState();
}

void PadDetailsComponent::visibilityChanged()
{
    updateTimerState();
}

bool PadDetailsComponent::hasSelectedSample() const
{
    const auto* pad = session.selectedPadTrack();
    return pad != nullptr && pad->audioSampleSource() != nullptr;
}

bool PadDetailsComponent::isRefreshTimerRunning() const
{
    return refreshTimer->isRunning();
}

// The timer serves two purposes: repainting a live recording and, in low power mode, moving the
// playhead. It runs at 1000 / 30 = 33 ms normally and 1000 / 12 = 83 ms in low power mode, where
// recording uses the slower rate too. Outside low power mode a sample alone needs no timer,
// because display frames move the playhead.
void PadDetailsComponent::updateTimerState()
{
    const auto sampleShown = hasSelectedSample() && waveform.isVisible();
    const auto live = uiActive && isShowing() && auditionEngine != nullptr;
    if (live && (liveRecordingActive || (lowPowerMode && sampleShown)))
    {
        const auto interval = 1000 / (lowPowerMode ? lowPowerPlayheadHz : liveRecordingHz);
        // Restarted only when stopped or when the interval changes, so the frequent calls from
        // refresh() leave a running timer undisturbed.
        if (! refreshTimer->isRunning() || interval != refreshTimerInterval)
        {
            refreshTimerInterval = interval;
            refreshTimer->start(interval);
        }
    }
    else
    {
        refreshTimer->stop();
    }
    if (! sampleShown)
        waveform.clearPlaybackPlayhead();
    updatePlayheadAnimationState();
}

// Holding the frame callback object is what keeps the animation running; resetting it ends it. It
// exists only outside low power mode, so the timer and the frames never both move the playhead.
void PadDetailsComponent::updatePlayheadAnimationState()
{
    const auto sampleShown = hasSelectedSample() && waveform.isVisible();
    if (uiActive && isShowing() && auditionEngine != nullptr && ! lowPowerMode && sampleShown)
    {
        if (playheadVBlank == nullptr)
            playheadVBlank = timing.frames(*this, [this] { refreshWaveformPlayhead(); });
        return;
    }
    playheadVBlank.reset();
    waveform.clearPlaybackPlayhead();
}

void PadDetailsComponent::timerCallback()
{
    // Checked again on each tick, since isShowing() also depends on the parent components and the
    // window.
    if (! uiActive || ! isShowing() || auditionEngine == nullptr)
        return;
    // Only the recording area is repainted, not the whole editor.
    if (liveRecordingActive)
        repaint(liveRecordingBounds());
    if (lowPowerMode && hasSelectedSample() && waveform.isVisible())
        refreshWaveformPlayhead();
}

// Called from either the timer or the frame callback, so it repeats the checks itself. The
// playhead is drawn only for a snapshot that both exists and is active; any other case clears it,
// so no stale line stays behind when playback stops.
void PadDetailsComponent::refreshWaveformPlayhead()
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr || pad->audioSampleSource() == nullptr || ! waveform.isVisible() || auditionEngine == nullptr)
    {
        waveform.clearPlaybackPlayhead();
        return;
    }
    const auto snapshot = auditionEngine->currentPlayhead(pad->id());
    if (snapshot.has_value() && snapshot->active)
        waveform.setPlaybackPlayhead(audio::visualPadPlayheadPosition(*snapshot, timing.clock() / 1000.0), true);
    else
        waveform.clearPlaybackPlayhead();
}

} // namespace nolk::ui
