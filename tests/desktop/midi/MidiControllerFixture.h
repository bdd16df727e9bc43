#pragma once

// The MIDI collaborators of the controller against a real session, engine arrangement and undo
// history, with a clock and a pad grid of the test's own.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopControllerView.h"
#include "desktop/controller/DesktopInstrumentTrackRecording.h"
#include "desktop/controller/DesktopMidiLearn.h"
#include "desktop/controller/DesktopMidiMappedParameters.h"
#include "desktop/controller/DesktopMidiNoteRouting.h"
#include "desktop/controller/DesktopPeriodicTasks.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadAuditionRequests.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::desktop::test
{

// The pad grid and timeline the user sees.
class ScriptedView final : public DesktopControllerView
{
public:
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&) override {}
    void setMidiMonitorText(const juce::String& text) override { monitorTexts.push_back(text); }
    DesktopPadMode padModeOnScreen() const override { return padMode; }
    void triggerChordsPadIndex(unsigned cell, bool press) override { cells.push_back(cellText("chords", cell, press)); }
    void triggerLevelsPadIndex(unsigned cell, bool press) override { cells.push_back(cellText("levels", cell, press)); }
    void triggerSlicePadIndex(unsigned cell) override { cells.push_back(cellText("slice", cell, true)); }
    std::uint64_t armedInstrumentTrackId() const override { return armedTrack; }

    static std::string cellText(const std::string& kind, unsigned cell, bool press)
    {
        return kind + " " + std::to_string(cell) + (press ? " press" : " release");
    }

    DesktopPadMode padMode = DesktopPadMode::pads;
    std::uint64_t armedTrack = 0;
    std::vector<juce::String> monitorTexts;
    std::vector<std::string> cells;
};

class MidiControllerFixture : public ::testing::Test
{
protected:
    static std::unique_ptr<runtime::ProjectSession> makeSession(const nolk::test::TemporaryFolder& folder)
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        return std::make_unique<runtime::ProjectSession>(domain::createDefaultDesktopProject(),
                                                         project::ProjectLibraryService { std::move(options) });
    }

    static domain::PadTrackId pad(int group, int number)
    {
        return domain::PadTrackId("pad-track-" + std::to_string(group) + "-" + std::to_string(number));
    }

    void giveSample(const domain::PadTrackId& padTrackId)
    {
        const auto file = folder.file("tone-" + padTrackId.value() + ".wav");
        ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(file, 48000.0, 1, 24000));
        ASSERT_TRUE(session->replacePadSampleFromDroppedFile(padTrackId, file, nullptr, {}, true).ok);
    }

    const std::vector<juce::String>& undoNames() const { return undo.visibleUndoNames(); }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    std::unique_ptr<runtime::ProjectSession> session = makeSession(folder);
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    DesktopUndoRedoService undo;
    DesktopProjectUndoGesture projectGesture { { *session, sequencer, undo, {}, {} } };
    ScriptedView view;
    double nowMs = 1000.0;
    DesktopMidiMappedParameters parameters { *session };
    DesktopMidiLearn learn { { *session, parameters, projectGesture,
                               [this] { return undo.undoManager.isPerformingUndoRedo(); }, [this] { return nowMs; },
                               [this](const juce::String& text) { view.setMidiMonitorText(text); }, {}, {} } };
    DesktopPeriodicTasks timer { { {}, {}, {}, [this] { return learn.midiMappingGestureLastValueMs(); },
                                   [this] { learn.finishMidiMappingValueUndoGesture(); }, {}, {} },
                                 [this] { return nowMs; } };
    std::int64_t playhead = 0;
    DesktopInstrumentTrackRecording recording { { *session, *engine, sequencer, projectGesture,
                                                  [this] { return playhead; }, {} } };
    std::vector<ui::PadAuditionRequest> padRequests;
    std::vector<std::string> instrumentNotes;
    bool instrumentPlays = true;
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
