// Which cell lights for a sounding pad in each pad mode.
#include "ui/pads/PadGridComponent.h"

#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "ui/pads/PadCellIndex.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadNotesMapper.h"
#include "ui/pads/PadSlicesMapper.h"

#include <cstdlib>

namespace nolk::ui
{

namespace
{

// Two entries match only when all six fields agree, so a retrigger that changes nothing but
// triggerSequence still counts as a change.
bool sameActivity(const PadGridComponent::PadPlaybackActivity& a, const PadGridComponent::PadPlaybackActivity& b)
{
    return a.padTrackId.value() == b.padTrackId.value() && a.note == b.note && a.velocity == b.velocity
           && a.sliceNumber == b.sliceNumber && a.triggerId == b.triggerId && a.triggerSequence == b.triggerSequence;
}

} // namespace

void PadGridComponent::setPlaybackActivities(std::vector<PadPlaybackActivity> activities)
{
    // An unchanged list stops here and touches no cell. The comparison is positional: the same
    // entries in another order go through. The size test must come first, since std::equal with
    // three iterators would read past a shorter stored list.
    if (activities.size() == playbackActivities.size()
        && std::equal(activities.begin(), activities.end(), playbackActivities.begin(), sameActivity))
        return;
    playbackActivities = std::move(activities);
    refreshPlaybackIndicators();
}

void PadGridComponent::refreshPlaybackIndicators()
{
    for (std::size_t index = 0; index < cells.size(); ++index)
        if (cells[index] != nullptr)
            cells[index]->setPlaybackActive(isPlaybackActiveForCell(index));
}

std::optional<PadGridComponent::PadPlaybackActivity>
PadGridComponent::playbackActivityForPad(const domain::PadTrackId& pad) const
{
    // The first entry for the pad wins; later entries for the same pad do not affect which cell
    // lights.
    for (const auto& activity : playbackActivities)
        if (activity.padTrackId.value() == pad.value())
            return activity;
    return std::nullopt;
}

std::optional<std::size_t> PadGridComponent::notesPlaybackCellFor(const PadPlaybackActivity& activity) const
{
    // Undoes the press mapping, with note 60 as offset 0. At octave 4 the cells cover offsets 0 to
    // 15, so note 64 lights the cell with offset 4 and note 76 lights none.
    for (std::size_t cellIndex = 0; cellIndex < 16; ++cellIndex)
        if (semitoneOffsetForPadIndex(cellIndex, notesOctaveForCells()) == activity.note - 60)
            return cellIndex;
    return std::nullopt;
}

std::optional<std::size_t> PadGridComponent::levelsPlaybackCellFor(const PadPlaybackActivity& activity) const
{
    std::size_t nearest = 0;
    auto distance = std::abs(velocityForPadIndex(0) - activity.velocity);
    for (std::size_t cellIndex = 1; cellIndex < 16; ++cellIndex)
    {
        const auto d = std::abs(velocityForPadIndex(cellIndex) - activity.velocity);
        // A played velocity need not equal a cell's value, so the nearest cell is taken: velocity
        // 30 goes to the cell for 26 (4 away), not 35 (5 away). The strict test lets the lower
        // cell index keep a tie, and some cell is always returned.
        if (d < distance)
        {
            nearest = cellIndex;
            distance = d;
        }
    }
    return nearest;
}

std::optional<std::size_t> PadGridComponent::chordsPlaybackCellFor(const PadPlaybackActivity& activity) const
{
    // The trigger id carries the cell: 204 is cell 3. The range mirrors chordsTriggerBase in the
    // press code and must move with it; ids outside it light nothing.
    if (activity.triggerId >= 201 && activity.triggerId <= 216)
        return static_cast<std::size_t>(activity.triggerId - 201);
    return std::nullopt;
}

bool PadGridComponent::isPlaybackActiveForCell(std::size_t cellIndex) const
{
    if (playbackActivities.empty())
        return false;
    // Only SLICES and PADS use the flipped index. The NOTES and LEVELS mappers flip rows on their
    // own, and a chord's trigger id already holds the raw cell.
    const auto flipped = invertPads ? padRowFlip(cellIndex) : cellIndex;
    const auto sourceActivity = [this](const std::optional<domain::PadTrackId>& source) {
        return source.has_value() ? playbackActivityForPad(*source) : std::nullopt;
    };
    switch (padMode)
    {
        case PadMode::notes:
        {
            const auto* selected = session.selectedPadTrack();
            const auto activity = selected != nullptr ? playbackActivityForPad(selected->id()) : std::nullopt;
            return activity.has_value() && notesPlaybackCellFor(*activity) == std::optional { cellIndex };
        }
        case PadMode::chords:
        {
            const auto activity = sourceActivity(chordsSourcePad);
            return activity.has_value() && chordsPlaybackCellFor(*activity) == std::optional { cellIndex };
        }
        case PadMode::levels:
        {
            const auto activity = sourceActivity(levelsSourcePad);
            return activity.has_value() && levelsPlaybackCellFor(*activity) == std::optional { cellIndex };
        }
        case PadMode::slices:
        {
            const auto activity = sourceActivity(chopSourcePad);
            return activity.has_value() && activity->sliceNumber > 0
                   && sliceNumberForPadIndex(flipped, slicePage) == activity->sliceNumber;
        }
        case PadMode::pads:
            break;
    }
    const auto* group = session.selectedGroup();
    // Cells past the group's last pad stay dark.
    if (group == nullptr || flipped >= group->padTracks().size())
        return false;
    return playbackActivityForPad(group->padTracks()[flipped].id()).has_value();
}

} // namespace nolk::ui
