// The pad source, pad instrument and MIDI-instrument pad tools on the controller's own project
// undo gesture: one named step per accepted edit, and refusals that leave the project, its
// generation and the history as they were.
#include "McpControllerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpPadInstrumentHandlers.h"
#include "mcp/tools/McpPadMidiInstrumentHandlers.h"
#include "mcp/tools/McpPadSourceHandlers.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/NameLengthLimit.h"
#include "runtime/ProjectSession.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using desktop::DesktopMcpService;
using Names = std::vector<juce::String>;
using HandlerFactory = ToolHandler (*)(DesktopMcpService&);

// Malformed text is reported together with the text itself but does not stop the test, so a slip
// in one of the many literals below is easy to find.
juce::var parsedObject(const juce::String& text)
{
    const auto value = juce::JSON::parse(text);
    EXPECT_TRUE(value.isObject()) << text;
    return value;
}

// The closing brace is left off on purpose. Each use can then add members such as padNoteMidi to
// the plug-in object, and has to close it itself.
constexpr auto synthPlugin = R"({"name": "Test Synth", "formatName": "VST3", "identifier": "VST3-Test-Synth")";

// The undo history records only on the message thread: this one, once a message manager exists.
struct MessageThreadHere
{
    // getInstance() creates the manager on first use and takes the calling thread as its message
    // thread.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
};

// A pad edit here runs from a tool call, through the host's service, to the session, while the
// hooks record the gesture and feed the undo history. MessageThreadHere is the first base, so the
// message manager exists before any member is built. Members are built in the order they are
// declared, and the host comes last because its callbacks use the ones above it.
class McpPadSourceHandlersTest : private MessageThreadHere, public ::testing::Test
{
protected:
    McpPadSourceHandlersTest()
    {
        // Four groups, A to D: pads of groups E to H are missing.
        EXPECT_TRUE(host.session().restoreProjectUndoSnapshot(domain::createDefaultMobileProject(), {},
                                                               host.sequencer()));
        // The hooks need the host's session and sequencer, so they can be made only now. The
        // host's callbacks were given the unique_ptr itself while it was still empty, and reach
        // the object through it.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
        EXPECT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(kick, 44100.0, 1, 4410));
        // The file exists and can be read but holds no audio, which separates a decoding failure
        // from a missing file.
        EXPECT_TRUE(notes.replaceWithText("not audio at all"));
        // A1 plays a sample before any test edit; nothing of it is in the history.
        EXPECT_TRUE(host.session()
                        .replacePadSampleFromDroppedFile(padId(1, 1), kick, nullptr, "Kick One", true)
                        .ok);
    }

    static domain::PadTrackId padId(int group, int pad)
    {
        return { domain::GroupId { static_cast<std::uint16_t>(group) }, static_cast<std::uint16_t>(pad) };
    }

    juce::var call(HandlerFactory tool, const juce::String& arguments)
    {
        // Arguments go to the tool just as written. No expectedGeneration is added, so a test that
        // wants one puts it in the text.
        return tool(host.service())(parsedObject(arguments));
    }

    // The pad must exist, since the result of the lookup is not checked. With the project set up
    // here, that means groups 1 to 4.
    const domain::PadTrackModel& pad(int group, int index) { return *host.session().findPadTrack(padId(group, index)); }
    // The names a user would see in the undo history, oldest first.
    Names history() { return hooks->undoService.visibleUndoNames(); }
    // An instrument-plug-in pad without a plug-in.
    bool hasEmptyInstrumentSlot(int group, int index)
    {
        // The state alone is not enough: a pad with a loaded plug-in has the same kind, so the
        // missing descriptor is what tells the slot is empty.
        const auto& track = pad(group, index);
        return track.state() == domain::PadSourceKind::instrumentPlugin && ! track.source().instrumentPlugin;
    }
    // The whole state as one line of text, so that a single comparison covers every field it
    // reports.
    juce::String projectState() { return json::toOneLineText(host.service().projectStateResult()); }

    // Test Synth loaded onto the pad through the tool.
    void loadSynth(int group, int index, const juce::String& extra = {})
    {
        // The extra text goes inside the plug-in object, before its closing brace, and so must
        // start with a comma. For example, passing , "padNoteMidi": 50 sets the note of the loaded
        // plug-in.
        call(handlers::loadInstrumentToPad,
             juce::String(R"({"plugin": )") + synthPlugin + extra + R"(}, "groupIndex": )" + juce::String(group)
                 + R"(, "padIndex": )" + juce::String(index) + "}");
    }

    // Declared before the two files, whose paths are made from it.
    nolk::test::TemporaryFolder files;
    const juce::File kick = files.file("kick.wav");
    const juce::File notes = files.file("notes.txt");

    // The first entry is an instrument and the second an effect. Being on the list is not enough
    // to be loaded: naming Test Gain is refused in the same way as an identifier that is not here.
    std::vector<desktop::McpExternalPluginListItem> scanned {
        { "VST3-Test-Synth", "Test Synth", "VST3", "Nolk Tests", "Instrument|Synth", "/opt/vst3/Test Synth.vst3", true },
        { "VST3-Test-Gain", "Test Gain", "VST3", "Nolk Tests", "Fx", "/opt/vst3/Test Gain.vst3", false },
    };
    // Left empty unless a test sets it, in which case the host's callback answers false.
    std::function<bool(const domain::PadTrackId&)> openEditor;
    std::function<juce::var()> midiIo;
    // The pad is noted before the answer is worked out, so attempts that fail are recorded too.
    std::vector<std::string> editorsOpened;

    std::unique_ptr<McpControllerUndoHooks> hooks;
    // The callbacks capture the fixture and read its members at the time of each call. A test can
    // therefore set openEditor or midiIo after the host has been built.
    HeadlessMcpHost host { {}, [this](auto& callbacks) {
                              McpControllerUndoHooks::install(callbacks, hooks);
                              callbacks.scannedPlugins = [this] { return scanned; };
                              callbacks.openPadInstrumentEditor = [this](const domain::PadTrackId& id) {
                                  editorsOpened.push_back(id.value());
                                  return openEditor ? openEditor(id) : false;
                              };
                              callbacks.midiInstrumentIoState = [this] { return midiIo ? midiIo() : juce::var(); };
                          } };
};

// Runs all the edits on one project without resetting it, so the order of the table matters.
TEST_F(McpPadSourceHandlersTest, EachSourceEditIsOneNamedStepAnsweredWithThePad)
{
    struct Case
    {
        HandlerFactory tool;
        juce::String arguments;
        juce::String step;
        std::function<void(const juce::var& answer)> check;
    };
    // Later cases build on earlier ones. Pad A3 becomes a MIDI instrument and then goes back to a
    // sample pad, and A1 is copied to C16 before C16 is renamed and A1 is cleared. Note the step
    // names: loading audio writes the group as a number, GROUP 2, where the other tools write a
    // letter, GROUP A.
    const std::vector<Case> cases {
        { handlers::loadAudioToPad,
          R"({"path": ")" + kick.getFullPathName() + R"(", "groupIndex": 2, "padIndex": 5})",
          "Load audio to GROUP 2 PAD 5",
          [&](const juce::var& answer) {
              EXPECT_TRUE(static_cast<bool>(answer["hasSample"]));
              // With no displayName given, the file name without its extension is used, for the
              // sample and for the pad.
              EXPECT_EQ(answer["sample"]["displayName"].toString(), "kick");
              EXPECT_EQ(pad(2, 5).name(), "kick");
          } },
        { handlers::loadAudioToPad,
          R"({"path": ")" + kick.getFullPathName() + R"(", "groupIndex": 1, "padIndex": 6, "displayName": " Snare "})",
          "Load audio to GROUP 1 PAD 6",
          [&](const juce::var& answer) { EXPECT_EQ(answer["sample"]["displayName"].toString(), "Snare"); } },
        { handlers::loadInstrumentToPad,
          juce::String(R"({"plugin": )") + synthPlugin
              + R"(, "fileOrIdentifier": "/tmp/other.so", "padNoteMidi": 20}, "groupIndex": 1, "padIndex": 2})",
          "Load instrument TEST SYNTH to GROUP A PAD 2",
          [&](const juce::var& answer) {
              // The host's binary, never the one the agent names; the note held to 36..96.
              EXPECT_EQ(answer["instrument"]["fileOrIdentifier"].toString(), "/opt/vst3/Test Synth.vst3");
              EXPECT_EQ(static_cast<int>(answer["instrument"]["padNoteMidi"]), 36);
              // The identifier is the one link to the scanned entry. The path in the answer comes
              // from that entry and not from the fileOrIdentifier in the request.
              EXPECT_EQ(pad(1, 2).instrumentPluginSource()->identifier, "VST3-Test-Synth");
          } },
        { handlers::setPadSourceType, R"({"groupIndex": 1, "padIndex": 3, "sourceType": "midiInstrument"})",
          "Set source type MIDIINSTRUMENT for GROUP A PAD 3",
          [&](const juce::var&) { EXPECT_EQ(*pad(1, 3).midiInstrumentSource(), domain::MidiInstrumentSource {}); } },
        { handlers::setPadSourceType, R"({"groupIndex": 1, "padIndex": 4, "sourceType": "instrumentPlugin"})",
          "Set source type INSTRUMENTPLUGIN for GROUP A PAD 4",
          [&](const juce::var&) { EXPECT_TRUE(hasEmptyInstrumentSlot(1, 4)); } },
        { handlers::setPadSourceType, R"({"groupIndex": 1, "padIndex": 3, "sourceType": "audioSample"})",
          "Set source type AUDIOSAMPLE for GROUP A PAD 3",
          [&](const juce::var&) { EXPECT_EQ(pad(1, 3).midiInstrumentSource(), nullptr); } },
        { handlers::copyPadSource,
          R"({"sourceGroupIndex": 1, "sourcePadIndex": 1, "targetGroupIndex": 3, "targetPadIndex": 16})",
          "Copy pad from GROUP A PAD 1 to GROUP C PAD 16",
          [&](const juce::var& answer) {
              // A copy answers with the target pad, not the source.
              EXPECT_EQ(static_cast<int>(answer["groupIndex"]), 3);
              EXPECT_EQ(static_cast<int>(answer["padIndex"]), 16);
              EXPECT_EQ(answer["sample"]["displayName"].toString(), "Kick One");
          } },
        { handlers::renamePad, R"({"groupIndex": 3, "padIndex": 16, "name": "  Big kick "})",
          "Rename GROUP C PAD 16 to BIG KICK", [&](const juce::var&) { EXPECT_EQ(pad(3, 16).name(), "Big kick"); } },
        { handlers::clearPad, R"({"groupIndex": 1, "padIndex": 1})", "Clear GROUP A PAD 1",
          [&](const juce::var& answer) {
              // Clearing removes the sample in the answer and in the model. The copy on C16 made
              // earlier is a separate pad and is not looked at here.
              EXPECT_FALSE(static_cast<bool>(answer["hasSample"]));
              EXPECT_EQ(pad(1, 1).audioSampleSource(), nullptr);
          } },
    };

    // Grows by one name per case and is compared with the full history each time, so an additional
    // or a merged step fails at the case that caused it.
    Names steps;
    for (const auto& [tool, arguments, step, check] : cases)
    {
        SCOPED_TRACE(step);
        const auto answer = call(tool, arguments);
        EXPECT_TRUE(static_cast<bool>(answer["ok"]));
        // The answer must carry the generation after the edit, because a client sends that number
        // back as expectedGeneration.
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));
        check(answer);
        steps.push_back(step);
        EXPECT_EQ(history(), steps);
    }
}

TEST_F(McpPadSourceHandlersTest, RefusalsLeaveProjectGenerationAndHistoryAsTheyWere)
{
    // The setup makes real edits, so the baselines below are taken after it.
    loadSynth(1, 2);
    // A2 plays Test Synth, A5 a MIDI instrument.
    call(handlers::setPadSourceType, R"({"groupIndex": 1, "padIndex": 5, "sourceType": "midiInstrument"})");
    // The key is made by the session at load time and is therefore read back, not written as a
    // literal.
    const juce::String synthKey = pad(1, 2).instrumentPluginSource()->sharedInstanceId;
    const auto before = projectState();
    const auto generation = host.session().getModelGeneration();
    const auto steps = history();
    // Drops the gestures of the setup edits, so that the list can be expected to be empty at the
    // end.
    hooks->calls.clear();

    const auto path = [](const juce::File& file) { return file.getFullPathName(); };
    // Many cases name group 5 or higher. Those numbers are within the range the arguments allow,
    // but the project has four groups, so it is the lookup or the session that refuses them.
    // Others fix the order of checks: a request with two faults must report the one that is
    // examined first. The sourceType case shows that upper and lower case matter, and copying a
    // pad onto itself counts as a failure, not as an edit without effect.
    const std::vector<std::tuple<HandlerFactory, juce::String, std::string>> cases {
        { handlers::loadAudioToPad,
          R"({"path": ")" + path(files.file("missing.wav")) + R"(", "groupIndex": 1, "padIndex": 3})",
          "Dropped file is not available." },
        { handlers::loadAudioToPad, R"({"path": ")" + path(notes) + R"(", "groupIndex": 1, "padIndex": 3})",
          "Selected file could not be decoded as audio." },
        { handlers::loadAudioToPad, R"({"path": "kick.wav", "groupIndex": 1, "padIndex": 3})",
          "path must be an absolute path" },
        { handlers::loadAudioToPad, R"({"path": ")" + path(kick) + R"(", "groupIndex": 5, "padIndex": 1})",
          "Selected pad is not available." },
        // The plug-in comes first, before the pad's arguments are read.
        { handlers::loadInstrumentToPad, R"({"groupIndex": 0})", "Missing required argument: plugin" },
        { handlers::loadInstrumentToPad,
          R"({"plugin": {"name": "Test Gain", "formatName": "VST3", "identifier": "VST3-Test-Gain"},)"
          R"( "groupIndex": 1, "padIndex": 3})",
          "plugin must name a scanned, enabled plugin: VST3-Test-Gain" },
        { handlers::loadInstrumentToPad,
          R"({"plugin": {"name": "Gain", "formatName": "VST3", "identifier": "VST3-Unknown",)"
          R"( "fileOrIdentifier": "/opt/vst3/Test Gain.vst3"}, "groupIndex": 1, "padIndex": 3})",
          "plugin must name a scanned, enabled plugin: VST3-Unknown" },
        { handlers::loadInstrumentToPad,
          juce::String(R"({"plugin": )") + synthPlugin + R"(}, "groupIndex": 6, "padIndex": 1})",
          "Instrument assignment failed" },
        { handlers::setPadSourceType, R"({"groupIndex": 1, "padIndex": 3, "sourceType": "midiinstrument"})",
          "sourceType must be audioSample, instrumentPlugin, or midiInstrument" },
        { handlers::setPadSourceType, R"({"groupIndex": 5, "padIndex": 3, "sourceType": "audioSample"})",
          "Failed to set pad source type" },
        { handlers::clearPad, R"({"groupIndex": 8, "padIndex": 16})", "Failed to clear pad" },
        { handlers::copyPadSource,
          R"({"sourceGroupIndex": 1, "sourcePadIndex": 1, "targetGroupIndex": 1, "targetPadIndex": 1})",
          "Failed to copy pad source" },
        { handlers::copyPadSource,
          R"({"sourceGroupIndex": 7, "sourcePadIndex": 1, "targetGroupIndex": 1, "targetPadIndex": 1})",
          "Failed to copy pad source" },
        { handlers::renamePad, R"({"groupIndex": 1, "padIndex": 1, "name": "   "})", "name cannot be empty" },
        { handlers::renamePad,
          juce::String(R"({"groupIndex": 1, "padIndex": 1, "name": ")") + juce::String::repeatedString("N", 100000) + "\"}",
          runtime::nameTooLongMessage },
        { handlers::renamePad, R"({"groupIndex": 5, "padIndex": 1, "name": "X"})", "Failed to rename pad" },
        { handlers::openPadInstrumentEditor, R"({"groupIndex": 1, "padIndex": 1})",
          "Pad has no assigned instrument plugin" },
        { handlers::openPadInstrumentEditor, R"({"groupIndex": 1, "padIndex": 2})",
          "Instrument editor could not be opened" },
        // The range comes before the pad is looked up.
        { handlers::setPadInstrumentNote, R"({"groupIndex": 5, "padIndex": 1, "midiNote": 35})",
          "midiNote must be between 36 and 96" },
        { handlers::setPadInstrumentNote, R"({"groupIndex": 5, "padIndex": 1, "midiNote": 97})",
          "midiNote must be between 36 and 96" },
        { handlers::setPadInstrumentNote, R"({"groupIndex": 1, "padIndex": 1, "midiNote": 64})",
          "Pad has no assigned instrument plugin" },
        { handlers::setPadInstrumentInstance,
          R"({"groupIndex": 1, "padIndex": 3, "sharedInstanceId": "VST3-Test-Gain"})",
          "Unknown shared VST instrument instance" },
        // Keys are compared exactly.
        { handlers::setPadInstrumentInstance,
          R"({"groupIndex": 1, "padIndex": 3, "sharedInstanceId": ")" + synthKey.toUpperCase() + "x\"}",
          "Unknown shared VST instrument instance" },
        { handlers::setPadInstrumentInstance,
          R"({"groupIndex": 5, "padIndex": 3, "sharedInstanceId": ")" + synthKey + "\"}",
          "No pad at groupIndex 5, padIndex 3" },
        { handlers::setPadInstrumentInstance, R"({"groupIndex": 5, "padIndex": 3, "sharedInstanceId": " "})",
          "Failed to set instrument slot to EMPTY" },
        { handlers::removePadInstrument, R"({"groupIndex": 1, "padIndex": 5})",
          "Pad has no assigned instrument plugin" },
        { handlers::setMidiInstrumentLatencyCompensation,
          R"({"groupIndex": 1, "padIndex": 5, "latencyCompensationMs": 101})",
          "latencyCompensationMs must be between 0 and 100" },
        { handlers::setMidiInstrumentAudioInput, R"({"groupIndex": 1, "padIndex": 5, "audioInputFirstChannel": -2})",
          "audioInputFirstChannel must be between -1 and 127" },
        { handlers::setMidiInstrumentOutput,
          R"({"groupIndex": 1, "padIndex": 5, "midiOutputIdentifier": "a", "midiOutputName": null})",
          "midiOutputName must be a string" },
        { handlers::setMidiInstrumentRootNote, R"({"groupIndex": 6, "padIndex": 1, "midiNote": 60})",
          "No pad at groupIndex 6, padIndex 1" },
        { handlers::setMidiInstrumentRootNote,
          R"({"groupIndex": 1, "padIndex": 5, "midiNote": 60, "expectedGeneration": 1})",
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation)
              + ". Re-read state (nolk_get_project_state) and retry." },
    };
    // The arguments are printed on failure, since many cases expect the same message.
    for (const auto& [tool, arguments, expected] : cases)
        EXPECT_EQ(messageOf([&, &tool = tool, &arguments = arguments] { call(tool, arguments); }), expected) << arguments;

    // No gesture began for any of them.
    EXPECT_TRUE(hooks->calls.empty());
    // The setup steps must still be there and nothing may have been added, so the whole list is
    // compared and not just its last entry.
    EXPECT_EQ(history(), steps);
    EXPECT_EQ(host.session().getModelGeneration(), generation);
    EXPECT_EQ(projectState(), before);
}

TEST_F(McpPadSourceHandlersTest, RenamingToTheCurrentNameSucceedsAndChangesNothing)
{
    // Puts the name in a known state through the tool first, so that the second call is certain to
    // ask for the name the pad already has.
    call(handlers::renamePad, R"({"groupIndex": 1, "padIndex": 1, "name": "Kick One"})");
    // A copy of the name and not a reference to it, so the comparison after the second rename is
    // with the old value.
    const auto before = pad(1, 1).name();
    // The blanks are trimmed before the name is used, so this is the same name and not a new one.
    const auto answer = call(handlers::renamePad, R"({"groupIndex": 1, "padIndex": 1, "name": " Kick One "})");
    EXPECT_TRUE(static_cast<bool>(answer["ok"]));
    EXPECT_EQ(pad(1, 1).name(), before);
    EXPECT_EQ(answer["name"].toString(), juce::String(before));
}

TEST_F(McpPadSourceHandlersTest, TheEditorOpensThroughTheHookForAnInstrumentPad)
{
    loadSynth(2, 3);
    // Set after the instrument is loaded and the host is built, which works because the callback
    // looks at this member on each call.
    openEditor = [](const domain::PadTrackId&) { return true; };
    const auto answer = call(handlers::openPadInstrumentEditor, R"({"groupIndex": 2, "padIndex": 3})");
    EXPECT_TRUE(static_cast<bool>(answer["editorOpened"]));
    EXPECT_TRUE(static_cast<bool>(answer["hasInstrument"]));
    // One call for the one request, with the id of the pad that was asked for.
    EXPECT_EQ(editorsOpened, (std::vector<std::string> { padId(2, 3).value() }));
    // Opening is no edit.
    EXPECT_EQ(history(), (Names { "Load instrument TEST SYNTH to GROUP B PAD 3" }));
}

// Uses a bare host instead of the fixture, because the fixture sets the editor callback. An unset
// hook must read to the client the same as a hook that answers false.
TEST(McpPadInstrumentEditorTest, AnEditorHookLeftUnsetCannotOpenTheEditor)
{
    HeadlessMcpHost host;
    const domain::PadTrackId first { domain::GroupId { 1 }, 1 };
    domain::ExternalPluginInsertState synth;
    synth.name = "Test Synth";
    synth.formatName = "VST3";
    synth.identifier = "VST3-Test-Synth";
    // Assigned through the session, since this host has been given no list of scanned plug-ins for
    // the load tool to choose from.
    ASSERT_TRUE(host.session().assignInstrumentPluginToPad(first, synth));
    const auto open = handlers::openPadInstrumentEditor(host.service());
    EXPECT_EQ(messageOf([&] { open(parsedObject(R"({"groupIndex": 1, "padIndex": 1})")); }),
              "Instrument editor could not be opened");
}

// Follows one shared instance key through its life: made by a load, assigned again to its own pad,
// shared with two more pads, and finally removed from all of them at once.
TEST_F(McpPadSourceHandlersTest, InstrumentNoteInstanceAndRemoval)
{
    loadSynth(1, 2, R"(, "padNoteMidi": 50)");
    auto answer = call(handlers::setPadInstrumentNote, R"({"groupIndex": 1, "padIndex": 2, "midiNote": 64})");
    EXPECT_EQ(static_cast<int>(answer["instrument"]["padNoteMidi"]), 64);
    EXPECT_EQ(history().back(), "Change PAD NOTE for GROUP A PAD 2");

    // The session gave the loaded instrument its own instance key.
    ASSERT_NE(pad(1, 2).instrumentPluginSource(), nullptr);
    // A copy of the descriptor, with the note 64 in it, to compare with after the key has been
    // assigned again.
    const auto own = *pad(1, 2).instrumentPluginSource();
    const juce::String key = own.sharedInstanceId;
    ASSERT_TRUE(key.isNotEmpty());
    // Writes the id into the JSON as it stands, so a test can add blanks around it to see them
    // trimmed.
    const auto instanceArguments = [&](int group, int index, const juce::String& id) {
        return R"({"groupIndex": )" + juce::String(group) + R"(, "padIndex": )" + juce::String(index)
               + R"(, "sharedInstanceId": ")" + id + R"("})";
    };

    // Its own key: the same descriptor again, the note kept.
    call(handlers::setPadInstrumentInstance, instanceArguments(1, 2, " " + key + " "));
    EXPECT_EQ(*pad(1, 2).instrumentPluginSource(), own);
    // A step is recorded even though the descriptor came out equal, unlike the chop tools, which
    // skip an unchanged set.
    EXPECT_EQ(history().back(), "Change INSTRUMENT for GROUP A PAD 2");

    // Two more pads share it: an instrument pad keeps its note, a sample pad takes 60.
    loadSynth(1, 7, R"(, "padNoteMidi": 72)");
    call(handlers::setPadInstrumentInstance, instanceArguments(1, 7, key));
    // Pad B1 has had no instrument before, so there is no note to keep and it gets the default of
    // 60.
    call(handlers::setPadInstrumentInstance, instanceArguments(2, 1, key));
    ASSERT_NE(pad(1, 7).instrumentPluginSource(), nullptr);
    ASSERT_NE(pad(2, 1).instrumentPluginSource(), nullptr);
    EXPECT_EQ(pad(1, 7).instrumentPluginSource()->identifier, "VST3-Test-Synth");
    EXPECT_EQ(pad(1, 7).instrumentPluginSource()->sharedInstanceId, key.toStdString());
    EXPECT_EQ(pad(1, 7).instrumentPluginSource()->padNoteMidi, 72);
    EXPECT_EQ(pad(2, 1).instrumentPluginSource()->padNoteMidi, 60);

    // Blanks: an empty slot.
    call(handlers::setPadInstrumentInstance, R"({"groupIndex": 1, "padIndex": 8, "sharedInstanceId": "  "})");
    EXPECT_TRUE(hasEmptyInstrumentSlot(1, 8));
    EXPECT_EQ(history().back(), "Change INSTRUMENT for GROUP A PAD 8");

    answer = call(handlers::removePadInstrument, R"({"groupIndex": 1, "padIndex": 7})");
    // The removal is asked for on A7 but reaches each pad that shares the key: A2, A7 and B1. A
    // client should read the count before assuming that one pad changed.
    EXPECT_EQ(static_cast<int>(answer["removedPadCount"]), 3);
    EXPECT_EQ(static_cast<int>(answer["removedInstanceCount"]), 3);
    // The pads stay instrument pads with an empty slot. They do not fall back to being sample
    // pads.
    for (const auto& [group, index] : { std::pair { 1, 2 }, std::pair { 1, 7 }, std::pair { 2, 1 } })
        EXPECT_TRUE(hasEmptyInstrumentSlot(group, index)) << group << " " << index;
    // One step, named after the pad in the request, although three pads were changed.
    EXPECT_EQ(history().back(), "Remove instrument from GROUP A PAD 7");
    // An empty slot has no instrument to open, play a note with or remove.
    EXPECT_EQ(messageOf([&] { call(handlers::removePadInstrument, R"({"groupIndex": 1, "padIndex": 7})"); }),
              "Pad has no assigned instrument plugin");
}


// The setters double as a way to convert a pad, so none of them needs a call to the source type
// tool first.
TEST_F(McpPadSourceHandlersTest, MidiInstrumentSettersMakeAndEditAMidiInstrumentPad)
{
    struct Case
    {
        HandlerFactory tool;
        juce::String arguments;
        juce::String step;
        domain::MidiInstrumentSource expected;
    };
    // Takes the fields in the order of MidiInstrumentSource: output identifier, output name, root
    // note, first input channel, input name, latency in ms. The defaults are two empty texts, 60,
    // -1, another empty text and 0.
    const auto settings = [](std::string identifier, std::string name, int root, int channel, std::string input,
                             int latency) {
        return domain::MidiInstrumentSource { std::move(identifier), std::move(name), root, channel, std::move(input),
                                              latency };
    };
    // A1 plays a sample: the first setter makes it a MIDI-instrument pad with the defaults.
    const std::vector<Case> cases {
        { handlers::setMidiInstrumentOutput, R"({"groupIndex": 1, "padIndex": 1, "midiOutputIdentifier": " port-2 "})",
          "Change MIDI OUT for GROUP A PAD 1", settings("port-2", "port-2", 60, -1, "", 0) },
        { handlers::setMidiInstrumentOutput,
          R"({"groupIndex": 1, "padIndex": 1, "midiOutputIdentifier": "port-3", "midiOutputName": " Synth Out "})",
          "Change MIDI OUT for GROUP A PAD 1", settings("port-3", "Synth Out", 60, -1, "", 0) },
        { handlers::setMidiInstrumentRootNote, R"({"groupIndex": 1, "padIndex": 1, "midiNote": 48})",
          "Change ROOT NOTE for GROUP A PAD 1", settings("port-3", "Synth Out", 48, -1, "", 0) },
        { handlers::setMidiInstrumentAudioInput,
          R"({"groupIndex": 1, "padIndex": 1, "audioInputFirstChannel": 2, "audioInputName": " In 3/4 "})",
          "Change AUDIO IN for GROUP A PAD 1", settings("port-3", "Synth Out", 48, 2, "In 3/4", 0) },
        { handlers::setMidiInstrumentLatencyCompensation,
          R"({"groupIndex": 1, "padIndex": 1, "latencyCompensationMs": 15})",
          "Change LATENCY to 15 ms for GROUP A PAD 1",
          settings("port-3", "Synth Out", 48, 2, "In 3/4", 15) },
        { handlers::setMidiInstrumentLatencyCompensation,
          R"({"groupIndex": 1, "padIndex": 1, "latencyCompensationMs": 100})",
          "Change LATENCY to 100 ms for GROUP A PAD 1", settings("port-3", "Synth Out", 48, 2, "In 3/4", 100) },
        // No input and no output carry no name, even when one is given.
        { handlers::setMidiInstrumentAudioInput,
          R"({"groupIndex": 1, "padIndex": 1, "audioInputFirstChannel": -1, "audioInputName": "In 1/2"})",
          "Change AUDIO IN for GROUP A PAD 1", settings("port-3", "Synth Out", 48, -1, "", 100) },
        { handlers::setMidiInstrumentOutput,
          R"({"groupIndex": 1, "padIndex": 1, "midiOutputIdentifier": "   ", "midiOutputName": "Synth Out"})",
          "Change MIDI OUT for GROUP A PAD 1", settings("", "", 48, -1, "", 100) },
        // An instrument-plug-in pad becomes one too, from the defaults.
        { handlers::setMidiInstrumentRootNote, R"({"groupIndex": 1, "padIndex": 4, "midiNote": 96})",
          "Change ROOT NOTE for GROUP A PAD 4", settings("", "", 96, -1, "", 0) },
    };
    // Makes A4 an instrument-plug-in pad for the last case. This adds one step to the history,
    // which the count at the end allows for.
    call(handlers::setPadSourceType, R"({"groupIndex": 1, "padIndex": 4, "sourceType": "instrumentPlugin"})");

    for (const auto& [tool, arguments, step, expected] : cases)
    {
        SCOPED_TRACE(arguments);
        const auto answer = call(tool, arguments);
        // The pad is taken from the answer, since the last case works on A4 and the others on A1.
        const auto& changed = pad(1, static_cast<int>(answer["padIndex"]));
        ASSERT_NE(changed.midiInstrumentSource(), nullptr);
        EXPECT_EQ(*changed.midiInstrumentSource(), expected);
        // A pad has one source at a time, so turning it into a MIDI instrument drops the sample it
        // had.
        EXPECT_EQ(changed.audioSampleSource(), nullptr);
        EXPECT_TRUE(static_cast<bool>(answer["hasMidiInstrument"]));
        EXPECT_EQ(static_cast<int>(answer["midiInstrument"]["latencyCompensationMs"]), expected.latencyCompensationMs);
        EXPECT_EQ(history().back(), step);
    }
    // Nine cases and the one setup step make ten. The sample loaded in the constructor is not in
    // the history.
    EXPECT_EQ(history().size(), cases.size() + 1);
}

TEST_F(McpPadSourceHandlersTest, TheMidiIoListCarriesTheGenerationAndIsAnAnswerWithoutItsHook)
{
    // The callback supplies the lists but no generation. The tool adds that to the object before
    // it answers.
    midiIo = [] {
        return parsedObject(R"({"ok": true, "midiOutputs": [{"identifier": "port-2", "displayName": "Synth"}],)"
                      R"( "audioInputs": []})");
    };
    const auto listed = call(handlers::listMidiInstrumentIo, "{}");
    EXPECT_EQ(listed["midiOutputs"][0]["identifier"].toString(), "port-2");
    EXPECT_EQ(static_cast<int>(listed["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));

    // This host has no callback for the MIDI ports.
    HeadlessMcpHost bare;
    // The missing provider comes back as an answer with ok set to false, where the other refusals
    // in these tests are tool errors. A client has to check ok here.
    const auto answer = handlers::listMidiInstrumentIo(bare.service())(parsedObject("{}"));
    // Compared as text, so the order of the members is part of what is expected, with the
    // generation last.
    EXPECT_EQ(json::toOneLineText(answer),
              json::toOneLineText(parsedObject(R"({"ok": false, "error": "MIDI instrument IO provider unavailable", )"
                                         R"("modelGeneration": )"
                                         + juce::String(bare.session().getModelGeneration()) + "}")));
}

} // namespace
} // namespace nolk::mcp::test
