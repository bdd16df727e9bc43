/*
 * Wires a pad audition to the engine, session, undo and MIDI objects it drives, so that a test can
 * press pads and read the outcome. A test builds a request with hit(), passes it to `audition`,
 * then calls takeCommands() or takeTriggers(), which render a block and hand over what the
 * recording handlers collected. Sequencer changes come back from the session through the listener
 * and go to the undo recorder. Later members hold references to earlier ones, so the order of
 * declaration is part of the setup.
 */
#pragma once

// The pad audition against a real engine, session and sequencer undo: the engine renders on a
// fake device block by block, its commands are recorded instead of played, and external
// instruments play into fake MIDI outputs.
#include "audio/engine/IdleExternalPluginHost.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopMidiInstrumentOutput.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"

#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/FakeMidiOutputs.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/RecordingAudioCommandHandlers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::desktop::test
{

// The listener base is private, so the session's callback is no part of what a derived test sees;
// only the constructor and destructor here register it.
class PadAuditionFixture : public ::testing::Test, private runtime::ProjectSession::Listener
{
protected:
    PadAuditionFixture()
    {
        engine->setExternalPluginInsertProcessor(&pluginHost);
        audio::PadAuditionEngineTestAccess::setCommandHandlers(*engine, &commands);
        driver.start();
        // Runs in the constructor's body, when `sequencerUndo` already exists, because a sequencer
        // change calls straight into it.
        session->addListener(*this);
        sequencerUndo.refreshSequencerUndoSnapshots();
    }
    ~PadAuditionFixture() override
    {
        // The undo recorder is destroyed before the session, so the session must stop calling this
        // object first.
        session->removeListener(*this);
        driver.stop();
        // `commands` is declared after `engine` and so dies before it. Without this reset the
        // engine would keep a pointer to a destroyed object.
        audio::PadAuditionEngineTestAccess::setCommandHandlers(*engine, nullptr);
    }

    // Static with the folder as a parameter because it runs in a member initialiser. `folder` must
    // therefore be declared before `session`. Both project directories lie in the temporary
    // folder, so a test leaves nothing in a real library.
    static std::unique_ptr<runtime::ProjectSession> makeSession(const nolk::test::TemporaryFolder& folder)
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        return std::make_unique<runtime::ProjectSession>(domain::createDefaultDesktopProject(),
                                                         project::ProjectLibraryService { std::move(options) });
    }

    // pad(1, 2) gives "pad-track-1-2". Nothing here checks that the project has such a pad.
    static domain::PadTrackId pad(int group, int number)
    {
        return domain::PadTrackId("pad-track-" + std::to_string(group) + "-" + std::to_string(number));
    }

    // A half-second tone imported into the pad's assets.
    void giveSample(const domain::PadTrackId& padTrackId)
    {
        // The pad's id is part of the name, so samples for two pads do not overwrite each other.
        const auto file = folder.file("tone-" + padTrackId.value() + ".wav");
        ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(file, 48000.0, 1, 24000));
        // A failed assertion leaves only this helper, not the test that called it. The null
        // argument stands where PadRecordingEndToEndTest passes its engine.
        ASSERT_TRUE(session->replacePadSampleFromDroppedFile(padTrackId, file, nullptr, {}, true).ok);
    }

    // The gesture keeps the request's default. The chord must fit into chordIntervals, as the copy
    // checks no bounds: { 4, 7 } sets the count to 2 and fills the first two places.
    static ui::PadAuditionRequest hit(const domain::PadTrackId& padTrackId, int triggerId, int offset = 0,
                                      std::vector<int> chord = {})
    {
        ui::PadAuditionRequest request;
        request.padTrackId = padTrackId;
        request.triggerId = triggerId;
        request.semitoneOffset = offset;
        request.chordIntervalCount = static_cast<int>(chord.size());
        std::copy(chord.begin(), chord.end(), request.chordIntervals.begin());
        return request;
    }
    // Works on a copy, so the release carries the pad and trigger id of its press while the
    // caller's request stays a press.
    static ui::PadAuditionRequest released(ui::PadAuditionRequest request)
    {
        request.gesture = ui::PadAuditionGesture::release;
        return request;
    }

    // Everything the engine was asked to do since the last call.
    std::vector<nolk::test::RecordedAudioCommand> takeCommands()
    {
        // The request is only seen in `commands` once the engine has rendered, so a block comes
        // before the read. Each call thus also moves the engine on by 256 frames.
        driver.renderBlock(256);
        auto taken = std::move(commands.recorded);
        // A moved-from vector has no promised content, so it is cleared before reuse. The reserve
        // lets the next 4096 commands be recorded without the vector growing during rendering.
        commands.recorded.clear();
        commands.recorded.reserve(4096);
        return taken;
    }

    // The pads the engine was asked to start since the last call.
    std::vector<nolk::test::RecordedAudioCommand> takeTriggers()
    {
        // Takes the other commands too and drops them. A test that needs both kinds must call
        // takeCommands() once and sort them itself.
        std::vector<nolk::test::RecordedAudioCommand> triggers;
        for (const auto& command : takeCommands())
            if (command.type == audio::AudioCommandType::triggerPad)
                triggers.push_back(command);
        return triggers;
    }

    // The session records, the engine plays from tick 0 and has moved on a little.
    void startRecording()
    {
        session->toggleRecordArm();
        session->playTransport();
        ASSERT_EQ(session->getTransportSnapshot(), 3);
        // The engine's transport gets its own start here, after the session's. The four blocks
        // then render 1024 frames, so a hit that follows does not fall on the very start.
        engine->playSequencerTransportFromTick(0);
        driver.renderBlocks(4, 256);
        ASSERT_TRUE(engine->isSequencerTransportPlaying());
    }

    // The keys of every recorded event of every pattern, in pattern and event order.
    std::vector<int> recordedKeys() const
    {
        std::vector<int> keys;
        const auto& patterns = engine->sequencerPatternEngine();
        for (int index = 0; index < patterns.getPatternCount(); ++index)
            for (const auto& phrase : patterns.findPattern(patterns.getPatternIdAt(index))->padPhrases)
                for (const auto& event : phrase.events)
                    keys.push_back(event.key);
        return keys;
    }

    std::size_t undoSteps() const { return undo.visibleUndoNames().size(); }

    // Declared first so that JUCE is up before the other members are built and goes down after
    // they are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    nolk::test::CapturingLogger log;
    std::unique_ptr<runtime::ProjectSession> session = makeSession(folder);
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    audio::IdleExternalPluginHost pluginHost;
    runtime::EngineSessionSequencer sequencer { *engine };
    nolk::test::FakeAudioIODevice device { nolk::test::FakeAudioDeviceSetup { 48000.0, 256, 2, 0 } };
    nolk::test::OfflineAudioDriver driver { *engine, device, { 2, 0, 256 } };
    nolk::test::RecordingAudioCommandHandlers commands;
    DesktopUndoRedoService undo;
    // Read through a lambda at each query, so a test switches pages by assigning to it, even after
    // the recorder and the audition are built.
    Page page = Page::PADS;
    DesktopSequencerUndoRecorder sequencerUndo { { *session, *engine, sequencer, undo, [this] { return page; } } };
    nolk::test::FakeMidiOutputs midi;
    DesktopMidiInstrumentOutput midiOutput { midi.opener() };
    DesktopPadAudition audition { { *session, *engine, sequencer, midiOutput, sequencerUndo, undo,
                                    [this] { return page; },
                                    [this]() -> std::optional<juce::File> { return session->currentAssetRoot(); } } };

private:
    void projectSequencerChanged(runtime::ProjectSession&) override
    {
        sequencerUndo.captureSequencerUndoSnapshotChange();
    }
};

} // namespace nolk::desktop::test
