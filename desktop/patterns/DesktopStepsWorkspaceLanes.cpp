/*
 * Opens, fills and closes the popup that edits one value of the selected step, and gives the
 * details column its undo gestures and selection resets. A popup step runs stepSelectedValue,
 * which writes through the lane into the session, then refreshFromModel, then
 * refreshStepValueEditor, which reads the event again for its text and arrows. These methods share
 * selectedValueLane, the selected row and column and editedPatternId; a lane of 0 means no popup.
 * The selection has to be set before the popup is shown, because its text comes from the selected
 * event and not from the row and column passed in.
 */
#include "desktop/patterns/DesktopStepsWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PadTrackModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"

// The value lanes: a click on a step with a lane selected opens the value popup, whose steps
// write the lane's value of the selected step's event. Also what the page does for its details
// column (undo gestures, the menu's effects on the selection) and the column's pattern drag.

namespace nolk::desktop
{

void DesktopStepsWorkspace::wireValueEditor()
{
    // The write comes first so that both refreshes read the new value; reversed, the popup would
    // keep the text and arrow states from before the step.
    valueEditorPopup.onStep = [this](int delta) {
        stepSelectedValue(delta);
        refreshFromModel();
        refreshStepValueEditor();
    };
    // A run of steps in the popup is one undo step.
    valueEditorPopup.onGestureBegin = [this] { beginDetailsGesture(); };
    valueEditorPopup.onGestureEnd = [this] { endDetailsGesture(); };
}

StepValueContext DesktopStepsWorkspace::stepValueContext() const
{
    // Three cases: with an edited pattern the ticks come from its metrics; with an engine but no
    // pattern they come from timing() and the engine's length for editedPatternId; with neither
    // they keep the struct's defaults.
    StepValueContext context;
    if (const auto* pattern = editedPattern())
    {
        const auto metrics = sequencer::patternMetrics(*pattern);
        context.gridTicks = metrics.gridTicks;
        context.patternLengthTicks = metrics.lengthTicks;
    }
    else if (engine != nullptr)
    {
        context.gridTicks = sequencer::gridTicks(timing());
        context.patternLengthTicks = engine->sequencerPatternEngine().getPatternLengthTicks(editedPatternId);
    }
    const auto* pad = selectedStepRow >= 0 ? padTrackForRow(selectedStepRow) : nullptr;
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    // A row with no pad, or a pad without an audio sample, counts as 0 slices.
    context.sliceCount = sample != nullptr ? sample->chop.cueCount : 0;
    return context;
}

juce::String DesktopStepsWorkspace::selectedValueLabel() const
{
    return stepValueLabel(selectedValueLane);
}

juce::String DesktopStepsWorkspace::valueTextForEvent(const sequencer::PadEvent& event) const
{
    return stepValueText(selectedValueLane, event, stepValueContext());
}

juce::String DesktopStepsWorkspace::lengthLabel(const sequencer::PadEvent& event) const
{
    return desktop::lengthLabel(event.lengthTicks, stepValueContext().gridTicks);
}

bool DesktopStepsWorkspace::canStepSelectedValue(int delta) const
{
    const auto* event = selectedStepRow >= 0 ? eventForCell(selectedStepRow, selectedStepColumn) : nullptr;
    if (event == nullptr || delta == 0 || engine == nullptr)
        return false;
    // Judged on the same lane, event and context that stepSelectedValue uses, so an arrow's state
    // matches the inputs of its click.
    return canStepValue(selectedValueLane, *event, stepValueContext(), delta);
}

void DesktopStepsWorkspace::stepSelectedValue(int delta)
{
    const auto* event = selectedStepRow >= 0 ? eventForCell(selectedStepRow, selectedStepColumn) : nullptr;
    const auto* lane = stepValueLane(selectedValueLane);
    if (event == nullptr || lane == nullptr || delta == 0 || engine == nullptr)
        return;
    const auto value = steppedValue(selectedValueLane, *event, stepValueContext(), delta);
    const bool written = lane->write(session, *sessionEngine, editedPatternId, event->eventId, value);
    // Lane 6 holds a slice number, so a successful write also plays that slice; a failed write
    // stays silent.
    if (written && selectedValueLane == 6)
        auditionSelectedSlice(static_cast<int>(value));
}

void DesktopStepsWorkspace::auditionSelectedSlice(int sliceNumber)
{
    // Slice numbers count from 1 here: 0 or less triggers nothing.
    if (sliceNumber <= 0 || selectedStepRow < 0 || !onPadChopSliceTriggerRequested)
        return;
    if (const auto* pad = padTrackForRow(selectedStepRow))
        onPadChopSliceTriggerRequested({ pad->id(), ui::PadAuditionGesture::press, sliceNumber });
}

void DesktopStepsWorkspace::showStepValueEditor(int row, int column)
{
    if (selectedValueLane == 0 || row < 0 || row >= rowCount || column < 0 || column >= columnCount)
        return;
    const auto* event = selectedStepRow >= 0 ? eventForCell(selectedStepRow, selectedStepColumn) : nullptr;
    if (event == nullptr)
        return;
    valueEditorPopup.setBounds(getLocalBounds());
    valueEditorPopup.showFor(stepCell(row, column).getBounds(), selectedValueLabel(), valueTextForEvent(*event),
                             canStepSelectedValue(-1), canStepSelectedValue(+1));
}

void DesktopStepsWorkspace::refreshStepValueEditor()
{
    if (!valueEditorPopup.isVisible())
        return;
    const auto* event = selectedValueLane != 0 && selectedStepRow >= 0
                            ? eventForCell(selectedStepRow, selectedStepColumn)
                            : nullptr;
    // The step may have been removed, or its lane deselected, while the popup was open; it then
    // closes instead of keeping the text of a missing event.
    if (event == nullptr)
    {
        hideValueEditor();
        return;
    }
    auto& stepper = valueEditorPopup.valueStepper();
    stepper.setValueText(valueTextForEvent(*event));
    stepper.setCanStepDown(canStepSelectedValue(-1));
    stepper.setCanStepUp(canStepSelectedValue(+1));
}

void DesktopStepsWorkspace::hideValueEditor()
{
    if (valueEditorPopup.isVisible())
        valueEditorPopup.setVisible(false);
}

// --- The details column's host ------------------------------------------------------------------

void DesktopStepsWorkspace::beginDetailsGesture()
{
    if (onUndoGestureBegin)
        onUndoGestureBegin();
}

void DesktopStepsWorkspace::endDetailsGesture()
{
    if (onUndoGestureEnd)
        onUndoGestureEnd();
}

void DesktopStepsWorkspace::editPatternCopy(std::uint64_t patternId)
{
    editedPatternId = patternId;
    // Row, column and page were chosen in the previous pattern, so the copy starts on its first
    // page with nothing selected. A row of -1 is what the lookups above test for.
    selectedStepRow = -1;
    selectedStepColumn = -1;
    stepPageIndex = 0;
}

void DesktopStepsWorkspace::patternCommandDone(PatternOptionsCommand command)
{
    // Doubling keeps the selection and just clamps the page; clearing drops both, since the
    // selected step's event is gone. Other commands change nothing here.
    if (command == PatternOptionsCommand::doubleLength)
    {
        clampPageIndex();
    }
    else if (command == PatternOptionsCommand::clear)
    {
        selectedStepRow = -1;
        selectedStepColumn = -1;
        stepPageIndex = 0;
    }
}

// --- The pattern drag ---------------------------------------------------------------------------

void DesktopStepsWorkspace::mouseDown(const juce::MouseEvent& event)
{
    // The event goes on as received, so its position stays relative to the component that got it.
    patternDetails.mouseDown(event);
}

void DesktopStepsWorkspace::mouseDrag(const juce::MouseEvent& event)
{
    patternDetails.mouseDrag(event);
}

void DesktopStepsWorkspace::mouseUp(const juce::MouseEvent& event)
{
    patternDetails.mouseUp(event);
}

} // namespace nolk::desktop
