// What each cell shows in each pad mode.
#include "ui/pads/PadGridComponent.h"

#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "ui/pads/PadChordsMapper.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadNotesMapper.h"
#include "ui/pads/PadSlicesMapper.h"

namespace nolk::ui
{

// Redraws every cell for the current mode. The playback pass follows in each case because the
// mode, slice page and source pads decide which cell a sounding pad lights.
void PadGridComponent::refreshPads()
{
    switch (padMode)
    {
        case PadMode::pads:
        case PadMode::notes:
            refreshPadsAndNotesCells();
            break;
        case PadMode::chords:
            refreshSourcePadCells(chordsSourcePad, activeChordsPadIndex, true);
            break;
        case PadMode::levels:
            refreshSourcePadCells(levelsSourcePad, activeLevelsPadIndex, false);
            break;
        case PadMode::slices:
            refreshSliceCells();
            break;
    }
    refreshPlaybackIndicators();
}

// PADS and NOTES share this path: both show the pad at each cell, and only the label override and
// the selection rule differ.
void PadGridComponent::refreshPadsAndNotesCells()
{
    // An active override replaces the session's selection for display; the session itself is left
    // unchanged.
    const auto highlighted = selectionHighlightOverrideActive ? selectionHighlightOverride
                                                              : std::optional { session.getSelection().padTrackId };
    const auto notes = padMode == PadMode::notes;
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        auto& cellComponent = *cells[index];
        const auto* pad = padAt(index);
        cellComponent.setPad(pad);
        cellComponent.setSampleMissing(sampleMissing(pad));
        cellComponent.setPrimaryLabelOverride(notes ? noteLabelForPadIndex(index, notesOctaveForCells())
                                                    : juce::String());
        cellComponent.setPrimaryLabelDimmed(false);
        // The last NOTES cell marks only NOTES mode: PADS shows the pad selection alone.
        const auto selected = notes && activeNotesPadIndex.has_value()
                                  ? *activeNotesPadIndex == index
                                  : pad != nullptr && highlighted.has_value()
                                        && pad->id().value() == highlighted->value();
        cellComponent.setSelected(selected);
    }
    // Among the refresh paths only this one can show copy-drag marks; the chord, level and slice
    // paths clear them cell by cell.
    updateCopyDragFeedback();
}

void PadGridComponent::setAudioAssetResolver(std::function<juce::File(const domain::AudioSampleSource&)> resolver)
{
    // A new resolver can change which samples count as missing, so the cells are refreshed at
    // once.
    assetResolver = std::move(resolver);
    refreshPads();
}

bool PadGridComponent::sampleMissing(const domain::PadTrackModel* pad) const
{
    // Without a pad, a sample or a resolver nothing is reported missing; the answer is true only
    // when the resolver gives a file that does not exist.
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    return sample != nullptr && assetResolver && !assetResolver(*sample).existsAsFile();
}

void PadGridComponent::refreshSourcePadCells(const std::optional<domain::PadTrackId>& source,
                                             const std::optional<std::size_t>& activeCell, bool chords)
{
    const auto* pad = findSourcePad(source);
    // Matches the pad check in requestModeAudition, so cells that would not sound look dimmed.
    const auto dimmed = pad == nullptr || ! isPlayablePadSource(*pad);
    const auto root = chords ? chordRootLabel() : juce::String();
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        auto& cellComponent = *cells[index];
        // Every cell gets the same source pad; only the label and the selection tell them apart.
        cellComponent.setPad(pad);
        cellComponent.setPrimaryLabelOverride(chords ? root + " " + chordLabelForPadIndex(index)
                                                     : velocityLabelForPadIndex(index));
        cellComponent.setPrimaryLabelDimmed(dimmed);
        cellComponent.setSelected(activeCell.has_value() && *activeCell == index);
        // Clears marks that a copy-drag or file drop in another mode may have left on the cell.
        cellComponent.setCopyDragSource(false);
        cellComponent.setCopyDragHoveredTarget(false);
        cellComponent.setFileDropTarget(false);
    }
}

void PadGridComponent::refreshSliceCells()
{
    const auto* source = findSourcePad(chopSourcePad);
    const auto* sample = source != nullptr ? source->audioSampleSource() : nullptr;
    // No source or no sample counts as zero slices.
    const auto count = sample != nullptr ? sample->chop.cueCount : 0;
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        auto& cellComponent = *cells[index];
        const auto slice = sliceNumberForPadIndex(padIndexForCell(index), slicePage);
        cellComponent.setPrimaryLabelOverride(juce::String(slice));
        cellComponent.setCopyDragSource(false);
        cellComponent.setCopyDragHoveredTarget(false);
        cellComponent.setFileDropTarget(false);
        if (slice <= count)
        {
            cellComponent.setPad(source);
            cellComponent.setPrimaryLabelDimmed(false);
            cellComponent.setSelected(activeChopSlice == slice);
            continue;
        }
        // The one cell after the last slice is offered for manual creation: with 5 cues that is
        // slice 6, and 7 onwards stay empty. With 16 cues it is slice 17, on page 2. The limit of
        // 63 makes slice 64 the last offer, the highest number that four pages of 16 can show.
        const auto offersNewSlice = chopManualCreationEnabled && count <= 63 && slice == count + 1;
        cellComponent.setPad(offersNewSlice ? source : nullptr);
        cellComponent.setPrimaryLabelDimmed(true);
        cellComponent.setSelected(false);
    }
}

void PadGridComponent::updateCopyDragFeedback()
{
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        // Pads are compared by id, since pointers may not survive a rebuild of the model.
        const auto* pad = padAt(index);
        const auto source = pad != nullptr && (copyDrag.armed || copyDrag.active)
                            && pad->id().value() == copyDrag.sourcePadTrackId.value();
        const auto target = pad != nullptr && copyDrag.active && copyDrag.hoveredTarget.has_value()
                            && pad->id().value() == copyDrag.hoveredTarget->value();
        // An armed drag sets source but shows nothing until the drag becomes active.
        cells[index]->setCopyDragSource(source && copyDrag.active);
        cells[index]->setCopyDragHoveredTarget(target);
    }
}

} // namespace nolk::ui
