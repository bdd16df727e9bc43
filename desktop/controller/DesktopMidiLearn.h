#pragma once

#include "desktop/controller/DesktopMidiInputQueue.h"
#include "domain/MidiMapping.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopMidiMappedParameters;
class DesktopProjectUndoGesture;

// MIDI learn and mapped controls: a learn binds the next control message to the armed
// parameter in one undo step with its first value; afterwards every mapped control moves its
// parameters, and a run of values of one parameter is one undo step that the timer closes
// after a pause. Message thread only.
class DesktopMidiLearn
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopMidiMappedParameters& parameters;
        DesktopProjectUndoGesture& projectGesture;
        // True while the history performs an undo or redo.
        std::function<bool()> isUndoOrRedoRunning;
        std::function<double()> millisecondClock;
        std::function<void(const juce::String& text)> showMonitorText;
        // A learn began: the MIDI monitor is shown and the window laid out again.
        std::function<void()> onLearnStarted;
        // The settings page's mapping list reads the project again.
        std::function<void()> refreshMidiMappingSettingsList;
    };

    explicit DesktopMidiLearn(Ports ports);

    void beginMidiMapLearn(domain::MidiMappedParameter parameter, bool fromSettings);
    // The settings page's REMOVE: the parameter's mapping goes in one undo step.
    void removeMidiMappingFromSettings(const domain::MidiMappedParameter& parameter);
    void assignPendingMidiMap(const MidiControlMessage& control);
    bool applyMidiMappingValue(const domain::MidiMapping& mapping, double value, bool withUndo);
    bool beginMidiMappingValueUndoGesture(const domain::MidiMapping& mapping);
    void finishMidiMappingValueUndoGesture();
    // Another project took the place of the one the learn and the value gesture were for: both
    // end without a step (the project gesture they held goes with the history).
    void forgetForReplacedProject();

    // The queue's monitor and control handlers.
    void showMidiMonitorMessage(const juce::MidiMessage& message);
    void handleMidiControlMessage(const MidiControlMessage& control);

    bool isLearnPending() const noexcept { return midiLearnTarget.has_value(); }
    // The parameter the next control message will be bound to, while a learn is pending.
    const std::optional<domain::MidiMappedParameter>& pendingLearnTarget() const noexcept { return midiLearnTarget; }
    // The time of the open value gesture's last value, for the timer.
    std::optional<double> midiMappingGestureLastValueMs() const;

    // "CC CH 2 #7", "PITCH CH 1", "PRESSURE CH 3", "POLY PRESSURE CH 1 #60".
    static juce::String midiControlSourceLabel(const domain::MidiControlSource& source);

private:
    Ports ports;
    std::optional<domain::MidiMappedParameter> midiLearnTarget;
    bool midiLearnFromSettings = false;
    bool midiMappingGestureOpen = false;
    std::optional<domain::MidiMappedParameter> midiMappingGesture;
    double lastMidiMappingValueMs = 0.0;
};

} // namespace nolk::desktop
