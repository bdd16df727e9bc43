#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "domain/AudioSampleSource.h"
#include "domain/ChopCuePoints.h"
#include "domain/GroupId.h"
#include "domain/PadSource.h"
#include "domain/PadTrackId.h"
#include "runtime/ProjectSession.h"
#include "ui/controls/ValueStepperComponent.h"
#include "ui/menu/DropdownMenuItem.h"
#include "ui/padeditor/ChopDetectWorker.h"
#include "ui/padeditor/WaveformPreviewComponent.h"
#include "ui/pads/PadWorkspaceRequests.h"
#include "ui/theme/ThemeListener.h"
#include "ui/timing/UiFrameCallback.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class EnginePadSampleEdits;
}

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::ui
{

class DropdownMenuOverlay;
class ThemeSettings;

// How the pad editor tells time; tests hand in clocks, timers and frames they drive.
struct PadDetailsTiming
{
    UiClock clock = messageThreadUiClock();
    UiTimerFactory timers = messageThreadUiTimers();
    UiFrameCallbackFactory frames = displayFrameCallbacks();
};

// The editor of the selected pad beside the pad grid: a header (number, name, source kind, the
// sample's BPM and key), an optional column of action buttons, the waveform editor or the
// instrument panel, and a row of seven steppers. It always shows the session's selected pad and
// changes the project only through session operations or requests to its host.
class PadDetailsComponent final : public juce::Component,
                                  public runtime::ProjectSession::Listener,
                                  private juce::TextEditor::Listener,
                                  private ThemeListener
{
public:
    using Timing = PadDetailsTiming;

    // A header or action button: a text label, or the "..." of the options menu.
    class Button;
    // Stands in for the waveform on instrument and MIDI pads; a click opens the instrument.
    class InstrumentPanel;
    // Full-window question before RESAMPLE prints the pad's inserts and live effects.
    class ResampleConfirmOverlay;
    // Full-window card with a text field that gives a pad a new name.
    class RenameOverlay;

    // The sample actions: button identities and options menu ids alike.
    enum class SampleAction : int
    {
        browse = 0,
        rename = 1,
        analyze = 2,
        truncate = 3,
        normalize = 4,
        stretch = 5,
        undo = 6,
        separateStems = 7,
        chop = 8,
        resample = 9,
        remove = 10,
        clearPad = 11,
    };

    // The actions of instrument and MIDI-instrument pads, as menu ids.
    enum class InstrumentAction : int
    {
        rename = 201,
        removeInstrument = 202,
        clearPad = 203,
    };

    // Numbered as the creation mode stored with a pad's chop cues.
    enum class ChopCreationType : int
    {
        manual = 0,
        split = 1,
        detect = 2,
    };

    // Which sensitivity produced a pad's detected cue set; kept by the editor only.
    struct ChopDetectSensitivitySnapshot
    {
        domain::PadTrackId padTrackId;
        domain::ChopCuePoints cuePoints;
        int sensitivity { 50 };
    };

    static constexpr std::size_t maximumRememberedChopDetections = 128;

    struct MidiOutputChoice
    {
        juce::String identifier;
        juce::String name;
    };

    // An input pair (or a mono last channel) of the audio device.
    struct AudioInputChoice
    {
        int firstChannel { 0 }; // counts from 0
        juce::String name;
    };

    // The lowest and highest sample of one block of a recording in progress, each -1..1.
    struct LiveRecordingPeak
    {
        float minimum { 0.0f };
        float maximum { 0.0f };
    };

    using AssetResolver = std::function<juce::File(const domain::AudioSampleSource&)>;
    using MidiOutputChoicesProvider = std::function<std::vector<MidiOutputChoice>()>;
    using AudioInputChoicesProvider = std::function<std::vector<AudioInputChoice>()>;
    using LiveRecordingPeaksProvider = std::function<const std::vector<LiveRecordingPeak>*()>;

    static constexpr int statusMilliseconds = 1600;
    static constexpr int lowPowerPlayheadHz = 12;
    static constexpr int liveRecordingHz = 30;

    PadDetailsComponent(ThemeSettings& theme, runtime::ProjectSession& session, bool framed, bool expanded,
                        bool compact, Timing timing = {});
    ~PadDetailsComponent() override;

    // --- Host callbacks; an unset one is skipped (hasAutomation counts as false, canMapMidi as true)
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(domain::PadTrackId)> onOpenInstrumentRequested;
    std::function<void()> onEditGestureBegin;
    std::function<void()> onEditGestureEnd;
    std::function<void(juce::String)> onEditAutomation;
    std::function<bool(juce::String)> hasAutomation;
    std::function<void(juce::String)> onRemoveAutomation;
    std::function<bool(juce::String)> canMapMidi;
    std::function<void(juce::String)> onMapMidi;
    std::function<void(domain::PadTrackId)> onChopModeRequested;
    std::function<void(domain::PadTrackId, int slice)> onActiveChopSliceChanged;
    std::function<void(ChopCreationType)> onChopCreationTypeChanged;
    std::function<void(domain::PadTrackId, StemSeparationTarget)> onStemSeparationRequested;
    // One undo step around edits that pad undo does not cover (REMOVE INSTRUMENT).
    std::function<void(juce::String)> onProjectGestureBegin;
    std::function<void()> onProjectGestureFinish;
    std::function<void()> onProjectGestureCancel;

    // --- Driven by the host -----------------------------------------------------------------------
    void refresh();
    void setAssetResolver(AssetResolver resolver);
    void setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs, AudioInputChoicesProvider audioInputs);
    void setOptionsMenuOverlay(DropdownMenuOverlay* overlay);
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setUiActive(bool active);
    void setLowPowerMode(bool lowPower);
    // In the editor's coordinates: left and top edges inside, right and bottom outside.
    bool hitTestWaveform(juce::Point<int> point) const;
    void setWaveformFileDropTarget(bool target);
    // Chop mode shows the cues of the selected pad's sample; the slice is 1-based.
    void setChopModeActive(bool active);
    void setActiveChopSlice(std::optional<int> slice);
    // As above, only when the pad is the selected one.
    void setActiveChopSlice(const domain::PadTrackId& pad, std::optional<int> slice);
    // Scrolls the waveform so that the active slice shows, keeping the zoom.
    void revealActiveChopSlice();

    // --- Chop editing ------------------------------------------------------------------------------------
    // The chop page's TYPE (MANUAL, SPLIT, DETECT) and SLICES / SENS arrows.
    void stepChopCreationType(int delta);
    void stepChopDynamicValue(int delta);
    // Equal slices, 2..64 of them.
    void applyChopSplit(const domain::PadTrackId& pad, int sliceCount);
    // Transient detection at 0..100 %. The file is read on a worker; the cues are stored when it
    // is done, and only while the same pad is selected and holds the same sample.
    void applyChopDetect(const domain::PadTrackId& pad, int sensitivity);
    void rememberChopDetectSensitivity(const domain::PadTrackId& pad, const domain::ChopCuePoints& cuePoints,
                                       int sensitivity);
    std::optional<int> rememberedChopDetectSensitivity(const domain::PadTrackId& pad,
                                                       const domain::ChopCuePoints& cuePoints) const;
    const std::vector<ChopDetectSensitivitySnapshot>& getChopDetectSensitivityMemory() const noexcept
    {
        return chopDetectSensitivityMemory;
    }
    // Where detections run; tests hand in an executor they hold.
    void setChopDetectExecutor(ChopDetectWorker::Executor executor);

    // --- Source type and instruments -----------------------------------------------------------------
    // The "Audio Sample" / "VST Instrument" / "Midi Instrument" menu, at a point or under a control.
    void showSourceTypeMenu(juce::Point<int> position);
    void showSourceTypeMenu(juce::Component& anchor);
    static std::vector<DropdownMenuItem> sourceTypeMenuItems(const domain::PadTrackModel* pad);
    void setSelectedPadSourceType(domain::PadSourceKind kind);
    void stepInstrumentAssignment(int delta);
    void stepInstrumentPadNote(int delta);
    void stepMidiInstrumentOutput(int delta);
    void stepMidiInstrumentRootNote(int delta);
    void stepMidiInstrumentAudioInput(int delta);
    void stepMidiInstrumentLatencyCompensation(int delta);
    void setMidiInstrumentLatencyCompensation(int milliseconds);

    // --- Parameter pages -------------------------------------------------------------------------------
    int getParameterPage() const noexcept { return parameterPage; }
    int parameterPageCount(const domain::PadTrackModel* pad) const;
    bool isChopParameterPage() const;
    bool isLoopEditorShown() const noexcept { return loopEditorShown; }
    bool isAdsrOverlayShown() const noexcept { return adsrOverlayShown; }
    void toggleLoopEditorVisible();
    void toggleAdsrOverlayVisible();
    void commitLoopSettings(domain::LoopSettings settings);
    void commitCharacterEngineState(domain::CharacterEngineState state);

    // --- Reset and automation ids --------------------------------------------------------------------------
    // "GROUP A" .. "GROUP Z" for groups 1..26, else the number ("GROUP 27").
    static juce::String groupAutomationLabel(domain::GroupId group);
    // "GROUP A PAD 1": what every stepper's and handle's automation id starts with.
    static juce::String parameterAutomationPrefix(const domain::PadTrackModel& pad);
    void resetParameterStepper(ValueStepperComponent& stepper);
    void resetWaveformParameter(juce::String name);
    // One undo step around the edit; nothing for an empty one.
    void performResetEdit(const std::function<void()>& edit);

    // --- Actions and destructive sample operations -----------------------------------------------------
    // Each runs on the given pad; the jobs answer later on the waveform's busy overlay.
    void performTruncate(domain::PadTrackId padTrackId);
    void performNormalize(domain::PadTrackId padTrackId);
    void performAnalyze(domain::PadTrackId padTrackId);
    void performRemove(domain::PadTrackId padTrackId);
    void performResample(domain::PadTrackId padTrackId);
    void performUndo(domain::PadTrackId padTrackId);
    // Asks first; RESAMPLE there resamples the pad the question was opened for.
    void confirmResample(domain::PadTrackId padTrackId);
    void showStemSeparationMenu(domain::PadTrackId padTrackId, juce::Component& anchor);
    static std::vector<DropdownMenuItem> padStemSeparationMenuItems();
    void runSampleAction(SampleAction action, const domain::PadTrackId& padTrackId, juce::Component& anchor);
    void runInstrumentAction(InstrumentAction action, const domain::PadTrackId& padTrackId,
                             const juce::String& instrumentKey);
    // The "..." menu of editors without the action column; its rows for a pad.
    void showOptionsMenu();
    std::vector<DropdownMenuItem> optionsMenuItems(const domain::PadTrackModel& pad) const;
    void openRename(domain::PadTrackId padTrackId);
    // Pad-to-song drag from a shift-dragged waveform.
    void startPadTimelineRenderDragFromWaveform(const juce::MouseEvent& event);
    juce::Image createPadTimelineRenderDragImage(const domain::PadTrackModel& pad) const;

    // --- Stretch editor (compact editors only) --------------------------------------------------------
    void toggleStretchEditor(domain::PadTrackId padTrackId);
    void updateStretchPendingEdit(WaveformPreviewComponent::StretchTimelineEdit edit);
    void cancelStretchEdit();
    void confirmStretchEdit();
    void commitStretchEdit(domain::PadTrackId padTrackId, WaveformPreviewComponent::StretchTimelineEdit edit);
    bool isStretchEditorActive() const noexcept { return stretchEditorActive; }
    std::optional<WaveformPreviewComponent::StretchTimelineEdit> getPendingStretchEdit() const noexcept
    {
        return pendingStretchEdit;
    }

    // Stem separation's busy overlay: begin answers its token (none without a selected pad);
    // finish ends that overlay with a text, the message shows one at once.
    std::optional<std::uint64_t> beginStemSeparationOverlay(domain::PadTrackId padTrackId);
    void finishStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token, bool failed,
                                     juce::String message);
    void showStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool failed, juce::String message);

    // --- Status, live recording and BPM entry ------------------------------------------------------
    void showStatus(juce::String text) { showTransientStatus(std::move(text)); }
    // Shown over the editor for 1600 ms; a newer one replaces it and gets its own 1600 ms.
    void showTransientStatus(juce::String text);
    void setLiveRecordingPeaksProvider(LiveRecordingPeaksProvider provider);
    void setLiveRecordingActive(bool active);
    void beginBpmTextEdit();
    void finishBpmTextEdit(bool commit);

    // --- Reading state ------------------------------------------------------------------------------
    bool isUiActive() const noexcept { return uiActive; }
    bool isLowPowerMode() const noexcept { return lowPowerMode; }
    bool isExpanded() const noexcept { return expanded; }
    bool isCompact() const noexcept { return compact; }
    bool isChopModeActive() const noexcept { return chopModeActive; }
    std::optional<int> getActiveChopSlice() const noexcept { return activeChopSlice; }
    ChopCreationType getChopCreationType() const noexcept { return chopCreationType; }
    int getChopSplitCount() const noexcept { return chopSplitCount; }
    int getChopDetectSensitivity() const noexcept { return chopDetectSensitivity; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    bool hasAssetResolver() const { return static_cast<bool>(assetResolver); }
    bool hasMidiInstrumentChoiceProviders() const { return midiOutputChoices && audioInputChoices; }
    // The latest status text, shown or not.
    const juce::String& getStatusText() const noexcept { return statusText; }
    WaveformPreviewComponent& getWaveform() noexcept { return waveform; }
    juce::TextEditor& getBpmEditor() noexcept { return bpmEditor; }
    bool isBpmEditing() const noexcept { return bpmEditing; }
    // The status text while it is shown, else empty.
    juce::String visibleStatusText() const;
    juce::Rectangle<int> getSourceLabelArea() const noexcept { return sourceLabelArea; }
    juce::Rectangle<int> getBpmValueArea() const noexcept { return bpmValueArea; }
    juce::String getLoadedFilePath() const { return loadedFilePath; }
    bool isRefreshTimerRunning() const;
    int refreshTimerIntervalMilliseconds() const noexcept { return refreshTimerInterval; }
    bool isPlayheadAnimationRunning() const noexcept { return playheadVBlank != nullptr; }
    ValueStepperComponent& stepper(int column);
    InstrumentPanel& getInstrumentPanel() noexcept { return *instrumentPanel; }
    Button& getBrowseButton() noexcept { return *browseButton; }
    Button& getPadTypeButton() noexcept { return *padTypeButton; }
    Button& getSampleOptionsButton() noexcept { return *sampleOptionsButton; }
    const std::vector<std::unique_ptr<Button>>& getSampleActionButtons() const noexcept { return sampleActionButtons; }
    const std::vector<std::unique_ptr<Button>>& getInstrumentActionButtons() const noexcept
    {
        return instrumentActionButtons;
    }
    // The sample action button of an id (none for STRETCH and UNDO).
    Button* sampleActionButton(SampleAction action) const;
    Button* instrumentActionButton(InstrumentAction action) const;
    Button& getStretchCancelButton() noexcept { return *cancelButton; }
    Button& getStretchConfirmButton() noexcept { return *confirmButton; }
    ResampleConfirmOverlay& getResampleConfirmOverlay() noexcept { return *resampleConfirmOverlay; }
    RenameOverlay& getRenameOverlay() noexcept { return *renameOverlay; }
    // What the jobs are handed: the audition engine seen as the session wants it, or null.
    runtime::EnginePadSampleEdits* getPadSampleEditEngine() const noexcept { return padSampleEdits.get(); }

    // --- Juce overrides -------------------------------------------------------------------------------
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // --- Session notifications -------------------------------------------------------------------------
    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId id) override;
    void projectSequencerChanged(runtime::ProjectSession&) override;
    void projectAudioPanicTriggered(runtime::ProjectSession&) override;

private:
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void themeChanged() override;

    void connectActions();
    void connectWaveform();
    bool isSelectedPad(const domain::PadTrackId& padTrackId) const;
    // How a started job's overlay ends: the texts of its three outcomes.
    struct JobTexts
    {
        const char* succeeded;
        const char* failed;
        const char* cancelled;
    };
    void finishJobOverlay(const domain::PadTrackId& padTrackId, std::uint64_t token, runtime::PadSampleJobStatus status,
                          const juce::String& message, const JobTexts& texts);
    void handleTruncateCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                  runtime::PadTruncateCompletion completion);
    void handleNormalizeCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                   runtime::PadNormalizeCompletion completion);
    void handleAnalyzeCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                 runtime::PadAnalyzeCompletion completion);
    void handleRemoveCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                runtime::PadRemoveCompletion completion);
    void handleResampleCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                  runtime::PadResampleCompletion completion);
    void handleStretchCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                 runtime::PadStretchCompletion completion);
    void closeOverlays();
    double stretchTempoBpm() const;
    void showStretchTimeline(const domain::AudioSampleSource& sample);
    void forgetShownSample();
    void resetWaveform(bool markMissing);
    void refreshActionButtons(const domain::PadTrackModel* pad);
    void layoutActionButtons(juce::Rectangle<int> column);
    void refreshParameterSteppers(const domain::PadTrackModel* pad);
    void refreshParameterAutomationIdPrefix(const domain::PadTrackModel* pad);
    void refreshInstrumentPage(const domain::PadTrackModel& pad);
    void refreshMidiInstrumentPage(const domain::PadTrackModel& pad);
    void refreshSamplePage(const domain::PadTrackModel* pad);
    void refreshInstrumentPanelText(const domain::PadTrackModel* pad);
    void stepParameter(int slot, int delta);
    void stepSampleParameter(const domain::PadTrackModel& pad, const juce::String& name, int delta);
    void resetSampleParameter(const domain::PadTrackModel& pad, const juce::String& name);
    void resetChopParameter(const domain::PadTrackModel& pad, int slot);
    void storeChopCuePoints(const domain::PadTrackId& pad, const domain::ChopCuePoints& cuePoints,
                            std::optional<int> detectSensitivity);
    // The parameter a slot shows on the current page of a sample pad; empty when hidden or none.
    juce::String sampleParameterAt(int slot, const domain::PadTrackModel* pad) const;
    void applyOverlayFlags();
    void connectSteppers();
    void updateTimerState();
    void updatePlayheadAnimationState();
    void timerCallback();
    void refreshWaveformPlayhead();
    bool hasSelectedSample() const;
    void refreshBpmEditorColours();
    void paintHeader(juce::Graphics& g, const domain::PadTrackModel& pad);
    void paintLiveRecordingOverlay(juce::Graphics& g);
    juce::Rectangle<int> liveRecordingBounds() const;

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    const bool framed;
    const bool expanded;
    const bool compact;
    Timing timing;
    int parameterPage = 1;
    bool adsrOverlayShown = false;
    bool loopEditorShown = false;
    bool stretchEditorActive = false;
    std::optional<WaveformPreviewComponent::StretchTimelineEdit> pendingStretchEdit;
    bool chopModeActive = false;
    ChopCreationType chopCreationType = ChopCreationType::manual;
    int chopSplitCount = 16;
    int chopDetectSensitivity = 50;
    bool uiActive = true;
    bool lowPowerMode = false;
    std::optional<int> activeChopSlice;
    std::vector<ChopDetectSensitivitySnapshot> chopDetectSensitivityMemory;
    // The pad whose detection is on the worker: its chop page keeps showing DETECT meanwhile.
    std::optional<domain::PadTrackId> pendingChopDetectPad;
    std::unique_ptr<ChopDetectWorker> chopDetectWorker = std::make_unique<ChopDetectWorker>();
    AssetResolver assetResolver;
    MidiOutputChoicesProvider midiOutputChoices;
    AudioInputChoicesProvider audioInputChoices;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::unique_ptr<runtime::EnginePadSampleEdits> padSampleEdits;
    std::unique_ptr<UiFrameCallback> playheadVBlank;
    std::unique_ptr<UiTimer> refreshTimer;
    int refreshTimerInterval = 0;
    std::unique_ptr<UiTimer> statusTimer;
    juce::Component::SafePointer<DropdownMenuOverlay> optionsMenuOverlay;
    std::unique_ptr<Button> browseButton;
    std::unique_ptr<Button> padTypeButton;
    std::unique_ptr<Button> sampleOptionsButton;
    std::vector<std::unique_ptr<Button>> sampleActionButtons;
    std::vector<std::unique_ptr<Button>> instrumentActionButtons;
    std::unique_ptr<Button> cancelButton;
    std::unique_ptr<Button> confirmButton;
    std::unique_ptr<InstrumentPanel> instrumentPanel;
    std::unique_ptr<ResampleConfirmOverlay> resampleConfirmOverlay;
    std::unique_ptr<RenameOverlay> renameOverlay;
    ValueStepperComponent pageStepper;
    ValueStepperComponent typeStepper;
    ValueStepperComponent polyStepper;
    ValueStepperComponent pitchStepper;
    ValueStepperComponent loopStepper;
    ValueStepperComponent adsrStepper;
    ValueStepperComponent muteStepper;
    WaveformPreviewComponent waveform;
    juce::Rectangle<int> sourceLabelArea;
    juce::Rectangle<int> bpmValueArea;
    juce::TextEditor bpmEditor;
    bool bpmEditing = false;
    juce::String loadedFilePath;
    juce::String loadedSourceIdentity;
    juce::String statusText;
    double statusExpiry = 0.0;
    LiveRecordingPeaksProvider liveRecordingPeaksProvider;
    bool liveRecordingActive = false;

    JUCE_DECLARE_NON_COPYABLE(PadDetailsComponent)
};

// A header or action button of the pad editor: its text (or "...") on a flat fill with a thin
// bottom line; a text too wide shrinks down to 7 px.
class PadDetailsComponent::Button final : public juce::Button, private ThemeListener
{
public:
    enum class Kind
    {
        label,
        ellipsis,
    };

    Button(ThemeSettings& theme, const juce::String& text, Kind kind);
    ~Button() override;

    Kind kind() const noexcept { return buttonKind; }
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    // The font size the text is drawn at in the current width: 11 (10 below 96 px), less by 0.5
    // while too wide, 7 at the least.
    float textFontSize() const;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    Kind buttonKind;
};

class PadDetailsComponent::InstrumentPanel final : public juce::Button, private ThemeListener
{
public:
    explicit InstrumentPanel(ThemeSettings& theme);
    ~InstrumentPanel() override;

    // Blank texts fall back to "INSTRUMENT" and "CLICK TO OPEN PLUGIN".
    void setInstrumentName(juce::String name, juce::String detail);
    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::String& getDetailText() const noexcept { return detailText; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    juce::String nameText { "INSTRUMENT" };
    juce::String detailText { "CLICK TO OPEN PLUGIN" };
};

} // namespace nolk::ui
