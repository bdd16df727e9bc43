/*
 * Wires the MIDI learn, note routing and recording objects to a real session and undo history, and
 * replaces the screen, clock, playhead and sound output with plain members that a test can set or
 * read. A test hands a message to learn or routing and then looks at the monitor texts, the cells,
 * the collected pad requests and instrument notes, or the undo names. Time moves only when a test
 * changes nowMs or playhead. Pauses are noticed only when the test calls the timer's callback
 * itself.
 */
#pragma once

// The MIDI collaborators of the controller against a real session, engine arrangement and undo
// history, with a clock and a pad grid of the test's own.
#include "../audition/PadAuditionFixture.h"

#include "desktop/controller/DesktopControllerView.h"
#include "desktop/controller/DesktopInstrumentTrackRecording.h"
#include "desktop/controller/DesktopMidiLearn.h"
#include "desktop/controller/DesktopMidiMappedParameters.h"
#include "desktop/controller/DesktopMidiNoteRouting.h"
#include "desktop/controller/DesktopPeriodicTasks.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"

namespace nolk::desktop::test
{

// The pad grid and timeline the user sees.
class ScriptedView final : public DesktopControllerView
{
public:
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
    void setMidiMonitorText(const juce::String& text) override { monitorTexts.push_back(text); }
    DesktopPadMode padModeOnScreen() const override { return padMode; }
    void triggerChordsPadIndex(unsigned cell, bool press) override { cells.push_back(cellText("chords", cell, press)); }
    void triggerLevelsPadIndex(unsigned cell, bool press) override { cells.push_back(cellText("levels", cell, press)); }
    // A slice has no release, so its text always ends in "press".
    void triggerSlicePadIndex(unsigned cell) override { cells.push_back(cellText("slice", cell, true)); }
    std::uint64_t armedInstrumentTrackId() const override { return armedTrack; }

    static std::string cellText(const std::string& kind, unsigned cell, bool press)
    {
        return kind + " " + std::to_string(cell) + (press ? " press" : " release");
    }

    // A test changes these two to choose what routing sees: the pad mode, and the armed track,
    // where 0 means none.
    DesktopPadMode padMode = DesktopPadMode::pads;
    std::uint64_t armedTrack = 0;
    std::vector<juce::String> monitorTexts;
    std::vector<std::string> cells;
};

// The pad audition fixture's session, engine, undo history and samples, with the MIDI
// collaborators on top.
class MidiControllerFixture : public PadAuditionFixture
{
protected:
    // The newest step comes last, so back() gives the latest one.
    const std::vector<juce::String>& undoNames() const { return undo.visibleUndoNames(); }

    // Members are built in the order they stand in, and learn and recording are given this
    // gesture, so it has to come before them. The session and engine are already dereferenced
    // here, which means the base fixture must have created them by the time it is constructed, not
    // in SetUp.
    DesktopProjectUndoGesture projectGesture { { *session, sequencer, undo,
                                                 [this](std::string sequencerStateJson) {
                                                     sequencerUndo.refreshSequencerUndoSnapshots(
                                                         std::move(sequencerStateJson));
                                                 },
                                                 {} } };
    ScriptedView view;
    // Learn and the timer read this same clock; with separate ones the age of the last value would
    // mean nothing.
    double nowMs = 1000.0;
    DesktopMidiMappedParameters parameters { *session };
    DesktopMidiLearn learn { { *session, parameters, projectGesture,
                               [this] { return undo.undoManager.isPerformingUndoRedo(); }, [this] { return nowMs; },
                               [this](const juce::String& text) { view.setMidiMonitorText(text); }, {}, {} } };
    // Only the two callbacks for the mapping gesture are filled in: one tells when the last value
    // came, the other closes the run once that is long enough ago.
    DesktopPeriodicTasks timer { { {}, {}, {}, [this] { return learn.midiMappingGestureLastValueMs(); },
                                   [this] { learn.finishMidiMappingValueUndoGesture(); }, {}, {} },
                                 [this] { return nowMs; } };
    std::int64_t playhead = 0;
    DesktopInstrumentTrackRecording recording { { *session, *engine, sequencer, projectGesture,
                                                  [this] { return playhead; }, {} } };
    std::vector<ui::PadAuditionRequest> padRequests;
    std::vector<std::string> instrumentNotes;
    // Returned by the instrument callback below as its answer to whether the note was played.
    bool instrumentPlays = true;
    // The callbacks only write down what they are asked to play, so no audio is needed to check
    // the routing.
    DesktopMidiNoteRouting routing { { *session, view, recording,
                                       [this](const ui::PadAuditionRequest& request) { padRequests.push_back(request); },
                                       [this](std::uint64_t track, const std::string&,
                                              const domain::ExternalPluginInsertState&, int note, int velocity,
                                              int triggerId) {
                                           instrumentNotes.push_back(std::to_string(track) + " " + std::to_string(note)
                                                                     + " " + std::to_string(velocity) + " "
                                                                     + std::to_string(triggerId));
                                           return instrumentPlays;
                                       } } };
};

} // namespace nolk::desktop::test
