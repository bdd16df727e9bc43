// The page's pad modes: switching and entry rules, the SLICES slice trigger
// and creation, and the controller's entry points.
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/pads/PadsWorkspaceComponentButtons.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "ui/padeditor/PadSourceQueries.h"
#include "ui/pads/PadChordsMapper.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadSlicesMapper.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

using ChopCreationType = PadDetailsComponent::ChopCreationType;

// Gives 0 when sampleOf finds no sample, so callers can treat a pad without a sample and a sample
// without cues alike.
int cueCountOf(const domain::PadTrackModel* pad)
{
    const auto* sample = sampleOf(pad);
    return sample != nullptr ? sample->chop.cueCount : 0;
}

bool isInstrumentPad(const domain::PadTrackModel& pad)
{
    return pad.state() == domain::PadSourceKind::instrumentPlugin || pad.state() == domain::PadSourceKind::midiInstrument;
}

// The undo name's note: C3 is 48 here (note / 12 - 1), one octave above the pad editor's naming.
juce::String keyNoteName(int note)
{
    // The note must not be negative, as the remainder is used as an index; the caller clamps to
    // 0..127. Note 61 gives index 1 and octave 61 / 12 - 1 = 4, so "C#4".
    static constexpr const char* names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String(names[note % 12]) + juce::String(note / 12 - 1);
}

// Reduces a delta of any size to a single step. Zero would count as a step down, so callers rule
// it out first.
int stepOf(int delta)
{
    return delta > 0 ? 1 : -1;
}

} // namespace

// --- Switching ---------------------------------------------------------------------------------------------

void PadsWorkspaceComponent::setPadMode(PadMode mode)
{
    if (mode == currentMode)
        return;
    // This has to run while currentMode still says slices, since the entry functions below
    // overwrite it.
    if (currentMode == PadMode::slices && padDetails != nullptr)
        padDetails->setChopModeActive(false);
    // Chords, levels and slices set currentMode in their own entry functions. The slices entry may
    // refuse, and then the previous mode simply stays in force.
    switch (mode)
    {
        case PadMode::chords:
            enterChordsModeFromSelector();
            return;
        case PadMode::levels:
            enterLevelsModeFromSelector();
            return;
        case PadMode::slices:
            enterSlicesModeFromSelector();
            return;
        case PadMode::pads:
        case PadMode::notes:
            break;
    }
    currentMode = mode;
    // Each switch into notes mode starts at octave 3 again, whatever octave was used before.
    if (mode == PadMode::notes)
        notesOctave = 3;
    deactivateVirtualShift();
    handOverModeToGrid();
}

// Gives the grid the mode and what it shows, then refreshes the control row and the layout.
void PadsWorkspaceComponent::handOverModeToGrid()
{
    // The octaves go to the grid before the mode, so it already has the current values when it
    // switches.
    padGrid.setNotesOctave(notesOctave);
    padGrid.setChordsOctaveOffset(chordsOctaveOffset);
    padGrid.setPadMode(currentMode);
    refreshPadModeControls();
    resized();
    repaint();
}

// With no pad selected the mode still opens, but without a source pad; key steps and controller
// triggers then return false.
void PadsWorkspaceComponent::enterChordsModeFromSelector()
{
    const auto* pad = session.selectedPadTrack();
    activateChordsMode(pad != nullptr ? std::optional { pad->id() } : std::nullopt);
}

void PadsWorkspaceComponent::enterLevelsModeFromSelector()
{
    const auto* pad = session.selectedPadTrack();
    activateLevelsMode(pad != nullptr ? std::optional { pad->id() } : std::nullopt);
}

void PadsWorkspaceComponent::activateChordsMode(std::optional<domain::PadTrackId> pad)
{
    // The source pad is remembered here, and key steps and controller triggers use it instead of
    // asking the session for its current selection.
    chordsSourcePad = std::move(pad);
    currentMode = PadMode::chords;
    deactivateVirtualShift();
    padGrid.setChordsSourcePad(chordsSourcePad);
    handOverModeToGrid();
}

void PadsWorkspaceComponent::activateLevelsMode(std::optional<domain::PadTrackId> pad)
{
    levelsSourcePad = std::move(pad);
    currentMode = PadMode::levels;
    deactivateVirtualShift();
    padGrid.setLevelsSourcePad(levelsSourcePad);
    handOverModeToGrid();
}

void PadsWorkspaceComponent::logChopEntry(int groupNumber, const domain::PadTrackModel& pad) const
{
    juce::Logger::writeToLog("Nolk Studio CHOP entry: group=" + juce::String(groupNumber) + " pad="
                             + juce::String(static_cast<int>(pad.padIndex())) + " chop cues in model="
                             + juce::String(cueCountOf(&pad)));
}

// Picks the pad to slice: the selected one if it has cues, else the previous chop source if that
// still has some. A selected instrument pad is refused before this fallback is tried. Each refusal
// returns with currentMode untouched and shows a status text.
void PadsWorkspaceComponent::enterSlicesModeFromSelector()
{
    const auto* selected = session.selectedPadTrack();
    if (selected != nullptr)
    {
        logChopEntry(static_cast<int>(session.getSelection().groupId.value), *selected);
        if (isInstrumentPad(*selected))
        {
            showChopStatus("SLICES NEED SAMPLE");
            return;
        }
    }
    std::optional<domain::PadTrackId> candidate;
    if (cueCountOf(selected) >= 1)
        candidate = selected->id();
    else if (chopSourcePad.has_value() && cueCountOf(session.findPadTrack(*chopSourcePad)) >= 1)
        candidate = chopSourcePad;
    if (! candidate.has_value())
    {
        showChopStatus("NO CHOP SESSION");
        return;
    }
    // Coming back to the same pad keeps its page; another pad starts at page 1. The comparison
    // must come before activateSlicesMode, which overwrites chopSourcePad.
    if (! chopSourcePad.has_value() || chopSourcePad->value() != candidate->value())
        slicePage = 1;
    activateSlicesMode(*candidate);
}

// The caller sets slicePage beforehand, as this only passes it on. It also makes the pad the
// session's selection and always starts with slice 1 active.
void PadsWorkspaceComponent::activateSlicesMode(domain::PadTrackId pad)
{
    session.selectPadTrack(pad);
    chopSourcePad = pad;
    activeChopSlice = 1;
    currentMode = PadMode::slices;
    deactivateVirtualShift();
    padGrid.setChopSourcePad(chopSourcePad);
    padGrid.setSlicePage(slicePage);
    padGrid.setActiveChopSlice(activeChopSlice);
    padGrid.setChopManualCreationEnabled(chopCreationType == ChopCreationType::manual);
    padGrid.setPadMode(currentMode);
    if (padDetails != nullptr)
    {
        padDetails->setChopModeActive(true);
        // The details panel decides the creation type. The grid was given the remembered value
        // above, so it is told again once the panel's own value has been read.
        chopCreationType = padDetails->getChopCreationType();
        padGrid.setChopManualCreationEnabled(chopCreationType == ChopCreationType::manual);
        padDetails->setActiveChopSlice(pad, activeChopSlice);
    }
    handOverModeToGrid();
}

void PadsWorkspaceComponent::enterChopMode(domain::PadTrackId pad)
{
    const auto* model = session.findPadTrack(pad);
    if (sampleOf(model) == nullptr)
    {
        showChopStatus("LOAD SAMPLE FIRST");
        return;
    }
    logChopEntry(static_cast<int>(pad.groupNumber()), *model);
    // Called before the mode opens, so that the pad's cues are prepared by the time the grid shows
    // them. Unlike the selector's entry, this one returns to page 1 even for the same pad.
    session.ensureChopCuePoint1(pad);
    slicePage = 1;
    activateSlicesMode(std::move(pad));
}

void PadsWorkspaceComponent::leaveSlicesModeIfActive()
{
    // Tells only the details panel; currentMode still says slices afterwards, so changing it is
    // left to the caller.
    if (currentMode == PadMode::slices && padDetails != nullptr)
        padDetails->setChopModeActive(false);
}

void PadsWorkspaceComponent::showChopStatus(const juce::String& text)
{
    if (padDetails != nullptr)
        padDetails->showStatus(text);
}

// --- SLICES ------------------------------------------------------------------------------------------------

void PadsWorkspaceComponent::handleChopSliceTrigger(const PadChopSliceTriggerRequest& request)
{
    // A release neither selects, plays nor creates a slice.
    if (request.gesture == PadAuditionGesture::release)
        return;
    const auto* pad = session.findPadTrack(request.padTrackId);
    if (sampleOf(pad) == nullptr)
        return;
    const auto count = cueCountOf(pad);
    const auto slice = request.sliceNumber;
    const auto manual = chopCreationType == ChopCreationType::manual;
    // The slice number decides what a press does. With 5 cues, slices 1 to 5 are selected and
    // auditioned, slice 6 can be created in manual mode, and 7 upwards are refused because cues
    // are created one after the other.
    if (slice <= count)
    {
        activeChopSlice = slice;
        padGrid.setActiveChopSlice(activeChopSlice);
        if (padDetails != nullptr)
        {
            padDetails->setActiveChopSlice(request.padTrackId, activeChopSlice);
            padDetails->revealActiveChopSlice();
        }
        if (onChopSliceAuditionRequested)
            onChopSliceAuditionRequested(request);
        return;
    }
    if (slice > count + 1)
    {
        showChopStatus(manual ? "CREATE NEXT SLICE FIRST" : "MANUAL ONLY");
        return;
    }
    if (! manual)
    {
        showChopStatus("MANUAL ONLY");
        return;
    }
    if (count >= domain::ChopCuePoints::maximumCueCount)
    {
        showChopStatus("MAXIMUM 64 SLICES");
        return;
    }
    // The new cue is placed where the pad's playhead stands at this moment, so the pad has to be
    // sounding.
    const auto playhead = auditionEngine != nullptr ? auditionEngine->currentPlayhead(request.padTrackId)
                                                    : std::optional<audio::PadPlayheadSnapshot> {};
    if (! playhead.has_value() || ! playhead->active)
    {
        showChopStatus("PLAY SLICE 1 FIRST");
        return;
    }
    // If the session rejects the cue, the active slice and the page stay as they were.
    if (! session.createNextChopCuePoint(request.padTrackId, playhead->position))
        return;
    activeChopSlice = slice;
    padGrid.setActiveChopSlice(activeChopSlice);
    if (padDetails != nullptr)
        padDetails->setActiveChopSlice(request.padTrackId, activeChopSlice);
    maybeAutoAdvanceSlicePage(slice);
    refreshNotesControls();
}

void PadsWorkspaceComponent::maybeAutoAdvanceSlicePage(int slice)
{
    // Only the last cell of a page moves on: slice 16 gives 15 % 16 = 15 and opens page 2, while
    // slice 17 gives 0 and stays. Page 4 is the last.
    if ((slice - 1) % 16 != 15 || slicePage >= 4)
        return;
    ++slicePage;
    padGrid.setSlicePage(slicePage);
    refreshNotesControls();
}

bool PadsWorkspaceComponent::canStepCurrentSlicePage(int delta) const
{
    if (delta == 0 || currentMode != PadMode::slices)
        return false;
    const auto target = std::clamp(slicePage + stepOf(delta), 1, 4);
    if (target == slicePage)
        return false;
    // Going back needs no look at the cues, as every earlier page is reachable.
    if (delta < 0)
        return true;
    const auto* pad = chopSourcePad.has_value() ? session.findPadTrack(*chopSourcePad) : nullptr;
    if (sampleOf(pad) == nullptr)
        return false;
    // Manual creation adds one cell for the slice that can be created next. With 16 cues on page 1
    // that makes 17 > 16, so page 2 opens; without manual creation 16 > 16 fails and the step is
    // refused.
    const auto cells = cueCountOf(pad) + (chopCreationType == ChopCreationType::manual ? 1 : 0);
    return cells > slicePage * 16;
}

bool PadsWorkspaceComponent::stepCurrentSlicePage(int delta)
{
    if (! canStepCurrentSlicePage(delta))
        return false;
    slicePage = std::clamp(slicePage + stepOf(delta), 1, 4);
    padGrid.setSlicePage(slicePage);
    refreshNotesControls();
    return true;
}

bool PadsWorkspaceComponent::stepSlicePage(int delta)
{
    return stepCurrentSlicePage(delta);
}

bool PadsWorkspaceComponent::isManualChopCreationActive() const noexcept
{
    return chopCreationType == ChopCreationType::manual;
}

// --- Octaves and key ---------------------------------------------------------------------------------------

bool PadsWorkspaceComponent::canStepCurrentChordsOctave(int delta) const
{
    // The offset runs from -2 to 2 octaves; a step that the clamp would swallow counts as
    // impossible. The zero test comes first because stepOf would turn 0 into a step down.
    return delta != 0 && currentMode == PadMode::chords
           && std::clamp(chordsOctaveOffset + stepOf(delta), -2, 2) != chordsOctaveOffset;
}

bool PadsWorkspaceComponent::stepCurrentChordsOctave(int delta)
{
    if (! canStepCurrentChordsOctave(delta))
        return false;
    chordsOctaveOffset = std::clamp(chordsOctaveOffset + stepOf(delta), -2, 2);
    padGrid.setChordsOctaveOffset(chordsOctaveOffset);
    refreshNotesControls();
    return true;
}

void PadsWorkspaceComponent::stepChordsOctave(int delta)
{
    if (currentMode != PadMode::chords)
        return;
    // Applies the whole delta, unlike stepCurrentChordsOctave, which moves one octave at a time
    // and reports whether it did.
    chordsOctaveOffset = std::clamp(chordsOctaveOffset + delta, -2, 2);
    padGrid.setChordsOctaveOffset(chordsOctaveOffset);
    refreshNotesControls();
}

bool PadsWorkspaceComponent::canStepCurrentChordsKey(int delta) const
{
    if (delta == 0 || currentMode != PadMode::chords || ! chordsSourcePad.has_value())
        return false;
    const auto* pad = session.findPadTrack(*chordsSourcePad);
    if (sampleOf(pad) == nullptr)
        return false;
    // The key is the pad's own pitch in semitones, held within -24..24. At either end the clamped
    // value equals the old one and the step is refused.
    const auto pitch = pad->pitch().value;
    return std::clamp(pitch + stepOf(delta), -24, 24) != pitch;
}

bool PadsWorkspaceComponent::stepCurrentChordsKey(int delta)
{
    if (! canStepCurrentChordsKey(delta))
        return false;
    const auto* pad = session.findPadTrack(*chordsSourcePad);
    if (pad == nullptr)
        return false;
    const auto id = pad->id();
    const auto pitch = std::clamp(pad->pitch().value + stepOf(delta), -24, 24);
    // The note serves only the undo name. Pitch 2 with an octave offset of 1 gives 2 + 12 + 48 =
    // 62, named "D4". With pitch in -24..24 and the offset in -2..2 the sum stays within 0..96.
    const auto note = std::clamp(pitch + 12 * chordsOctaveOffset + 48, 0, 127);
    // Group 1 becomes character 65, "A". The name is built before the pitch changes because the
    // gesture is opened with it.
    const auto name = "Change KEY to " + keyNoteName(note) + " for GROUP "
                      + juce::String::charToString(static_cast<juce::juce_wchar>(64 + id.groupNumber())) + " PAD "
                      + juce::String(static_cast<int>(pad->padIndex()));
    // A begun gesture must be closed on each path: cancelled if the session refuses the pitch,
    // finished if it accepts it.
    if (onProjectGestureBegin)
        onProjectGestureBegin(name);
    if (! session.setPadPitch(id, domain::PitchSemitones { pitch }))
    {
        if (onProjectGestureCancel)
            onProjectGestureCancel();
        return false;
    }
    if (onProjectGestureFinish)
        onProjectGestureFinish();
    refreshNotesControls();
    return true;
}

void PadsWorkspaceComponent::stepNotesOctave(int delta)
{
    if (currentMode != PadMode::notes)
        return;
    // The notes octave is limited to 0..6, and the whole delta is applied.
    notesOctave = std::clamp(notesOctave + delta, 0, 6);
    padGrid.setNotesOctave(notesOctave);
    refreshNotesControls();
}

// --- On-screen shift ---------------------------------------------------------------------------------------

void PadsWorkspaceComponent::setVirtualShiftActive(bool active)
{
    // The shift can only be changed in pads mode. Code that has already switched to another mode
    // must use deactivateVirtualShift, since a call with false would return here.
    if (currentMode != PadMode::pads || virtualShiftActive == active)
        return;
    virtualShiftActive = active;
    padGrid.setVirtualShiftActive(active);
    refreshNotesControls();
}

// Works in any mode, so the mode switches can call it after setting currentMode; the controls it
// refreshes then already see the new mode.
void PadsWorkspaceComponent::deactivateVirtualShift()
{
    if (! virtualShiftActive)
        return;
    virtualShiftActive = false;
    padGrid.setVirtualShiftActive(false);
    refreshNotesControls();
}

// --- Controller entry points -------------------------------------------------------------------------------

std::size_t PadsWorkspaceComponent::invertiblePadIndexForCell(std::size_t cell) const noexcept
{
    // Flipping the bits worth 12 swaps the rows of a 4 by 4 grid top to bottom and keeps the
    // column: 0 becomes 12, 5 becomes 9, 15 becomes 3. Doing it twice gives the first cell back.
    return invertPads ? (std::min<std::size_t>(cell, 15) ^ 12u) : cell;
}

bool PadsWorkspaceComponent::triggerSlicePadIndex(std::size_t cell)
{
    if (currentMode != PadMode::slices || cell > 15 || ! chopSourcePad.has_value())
        return false;
    // Takes the same path as a press on the grid. The result true says that the cell was handled
    // in slices mode, not that a slice sounded or was created.
    handleChopSliceTrigger(
        { *chopSourcePad, PadAuditionGesture::press, sliceNumberForPadIndex(invertiblePadIndexForCell(cell), slicePage) });
    return true;
}

bool PadsWorkspaceComponent::triggerLevelsPadIndex(std::size_t cell, PadAuditionGesture gesture)
{
    if (cell > 15 || currentMode != PadMode::levels || ! levelsSourcePad.has_value() || ! onPadAuditionRequested)
        return false;
    const auto press = gesture == PadAuditionGesture::press;
    // The cell is marked before the source is checked, so in the desktop layout it is marked even
    // when the pad turns out not to be playable.
    if (press && layout == LayoutMode::desktop)
        padGrid.setActiveLevelsPadIndex(cell);
    const auto* pad = session.findPadTrack(*levelsSourcePad);
    if (pad == nullptr || ! isPlayablePadSource(*pad))
        return false;
    PadAuditionRequest request;
    request.padTrackId = pad->id();
    request.gesture = gesture;
    // The ids run from 101 to 116 here and from 201 to 216 for chords, so press and release of one
    // cell share an id and the two modes never overlap.
    request.triggerId = 101 + static_cast<int>(cell);
    request.velocity = press ? velocityForPadIndex(cell) : 127;
    onPadAuditionRequested(request);
    return true;
}

bool PadsWorkspaceComponent::triggerChordsPadIndex(std::size_t cell, PadAuditionGesture gesture)
{
    if (cell > 15 || currentMode != PadMode::chords || ! chordsSourcePad.has_value() || ! onPadAuditionRequested)
        return false;
    const auto press = gesture == PadAuditionGesture::press;
    if (press && layout == LayoutMode::desktop)
        padGrid.setActiveChordsPadIndex(cell);
    const auto* pad = session.findPadTrack(*chordsSourcePad);
    if (pad == nullptr || ! isPlayablePadSource(*pad))
        return false;
    PadAuditionRequest request;
    request.padTrackId = pad->id();
    request.gesture = gesture;
    // Unlike a grid release, the controller's release carries the octave offset as its press did.
    request.semitoneOffset = 12 * chordsOctaveOffset;
    request.triggerId = 201 + static_cast<int>(cell);
    if (press)
    {
        // Only a press carries the chord. The count is limited to the room in the request's array,
        // so a longer chord would be cut short instead of written past its end.
        const auto chord = chordForPadIndex(cell);
        const auto count = std::min<std::size_t>(chord.intervalCount, request.chordIntervals.size());
        std::copy_n(chord.intervals.begin(), count, request.chordIntervals.begin());
        request.chordIntervalCount = static_cast<int>(count);
    }
    onPadAuditionRequested(request);
    return true;
}

} // namespace nolk::ui

namespace nolk::ui
{

void PadsWorkspaceComponent::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId id)
{
    // Compared before any mode change, as the result is needed both for leaving slices mode and
    // for the refresh further down.
    const auto isChopSource = chopSourcePad.has_value() && chopSourcePad->value() == id.value();
    if (currentMode == PadMode::slices && isChopSource)
    {
        const auto* pad = session.findPadTrack(id);
        if (sampleOf(pad) == nullptr)
        {
            // Slices mode cannot go on without a sample. setPadMode also ends the details panel's
            // chop state and refreshes the controls, so nothing more is needed after it; the
            // status text comes after the switch.
            setPadMode(PadMode::pads);
            if (pad != nullptr && padDetails != nullptr && isInstrumentPad(*pad))
                showChopStatus("SLICES NEED SAMPLE");
            return;
        }
    }
    if (isChopSource || (chordsSourcePad.has_value() && chordsSourcePad->value() == id.value()))
    {
        refreshNotesControls();
        repaint();
    }
}

} // namespace nolk::ui
