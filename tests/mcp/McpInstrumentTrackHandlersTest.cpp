// The instrument track tools: which instrument a track gets (only a scanned, enabled plug-in, or
// an instance the project already shares), its editor, and its MIDI input.
#include "McpResultChecks.h"
#include "McpTimelineTrackEditFixture.h"
#include "mcp/McpDesktopHookTools.h"
#include "mcp/tools/McpInstrumentTrackHandlers.h"
#include "mcp/tools/McpTimelineTrackHandlers.h"

namespace nolk::mcp::test
{
namespace
{
// Runs the instrument track tools on a project with one instrument track, a scanned list of one
// enabled and one disabled plug-in, and a made-up list of MIDI devices. Calls go through small
// wrappers that build a handler and pass it the arguments; results are read from the answer, the
// track in the session and the undo steps. The editor and record arm tools end in desktop hooks
// that the fixture records, so those tests look at what reached the hook. The track is created by
// the constructor through a tool, which means that one undo step exists before a test begins.
juce::MidiDeviceInfo device(const char* name, const char* identifier)
{
    return juce::MidiDeviceInfo(name, identifier);
}

class McpInstrumentTrackHandlersTest : public McpTimelineTrackEditFixture
{
protected:
    McpInstrumentTrackHandlersTest()
    {
        // The last field says whether the plug-in is enabled. Test Gain is scanned but disabled,
        // so it must be refused just like one that was not found.
        scannedPlugins = {
            { "VST3-Test Synth", "Test Synth", "VST3", "Nolk Tests", "Instrument", "/plugins/Test Synth.vst3", true },
            { "VST3-Test Gain", "Test Gain", "VST3", "Nolk Tests", "Fx", "/plugins/Test Gain.vst3", false },
        };
        trackId = static_cast<juce::int64>(handlers::addInstrumentTrack(host.service())(fresh())["audioTrackId"]);
        // Undo steps show the track's name in capitals, so it is kept that way for comparing.
        trackName = juce::String(host.session().findAudioTrack(static_cast<std::uint64_t>(trackId))->name()).toUpperCase();
    }

    juce::var setInput(const juce::var& arguments) { return handlers::setInstrumentTrackInput(host.service())(arguments); }
    juce::var openEditor(const juce::var& arguments)
    {
        return handlers::openInstrumentTrackEditor(host.service())(arguments);
    }
    // The devices are handed over as a function, so the handler gets the fixture's list when it
    // asks and the test needs no MIDI hardware.
    juce::var setMidiInput(const juce::var& arguments)
    {
        return handlers::setInstrumentTrackMidiInputSource(host.service(), [this] { return midiDevices; })(arguments);
    }

    // Taking the id as an argument lets a test name an audio track or a number out of range; the
    // overload below uses the fixture's own track.
    juce::var onTrack(juce::int64 id) { return with(fresh(), "audioTrackId", id); }
    juce::var onTrack() { return onTrack(trackId); }

    static juce::var synthObject()
    {
        // The path differs from the scanned one on purpose, and a state is included, so a test can
        // tell which fields are taken from the scan and which from this object.
        return json::object({ { "name", "Test Synth" }, { "formatName", "VST3" }, { "identifier", "VST3-Test Synth" },
                              { "fileOrIdentifier", "/elsewhere/Other.vst3" }, { "stateBase64", "c3RhdGU=" } });
    }

    // This is null while the track has no instrument. It is looked up anew on each call, so it
    // reflects the latest edit.
    const domain::ExternalPluginInsertState* instrument()
    {
        return host.session().findAudioTrack(static_cast<std::uint64_t>(trackId))->instrumentPluginSource();
    }

    // A second instrument track holding a plug-in the project then shares.
    void shareInstrument(const char* name, const char* identifier, const char* sharedInstanceId)
    {
        std::uint64_t other = 0;
        runtime::EngineSessionSequencer sequencer(host.audioEngine());
        ASSERT_TRUE(host.session().createInstrumentTrackForSongTimeline(sequencer, other));
        domain::ExternalPluginInsertState state;
        state.name = name;
        state.formatName = "VST3";
        state.identifier = identifier;
        state.sharedInstanceId = sharedInstanceId;
        if (state.sharedInstanceId.empty())
        {
            // The session gives every plug-in it assigns an instance id; only a project saved
            // before there were any holds one without, so the project is put in place whole.
            auto project = host.session().getProject();
            // The project here is a copy, so the change reaches the session only when the copy is
            // put back below.
            for (auto& track : project.audioTracks())
                if (track.id() == other)
                {
                    ASSERT_TRUE(track.setInstrumentPluginSource(state));
                }
            // The sequencer's current state goes back in together with the project, so the plug-in
            // is the intended difference.
            ASSERT_TRUE(host.session().restoreProjectUndoSnapshot(project, host.sequencer().saveSequencerStateJson(),
                                                                  host.sequencer()));
            // Going on to the normal assignment would give the plug-in an instance id, and this
            // case needs one without.
            return;
        }
        ASSERT_TRUE(host.session().assignInstrumentPluginToInstrumentTrack(other, state));
    }

    // The second device has no name, which forces its label to come from the identifier.
    juce::Array<juce::MidiDeviceInfo> midiDevices { device("Keystation", "usb-1"), device("", "usb-2") };
    juce::int64 trackId = 0;
    juce::String trackName;
};

TEST_F(McpInstrumentTrackHandlersTest, APluginLoadsFromTheScannedListAndWinsOverASharedId)
{
    // The shared instance is a different plug-in from the one in the object, so the identifier on
    // the track shows which argument was followed.
    shareInstrument("Other Synth", "VST3-Other", "other-1");
    const auto answer = setInput(with(with(onTrack(), "plugin", synthObject()), "sharedInstanceId", "other-1"));
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "audioTrackId", "instrumentPlugin" }));
    EXPECT_EQ(answer["instrumentPlugin"]["identifier"].toString(), "VST3-Test Synth");
    ASSERT_NE(instrument(), nullptr);
    EXPECT_EQ(instrument()->identifier, "VST3-Test Synth");
    // The binary is the scan's, never the one the agent named; the saved state is the agent's.
    EXPECT_EQ(instrument()->fileOrIdentifier, "/plugins/Test Synth.vst3");
    EXPECT_EQ(instrument()->stateBase64, "c3RhdGU=");
    // Loading from the list and picking a shared instance have differently worded steps; the next
    // test shows the other wording.
    EXPECT_EQ(undoNames().back(), "Load instrument TEST SYNTH to MIDI TRACK " + trackName);
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());
}

TEST_F(McpInstrumentTrackHandlersTest, ASharedInstanceFoundByItsIdentifierNamesTheStepAfterIt)
{
    // Shared under its identifier alone: the key is "VST3-Bass".
    shareInstrument("Bass Station", "VST3-Bass", "");
    // The spaces around the key are dropped before it is looked up.
    const auto answer = setInput(with(onTrack(), "sharedInstanceId", "  VST3-Bass "));
    ASSERT_NE(instrument(), nullptr);
    EXPECT_EQ(instrument()->identifier, "VST3-Bass");
    // The call carried nothing but the key, so the name must come from the plug-in the project
    // already shares.
    EXPECT_EQ(answer["instrumentPlugin"]["name"].toString(), "Bass Station");
    EXPECT_EQ(undoNames().back(), "Change INPUT INSTRUMENT to BASS STATION for MIDI TRACK " + trackName);
}

TEST_F(McpInstrumentTrackHandlersTest, RefusedInputsChangeNothing)
{
    shareInstrument("Bass Station", "VST3-Bass", "bass-1");
    // An audio track has a real id but is not an instrument track, so the tools have to answer as
    // if the id were unknown.
    const auto audioTrack = static_cast<juce::int64>(
        handlers::addAudioTrack(host.service())(fresh())["audioTrackId"]);
    auto unscanned = synthObject();
    unscanned.getDynamicObject()->setProperty("identifier", "VST3-Unknown");
    // Test Gain's bundle as the host scanned it, under an identifier no scan found.
    unscanned.getDynamicObject()->setProperty("fileOrIdentifier", "/plugins/Test Gain.vst3");
    auto disabled = synthObject();
    // The name and path still belong to other plug-ins; the identifier alone picks out Test Gain,
    // which is disabled.
    disabled.getDynamicObject()->setProperty("identifier", "VST3-Test Gain");
    // Creating the audio track above went through an editing tool, so the record is emptied to let
    // the check below see the refused calls alone.
    hooks->calls.clear();

    // The id 2147483648 is one more than the largest signed 32-bit number and fails the range
    // check before a track is looked up. An empty midiInputSourceId is a valid choice, so the last
    // case is refused because of the track and not the source.
    expectRefusalsChangeNothing({
        { [&] { setInput(with(onTrack(), "plugin", unscanned)); },
          "plugin must name a scanned, enabled plugin: VST3-Unknown" },
        { [&] { setInput(with(onTrack(), "plugin", disabled)); },
          "plugin must name a scanned, enabled plugin: VST3-Test Gain" },
        { [&] { setInput(with(onTrack(), "plugin", "VST3-Test Synth")); },
          "plugin must be an external plugin descriptor object" },
        { [&] { setInput(with(onTrack(), "sharedInstanceId", "   ")); }, "sharedInstanceId must not be empty" },
        { [&] { setInput(with(onTrack(), "sharedInstanceId", "nothing-1")); }, "Unknown sharedInstanceId" },
        { [&] { setInput(onTrack()); }, "Provide sharedInstanceId or plugin" },
        { [&] { setInput(with(onTrack(audioTrack), "sharedInstanceId", "bass-1")); },
          "Unknown instrument track audioTrackId" },
        { [&] { setInput(with(onTrack(2147483648LL), "sharedInstanceId", "bass-1")); },
          "audioTrackId must be between 1 and 2147483647" },
        { [&] { openEditor(onTrack()); }, "Instrument track has no assigned instrument plugin" },
        { [&] { openEditor(onTrack(audioTrack)); }, "Unknown instrument track audioTrackId" },
        { [&] { setMidiInput(with(onTrack(), "midiInputSourceId", "usb-9")); },
          "Unknown midiInputSourceId; use nolk_get_project_state.midiInputSources" },
        { [&] { setMidiInput(with(onTrack(), "midiInputSourceId", 3)); }, "midiInputSourceId must be a string" },
        { [&] { setMidiInput(with(onTrack(audioTrack), "midiInputSourceId", "")); },
          "Unknown instrument track audioTrackId" },
    });
    // These refusals come before a gesture begins, unlike the limit of 32 active inserts, which is
    // met inside one and cancels it.
    EXPECT_TRUE(hooks->calls.empty()) << "no gesture was begun";
    EXPECT_TRUE(editorsOpened.empty()) << "the editor hook was not asked";
    EXPECT_EQ(instrument(), nullptr);
    // The one instance is the Bass Station shared at the start of the test.
    EXPECT_EQ(host.session().sharedInstrumentPlugins().size(), 1u) << "no instance was added";
}

TEST_F(McpInstrumentTrackHandlersTest, TheEditorOpensForTheTracksInstrumentOnly)
{
    setInput(with(onTrack(), "plugin", synthObject()));
    // Counted after the plug-in has been loaded, so that loading it does not hide a step made by
    // opening the editor.
    const auto steps = undoNames().size();

    const auto answer = openEditor(onTrack());
    // There is no "modelGeneration" in this answer, as opening a window leaves the project as it
    // was.
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "audioTrackId", "editorOpened", "instrumentPlugin" }));
    EXPECT_EQ(answer["instrumentPlugin"]["name"].toString(), "Test Synth");
    EXPECT_EQ(editorsOpened, (std::vector<std::uint64_t> { static_cast<std::uint64_t>(trackId) }));

    // The track still has its instrument, so the refusal now comes from the hook reporting failure
    // and not from the earlier check for a plug-in.
    editorOpens = false;
    EXPECT_EQ(messageOf([&] { openEditor(onTrack()); }), "Instrument track editor could not be opened");
    EXPECT_EQ(undoNames().size(), steps) << "opening a window is no edit";
}

TEST_F(McpInstrumentTrackHandlersTest, AMidiInputIsNamedByItsLabelAndTheSameOneAgainChangesNothing)
{
    struct Case
    {
        juce::String sent;
        juce::String stored;
        juce::String label;
        bool changed;
    };
    // The rows run in order on the same track, so "changed" depends on the row before. The second
    // row is "usb-1" again once its spaces are dropped, and the last is only spaces, which are
    // stored as an empty id and mean every source.
    const std::vector<Case> cases {
        { "usb-1", "usb-1", "Keystation", true },
        { " usb-1 ", "usb-1", "Keystation", false },
        { "usb-2", "usb-2", "usb-2", true },
        { "__internal_keyboard", "__internal_keyboard", "INTERNAL KEYBOARD", true },
        { "   ", "", "ALL MIDI + KEYBOARD", true },
    };
    for (const auto& [sent, stored, label, changed] : cases)
    {
        SCOPED_TRACE(sent);
        const auto answer = setMidiInput(with(onTrack(), "midiInputSourceId", sent));
        EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "changed", "audioTrackId",
                                                           "midiInputSourceId", "displayName" }));
        EXPECT_EQ(static_cast<bool>(answer["changed"]), changed);
        EXPECT_EQ(answer["midiInputSourceId"].toString(), stored);
        EXPECT_EQ(answer["displayName"].toString(), label);
        // The track must hold the trimmed id and not the text that was sent.
        EXPECT_EQ(host.session().findAudioTrack(static_cast<std::uint64_t>(trackId))->instrumentMidiInputSourceId(),
                  stored.toStdString());
        // Even the unchanged source is a step of its own, named from the label.
        EXPECT_EQ(undoNames().back(), "Change MIDI input to " + label.toUpperCase() + " for " + trackName);
    }
    // Five rows give five steps, and the sixth is the track created by the constructor.
    EXPECT_EQ(undoNames().size(), cases.size() + 1);
}

// Arming is the timeline's UI state: the arguments reach its hook as they came, unchecked.
TEST_F(McpInstrumentTrackHandlersTest, RecordArmReachesTheTimelineHookUnchanged)
{
    // The expected generation is five ahead of the real one. A handler that checked it would have
    // reason to refuse, so a normal answer shows that it was passed on without a check.
    const auto arguments = json::object({ { "audioTrackId", trackId }, { "armed", true },
                                          { "expectedGeneration", generation() + 5 } });
    const auto answer = desktopHookHandler("nolk_set_instrument_track_record_arm", host.service())(arguments);
    // The answer of the hook comes back as it is, without an added "modelGeneration".
    EXPECT_EQ(json::toOneLineText(answer), "{\"ok\": true, \"armed\": true}");
    ASSERT_EQ(timelineCalls.size(), 1u);
    // The hook is given the tool's name without its "nolk_" prefix.
    EXPECT_EQ(timelineCalls[0].first, "set_instrument_track_record_arm");
    // The same object must arrive, not an equal copy, so the pointers are compared.
    EXPECT_EQ(timelineCalls[0].second.getDynamicObject(), arguments.getDynamicObject());
    EXPECT_EQ(json::toOneLineText(timelineCalls[0].second), json::toOneLineText(arguments));
}

// The plug-in list comes from the desktop; without it nothing may load.
TEST_F(McpInstrumentTrackHandlersTest, WithoutTheScannedListNoPluginLoads)
{
    // The list is emptied after the constructor filled it, so an object that loads in the first
    // test is refused here for want of a scanned entry.
    scannedPlugins.clear();
    expectRefusalsChangeNothing({ { [&] { setInput(with(onTrack(), "plugin", synthObject())); },
                                    "plugin must name a scanned, enabled plugin: VST3-Test Synth" } });
}

} // namespace
} // namespace nolk::mcp::test
