// The real controller on a private 1280 x 720 display with a fresh home, its settings knowing
// Test Gain and Test Synth, on JACK's dummy device with two inputs, driven with real pointer
// and key events (xdotool). On a project with the stereo track "AUDIO 1" holding a clip:
// "+" > ADD MIDI TRACK, its instrument menu and Test Synth in SELECT INSTRUMENT load the synth
// and map its editor; AUDIO 1's input menu sets DEVICE 2M (one step, undone by Ctrl+Z, set
// again), the track is armed and about two seconds are recorded; on the MIXER page the
// master's "+" adds a REVERB (its editor opens) and CHANGE puts Test Gain in its place (its
// window maps); AUDIO 1's clip (the take, which punched out what it covered) Shift-dragged
// onto Test Gain's window leaves "<clip label>.wav" in the drag folder, equal to the clip's
// render. Ctrl+S: the package holds all of it.
#include "../ControllerOnJackTest.h"
#include "../SavedSequencerState.h"
#include "../TestPluginBundles.h"

#include "desktop/controller/DesktopDragFileLeases.h"
#include "desktop/pluginhost/ExternalPluginScanSettings.h"
#include "project/ProjectLibraryService.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/support/DropdownMenuDriver.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::desktop;
using namespace nolk::test;
using nolk::runtime::MixerInsertTarget;

class TrackAndPluginCommandsEndToEndTest : public ControllerOnJackTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        juce::KnownPluginList known;
        known.addType(readDescription(juce::File(NOLK_TEST_GAIN_VST3)));
        known.addType(readDescription(juce::File(NOLK_TEST_SYNTH_VST3)));
        auto& settings = *parts->settings.getUserSettings();
        settings.setValue(knownPluginListKey, known.createXml().get());
        settings.saveIfNeeded();

        DesktopControllerServices services;
        services.dragExportsParentFolder = parts->folder.file("private");
        // A plug-in is probed by a child run of the executable, which here is the test binary: it
        // would run the test suite instead of the probe, time out and quarantine the plug-in.
        const auto probeWithTheApplication = [this] {
            auto* host = impl().externalPluginHost();
            ASSERT_NE(host, nullptr);
            auto& hostImpl = DesktopExternalPluginHostTestAccess::impl(*host);
            hostImpl.probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
            hostImpl.scanWorkerExecutable = juce::File(NOLK_STUDIO_EXECUTABLE);
        };
        // The stereo track "AUDIO 1" with one clip of a second of tone.
        GeneratedAudio tone;
        tone.sampleRate = 48000.0;
        tone.numFrames = 48000;
        tone.sample = GeneratedAudioFiles::sine(330.0, 48000.0, 0.5f);
        ASSERT_NO_FATAL_FAILURE(startController(std::move(services), probeWithTheApplication, "Kick Loop.wav", tone));
    }

    // The open menu's row with that title, clicked; a click (with that button) the loaded machine
    // never answered is given again while the menu has not shown.
    void chooseFromMenu(juce::Component& opener, juce::Rectangle<int> openerArea, const juce::String& title,
                        int button = 1)
    {
        ASSERT_TRUE(DropdownMenuDriver(ui().menuOverlay).choose(
            [&] { clickOn(opener, openerArea, button); }, title, [](juce::Component& row) { clickOn(row); }));
    }

    // The log's lines with that prefix (the host's probes, loads and windows, or the recording's
    // takes), for a failure message.
    std::string logTrail(const juce::String& prefix) const
    {
        juce::String trail;
        for (const auto& line : parts->log.linesStartingWith(prefix))
            trail << "\n  " << line;
        return trail.toStdString();
    }
    std::string pluginHostTrail() const { return logTrail("Nolk Studio VST "); }

    std::vector<juce::String> undoNames() { return Access::core(impl()).undoService.undoNamesNewestFirst(); }

    void screenshot(const char* name)
    {
        pumpPendingMessages();
        XConnection x(displayName());
        saveTestArtifact(x.captureScreen(window.getScreenBounds()), name);
    }

    juce::Component* topLevelNamed(const juce::String& name)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); c != nullptr && c->getName() == name && c->isShowing())
                return c;
        return nullptr;
    }

};

TEST_F(TrackAndPluginCommandsEndToEndTest, InstrumentInputsInsertsAndADragEndInTheSavedProject)
{
    XConnection x(displayName());
    ASSERT_TRUE(static_cast<bool>(x));

    // --- "+" > ADD MIDI TRACK, then its instrument menu > ADD INSTRUMENT > Test Synth ----------
    auto& ruler = ui().timelineWorkspace.ruler();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(ruler, ruler.addButtonBounds(), "ADD MIDI TRACK"));
    std::uint64_t midiTrackId = 0;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& track : session().getProject().audioTracks())
            if (track.isInstrumentTrack())
                midiTrackId = track.id();
        return midiTrackId != 0 && rowOf(midiTrackId).has_value();
    })) << "no MIDI track";
    const auto midiRow = *rowOf(midiTrackId);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(area(), area().trackInputCellBounds(midiRow), "ADD INSTRUMENT"));
    auto& instruments = ui().instrumentPluginChooser;
    ASSERT_TRUE(pumpUntil([&] { return instruments.isShowing() && !instruments.rowChoices.empty(); }))
        << "SELECT INSTRUMENT did not open";
    EXPECT_EQ(instruments.instrumentTrackId, midiTrackId);
    screenshot("track-commands-select-instrument.png");
    ASSERT_EQ(instruments.rowChoices.at(0).state.name, "Test Synth");
    // The step is named after the track as it was; the load may rename it after its instrument.
    const auto trackName = juce::String(session().findAudioTrack(midiTrackId)->name()).toUpperCase();
    ASSERT_TRUE(clickOn(instruments, instruments.rowAreas.at(0)));
    ASSERT_TRUE(pumpUntil([&] { return x.findViewableWindow("Test Synth") != 0; }))
        << "the synth's editor was never mapped" << pluginHostTrail();
    ASSERT_TRUE(pumpUntil([&] { return !undoNames().empty(); }));
    EXPECT_EQ(undoNames().front(), "Load instrument TEST SYNTH to MIDI TRACK " + trackName);
    screenshot("track-commands-synth-editor.png");

    // --- AUDIO 1's input menu: DEVICE 2M, undone by Ctrl+Z, set again; armed; 2 s recorded ----
    ASSERT_TRUE(focusWindow(window));
    const auto audioRow = rowOf(audioTrackId);
    ASSERT_TRUE(audioRow.has_value());
    EXPECT_EQ(area().audioTrackInputSourceId(audioTrackId), "device:0");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(area(), area().trackInputCellBounds(*audioRow), "DEVICE 2M"));
    ASSERT_TRUE(pumpUntil([&] { return area().audioTrackInputSourceId(audioTrackId) == "device-mono:1"; }));
    EXPECT_EQ(undoNames().front(), "Change input to DEVICE 2M for AUDIO 1");
    screenshot("track-commands-input-device-2m.png");
    ASSERT_TRUE(screenInput().key("ctrl+z"));
    ASSERT_TRUE(pumpUntil([&] { return area().audioTrackInputSourceId(audioTrackId) == "device:0"; }))
        << "Ctrl+Z did not put the previous input back";
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(area(), area().trackInputCellBounds(*audioRow), "DEVICE 2M"));
    ASSERT_TRUE(pumpUntil([&] { return area().audioTrackInputSourceId(audioTrackId) == "device-mono:1"; }));

    ASSERT_TRUE(clickOn(area(), area().trackArmCellBounds(*audioRow)));
    ASSERT_TRUE(pumpUntil([&] { return ui().armedAudioTrackIds().count(audioTrackId) == 1; })) << "not armed";
    auto& footer = ui().transportFooter;
    ASSERT_TRUE(clickOn(footer.recordButton));
    ASSERT_TRUE(clickOn(footer.playButton));
    ASSERT_TRUE(pumpUntil([&] { return session().getTransportSnapshot() == 3 && Access::inputRecorder(impl()).isRecording(); }, 120s))
        << "recording did not start";
    const auto recordingFrom = juce::Time::getMillisecondCounterHiRes();
    // About two seconds of input on the engine's own clock, whatever the machine's load.
    ASSERT_TRUE(pumpUntil([&] {
        return Access::core(impl()).engine->getSequencerPlayheadTick() >= 400
               && juce::Time::getMillisecondCounterHiRes() - recordingFrom >= 2000.0;
    }, 120s));
    ASSERT_TRUE(clickOn(footer.stopButton));
    std::uint64_t takeId = 0;
    ASSERT_TRUE(pumpUntil([&] {
        const auto& arrangement = Access::core(impl()).engine->getSequencerArrangement();
        for (int i = 0; i < arrangement.getAudioLaneCount(); ++i)
            if (const auto* lane = arrangement.getAudioLaneAt(i); lane->outputRouteId == audioTrackId)
                for (const auto id : lane->audioClipIds)
                    if (id != clipId)
                        takeId = id;
        return takeId != 0 && !Access::inputRecorder(impl()).isRecording();
    }, 120s)) << "no take, recording=" << Access::inputRecorder(impl()).isRecording()
                << logTrail("Nolk Studio timeline recording: ");
    ASSERT_TRUE(clickOn(area(), area().trackArmCellBounds(*audioRow)));
    screenshot("track-commands-take.png");

    // --- MIXER: the master's "+" > INTERNAL > REVERB, then CHANGE > VST > Test Gain ------------
    auto& modeButton = ui().modeBar.pageButton(Page::MIXER);
    ASSERT_TRUE(clickOn(modeButton));
    auto& strip = ui().lowerWorkspaceHost.mixerWorkspace().outputSectionComponent().masterStripComponent();
    ASSERT_TRUE(pumpUntil([&] { return strip.isShowing() && !strip.regions().addInsert.isEmpty(); }));
    auto& chooser = ui().insertEffectChooser;
    ASSERT_TRUE(clickOn(strip, strip.regions().addInsert));
    ASSERT_TRUE(pumpUntil([&] { return chooser.isShowing(); })) << "ADD INSERT did not open";
    ASSERT_TRUE(clickOn(chooser, chooser.layout().internalHeader));
    ASSERT_TRUE(pumpUntil([&] { return chooser.effectRowTypes.size() >= 2; })) << "INTERNAL did not open";
    // The list shows the rows that fit; REVERB is typed into the search, as a user finds it.
    ASSERT_TRUE(clickOn(chooser.searchField));
    ASSERT_TRUE(pumpUntil([&] { return chooser.searchField.hasKeyboardFocus(true); })) << "the search took no focus";
    ASSERT_TRUE(screenInput().type("reverb"));
    const auto reverbListed = [&] {
        return std::find(chooser.effectRowTypes.begin(), chooser.effectRowTypes.end(),
                         nolk::domain::InsertEffectType::reverb)
               != chooser.effectRowTypes.end();
    };
    ASSERT_TRUE(pumpUntil(reverbListed)) << "REVERB never listed for \"" << chooser.searchField.getText() << "\"";
    const auto reverbRow = std::find(chooser.effectRowTypes.begin(), chooser.effectRowTypes.end(),
                                     nolk::domain::InsertEffectType::reverb);
    ASSERT_TRUE(clickOn(chooser, chooser.effectRowAreas.at(static_cast<std::size_t>(reverbRow - chooser.effectRowTypes.begin()))));
    ASSERT_TRUE(pumpUntil([&] {
        const auto* chain = session().insertChainFor(MixerInsertTarget::master());
        return chain != nullptr && chain->effects.size() == 1 && !ui().insertEffectEditor.getWindows().empty();
    })) << "no reverb with its editor";
    const auto reverbId = session().insertChainFor(MixerInsertTarget::master())->effects[0].id;
    EXPECT_EQ(parts->log.linesStartingWith("Nolk Studio insert load: internal add done target=MASTER effect="),
              (std::vector<juce::String> { "Nolk Studio insert load: internal add done target=MASTER effect="
                                           + juce::String(reverbId) }));
    screenshot("track-commands-reverb-editor.png");

    // Out of the way of the strip, as opening another editor would close it.
    ui().insertEffectEditor.closeUnpinnedInternalWindowsExcept({});
    ui().lowerWorkspaceHost.mixerWorkspace().refreshMixerValues();
    ASSERT_TRUE(pumpUntil([&] { return strip.insertCount() == 1 && !strip.regions().insertList.isEmpty(); }));
    const auto list = strip.regions().insertList;
    // An insert's menu opens on a secondary click.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(strip, { list.getX(), list.getY(), list.getWidth(), 16 }, "CHANGE", 3));
    ASSERT_TRUE(pumpUntil([&] { return chooser.isShowing() && chooser.replaceEffectId() == reverbId; }));
    ASSERT_TRUE(clickOn(chooser, chooser.layout().vstHeader));
    ASSERT_TRUE(pumpUntil([&] { return !chooser.pluginRowChoices.empty(); })) << "VST did not open";
    ASSERT_EQ(chooser.pluginRowChoices.at(0).state.name, "Test Gain");
    ASSERT_TRUE(clickOn(chooser, chooser.pluginRowAreas.at(0)));
    ASSERT_TRUE(pumpUntil([&] { return x.findViewableWindow("Test Gain") != 0; }))
        << "Test Gain's window was never mapped" << pluginHostTrail();
    EXPECT_EQ(undoNames().front(), "Change REVERB insert to TEST GAIN on MASTER");
    screenshot("track-commands-test-gain-window.png");

    // --- The clip Shift-dragged onto Test Gain's window ---------------------------------------
    juce::Component* gainWindow = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (gainWindow = topLevelNamed("Test Gain")) != nullptr; }));
    // The take punched out what it covered of the first clip: the drag takes whichever audio clip
    // shows on AUDIO 1's row.
    std::optional<juce::Point<int>> clipPoint;
    std::uint64_t draggedClipId = 0;
    const auto row = *rowOf(audioTrackId);
    for (int x0 = area().getWidth() - 1; x0 > 0 && !clipPoint; x0 -= 3)
        if (const auto item = area().timelineItemAt({ x0, row.getY() + row.getHeight() / 2 });
            item && item->isAudioClip() && item->audioClipId != 0)
        {
            clipPoint = juce::Point<int>(x0 - 6, row.getY() + row.getHeight() / 2);
            draggedClipId = item->audioClipId;
        }
    ASSERT_TRUE(clipPoint.has_value()) << "no clip on AUDIO 1's row";
    const auto expected =
        session().renderTimelineAudioClipToTemporaryFile(Access::core(impl()).sessionSequencer, draggedClipId);
    ASSERT_TRUE(expected.ok) << expected.message;
    const auto dragged = parts->folder.file("private")
                             .getChildFile(DesktopDragFileLeases::folderName)
                             .getChildFile(DesktopDragFileLeases::externalAudioDragFileStem(expected.displayName) + ".wav");
    const auto from = area().localPointToGlobal(*clipPoint);
    const auto to = gainWindow->getScreenBounds().getCentre();
    const auto screen = screenInput();
    ASSERT_TRUE(screen.keyDown("shift"));
    ASSERT_TRUE(passPointerOver(from));
    ASSERT_TRUE(screen.press());
    // A move every 150 ms, as a hand makes them, until the drag has left its file.
    for (int step = 1; step <= 12 && !dragged.existsAsFile(); ++step)
    {
        ASSERT_TRUE(screen.moveTo(from + (to - from) * step / 12));
        screen.waitFor([&] { return dragged.existsAsFile(); }, 150ms);
    }
    const bool arrived = pumpUntil([&] { return dragged.existsAsFile(); }, 60s);
    screenshot("track-commands-drag-onto-test-gain.png");
    screen.release();
    screen.keyUp("shift");
    ASSERT_TRUE(arrived) << "no " << dragged.getFullPathName();
    EXPECT_TRUE(dragged.hasIdenticalContentTo(expected.file)) << "the drag file is the clip's render";
    expected.file.deleteFile();
    EXPECT_TRUE(parts->log.linesStartingWith("Nolk Studio external audio drag: ").empty());

    // --- Ctrl+S, the name a first save offers accepted ---------------------------------------
    ASSERT_TRUE(focusWindow(window));
    juce::File package;
    const auto saved = [&] {
        package = session().getCurrentProjectLocation();
        return package.getChildFile("project.json").existsAsFile() && !session().isDirty();
    };
    for (int attempt = 0; attempt < 5 && !saved(); ++attempt)
    {
        screenInput().key(attempt == 0 ? "ctrl+s" : "Return");
        pumpUntil(saved, 10s);
    }
    ASSERT_TRUE(saved()) << "Ctrl+S did not save";

    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    const auto& model = loaded.document.model();
    const nolk::domain::AudioTrackModel* midiTrack = nullptr;
    for (const auto& track : model.audioTracks())
        if (track.id() == midiTrackId)
            midiTrack = &track;
    ASSERT_NE(midiTrack, nullptr);
    ASSERT_NE(midiTrack->instrumentPluginSource(), nullptr);
    EXPECT_EQ(midiTrack->instrumentPluginSource()->name, "Test Synth");
    EXPECT_FALSE(midiTrack->instrumentPluginSource()->sharedInstanceId.empty());
    ASSERT_EQ(model.masterInsertChain().effects.size(), 1u);
    EXPECT_TRUE(model.masterInsertChain().effects[0].isExternalPlugin());
    EXPECT_EQ(model.masterInsertChain().effects[0].plugin.name, "Test Gain");

    const auto state = loadSavedSequencerState(package);
    ASSERT_NE(state, nullptr);
    const auto* take = state->getSequencerArrangement().findAudioClip(takeId);
    ASSERT_NE(take, nullptr) << "the take is not in the saved project";
    nolk::sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(state->getSequencerArrangement().getAudioAssetMetadata(take->audioAssetId, asset));
    EXPECT_TRUE(package.getChildFile(juce::String(asset.asset.packageRelativeAssetPath)).existsAsFile())
        << asset.asset.packageRelativeAssetPath;
    EXPECT_GT(take->sourceLengthSamples, 48000) << "about two seconds at 48 kHz";
}

} // namespace
