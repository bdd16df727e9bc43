/*
 * Turns the labels of pad-details controls into parameter ids and uses them to create, find,
 * remove and show automation lanes, or to ask for a MIDI mapping, on the selected pad. The static
 * members pass their work to free functions of the same names. Lane edits go through the session
 * inside a project undo gesture, whose callbacks are optional. Requests to the controller leave
 * through two methods that drop incomplete ones.
 */
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "desktop/workspace/DesktopPadDetailsAutomation.h"

namespace nolk::desktop
{

std::string DesktopLowerWorkspaceHost::padDetailsAutomationParameterId(juce::String label)
{
    // The namespace has to be spelled out: an unqualified call would find this member again and
    // recurse without end.
    return desktop::padDetailsAutomationParameterId(label);
}

double DesktopLowerWorkspaceHost::padDetailsAutomationValue(const domain::PadTrackModel& pad,
                                                            const std::string& parameterId)
{
    return desktop::padDetailsAutomationValue(pad, parameterId);
}

domain::AutomationLane DesktopLowerWorkspaceHost::defaultPadDetailsAutomationLane(const domain::PadTrackModel& pad,
                                                                                  const std::string& parameterId)
{
    return desktop::defaultPadDetailsAutomationLane(pad, parameterId);
}

bool DesktopLowerWorkspaceHost::isMidiMappablePadDetailsParameterId(const std::string& parameterId)
{
    return desktop::isMidiMappablePadDetailsParameterId(parameterId);
}

// A lane that already exists is kept as it is and only shown; a missing one is first created from
// the parameter's default. Without a selected pad, or with a label that has no parameter id,
// nothing happens.
void DesktopLowerWorkspaceHost::addSelectedPadDetailsAutomation(juce::String label)
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
        return;
    const auto parameterId = padDetailsAutomationParameterId(label);
    if (parameterId.empty())
        return;
    // A copy, so that nothing after the session's edit has to go back to the pad pointer.
    const auto padTrackId = pad->id();

    if (!hasAutomationLane(session.automationStateForPad(padTrackId), parameterId.c_str()))
    {
        // Opened before the edit, and closed on both ways out: a lane the session refuses cancels
        // the gesture, a stored one finishes it.
        if (callbacks.onBeginProjectUndoGesture)
            callbacks.onBeginProjectUndoGesture("Edit automation " + normalisedPadDetailsLabel(label) + " for "
                                                + selectedPadTargetLabel());
        // The session clamps the lane into the parameter's range as it stores it.
        if (!session.setPadAutomationLane(padTrackId, defaultPadDetailsAutomationLane(*pad, parameterId)))
        {
            if (callbacks.onCancelProjectUndoGesture)
                callbacks.onCancelProjectUndoGesture();
            // Leaves without a focus request, as there is no lane to show.
            return;
        }
        if (callbacks.onFinishProjectUndoGesture)
            callbacks.onFinishProjectUndoGesture();
    }
    requestAutomationFocus(DesktopAutomationFocusRequest::pad(padTrackId, parameterId));
}

bool DesktopLowerWorkspaceHost::selectedPadDetailsAutomationExists(juce::String label) const
{
    const auto* pad = session.selectedPadTrack();
    const auto parameterId = padDetailsAutomationParameterId(label);
    // The order of the tests matters: the pad's id is read only after the null check has passed.
    return pad != nullptr && !parameterId.empty()
           && hasAutomationLane(session.automationStateForPad(pad->id()), parameterId.c_str());
}

void DesktopLowerWorkspaceHost::removeSelectedPadDetailsAutomation(juce::String label)
{
    const auto* pad = session.selectedPadTrack();
    const auto parameterId = padDetailsAutomationParameterId(label);
    if (pad == nullptr || parameterId.empty())
        return;
    const auto padTrackId = pad->id();
    // Tested before the gesture is opened, so asking to remove a lane that is not there does not
    // touch the undo callbacks.
    if (!hasAutomationLane(session.automationStateForPad(padTrackId), parameterId.c_str()))
        return;

    if (callbacks.onBeginProjectUndoGesture)
        callbacks.onBeginProjectUndoGesture("Remove automation " + normalisedPadDetailsLabel(label) + " for "
                                            + selectedPadTargetLabel());
    const auto removed = session.removePadAutomationLane(padTrackId, parameterId);
    // Exactly one of the two ends the gesture: finish when the session removed the lane, cancel
    // when it did not.
    const auto& close = removed ? callbacks.onFinishProjectUndoGesture : callbacks.onCancelProjectUndoGesture;
    if (close)
        close();
}

void DesktopLowerWorkspaceHost::requestSelectedPadDetailsMidiMap(juce::String label)
{
    // The pad serves only as a condition here; its id does not go into the mapping.
    if (session.selectedPadTrack() == nullptr)
        return;
    const auto text = normalisedPadDetailsLabel(label);
    const auto parameterId = padDetailsAutomationParameterId(text);
    if (!isMidiMappablePadDetailsParameterId(parameterId))
        return;

    // The mapping follows whichever pad is selected when the control moves.
    domain::MidiMappedParameter parameter;
    parameter.targetKind = domain::MidiMappedTargetKind::currentPad;
    parameter.parameterId = parameterId;
    parameter.targetLabel = "PADS CURRENT PAD";
    parameter.parameterLabel = text.toStdString();
    requestMidiMap(std::move(parameter));
}

void DesktopLowerWorkspaceHost::requestAutomationFocus(DesktopAutomationFocusRequest request)
{
    // The request is checked before it is moved from; one of kind pad with an empty parameter id
    // stops here.
    if (request.asksForLane() && callbacks.onFocusAutomationLane)
        callbacks.onFocusAutomationLane(std::move(request));
}

void DesktopLowerWorkspaceHost::requestMidiMap(domain::MidiMappedParameter parameter)
{
    if (parameter.isValid() && callbacks.onMidiLearnRequested)
        callbacks.onMidiLearnRequested(std::move(parameter));
}

} // namespace nolk::desktop
