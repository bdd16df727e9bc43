/*
 * Routes each control message one of two ways: while a parameter is armed, the message is used up
 * to create a mapping; otherwise its value goes through every stored mapping whose source is
 * equal. Both ways record undo through one shared project gesture, and a flag with a parameter
 * marks when that gesture belongs to a run of mapped values. Arming a learn or removing a mapping
 * closes such a run first, so its step ends before other work begins. Nothing here closes a run by
 * elapsed time; the time of its last value is handed out for that.
 */
#include "desktop/controller/DesktopMidiLearn.h"

#include "desktop/controller/DesktopMidiMappedParameters.h"
#include "desktop/controller/DesktopMidiMonitorText.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/settings/MidiControlSourceLabel.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopMidiLearn::DesktopMidiLearn(Ports portsToUse) : ports(std::move(portsToUse)) {}

juce::String DesktopMidiLearn::midiControlSourceLabel(const domain::MidiControlSource& source)
{
    // The settings page's mapping rows show the same text.
    return desktop::midiControlSourceLabel(source);
}

void DesktopMidiLearn::beginMidiMapLearn(domain::MidiMappedParameter parameter, bool fromSettings)
{
    if (!parameter.isValid())
        return;
    // Once a learn is armed, control messages stop feeding the run of values, so the run is closed
    // now rather than left open while the learn waits.
    finishMidiMappingValueUndoGesture();
    // The label is built first because the next line moves the parameter away.
    const auto label = DesktopMidiMappedParameters::midiMappedParameterLabel(parameter);
    midiLearnTarget = std::move(parameter);
    midiLearnFromSettings = fromSettings;
    if (ports.onLearnStarted)
        ports.onLearnStarted();
    ports.showMonitorText("MAP MIDI: " + label);
}

void DesktopMidiLearn::removeMidiMappingFromSettings(const domain::MidiMappedParameter& parameter)
{
    if (!parameter.isValid())
        return;
    finishMidiMappingValueUndoGesture();
    const auto label = DesktopMidiMappedParameters::midiMappedParameterLabel(parameter);
    const auto name = "Remove MIDI map for " + label;
    ports.projectGesture.beginProjectSnapshotUndoGesture(name);
    // A false result means there is no change to record, so the gesture is cancelled and the
    // monitor and list stay as they are.
    if (!ports.session.removeMidiMappingForParameter(parameter))
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return;
    }
    ports.projectGesture.finishProjectSnapshotUndoGesture(name);
    if (ports.refreshMidiMappingSettingsList)
        ports.refreshMidiMappingSettingsList();
    ports.showMonitorText("REMOVED MIDI MAP FOR " + label);
}

void DesktopMidiLearn::assignPendingMidiMap(const MidiControlMessage& control)
{
    if (!midiLearnTarget)
        return;
    domain::MidiMapping mapping { control.source, *midiLearnTarget };
    // The target is already copied into the mapping. Disarming before the session call means a
    // refused mapping ends the learn too, and the next control is handled normally.
    midiLearnTarget.reset();
    const auto sourceLabel = midiControlSourceLabel(control.source);
    const auto label = DesktopMidiMappedParameters::midiMappedParameterLabel(mapping.parameter);
    const auto name = midiLearnFromSettings ? "Change MIDI map for " + label
                                            : "Map MIDI " + sourceLabel + " to " + label;
    midiLearnFromSettings = false;

    ports.projectGesture.beginProjectSnapshotUndoGesture(name);
    if (ports.session.setMidiMapping(mapping))
    {
        // The result is ignored on purpose of the step: the mapping is stored by now, so the
        // gesture is finished even if the first value leaves the parameter as it was.
        ports.parameters.applyMidiMappedParameterValue(mapping.parameter, control.value);
        ports.projectGesture.finishProjectSnapshotUndoGesture(name);
        if (ports.refreshMidiMappingSettingsList)
            ports.refreshMidiMappingSettingsList();
        ports.showMonitorText("MAPPED " + sourceLabel + " TO " + label);
    }
    else
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        ports.showMonitorText("MAP MIDI FAILED");
    }
}

bool DesktopMidiLearn::applyMidiMappingValue(const domain::MidiMapping& mapping, double value, bool withUndo)
{
    if (!withUndo)
        return ports.parameters.applyMidiMappedParameterValue(mapping.parameter, value);
    const bool began = beginMidiMappingValueUndoGesture(mapping);
    if (!ports.parameters.applyMidiMappedParameterValue(mapping.parameter, value))
    {
        // Only the call that opened the gesture may cancel it. Within a running gesture a value
        // that changes nothing also fails here, and cancelling then would throw away the run's
        // earlier changes.
        if (began && midiMappingGestureOpen)
        {
            midiMappingGestureOpen = false;
            midiMappingGesture.reset();
            ports.projectGesture.cancelProjectSnapshotUndoGesture();
        }
        return false;
    }
    lastMidiMappingValueMs = ports.millisecondClock();
    return true;
}

// Returns true only when this call opened a gesture. Two values in a row for one parameter give
// true, then false; a value for another parameter finishes that run and tries to open its own.
bool DesktopMidiLearn::beginMidiMappingValueUndoGesture(const domain::MidiMapping& mapping)
{
    if (midiMappingGestureOpen && midiMappingGesture
        && domain::midiMappedParametersEqual(*midiMappingGesture, mapping.parameter))
    {
        // The time moves on before the value is applied, so even a value that changes nothing
        // keeps the run alive.
        lastMidiMappingValueMs = ports.millisecondClock();
        return false;
    }
    finishMidiMappingValueUndoGesture();
    // Our own run is closed by now, so a gesture still open belongs to other work. The caller
    // still applies the value, but it gets no step of its own.
    if (ports.projectGesture.isProjectGestureOpen() || (ports.isUndoOrRedoRunning && ports.isUndoOrRedoRunning()))
        return false;
    ports.projectGesture.beginProjectSnapshotUndoGesture(
        "Change " + DesktopMidiMappedParameters::midiMappedParameterLabel(mapping.parameter) + " from MIDI");
    midiMappingGestureOpen = true;
    midiMappingGesture = mapping.parameter;
    lastMidiMappingValueMs = ports.millisecondClock();
    return true;
}

void DesktopMidiLearn::finishMidiMappingValueUndoGesture()
{
    if (!midiMappingGestureOpen)
        return;
    // The state is cleared before the project gesture is finished, so a nested call from there
    // returns at the check above.
    midiMappingGestureOpen = false;
    midiMappingGesture.reset();
    ports.projectGesture.finishProjectSnapshotUndoGesture({});
}

void DesktopMidiLearn::forgetForReplacedProject()
{
    midiMappingGestureOpen = false;
    midiMappingGesture.reset();
    midiLearnFromSettings = false;
    // The monitor is cleared only if a learn was waiting; otherwise its text stays.
    if (!midiLearnTarget)
        return;
    midiLearnTarget.reset();
    // The monitor no longer asks for a control.
    ports.showMonitorText({});
}

std::optional<double> DesktopMidiLearn::midiMappingGestureLastValueMs() const
{
    // The stored time outlives its run, so the flag decides whether it means anything.
    if (!midiMappingGestureOpen)
        return std::nullopt;
    return lastMidiMappingValueMs;
}

void DesktopMidiLearn::showMidiMonitorMessage(const juce::MidiMessage& message)
{
    if (midiLearnTarget)
    {
        // A control performs the learn and shows its own result.
        if (!DesktopMidiInputQueue::midiControlMessageFor(message))
            ports.showMonitorText("MAP MIDI: UNSUPPORTED " + midiMonitorText(message));
        return;
    }
    ports.showMonitorText(midiMonitorText(message));
}

void DesktopMidiLearn::handleMidiControlMessage(const MidiControlMessage& control)
{
    if (midiLearnTarget)
    {
        // The learn applies the control's value itself, so the message must not go through the
        // mappings as well.
        assignPendingMidiMap(control);
        return;
    }
    // A value may change the list (a setter's listener), so walk a copy.
    const auto mappings = ports.session.midiMappings();
    for (const auto& mapping : mappings)
        if (domain::midiSourcesEqual(mapping.source, control.source))
            applyMidiMappingValue(mapping, control.value, true);
}

} // namespace nolk::desktop
