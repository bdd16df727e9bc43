// MIDI input through the real controller: messages handed in on a thread of their own, as the
// MIDI thread does, are learnt, played on the armed instrument track while the song records on
// JACK's dummy device at real time, and saved.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"
#include "../JackTestServer.h"

#include "desktop/controller/DesktopControllerView.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;

// The timeline's armed track and the footer's monitor line, as the components will show them.
class ArmedTrackView final : public nolk::desktop::DesktopControllerView
{
public:
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
    std::uint64_t armedInstrumentTrackId() const override { return armedTrack; }
    void setMidiMonitorText(const juce::String& text) override
    {
        // The text may be set on one thread while the test reads on another, so the list is
        // touched only under the lock.
        const std::lock_guard lock(mutex);
        monitorTexts.push_back(text);
    }
    // Hands out a copy, so the caller can go through the texts after the lock has been released.
    std::vector<juce::String> texts() const
    {
        const std::lock_guard lock(mutex);
        return monitorTexts;
    }

    std::uint64_t armedTrack = 0;

private:
    // Mutable because texts() is const and still has to lock it.
    mutable std::mutex mutex;
    std::vector<juce::String> monitorTexts;
};

// Hands the messages in from another thread, one after the other.
void sendFromMidiThread(nolk::desktop::DesktopPlayerComponent& controller, std::vector<juce::MidiMessage> messages)
{
    auto poster = Access::midiInputQueue(Access::controllerImpl(controller)).sharedPoster();
    std::thread midiThread([&] {
        for (const auto& message : messages)
            poster->handleIncomingMidiMessage(nullptr, message);
    });
    // Waiting here keeps the messages and the poster alive while the thread uses them. It also
    // means the messages have been handed in on return, but not yet handled: callers run the
    // message loop until the effect shows.
    midiThread.join();
}

// The notes of every MIDI clip of the track anywhere in the document, as keys.
void collectClipKeys(const juce::var& node, std::uint64_t trackId, std::vector<int>& keys)
{
    // Walks the document without knowing where clips are stored: an object with a midiClipId and
    // the right track counts as a clip, wherever it lies. Keys are added in document order, which
    // is the order the test compares.
    if (auto* object = node.getDynamicObject())
    {
        // Both ids are compared as signed 64-bit integers, the widest whole number a juce::var
        // holds.
        if (node.hasProperty("midiClipId") && static_cast<juce::int64>(node["audioTrackId"]) == static_cast<juce::int64>(trackId))
            if (auto* notes = node["notes"].getArray())
                for (const auto& note : *notes)
                    keys.push_back(static_cast<int>(note["key"]));
        for (const auto& property : object->getProperties())
            collectClipKeys(property.value, trackId, keys);
    }
    // An array is not a dynamic object, so lists of tracks or clips need this branch for the walk
    // to reach what is inside them.
    if (auto* array = node.getArray())
        for (const auto& element : *array)
            collectClipKeys(element, trackId, keys);
}

class MidiInputEndToEndTest : public nolk::test::DesktopControllerFixture
{
protected:
    // Declared before the controller, which is given a pointer to it. Members are destroyed in
    // reverse order, so the view outlives the controller even when an assertion ends the test
    // early.
    ArmedTrackView view;
    std::unique_ptr<nolk::desktop::DesktopPlayerComponent> controller;
};

TEST_F(MidiInputEndToEndTest, NotesPlayedIntoTheArmedTrackAndALearntControlAreSaved)
{
    nolk::test::JackTestServer jack;
    ASSERT_TRUE(jack.isRunning()) << jack.problem();
    // The server name and the home folder have to be set before the controller is made, since it
    // opens its audio device while starting and must find the test's server and not one belonging
    // to the user.
    const nolk::test::ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack.name());
    const nolk::test::ScopedEnvironmentVariable home("HOME", folder.file("home").getFullPathName().toStdString());
    ASSERT_TRUE(folder.file("home").createDirectory());
    nolk::desktop::DesktopControllerServices services;
    services.view = &view;
    controller = makeControllerWithSystemDevices(services);

    auto& core = Access::core(*controller);
    auto& impl = Access::controllerImpl(*controller);
    auto& engine = Access::engine(*controller);
    // If no device was opened the transport could not run, so the test stops here and prints the
    // reason.
    ASSERT_NE(openedSystemDevice(*controller), nullptr) << core.audioDeviceCoordinator.status().error;

    std::uint64_t trackId = 0;
    ASSERT_TRUE(core.session.createInstrumentTrackForSongTimeline(core.sessionSequencer, trackId));
    nolk::domain::ExternalPluginInsertState plugin;
    plugin.name = "Keys";
    plugin.formatName = "VST3";
    plugin.identifier = "keys.vst3";
    ASSERT_TRUE(core.session.assignInstrumentPluginToInstrumentTrack(trackId, plugin));
    ASSERT_TRUE(core.session.renameAudioTrack(trackId, "Bass"));
    view.armedTrack = trackId;

    nolk::domain::MidiMappedParameter level;
    level.targetKind = nolk::domain::MidiMappedTargetKind::audioTrack;
    level.audioTrackId = trackId;
    level.parameterId = "mix.levelDecibels";
    level.targetLabel = "Bass";
    level.parameterLabel = "Level";
    impl.beginMidiMapLearn(level, false);
    // 64 / 127.0 on the scale from -96 to 12 dB gives about -41.57, which is checked below once
    // the mapping has appeared.
    sendFromMidiThread(*controller, { juce::MidiMessage::controllerEvent(2, 7, 64) });
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !core.session.midiMappings().empty(); }, 60s));
    EXPECT_EQ(view.texts().back(), "MAPPED CC CH 2 #7 TO LEVEL for BASS");
    EXPECT_NEAR(core.session.findAudioTrack(trackId)->mixState().levelDecibels, -41.57, 0.01);

    core.session.setActivePlaybackTarget(nolk::domain::PlaybackTarget::song());
    // Without a count-in the transport does not wait for extra bars before the song starts.
    Access::metronomeSettings(impl).countIn = 0;
    Access::metronomeSettings(impl).type = nolk::desktop::DesktopMetronomeSettings::noMetronomeType;
    // Record is armed before play, so the notes of the first moments are already taken.
    impl.handleTransportRecordOverride();
    impl.handleTransportPlayOverride();
    ASSERT_EQ(core.session.getTransportSnapshot(), 3);
    // The playhead is read from the engine further on, and the wait for 48 ticks can only end if
    // it is really moving.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return engine.isSequencerTransportPlaying(); }, 120s));

    // A reference to the recorder's own slots, indexed by key, so the waits below see each note
    // begin and end.
    const auto& held = Access::instrumentTrackRecording(impl).activeInstrumentTrackNotes;
    for (const int key : { 40, 43, 47 })
    {
        sendFromMidiThread(*controller, { juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)) });
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return held[key].active; }, 60s));
        // An eighth note apart in the device's own time: 48 ticks at 120 BPM.
        const auto from = engine.getSequencerPlayheadTick();
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return engine.getSequencerPlayheadTick() >= from + 48; },
                                                      120s));
        sendFromMidiThread(*controller, { juce::MidiMessage::noteOff(1, key) });
        ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !held[key].active; }, 60s));
    }
    // Stopping ends the recording as well, so the step is already in the history on the next line.
    impl.handleTransportStopOverride();
    EXPECT_EQ(core.undoService.visibleUndoNames().back(), "Record MIDI to MIDI TRACK BASS");

    const auto saved = core.session.saveCurrentProjectAs("Bass Line", &core.sessionSequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    // Reads the project back from disk, so the checks cover what was really written and not what
    // the session holds in memory.
    const auto root = juce::JSON::parse(core.session.getCurrentProjectLocation().getChildFile("project.json"));
    std::vector<int> keys;
    collectClipKeys(root, trackId, keys);
    EXPECT_EQ(keys, (std::vector<int> { 40, 43, 47 }));
    const auto* mappings = root["midiMappings"].getArray();
    ASSERT_NE(mappings, nullptr);
    ASSERT_EQ(mappings->size(), 1);
    EXPECT_EQ(static_cast<int>((*mappings)[0]["source"]["channel"]), 2);
    EXPECT_EQ(static_cast<int>((*mappings)[0]["source"]["number"]), 7);
    EXPECT_EQ((*mappings)[0]["parameter"]["parameterId"].toString(), "mix.levelDecibels");

    // Destroys the controller while the JACK server and the environment settings, which are local
    // to this test, still exist. Messages it left in the queue are then run, to show that they can
    // be handled without it.
    controller.reset();
    EXPECT_TRUE(nolk::test::dispatchPendingMessages());
}

} // namespace
