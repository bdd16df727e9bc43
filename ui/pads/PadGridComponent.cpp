/*
 * Keeps sixteen cells in step with the session's selected group and with the grid's mode, octave,
 * page and source-pad settings. Most setters compare, store and then call refreshPads; the
 * session's change callbacks end in the same refresh. Where a change alters what a cell stands
 * for, held auditions and copy gestures are ended first, while the cells still have their old
 * meaning. A cell index is a screen position, and padIndexForCell turns it into an index into the
 * group's pads, so code that needs the pad under a cell goes through padAt.
 */
#include "ui/pads/PadGridComponent.h"

#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "ui/pads/PadChordsMapper.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadNotesMapper.h"
#include "ui/pads/PadSlicesMapper.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

// Two unset ids count as equal. Past the first test both are set or both unset, so a's test alone
// guards both value() calls.
bool sameOptionalId(const std::optional<domain::PadTrackId>& a, const std::optional<domain::PadTrackId>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return ! a.has_value() || a->value() == b->value();
}

// An index past the grid becomes unset rather than clamped, so a bad cell clears the active mark
// instead of moving it to the last cell.
std::optional<std::size_t> validCell(std::optional<std::size_t> cell)
{
    if (cell.has_value() && *cell >= padGridCellCount)
        return std::nullopt;
    return cell;
}

} // namespace

bool isPlayablePadSource(const domain::PadTrackModel& pad)
{
    if (pad.audioSampleSource() != nullptr || pad.instrumentPluginSource() != nullptr)
        return true;
    const auto* midi = pad.midiInstrumentSource();
    return midi != nullptr && midi->hasMidiOutput();
}

PadGridComponent::PadGridComponent(ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                   PadInteractionPlatform platformToUse)
    : theme(themeToUse), session(sessionToUse), platform(platformToUse)
{
    session.addListener(*this);
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        auto cellComponent = std::make_unique<PadCellComponent>(theme);
        // The index is captured by value because the loop variable is gone when the mouse event
        // arrives. The grid owns the cells, so the captured this outlives the callbacks.
        cellComponent->onMouseDown = [this, index](const juce::MouseEvent& e) { handlePadPressed(index, e); };
        cellComponent->onMouseDrag = [this, index](const juce::MouseEvent& e) { handlePadDragged(index, e); };
        cellComponent->onMouseUp = [this, index](const juce::MouseEvent& e) { handlePadReleased(index, e); };
        addAndMakeVisible(*cellComponent);
        cells[index] = std::move(cellComponent);
    }
    // Waits until the array is full, since the grid dereferences its cells without a null check.
    refreshPads();
}

PadGridComponent::~PadGridComponent()
{
    // Passing false keeps onCopyDragEnded from being called while the grid is being destroyed.
    clearCopyDragState(false);
    // Must come before the cells are reset, or a session callback could reach empty cell pointers.
    session.removeListener(*this);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        it->reset();
}

void PadGridComponent::setPadMode(PadMode mode)
{
    if (padMode == mode)
        return;
    // Looks at the mode being left, so it has to run before padMode is overwritten.
    if (padMode == PadMode::notes || padMode == PadMode::chords || padMode == PadMode::levels)
        releaseAllAuditionPressed();
    padMode = mode;
    clearCopyDragState(true);
    clearCopyGesture();
    refreshPads();
}

void PadGridComponent::setNotesOctave(int octave)
{
    // Clamping comes before the comparison: with octave 6 set, a request for 9 becomes 6 and
    // rebuilds nothing.
    const auto clamped = std::clamp(octave, 0, 6);
    if (notesOctave == clamped)
        return;
    notesOctave = clamped;
    refreshPads();
}

void PadGridComponent::setChordsOctaveOffset(int offset)
{
    const auto clamped = std::clamp(offset, -2, 2);
    if (chordsOctaveOffset == clamped)
        return;
    chordsOctaveOffset = clamped;
    refreshPads();
}

void PadGridComponent::setSlicePage(int page)
{
    // Pages count from 1, so 0 selects page 1.
    const auto clamped = std::clamp(page, 1, 4);
    if (slicePage == clamped)
        return;
    slicePage = clamped;
    refreshPads();
}

void PadGridComponent::setChopSourcePad(std::optional<domain::PadTrackId> pad)
{
    if (sameOptionalId(chopSourcePad, pad))
        return;
    chopSourcePad = std::move(pad);
    refreshPads();
}

void PadGridComponent::setLevelsSourcePad(std::optional<domain::PadTrackId> pad)
{
    if (sameOptionalId(levelsSourcePad, pad))
        return;
    levelsSourcePad = std::move(pad);
    refreshPads();
}

void PadGridComponent::setChordsSourcePad(std::optional<domain::PadTrackId> pad)
{
    if (sameOptionalId(chordsSourcePad, pad))
        return;
    chordsSourcePad = std::move(pad);
    refreshPads();
}

void PadGridComponent::setActiveChopSlice(std::optional<int> slice)
{
    if (activeChopSlice == slice)
        return;
    activeChopSlice = slice;
    refreshPads();
}

void PadGridComponent::setChopManualCreationEnabled(bool enabled)
{
    if (chopManualCreationEnabled == enabled)
        return;
    chopManualCreationEnabled = enabled;
    refreshPads();
}

void PadGridComponent::setActiveNotesPadIndex(std::optional<std::size_t> cellIndex)
{
    cellIndex = validCell(cellIndex);
    if (activeNotesPadIndex == cellIndex)
        return;
    activeNotesPadIndex = cellIndex;
    refreshPads();
}

void PadGridComponent::setActiveLevelsPadIndex(std::optional<std::size_t> cellIndex)
{
    cellIndex = validCell(cellIndex);
    if (activeLevelsPadIndex == cellIndex)
        return;
    activeLevelsPadIndex = cellIndex;
    refreshPads();
}

void PadGridComponent::setActiveChordsPadIndex(std::optional<std::size_t> cellIndex)
{
    cellIndex = validCell(cellIndex);
    if (activeChordsPadIndex == cellIndex)
        return;
    activeChordsPadIndex = cellIndex;
    refreshPads();
}

void PadGridComponent::setInvertPads(bool invert)
{
    if (invertPads == invert)
        return;
    // Releases and drag cleanup run before the flag flips, while each cell still maps to the pad
    // that was pressed.
    releaseAllAuditionPressed();
    clearCopyDragState(true);
    clearCopyGesture();
    invertPads = invert;
    refreshPads();
}

// Has no unchanged test: setting the same value again still ends a copy drag in progress. The
// cells are not rebuilt.
void PadGridComponent::setVirtualShiftActive(bool active)
{
    virtualShiftActive = active;
    clearCopyDragState(true);
    clearCopyGesture();
}

void PadGridComponent::setPadSelectionHighlightOverride(std::optional<domain::PadTrackId> pad)
{
    // Worked out before the two members change. An unset id also switches the override on, so the
    // first such call still refreshes.
    const auto unchanged = selectionHighlightOverrideActive && sameOptionalId(selectionHighlightOverride, pad);
    selectionHighlightOverrideActive = true;
    selectionHighlightOverride = std::move(pad);
    if (! unchanged)
        refreshPads();
}

void PadGridComponent::setFileDropHoveredPad(std::optional<domain::PadTrackId> pad)
{
    if (sameOptionalId(fileDropHoveredPad, pad))
        return;
    fileDropHoveredPad = std::move(pad);
    // Only the drop flag of each cell is touched, without a full rebuild. Pads are matched by id,
    // so the mark lands on the right cell with inverted rows too.
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        const auto* shown = padAt(index);
        cells[index]->setFileDropTarget(fileDropHoveredPad.has_value() && shown != nullptr
                                        && shown->id().value() == fileDropHoveredPad->value());
    }
}

void PadGridComponent::setFillsBounds(bool fills)
{
    if (fillsBounds == fills)
        return;
    fillsBounds = fills;
    resized();
}


std::size_t PadGridComponent::padIndexForCell(std::size_t cellIndex) const noexcept
{
    // Chords and levels keep the plain cell order even when the pads are inverted.
    if (invertPads && padMode != PadMode::chords && padMode != PadMode::levels)
        return padRowFlip(cellIndex);
    return cellIndex;
}

// Flips the row whatever the mode and the invert setting are, unlike padIndexForCell.
std::size_t PadGridComponent::invertiblePadIndexForCell(std::size_t cellIndex) noexcept
{
    return padRowFlip(cellIndex);
}

// Null when no group is selected or the group has no pad at that index, so callers must check the
// result.
const domain::PadTrackModel* PadGridComponent::padAt(std::size_t cellIndex) const
{
    const auto* group = session.selectedGroup();
    if (group == nullptr)
        return nullptr;
    const auto padIndex = padIndexForCell(cellIndex);
    const auto& pads = group->padTracks();
    return padIndex < pads.size() ? &pads[padIndex] : nullptr;
}

// The result is a cell index before any inversion, to be passed to padAt and not used on the
// group's pads directly. A point in the gap between cells gives none.
std::optional<std::size_t> PadGridComponent::padIndexAtGridPosition(juce::Point<int> position) const
{
    for (std::size_t index = 0; index < cells.size(); ++index)
        if (cells[index]->getBounds().contains(position))
            return index;
    return std::nullopt;
}

std::optional<domain::PadTrackId> PadGridComponent::padTrackIdAtPosition(juce::Point<int> position) const
{
    const auto cellIndex = padIndexAtGridPosition(position);
    if (! cellIndex.has_value())
        return std::nullopt;
    const auto* pad = padAt(*cellIndex);
    if (pad == nullptr)
        return std::nullopt;
    return pad->id();
}

// Inverted pads start one octave higher: a setting of 3 gives 4, and the top setting of 6 gives 7.
int PadGridComponent::notesOctaveForCells() const noexcept
{
    return invertPads ? notesOctave + 1 : notesOctave;
}

// The root is note 48, moved by 12 per octave and by the source pad's pitch: offset 1 and pitch -3
// give 48 + 12 - 3 = 57. The clamp keeps the sum within the MIDI note range.
juce::String PadGridComponent::chordRootLabel() const
{
    auto root = 48 + 12 * chordsOctaveOffset;
    if (const auto* source = findSourcePad(chordsSourcePad))
        root += source->pitch().value;
    return padNoteName(std::clamp(root, 0, 127));
}

const domain::PadTrackModel* PadGridComponent::findSourcePad(const std::optional<domain::PadTrackId>& id) const
{
    return id.has_value() ? session.findPadTrack(*id) : nullptr;
}

void PadGridComponent::resized()
{
    // A grid 259 wide gets gaps of 6, one 260 wide gets 8.
    const auto gap = getWidth() >= 260 ? 8 : 6;
    const auto bounds = calculatePadGridCellBounds(getLocalBounds(), gap, fillsBounds);
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        cells[index]->setBounds(bounds[index]);
        cells[index]->setDisplayDensity(padCellDisplayDensityForSize(bounds[index].getWidth()));
    }
}

void PadGridComponent::projectSelectionChanged(runtime::ProjectSession&)
{
    refreshPads();
}

void PadGridComponent::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId)
{
    // The id of the changed pad is not compared with the drag's source, so a change to any pad
    // ends the gesture. Held auditions go on, unlike in projectModelChanged.
    if (copyDrag.armed || copyDrag.active || pressArmedCopyDrag)
    {
        clearCopyDragState(true);
        clearCopyGesture();
    }
    refreshPads();
}

void PadGridComponent::projectModelChanged(runtime::ProjectSession&)
{
    // Pressed auditions, the drag and the drop mark all hold pad ids that the changed model may no
    // longer contain, so they are dropped before the rebuild.
    releaseAllAuditionPressed();
    clearCopyDragState(true);
    clearCopyGesture();
    setFileDropHoveredPad(std::nullopt);
    refreshPads();
}

} // namespace nolk::ui
