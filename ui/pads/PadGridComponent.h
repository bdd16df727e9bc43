#pragma once

#include "domain/PadTrackId.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadAuditionRequests.h"
#include "ui/pads/PadCellComponent.h"
#include "ui/pads/PadInteraction.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::ui
{

class ThemeSettings;

// The 4x4 grid of pad cells. It decides what each cell shows in each pad mode and turns presses
// and releases into audition, chord, velocity and chop-slice requests for its owner; it never
// plays sound itself and changes the project only through the session (selection).
class PadGridComponent : public juce::Component, public runtime::ProjectSession::Listener
{
public:
    struct PressedAudition
    {
        domain::PadTrackId padTrackId;
        int triggerId { 0 };
    };

    // A sounding pad as the page last saw it start.
    struct PadPlaybackActivity
    {
        domain::PadTrackId padTrackId;
        int note { 60 };
        int velocity { 127 };
        int sliceNumber { 0 };
        int triggerId { 0 };
        int triggerSequence { 0 };
    };

    struct PadCopyDragState
    {
        domain::PadTrackId sourcePadTrackId { domain::GroupId { 0 }, 0 };
        std::optional<domain::PadTrackId> hoveredTarget;
        bool active { false };
        bool armed { false };
    };

    std::function<void(const PadContextRequest&)> onPadContextRequested;
    std::function<void(const PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const PadChopSliceTriggerRequest&)> onChopSliceTriggerRequested;
    std::function<void(domain::PadTrackId)> onPadSelected;
    std::function<void(juce::String)> onProjectGestureBegin;
    std::function<void()> onProjectGestureFinish;
    std::function<void()> onProjectGestureCancel;
    std::function<bool(juce::Point<int>)> onCopyDragMoved;
    std::function<void()> onCopyDragEnded;

    PadGridComponent(ThemeSettings& theme, runtime::ProjectSession& session, PadInteractionPlatform platform);
    ~PadGridComponent() override;

    // Each setter clamps its argument, does nothing when the value is unchanged and otherwise
    // rebuilds the cells.
    void setPadMode(PadMode mode);
    void setNotesOctave(int octave);
    void setChordsOctaveOffset(int offset);
    void setSlicePage(int page);
    void setChopSourcePad(std::optional<domain::PadTrackId> pad);
    void setLevelsSourcePad(std::optional<domain::PadTrackId> pad);
    void setChordsSourcePad(std::optional<domain::PadTrackId> pad);
    void setActiveChopSlice(std::optional<int> slice);
    void setChopManualCreationEnabled(bool enabled);
    void setActiveNotesPadIndex(std::optional<std::size_t> cell);
    void setActiveLevelsPadIndex(std::optional<std::size_t> cell);
    void setActiveChordsPadIndex(std::optional<std::size_t> cell);
    void setInvertPads(bool invert);
    void setVirtualShiftActive(bool active);
    void setPadSelectionHighlightOverride(std::optional<domain::PadTrackId> pad);
    void setFileDropHoveredPad(std::optional<domain::PadTrackId> pad);
    void setFillsBounds(bool fills);
    // Replaces the sounding pads' activities; an equal list changes and repaints nothing.
    void setPlaybackActivities(std::vector<PadPlaybackActivity> activities);
    const std::vector<PadPlaybackActivity>& getPlaybackActivities() const noexcept { return playbackActivities; }
    // Sets every cell's playback flag from the activities and the mode.
    void refreshPlaybackIndicators();
    std::optional<PadPlaybackActivity> playbackActivityForPad(const domain::PadTrackId& pad) const;
    std::optional<std::size_t> notesPlaybackCellFor(const PadPlaybackActivity& activity) const;
    std::optional<std::size_t> levelsPlaybackCellFor(const PadPlaybackActivity& activity) const;
    std::optional<std::size_t> chordsPlaybackCellFor(const PadPlaybackActivity& activity) const;
    bool isPlaybackActiveForCell(std::size_t cell) const;

    // Rebuilds every cell's state for the current mode.
    void refreshPads();

    // Where a pad's sample file lies; a pad whose file is not there shows as missing. Without a
    // resolver no pad does.
    void setAudioAssetResolver(std::function<juce::File(const domain::AudioSampleSource&)> resolver);

    // The cells' mouse callbacks.
    void handlePadPressed(std::size_t cell, const juce::MouseEvent& event);
    void handlePadDragged(std::size_t cell, const juce::MouseEvent& event);
    void handlePadReleased(std::size_t cell, const juce::MouseEvent& event);

    void requestNotesAudition(std::size_t cell, PadAuditionGesture gesture);
    void requestChordsAudition(std::size_t cell, PadAuditionGesture gesture);
    void requestLevelsAudition(std::size_t cell, PadAuditionGesture gesture);
    void requestSliceTrigger(std::size_t cell);

    void markAuditionPressed(const domain::PadTrackId& padTrackId, int triggerId);
    bool releaseAuditionPressed(const domain::PadTrackId& padTrackId, int triggerId);
    void releaseAllAuditionPressed();
    bool isAuditionPressed(const domain::PadTrackId& padTrackId, int triggerId) const;

    // Copy-drag: clears the state, telling onCopyDragEnded when asked and a drag was armed or
    // active.
    void clearCopyDragState(bool notify);
    // Copies the source onto the pad under the position (grid coordinates) when the drag is
    // active and that pad is another one; the drag ends either way.
    void finishCopyDragAtPosition(juce::Point<int> position);
    void finishCopyDrag(const juce::MouseEvent& event);
    // A sample pad with a stored asset, an instrument plug-in pad or a MIDI instrument pad.
    static bool canStartCopyDrag(const domain::PadTrackModel& pad);
    void updateHoveredCopyTarget(juce::Point<int> gridPosition);
    void updateHoveredCopyTarget(const juce::MouseEvent& event);
    void updateCopyDragFeedback();
    // One undo step named after both pads; cancelled when the session refuses the copy.
    void performCopy(domain::PadTrackId source, domain::PadTrackId target);
    // On the desktop, a sample pad pulled out of the page becomes an ordinary drag towards the
    // song timeline; false (the copy-drag goes on) for other pads or without a drag container.
    bool startPadTimelineRenderDrag(const juce::MouseEvent& event);
    juce::Image createPadTimelineRenderDragImage(const domain::PadTrackModel& pad) const;
    bool isPressDragged() const noexcept { return pressDragged; }
    const PadCopyDragState& copyDragState() const noexcept { return copyDrag; }

    std::optional<std::size_t> padIndexAtGridPosition(juce::Point<int> position) const;
    std::optional<domain::PadTrackId> padTrackIdAtPosition(juce::Point<int> position) const;
    const domain::PadTrackModel* padAt(std::size_t cell) const;
    std::size_t padIndexForCell(std::size_t cell) const noexcept;
    static std::size_t invertiblePadIndexForCell(std::size_t cell) noexcept;
    juce::String chordRootLabel() const;
    int notesOctaveForCells() const noexcept;

    PadMode getPadMode() const noexcept { return padMode; }
    int getNotesOctave() const noexcept { return notesOctave; }
    int getChordsOctaveOffset() const noexcept { return chordsOctaveOffset; }
    int getSlicePage() const noexcept { return slicePage; }
    bool getInvertPads() const noexcept { return invertPads; }
    bool getFillsBounds() const noexcept { return fillsBounds; }
    std::optional<std::size_t> getActiveNotesPadIndex() const noexcept { return activeNotesPadIndex; }
    std::optional<std::size_t> getActiveLevelsPadIndex() const noexcept { return activeLevelsPadIndex; }
    std::optional<std::size_t> getActiveChordsPadIndex() const noexcept { return activeChordsPadIndex; }
    const std::vector<PressedAudition>& getPressedAuditions() const noexcept { return pressedAuditions; }
    PadCellComponent& cell(std::size_t index) { return *cells[index]; }
    const PadCellComponent& cell(std::size_t index) const { return *cells[index]; }

    void resized() override;
    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId) override;
    void projectModelChanged(runtime::ProjectSession&) override;

private:
    const domain::PadTrackModel* findSourcePad(const std::optional<domain::PadTrackId>& id) const;
    void refreshPadsAndNotesCells();
    void refreshSourcePadCells(const std::optional<domain::PadTrackId>& source,
                               const std::optional<std::size_t>& activeCell, bool chords);
    void refreshSliceCells();
    void clearCopyGesture();
    void handlePadsModePress(std::size_t cell, const juce::MouseEvent& event);
    void handlePadsModeRelease(std::size_t cell, const juce::MouseEvent& event);
    void requestModeAudition(std::size_t cell, PadAuditionGesture gesture, int triggerBase,
                             std::optional<std::size_t>& activeCell, const domain::PadTrackModel* played);
    void sendAudition(const PadAuditionRequest& request);

    bool sampleMissing(const domain::PadTrackModel* pad) const;

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    PadInteractionPlatform platform;
    std::function<juce::File(const domain::AudioSampleSource&)> assetResolver;
    PadMode padMode = PadMode::pads;
    int notesOctave = 3;
    int chordsOctaveOffset = 0;
    std::optional<domain::PadTrackId> chopSourcePad;
    int slicePage = 1;
    std::optional<int> activeChopSlice;
    bool chopManualCreationEnabled = true;
    std::optional<domain::PadTrackId> levelsSourcePad;
    std::optional<domain::PadTrackId> chordsSourcePad;
    std::optional<domain::PadTrackId> selectionHighlightOverride;
    std::optional<std::size_t> activeNotesPadIndex;
    std::optional<std::size_t> activeLevelsPadIndex;
    std::optional<std::size_t> activeChordsPadIndex;
    std::vector<PadPlaybackActivity> playbackActivities;
    bool selectionHighlightOverrideActive = false;
    bool virtualShiftActive = false;
    bool invertPads = false;
    bool fillsBounds = false;
    PadCopyDragState copyDrag;
    bool pressArmedCopyDrag = false;
    bool pressDragged = false;
    std::optional<domain::PadTrackId> fileDropHoveredPad;
    std::vector<PressedAudition> pressedAuditions;
    std::array<std::unique_ptr<PadCellComponent>, 16> cells;
};

// A pad plays when it has a sample, an instrument plug-in, or a MIDI instrument with an output.
bool isPlayablePadSource(const domain::PadTrackModel& pad);

} // namespace nolk::ui
