/*
 * Maps a grid of cells, in pages of 16 steps, onto the events of the edited pattern, and turns
 * clicks and drags into edits of the session. eventForStepCell finds the event of a pad and step,
 * and that result decides whether a cell is lit, what a click does and what a drag picks up. Edits
 * run between the undo callbacks and are followed by refreshFromModel. A move goes through
 * beginStepMove, updateStepMove and finishStepMove in that order; they share stepMove, which
 * refreshStepGrid and drawStepMovePreview read, and the last two do nothing unless the first
 * succeeded.
 */
#include "desktop/patterns/DesktopStepsWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

// The step grid: which event each cell shows, setting and clearing steps, and the long-press
// move of one step along its row.

namespace nolk::desktop
{

const sequencer::PadPhrase* DesktopStepsWorkspace::phraseForPad(int globalPadIndex) const
{
    if (editedPattern() == nullptr)
        return nullptr;
    return engine->sequencerPatternEngine().findPadPhrase(editedPatternId, globalPadIndex);
}

const sequencer::PadEvent* DesktopStepsWorkspace::eventForStepCell(int globalPadIndex, int stepIndex) const
{
    if (engine == nullptr || stepIndex < 0)
        return nullptr;
    const auto* pattern = editedPattern();
    const auto* phrase = phraseForPad(globalPadIndex);
    if (pattern == nullptr || phrase == nullptr)
        return nullptr;
    if (pattern->timing != sequencer::TimingDivision::NoGrid)
    {
        // On a grid the engine names the step's event by id, 0 meaning none, and the phrase is
        // then searched for that id. An id the phrase doesn't hold also gives null, so the cell
        // reads as empty.
        const auto id = engine->sequencerPatternEngine().findStepEvent(editedPatternId, globalPadIndex, stepIndex);
        if (id == 0)
            return nullptr;
        for (const auto& event : phrase->events)
            if (event.eventId == id)
                return &event;
        return nullptr;
    }
    // NoGrid patterns take another path: the step is resolved from the phrase and the pattern's
    // metrics, not through findStepEvent.
    return noGridEventForStep(*phrase, stepIndex, sequencer::patternMetrics(*pattern));
}

const sequencer::PadEvent* DesktopStepsWorkspace::eventForCell(int row, int column) const
{
    if (engine == nullptr || !columnInRange(column))
        return nullptr;
    // Column 3 on page 2 is step 3 + 16 * 2 = 35, with columns, pages and steps counted from 0.
    return eventForStepCell(globalPadIndexForRow(row), column + 16 * stepPageIndex);
}

bool DesktopStepsWorkspace::stepEnabled(int row, int column) const
{
    return engine != nullptr && editedPattern() != nullptr && columnInRange(column)
           && eventForStepCell(globalPadIndexForRow(row), column + 16 * stepPageIndex) != nullptr;
}

void DesktopStepsWorkspace::refreshStepGrid()
{
    // Read once before the loops, so that every cell is compared with the same playhead and
    // highlighted row.
    const int playhead = playheadColumn();
    const int highlighted = highlightedPadRow();
    const bool patternExists = editedPattern() != nullptr;
    for (int row = 0; row < rowCount; ++row)
    {
        for (int column = 0; column < columnCount; ++column)
        {
            auto& cell = *stepCells[static_cast<std::size_t>(row * 16 + column)];
            const bool inRange = columnInRange(column);
            const auto* event = engine != nullptr && patternExists && inRange
                                    ? eventForStepCell(padBankOffset + row + 16 * selectedGroupIndex(),
                                                       column + 16 * stepPageIndex)
                                    : nullptr;
            const bool active = event != nullptr;
            // Velocity 127 gives 1.0 and 64 about 0.504; larger values are capped at 1, and an
            // empty cell has level 0.
            const float level = active ? std::min(static_cast<float>(event->velocity) / 127.0f, 1.0f) : 0.0f;
            const bool isPlayhead = column == playhead;
            const bool isHighlighted = row == highlighted;
            // A cell is repainted only when something it shows has changed, which keeps frequent
            // refreshes cheap. Neighbouring velocities differ by 1/127, about 0.0079, so the 0.001
            // tolerance still lets a change of one through.
            if (cell.active != active || cell.playhead != isPlayhead || cell.highlightedRow != isHighlighted
                || cell.inRange != inRange || std::abs(cell.velocityLevel - level) >= 0.001f)
            {
                cell.active = active;
                cell.playhead = isPlayhead;
                cell.highlightedRow = isHighlighted;
                cell.inRange = inRange;
                cell.velocityLevel = level;
                cell.repaint();
            }
            // The move marks follow stepMove and not the pattern, so they are compared separately.
            // Once stepMove is reset, the next refresh clears both.
            const bool moveSource = stepMove.active && stepMove.row == row && stepMove.sourceColumn == column;
            const bool moveTarget = stepMove.active && stepMove.row == row && stepMove.targetColumn == column;
            if (cell.moveSource != moveSource || cell.moveTarget != moveTarget)
            {
                cell.moveSource = moveSource;
                cell.moveTarget = moveTarget;
                cell.repaint();
            }
        }
    }
}

void DesktopStepsWorkspace::handleStepClick(int row, int column)
{
    // A click may create the pattern and write several events (a chord): one undo step for all.
    if (onUndoGestureBegin)
        onUndoGestureBegin();
    // Each way out has to call this, or the gesture begun above would stay open.
    const auto finish = [this] {
        if (onUndoGestureEnd)
            onUndoGestureEnd();
    };
    if (!ensurePattern() || !columnInRange(column))
    {
        finish();
        return;
    }
    if (valueEditorPopup.isVisible())
    {
        // With the popup open a click only closes it.
        hideValueEditor();
        finish();
        return;
    }
    const int step = column + 16 * stepPageIndex;
    const bool lit = stepEnabled(row, column);
    // With no lane selected a click toggles the step. With a lane selected it adds a missing step
    // but leaves a lit one in place, since the click is then for editing its value.
    if (selectedValueLane == 0 || !lit)
    {
        if (lit)
            removeStepEvents(row, step);
        else
            addStepEventsForActivePadGrid(row, step);
    }
    // Set before showStepValueEditor, which reads the selected event. After a removal the
    // selection rests on the emptied cell.
    selectedStepRow = row;
    selectedStepColumn = column;
    refreshFromModel();
    // The click's gesture ends before the popup opens, so a run of popup steps gets a gesture of
    // its own.
    finish();
    // The event is looked up again because adding it may have failed; there is then no value to
    // edit.
    if (selectedValueLane != 0 && eventForCell(row, column) != nullptr)
        showStepValueEditor(row, column);
}

bool DesktopStepsWorkspace::removeStepEvents(int row, int step)
{
    const auto* pattern = editedPattern();
    if (engine == nullptr || pattern == nullptr)
        return false;
    const auto startTick = engine->sequencerPatternEngine().getStepStartTick(editedPatternId, step);
    const auto* phrase = phraseForPad(globalPadIndexForRow(row));
    if (phrase == nullptr || phrase->events.empty())
        return false;
    const bool noGrid = pattern->timing == sequencer::TimingDivision::NoGrid;
    const auto metrics = sequencer::patternMetrics(*pattern);
    // Ids are collected first, because removing events while walking the phrase's list could
    // invalidate the loop.
    std::vector<std::uint64_t> ids;
    for (const auto& event : phrase->events)
    {
        // On a grid an event must start exactly on the step's tick; without one, its tick only has
        // to map to the step. A chord's events share a start tick, so they go together.
        const bool onStep = noGrid ? noGridStepForTick(event.startTick, metrics) == step : event.startTick == startTick;
        if (onStep)
            ids.push_back(event.eventId);
    }
    bool removed = false;
    // The call stands left of ||, so it runs for each id; the other way round, the first success
    // would skip the rest.
    for (const auto id : ids)
        removed = session.removeSequencerEvent(*sessionEngine, editedPatternId, id) || removed;
    return removed;
}

bool DesktopStepsWorkspace::addStepEventsForActivePadGrid(int row, int step)
{
    if (engine == nullptr)
        return false;
    const auto startTick = engine->sequencerPatternEngine().getStepStartTick(editedPatternId, step);
    bool added = false;
    // Each record becomes an event on the same pad and start tick, which is how a chord lands on
    // one step. A result of 0 counts as not added, and one success is enough to return true.
    for (const auto& record : defaultStepEventsForActivePadGrid())
        added = session.addSequencerEvent(*sessionEngine, editedPatternId, globalPadIndexForRow(row), startTick, record)
                    != 0
                || added;
    return added;
}

sequencer::PadEventDefaults DesktopStepsWorkspace::defaultStepValues() const
{
    const auto* pattern = editedPattern();
    // Without a pattern the defaults are based on a grid of 24 ticks.
    return desktop::defaultStepValues(pattern != nullptr ? sequencer::patternMetrics(*pattern).gridTicks : 24);
}

std::vector<sequencer::PadEventDefaults> DesktopStepsWorkspace::defaultStepEventsForActivePadGrid() const
{
    return defaultStepEventsFor(defaultStepValues(), padGridChoice());
}

// --- The step move --------------------------------------------------------------------------------

bool DesktopStepsWorkspace::beginStepMove(int row, int column)
{
    if (!ensurePattern() || !columnInRange(column))
        return false;
    const auto* event = eventForCell(row, column);
    if (event == nullptr)
        return false;
    hideValueEditor();
    selectedStepRow = row;
    selectedStepColumn = column;
    const auto& cell = stepCell(row, column);
    // Pad and event id are kept from the start, so the drop moves this very event without a new
    // lookup. The target starts equal to the source, so a release without dragging edits nothing.
    stepMove.active = true;
    stepMove.row = row;
    stepMove.sourceColumn = column;
    stepMove.targetColumn = column;
    stepMove.globalPadIndex = globalPadIndexForRow(row);
    stepMove.eventId = event->eventId;
    stepMove.velocityLevel = static_cast<float>(event->velocity) / 127.0f;
    stepMove.pointer = cell.getBounds().toFloat().getCentre();
    refreshStepGrid();
    repaint();
    return true;
}

void DesktopStepsWorkspace::updateStepMove(juce::Point<float> point)
{
    if (!stepMove.active)
        return;
    stepMove.pointer = point;
    int target = -1;
    float bestDistance = 0.0f;
    for (int column = 0; column < columnCount; ++column)
    {
        if (!columnInRange(column))
            continue;
        // The nearest column centre wins by horizontal distance alone, so a pointer that drifts
        // off the row still steers the move. With centres at 20 and 60, x = 45 picks the second
        // (15 against 25), while at x = 40 the tie keeps the first.
        const auto centre = stepCell(stepMove.row, column).getBounds().toFloat().getCentreX();
        const auto distance = std::abs(centre - point.x);
        if (target < 0 || distance < bestDistance)
        {
            target = column;
            bestDistance = distance;
        }
    }
    if (target >= 0 && target != stepMove.targetColumn)
    {
        stepMove.targetColumn = target;
        refreshStepGrid();
    }
    // Needed even when the target is unchanged, because the preview chip follows the pointer.
    repaint();
}

void DesktopStepsWorkspace::finishStepMove(juce::Point<float> point)
{
    if (!stepMove.active)
        return;
    updateStepMove(point);
    const auto move = stepMove;
    // Copied and cleared before the edit, so the refresh at the end finds no active move and the
    // marks and preview disappear, also when nothing was moved.
    stepMove = {};
    if (engine != nullptr && move.targetColumn >= 0 && move.targetColumn != move.sourceColumn && move.eventId != 0)
    {
        const auto name = stepMoveUndoName(move.sourceColumn, move.targetColumn, move.globalPadIndex);
        // The named gesture is preferred and the plain one is the fallback; both are closed by
        // onUndoGestureEnd.
        if (onNamedUndoGestureBegin)
            onNamedUndoGestureBegin(name);
        else if (onUndoGestureBegin)
            onUndoGestureBegin();
        const bool moved = session.moveSequencerStepEvent(*sessionEngine, editedPatternId, move.eventId,
                                                          move.globalPadIndex, move.targetColumn + 16 * stepPageIndex);
        if (onUndoGestureEnd)
            onUndoGestureEnd();
        // If the move fails, the selection stays on the source step, where beginStepMove put it.
        if (moved)
        {
            selectedStepRow = move.row;
            selectedStepColumn = move.targetColumn;
        }
    }
    refreshFromModel();
    repaint();
}

juce::String DesktopStepsWorkspace::stepMoveUndoName(int sourceColumn, int targetColumn, int globalPadIndex) const
{
    return desktop::stepMoveUndoName(sourceColumn, targetColumn, globalPadIndex, stepPageIndex);
}

void DesktopStepsWorkspace::drawStepMovePreview(juce::Graphics& g)
{
    if (!stepMove.active || stepMove.row < 0 || stepMove.sourceColumn < 0 || stepPageIndex < 0)
        return;
    const auto source = stepCell(stepMove.row, stepMove.sourceColumn).getBounds();
    if (source.getWidth() <= 0 || source.getHeight() <= 0)
        return;
    // The first and last columns in range bound the chip's travel; with none in range there is
    // nothing to draw.
    int first = -1;
    int last = -1;
    for (int column = 0; column < columnCount; ++column)
    {
        if (!columnInRange(column))
            continue;
        if (first < 0)
            first = column;
        last = column;
    }
    if (first < 0)
        return;
    const auto width = static_cast<float>(source.getWidth());
    const auto height = static_cast<float>(source.getHeight());
    const auto low = static_cast<float>(stepCell(stepMove.row, first).getX());
    const auto high = static_cast<float>(stepCell(stepMove.row, last).getRight()) - width;
    // Centres the chip on the pointer within those bounds: 40 wide with the pointer at 100 gives
    // 80, plus 0.5. std::clamp requires a lower bound no greater than the upper one, which
    // max(low, high) ensures.
    const float x = std::clamp(stepMove.pointer.x - width * 0.5f, low, std::max(low, high)) + 0.5f;
    const juce::Rectangle<float> chip { x, static_cast<float>(source.getY()) + 0.5f, std::max(width - 1.0f, 0.0f),
                                        std::max(height - 1.0f, 0.0f) };
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    g.setColour(juce::Colours::black.withAlpha(0.24f));
    g.fillRoundedRectangle(chip.translated(0.0f, 2.0f), 4.0f);
    // Limited to 0..1, so the fill's alpha runs from 0.18 to 0.42 with velocity.
    const float level = stepMove.velocityLevel < 0.0f ? 0.0f : std::min(stepMove.velocityLevel, 1.0f);
    g.setColour(accent.withAlpha(0.18f + 0.24f * level));
    g.fillRoundedRectangle(chip, 4.0f);
    g.setColour(accent.withAlpha(0.88f));
    g.drawRoundedRectangle(chip, 4.0f, 1.8f);
}

} // namespace nolk::desktop
