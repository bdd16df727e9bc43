#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/GroupId.h"
#include "domain/PadTrackId.h"
#include "audio/samples/AudioContentProbe.h"
#include "runtime/BackgroundAudioImport.h"
#include "runtime/TimelineAudioClipRenderResult.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "ui/pads/FileDropTarget.h"
#include "runtime/PadSampleReplacementResult.h"
#include "runtime/ProjectSession.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/pads/GroupSelectorComponent.h"
#include "ui/pads/PadAuditionRequests.h"
#include "ui/padeditor/PadDetailsComponent.h"
#include "ui/pads/PadGridComponent.h"
#include "ui/pads/PadInteraction.h"
#include "ui/pads/PadWorkspaceRequests.h"
#include "ui/theme/ThemeListener.h"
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

namespace nolk::ui
{

class ThemeSettings;

// The PADS page: group tabs, the 4x4 pad grid, the pad mode buttons and the editor of the
// selected pad. It owns these children, relays their requests to its host through the
// callbacks below and keeps the pad mode state the grid shows. STEPS, PIANO, SEQUENCE and
// BROWSER build one without the expanded editor and show only its left column.
class PadsWorkspaceComponent : public juce::Component,
                               public juce::DragAndDropTarget,
                               public juce::FileDragAndDropTarget,
                               private runtime::ProjectSession::Listener,
                               private ThemeListener,
                               private juce::Timer
{
public:
    enum class LayoutMode : int
    {
        compactTouch = 0,
        touch = 1,
        desktop = 2,
    };

    using PadMode = ui::PadMode;
    using MidiOutputChoicesProvider = PadDetailsComponent::MidiOutputChoicesProvider;
    using AudioInputChoicesProvider = PadDetailsComponent::AudioInputChoicesProvider;

    // A pad seen starting to sound, lit until expiresAtSeconds.
    struct PadPlaybackFlash
    {
        domain::PadTrackId padTrackId;
        int note { 60 };
        int velocity { 127 };
        int sliceNumber { 0 };
        int triggerId { 0 };
        int triggerSequence { 0 };
        double expiresAtSeconds { 0.0 };
    };

    // What the page asks of its host; an unset one is skipped (hasAutomation answers false,
    // canMapMidi true).
    std::function<void(const PadContextRequest&)> onPadContextRequested;
    std::function<void(const PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(domain::PadTrackId)> onBrowseRequested;
    std::function<void(domain::PadTrackId)> onOpenInstrumentRequested;
    std::function<runtime::PadSampleReplacementResult(domain::PadTrackId, const juce::File&, juce::String)>
        onReplacePadSample;
    std::function<bool(domain::PadTrackId, domain::ExternalPluginInsertState)> onLoadInstrumentPlugin;
    std::function<void()> onEditGestureBegin;
    std::function<void()> onEditGestureEnd;
    std::function<void(juce::String)> onProjectGestureBegin;
    std::function<void()> onProjectGestureFinish;
    std::function<void()> onProjectGestureCancel;
    std::function<void(juce::String)> onEditAutomation;
    std::function<bool(juce::String)> hasAutomation;
    std::function<void(juce::String)> onRemoveAutomation;
    std::function<bool(juce::String)> canMapMidi;
    std::function<void(juce::String)> onMapMidi;
    std::function<void(domain::PadTrackId, StemSeparationTarget)> onStemSeparationRequested;
    std::function<void(const PadChopSliceTriggerRequest&)> onChopSliceAuditionRequested;
    std::function<void(juce::String)> onAudioImportFailed;
    // Runs a drop's decoding, conversion and render on a worker behind a progress card; false
    // when it did not start (it says why itself). Unset: every drop is imported on the spot.
    std::function<bool(runtime::BackgroundAudioImport)> onStartAudioImport;
    // The pad's sample replaced by a file such an import made ready; unset: the session's own
    // replacement.
    std::function<runtime::PadSampleReplacementResult(domain::PadTrackId, const audio::PreparedAudioAsset&,
                                                      juce::String)>
        onReplacePadSampleFromPreparedAudio;

    PadsWorkspaceComponent(ThemeSettings& theme, runtime::ProjectSession& session, LayoutMode layoutMode,
                           bool expandedDetails);
    ~PadsWorkspaceComponent() override;

    // Handed on to the pad editor.
    void setAudioAssetResolver(PadDetailsComponent::AssetResolver resolver);
    void setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs, AudioInputChoicesProvider audioInputs);
    void setLiveRecordingPeaksProvider(PadDetailsComponent::LiveRecordingPeaksProvider provider);
    void setLiveRecordingActive(bool active);
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setOptionsMenuOverlay(DropdownMenuOverlay* overlay);
    // Whether this page is the one the user plays: with an engine and while showing it polls
    // the engine for the playback highlights.
    void setUiActive(bool active);
    void setLowPowerMode(bool enabled);
    void setInvertPads(bool invert);
    std::optional<std::uint64_t> beginStemSeparationOverlay(domain::PadTrackId padTrackId);
    // `failed` is true for a failure message.
    void finishStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token, bool failed,
                                     juce::String message);
    void showStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool failed, juce::String message);

    DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay.getComponent(); }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    bool isUiActive() const noexcept { return uiActive; }
    bool isLowPowerMode() const noexcept { return lowPowerMode; }
    bool getInvertPads() const noexcept { return invertPads; }
    LayoutMode layoutMode() const noexcept { return layout; }
    bool hasExpandedDetails() const noexcept { return expandedDetails; }

    // The pad mode and its state. NOTES restarts at octave 3 on every entry; CHORDS keeps its
    // octave offset (-2..+2); CHORDS and LEVELS play the pad selected on entry; SLICES plays and
    // creates the chop slices of one sample pad, 16 to a page (1..4).
    PadMode getPadMode() const noexcept { return currentMode; }
    PadMode padMode() const noexcept { return currentMode; }
    void setPadMode(PadMode mode);
    int getNotesOctave() const noexcept { return notesOctave; }
    int getChordsOctaveOffset() const noexcept { return chordsOctaveOffset; }
    int currentChordsOctave() const noexcept { return chordsOctaveOffset; }
    int currentSlicePage() const noexcept { return slicePage; }
    // The slice last made active in SLICES (played, created or chosen on the waveform).
    std::optional<int> getActiveChopSlice() const noexcept { return activeChopSlice; }
    const std::optional<domain::PadTrackId>& getChopSourcePad() const noexcept { return chopSourcePad; }
    const std::optional<domain::PadTrackId>& getChordsSourcePad() const noexcept { return chordsSourcePad; }
    const std::optional<domain::PadTrackId>& getLevelsSourcePad() const noexcept { return levelsSourcePad; }
    PadDetailsComponent::ChopCreationType getChopCreationType() const noexcept { return chopCreationType; }
    bool isVirtualShiftActive() const noexcept { return virtualShiftActive; }
    bool isPadModeMenuOpen() const noexcept { return padModeMenuOpen; }

    void showPadModeMenu();
    void enterChordsModeFromSelector();
    void enterLevelsModeFromSelector();
    void enterSlicesModeFromSelector();
    void activateChordsMode(std::optional<domain::PadTrackId> pad);
    void activateLevelsMode(std::optional<domain::PadTrackId> pad);
    void activateSlicesMode(domain::PadTrackId pad);
    // The pad editor's CHOP action: SLICES on that pad from page 1, slice 1.
    void enterChopMode(domain::PadTrackId pad);
    void handleChopSliceTrigger(const PadChopSliceTriggerRequest& request);
    // The controller's keyboard and MIDI entry points; cells 0..15 in reading order.
    bool triggerSlicePadIndex(std::size_t cell);
    bool triggerLevelsPadIndex(std::size_t cell, PadAuditionGesture gesture);
    bool triggerChordsPadIndex(std::size_t cell, PadAuditionGesture gesture);
    std::size_t invertiblePadIndexForCell(std::size_t cell) const noexcept;
    bool canStepCurrentSlicePage(int delta) const;
    bool stepCurrentSlicePage(int delta);
    bool stepSlicePage(int delta);
    void maybeAutoAdvanceSlicePage(int slice);
    bool canStepCurrentChordsOctave(int delta) const;
    bool stepCurrentChordsOctave(int delta);
    void stepChordsOctave(int delta);
    bool canStepCurrentChordsKey(int delta) const;
    bool stepCurrentChordsKey(int delta);
    void stepNotesOctave(int delta);
    bool isManualChopCreationActive() const noexcept;
    void setVirtualShiftActive(bool active);
    void deactivateVirtualShift();
    void leaveSlicesModeIfActive();
    void leaveLevelsModeIfActive() {}
    void leaveChordsModeIfActive() {}
    // The click of mode control button 0..3 (octave, key and slice page steps, or a group).
    void handleModeControlButton(int index);
    void refreshPadModeControls();
    void refreshNotesControls();

    // The playback highlights of the grid; polled on the timer.
    void refreshPlaybackPadHighlights();
    // Milliseconds, as the framework's high-resolution counter; tests hand in one they move.
    void setPlaybackClock(UiClock clock);
    const std::vector<PadPlaybackFlash>& getPlaybackFlashes() const noexcept { return playbackFlashes; }
    // Starts, restarts or stops the timer after any change of its conditions.
    void updateTimerState();
    bool isPlaybackTimerRunning() const noexcept { return isTimerRunning(); }
    int playbackTimerIntervalMs() const noexcept { return getTimerInterval(); }

    // Pad copy-drag across groups: the grid reports each move (grid coordinates) and answers
    // whether the pointer is still over the page; resting 500 ms on another group's tab shows
    // that group.
    bool handleCopyDragMoved(juce::Point<int> gridPosition);
    std::optional<domain::GroupId> copyDragGroupIdAtPosition(juce::Point<int> pagePosition) const;
    void setCopyDragHoveredGroup(std::optional<domain::GroupId> group);
    // Shift held on the desktop (read in real time), the shift latch on the touch layouts.
    bool isCopyDragModifierHeld() const;
    void stopCopyDragTracking();
    void clearCopyDragBankHover();
    void finishCopyDragAtLastPosition();
    const std::optional<domain::GroupId>& getCopyDragHoveredGroup() const noexcept { return copyDragHoveredGroup; }
    // Milliseconds of the tab hover; tests hand in a clock they move.
    void setCopyDragClock(UiClock clock);
    // The desktop's Shift state during a copy-drag; tests hand in one they control.
    void setCopyDragModifierReader(std::function<bool()> reader);
    // What a page timer tick does for a copy-drag; the timer calls it.
    void tickCopyDrag();

    GroupSelectorComponent& getGroupSelector() noexcept { return groupSelector; }
    PadGridComponent& getPadGrid() noexcept { return padGrid; }
    const PadGridComponent& getPadGrid() const noexcept { return padGrid; }
    PadDetailsComponent* getPadDetails() noexcept { return padDetails.get(); }
    // The mode buttons (PADS .. SLICES on desktop) and the four mode control buttons A..D.
    std::vector<juce::Button*> padModeButtonComponents() const;
    std::vector<juce::Button*> modeControlButtonComponents() const;
    juce::Button* padModeSelectorButtonComponent() const;
    juce::Button* shiftButtonComponent() const;

    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Drops. A drag lands on the pad cell under the pointer, or on the selected pad over the
    // editor's waveform (tested first); CHORDS, LEVELS and SLICES take nothing.
    FileDropTarget resolveFileDropTarget(juce::Point<int> position) const;
    void applyFileDropHighlight(const FileDropTarget& target);
    void clearFileDropHighlight();
    // The first readable audio file among the first 16 paths (regular files only), whatever
    // its extension; an empty file when there is none.
    juce::File firstSupportedAudioFile(const juce::StringArray& files) const;
    bool handleDroppedAudioFile(juce::Point<int> position, const juce::File& file);
    runtime::PadSampleReplacementResult replacePadAudioFile(domain::PadTrackId padTrackId, const juce::File& file,
                                                            juce::String label);
    // A browser instrument plug-in drag's plug-in, when the description is one and valid.
    static std::optional<domain::ExternalPluginInsertState> instrumentPluginFromDescription(
        const juce::var& description);
    // The offline renders behind timeline drops; unset ones use the session on the page's
    // engine. Tests hand in their own.
    struct TimelineDropRenders
    {
        std::function<runtime::TimelineAudioClipRenderResult(std::uint64_t)> audioClip;
        std::function<runtime::TimelineAudioClipRenderResult(const runtime::TimelineBounceRenderRequest&)> bounce;
    };
    void setTimelineDropRenders(TimelineDropRenders renders);

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override;

private:
    class SelectorButton;
    class PadModeButton;

    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId) override;
    void themeChanged() override;
    void timerCallback() override;

    void wireGrid();
    void wirePadDetails();
    void buildModeButtons();
    void refreshDesktopControls();
    void refreshCompactControls();
    void handOverModeToGrid();
    void showChopStatus(const juce::String& text);
    void logChopEntry(int groupNumber, const domain::PadTrackModel& pad) const;
    void layoutDesktop();
    void layoutCompact();
    double copyDragNowMs() const;
    // The render behind a timeline drop, taken now and run later (on the import worker, or at
    // once without one).
    std::function<runtime::TimelineAudioClipRenderResult()> timelineAudioClipRender(std::uint64_t audioClipId);
    std::function<runtime::TimelineAudioClipRenderResult()>
    timelineBounceRender(const runtime::TimelineBounceRenderRequest& request);
    // The pad takes a file an import made ready; what to tell the user, empty on success.
    juce::String replacePadSampleWithPreparedAudio(const domain::PadTrackId& padTrackId,
                                                   const audio::PreparedAudioAsset& prepared, juce::String label);

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    LayoutMode layout;
    bool expandedDetails;
    PadMode currentMode = PadMode::pads;
    int notesOctave = 3;
    int chordsOctaveOffset = 0;
    std::optional<domain::PadTrackId> chopSourcePad;
    int slicePage = 1;
    std::optional<int> activeChopSlice;
    PadDetailsComponent::ChopCreationType chopCreationType = PadDetailsComponent::ChopCreationType::manual;
    std::optional<domain::PadTrackId> levelsSourcePad;
    std::optional<domain::PadTrackId> chordsSourcePad;
    std::optional<domain::GroupId> copyDragHoveredGroup;
    juce::Point<int> lastCopyDragPosition;
    std::int64_t copyDragHoverStartMs = 0;
    std::vector<PadPlaybackFlash> playbackFlashes;
    bool uiActive = true;
    bool lowPowerMode = false;
    bool padModeMenuOpen = false;
    bool invertPads = false;
    bool virtualShiftActive = false;
    GroupSelectorComponent groupSelector;
    PadGridComponent padGrid;
    std::unique_ptr<PadDetailsComponent> padDetails;
    std::unique_ptr<SelectorButton> padModeSelectorButton;
    std::unique_ptr<SelectorButton> shiftButton;
    std::vector<std::unique_ptr<PadModeButton>> padModeButtons;
    std::vector<std::unique_ptr<SelectorButton>> modeControlButtons;
    // Owned by the window, which may go first: a menu still open is closed only while it lives.
    juce::Component::SafePointer<DropdownMenuOverlay> optionsMenuOverlay;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    UiClock playbackClock = messageThreadUiClock();
    UiClock copyDragClock;
    std::function<bool()> copyDragModifierReader;
    audio::AudioContentProbe audioContentProbe;
    TimelineDropRenders timelineDropRenders;
};

// The label of a pad mode on its button: "PADS", "NOTES", "CHORDS", "LEVELS", "SLICES".
juce::String padModeLabel(PadMode mode);

} // namespace nolk::ui
