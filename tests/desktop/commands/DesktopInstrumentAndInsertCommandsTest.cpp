// The instrument chooser's and insert chooser's choices: an instrument loaded onto a track (or
// taken from those the project plays) and opened in its editor, and inserts added to a mixer
// chain or put in place of one, each step traced in the log.
#include "../midi/MidiControllerFixture.h"

#include "desktop/controller/DesktopInsertPluginCommands.h"
#include "desktop/controller/DesktopInstrumentTrackCommands.h"
#include "desktop/controller/DesktopPluginEditorWindows.h"

namespace nolk::desktop::test
{
namespace
{

using runtime::MixerInsertTarget;

// Builds a plug-in description with everything a load needs except a shared instance id, which
// stays unset so that tests can see when one is made up. An empty name or identifier gives the
// incomplete descriptions used for refusals and label fallbacks.
domain::ExternalPluginInsertState plugin(const std::string& name, const std::string& identifier)
{
    domain::ExternalPluginInsertState state;
    state.name = name;
    state.formatName = "VST3";
    state.identifier = identifier;
    state.manufacturerName = "Nolk";
    state.fileOrIdentifier = "/plugins/" + identifier;
    return state;
}

// Stands in for the real editor windows: it notes what would be shown and answers with a result
// the test sets beforehand, so a failed open can be played without loading a plug-in.
class RecordingEditorWindows final : public DesktopPluginEditorWindows
{
public:
    ExternalPluginLoadResult showEditorForInstrument(const std::string& slotKey,
                                                     const domain::ExternalPluginInsertState& state,
                                                     std::function<bool()> onSpaceKey) override
    {
        shown.push_back(slotKey + " " + state.name);
        // Kept rather than called, so a test can check that a space key handler came with the
        // window.
        spaceKey = std::move(onSpaceKey);
        return result;
    }
    // Effects do not pass through here in these tests; the insert commands open their windows
    // through a callback of their own that logs "window".
    ExternalPluginLoadResult showEditorForEffectId(const std::string&, const domain::ExternalPluginInsertState&, bool,
                                                   std::function<bool(bool)>, std::function<bool()>) override
    {
        return {};
    }

    ExternalPluginLoadResult result { true, {} };
    // One entry per call, the slot key and the plug-in name with a space between.
    std::vector<std::string> shown;
    std::function<bool()> spaceKey;
};

// Puts the instrument commands and the insert commands on one session and one project gesture.
// Their callbacks write to the same event list, so a test can compare the order of effects across
// callbacks as one sequence.
class DesktopInstrumentAndInsertCommandsTest : public MidiControllerFixture
{
protected:
    // Creates the track in the session itself and not through the commands under test, so the
    // setup adds nothing to the event list. The id stays 0 if creation fails, which the
    // expectations report.
    std::uint64_t makeTrack(bool instrument, const juce::String& name)
    {
        std::uint64_t trackId = 0;
        if (instrument)
            EXPECT_TRUE(session->createInstrumentTrackForSongTimeline(sequencer, trackId));
        else
            EXPECT_TRUE(session->createAudioTrackForSongTimeline(sequencer, trackId, domain::AudioTrackChannelMode::stereo));
        EXPECT_TRUE(session->renameAudioTrack(trackId, name));
        return trackId;
    }

    // The target must have a chain, as the session's pointer is dereferenced without a check. The
    // chain is fetched anew on each call, so it shows the state after the latest edit, undo or
    // redo.
    const domain::InsertEffectChain& chainOf(const MixerInsertTarget& target) const
    {
        return *session->insertChainFor(target);
    }

    // Only the id that belongs to the kind is filled in; the other ids keep their defaults.
    static MixerInsertTarget groupTarget(std::uint16_t id)
    {
        MixerInsertTarget target;
        target.kind = MixerInsertTarget::Kind::Group;
        target.groupId = domain::GroupId { id };
        return target;
    }

    static MixerInsertTarget trackTarget(std::uint64_t id)
    {
        MixerInsertTarget target;
        target.kind = MixerInsertTarget::Kind::AudioTrack;
        target.audioTrackId = id;
        return target;
    }

    // Declared ahead of the commands that are handed its address, so it is still alive while they
    // are destroyed.
    RecordingEditorWindows windows;
    std::vector<std::string> events;
    // The callbacks hold the fixture's address and log instead of acting: "retain" and "publish"
    // mark a change taken over, "chooser" a request to pick an instrument, and "error" a message
    // for the user.
    DesktopInstrumentTrackCommands instruments {
        { *session, projectGesture, [this] { events.push_back("retain"); }, [this] { events.push_back("publish"); },
          [this] { return &windows; }, [] { return true; },
          [this](std::uint64_t trackId, const juce::String& title) {
              events.push_back("chooser " + std::to_string(trackId) + " " + title.toStdString());
          },
          [this](const juce::String& message) { events.push_back("error " + message.toStdString()); } }
    };

    // The insert commands raise and lower this very variable while they work, so it has to be
    // declared before them.
    bool deferPreparation = false;
    std::vector<juce::String> logLines;
    // What the priming callback answers; a test sets it to a failure to play a plug-in that will
    // not load.
    ExternalPluginLoadResult primeResult { true, "READY" };
    // What opening the hosted window answers, set apart from priming so that each stage can fail
    // alone.
    ExternalPluginLoadResult windowResult { true, {} };
    // The defer flag first and the gesture's busy state second, as they stood inside the last
    // priming call.
    std::vector<bool> flagsWhilePriming;
    // An internal effect reports through the "editor" callback, a hosted plug-in through "prime"
    // and then "window", with "problem" when either of those two fails. Log lines go to a list of
    // their own, so the event order can be checked without them.
    DesktopInsertPluginCommands inserts {
        { *session, projectGesture, deferPreparation,
          [this](const std::string& effectId, const domain::ExternalPluginInsertState& state) {
              // Both flags are down again once the command returns, so this callback is the only
              // place where the test can see them raised.
              flagsWhilePriming = { deferPreparation, projectGesture.isProjectGestureBusy() };
              events.push_back("prime " + effectId + " " + state.name);
              return primeResult;
          },
          [this](const MixerInsertTarget&, const juce::String& title, const std::string& effectId) {
              events.push_back("editor " + title.toStdString() + " " + effectId);
          },
          [this](const MixerInsertTarget&, const domain::InsertEffectState& effect) {
              events.push_back("window " + effect.id);
              return windowResult;
          },
          [this](const domain::InsertEffectState& effect, const ExternalPluginLoadResult& result) {
              events.push_back("problem " + effect.id + " " + result.message.toStdString());
          },
          [this](const juce::String& line) { logLines.push_back(line); } }
    };
};

// Loading through the chooser's path does everything at once: it stores the plug-in, gives it an
// instance id if it has none, records one undo step, publishes the change and opens the editor.
// The second half repeats the load with an id already present.
TEST_F(DesktopInstrumentAndInsertCommandsTest, AnInstrumentLoadedOntoATrackIsOneStepAndOpensItsEditor)
{
    const auto keys = makeTrack(true, "Keys");
    auto synth = plugin("Test Synth", "synth.vst3");
    // A note outside the allowed range is moved to the nearest end and does not fail the load: 20
    // is stored as 36 here, and 120 further down as 96.
    synth.padNoteMidi = 20;
    instruments.assignInstrumentPluginToInstrumentTrackAndOpenEditor(keys, synth);

    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Load instrument TEST SYNTH to MIDI TRACK KEYS" }));
    const auto* loaded = session->findAudioTrack(keys)->instrumentPluginSource();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->padNoteMidi, 36);
    // Parsing the id and printing it again gives the same text only if it was already in JUCE's
    // UUID form, and the null check rules out an id that was never generated.
    EXPECT_TRUE(juce::Uuid(juce::String(loaded->sharedInstanceId)).toString() == juce::String(loaded->sharedInstanceId)
                && !juce::Uuid(juce::String(loaded->sharedInstanceId)).isNull())
        << "a fresh UUID: " << loaded->sharedInstanceId;
    EXPECT_EQ(events, (std::vector<std::string> { "retain", "publish" }));
    ASSERT_EQ(windows.shown.size(), 1u);
    // The window's slot key is built from the shared instance id and not from the track, so the
    // editor belongs to the instrument.
    EXPECT_EQ(windows.shown[0], "pad-instrument:" + loaded->sharedInstanceId + " Test Synth");
    ASSERT_TRUE(windows.spaceKey != nullptr);

    synth.padNoteMidi = 120;
    // An id that is already set must survive the load, since tracks playing the same instrument
    // are tied together by it; a fresh one is made only when it is blank.
    synth.sharedInstanceId = "kept";
    ASSERT_TRUE(instruments.assignInstrumentPluginToInstrumentTrackWithUndo(keys, synth));
    EXPECT_EQ(session->findAudioTrack(keys)->instrumentPluginSource()->padNoteMidi, 96);
    EXPECT_EQ(session->findAudioTrack(keys)->instrumentPluginSource()->sharedInstanceId, "kept");
}

// Covers refusals before anything changes, then failures to open an editor for an instrument that
// is already assigned.
TEST_F(DesktopInstrumentAndInsertCommandsTest, AnInstrumentThatCannotBeAssignedOrOpenedIsReported)
{
    const auto audio = makeTrack(false, "Audio 1");
    const auto keys = makeTrack(true, "Keys");
    // An audio track cannot take an instrument, and a plug-in without a name is not accepted on a
    // track that could. Both end in the same message, with no "retain" or "publish", no undo step
    // and no gesture left open.
    instruments.assignInstrumentPluginToInstrumentTrackAndOpenEditor(audio, plugin("Test Synth", "synth.vst3"));
    instruments.assignInstrumentPluginToInstrumentTrackAndOpenEditor(keys, plugin("", "synth.vst3"));
    EXPECT_EQ(events, (std::vector<std::string> { "error Instrument plugin could not be assigned.",
                                                  "error Instrument plugin could not be assigned." }));
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(projectGesture.isProjectGestureOpen());

    // Without an instrument the chooser opens; a failed load shows the host's message or ours.
    events.clear();
    // Opening the chooser in place of a missing editor counts as success, so this gives true. The
    // audio track gets false from the editor call, and asking for its chooser directly does
    // nothing, which leaves a single chooser event.
    EXPECT_TRUE(instruments.openInstrumentTrackEditor(keys));
    EXPECT_FALSE(instruments.openInstrumentTrackEditor(audio));
    instruments.openInstrumentTrackPluginChooser(audio);
    EXPECT_EQ(events, (std::vector<std::string> { "chooser " + std::to_string(keys) + " SELECT INSTRUMENT" }));
    ASSERT_TRUE(instruments.assignInstrumentPluginToInstrumentTrackWithUndo(keys, plugin("Test Synth", "synth.vst3")));
    // Drops the events of the assignment just made, so that only the failed opens remain to be
    // compared.
    events.clear();
    // A message from the host is shown as it is; with the empty message set next, the commands use
    // their own text.
    windows.result = { false, "PLUGIN CRASHED DURING LOAD" };
    EXPECT_FALSE(instruments.openInstrumentTrackEditor(keys));
    windows.result = { false, {} };
    EXPECT_FALSE(instruments.openInstrumentTrackEditor(keys));
    EXPECT_EQ(events, (std::vector<std::string> { "error PLUGIN CRASHED DURING LOAD",
                                                  "error Instrument plugin could not be opened." }));
}

// A track can take over an instrument another track already plays. It is found by its shared
// instance id, and the second track stores that same id instead of getting a new one.
TEST_F(DesktopInstrumentAndInsertCommandsTest, AnInstrumentOfTheProjectIsTakenByItsSharedKey)
{
    const auto keys = makeTrack(true, "Keys");
    const auto lead = makeTrack(true, "Lead");
    auto synth = plugin("Test Synth", "synth.vst3");
    synth.descriptiveName = "Test Synth";
    synth.sharedInstanceId = "synth-1";
    // Assigned straight on the session, so the setup leaves no undo step and the change for the
    // second track is the only one in the history.
    ASSERT_TRUE(session->assignInstrumentPluginToInstrumentTrack(keys, synth));
    events.clear();

    ASSERT_TRUE(instruments.assignSharedInstrumentToInstrumentTrackWithUndo(lead, "synth-1"));
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change INPUT INSTRUMENT to TEST SYNTH for MIDI TRACK LEAD" }));
    EXPECT_EQ(session->findAudioTrack(lead)->instrumentPluginSource()->sharedInstanceId, "synth-1");
    EXPECT_EQ(events, (std::vector<std::string> { "retain", "publish" }));

    // Three refusals in turn: an empty key, a track id that does not exist, and a key no track
    // uses.
    EXPECT_FALSE(instruments.assignSharedInstrumentToInstrumentTrackWithUndo(lead, ""));
    EXPECT_FALSE(instruments.assignSharedInstrumentToInstrumentTrackWithUndo(keys + 100, "synth-1"));
    EXPECT_FALSE(instruments.assignSharedInstrumentToInstrumentTrackWithUndo(lead, "nobody-plays-this"));
    EXPECT_EQ(undoNames().size(), 1u) << "a failed assignment cancels its step";
    EXPECT_FALSE(projectGesture.isProjectGestureOpen());
    // A track that cannot be found is named by its number, so a label is still available for it.
    EXPECT_EQ(instruments.instrumentTrackUndoTargetLabel(4242), "MIDI TRACK 4242");
}

// Checks the three wordings side by side. The title is short, the log label adds an id where there
// is one, and the undo label spells out the kind of track or the pad's place.
TEST_F(DesktopInstrumentAndInsertCommandsTest, TargetsAndPluginsAreNamedForTitlesStepsAndTheLog)
{
    const auto keys = makeTrack(false, "Keys");
    MixerInsertTarget sendA;
    sendA.kind = MixerInsertTarget::Kind::SendA;
    const auto pad = MixerInsertTarget::pad(domain::PadTrackId { domain::GroupId { 1 }, 3 });
    struct Case
    {
        MixerInsertTarget target;
        juce::String title, log, undo;
    };
    // Track names come out in capitals. Track 999 does not exist, so its title falls back to
    // "AUDIO" while the log and undo labels show the number. Group 1 reads "GROUP A" in an undo
    // step, and pad 3 of it "GROUP A PAD 03", with the pad number filled up to two digits.
    const std::vector<Case> cases {
        { trackTarget(keys), "KEYS", "KEYS:" + juce::String(static_cast<int>(keys)), "AUDIO TRACK KEYS" },
        { trackTarget(999), "AUDIO", "AUDIO:999", "AUDIO TRACK 999" },
        { MixerInsertTarget::master(), "MASTER", "MASTER", "MASTER" },
        { sendA, "SEND A", "SEND A", "SEND A" },
        { groupTarget(1), "GROUP", "GROUP:1", "GROUP A" },
        { pad, "PAD", "PAD:pad-track-1-3", "GROUP A PAD 03" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(inserts.insertTargetTitle(c.target), c.title);
        EXPECT_EQ(inserts.insertTargetLogLabel(c.target), c.log);
        EXPECT_EQ(inserts.insertTargetUndoLabel(c.target), c.undo);
    }
    // Without a name the label starts with the identifier; once that is cleared as well, it starts
    // with "<unnamed>".
    auto unnamed = plugin("", "gain.vst3");
    EXPECT_EQ(DesktopInsertPluginCommands::externalPluginLogLabel(unnamed),
              "gain.vst3 format=VST3 manufacturer=Nolk file=/plugins/gain.vst3 id=gain.vst3");
    unnamed.identifier.clear();
    EXPECT_TRUE(DesktopInsertPluginCommands::externalPluginLogLabel(unnamed).startsWith("<unnamed> format=VST3"));
}

// Follows one internal effect through add, undo, redo, refused replaces and a real replace.
// Internal effects need no priming, so the only event is the editor being opened.
TEST_F(DesktopInstrumentAndInsertCommandsTest, AnInternalInsertIsAddedOrReplacedAndItsEditorOpened)
{
    const auto group = groupTarget(1);
    inserts.addInsertEffectAndOpenEditor(group, domain::InsertEffectType::reverb);
    ASSERT_EQ(chainOf(group).effects.size(), 1u);
    // The id is generated when the effect is added, so it is read from the chain and not assumed.
    // Redo must bring back this same id, or later edits that name the effect would miss it.
    const auto reverb = chainOf(group).effects[0].id;
    EXPECT_EQ(events, (std::vector<std::string> { "editor GROUP " + reverb }));
    EXPECT_EQ(logLines, (std::vector<juce::String> { "Nolk Studio insert load: internal choose target=GROUP:1 type=Reverb",
                                                     "Nolk Studio insert load: internal add done target=GROUP:1 effect="
                                                         + juce::String(reverb) }));
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Add REVERB insert to GROUP A" }));
    EXPECT_FALSE(projectGesture.isProjectGestureBusy()) << "restored";

    // The add is one step of its own: undo takes the insert away, redo brings it back.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(chainOf(group).effects.empty());
    ASSERT_TRUE(undo.redo());
    ASSERT_EQ(chainOf(group).effects.size(), 1u);
    EXPECT_EQ(chainOf(group).effects[0].id, reverb);
    // Empties the history so that the checks below see only steps made by the replaces.
    undo.clearHistory();

    // Refused replaces: an id not in the chain, or a type that may not be chosen.
    events.clear();
    logLines.clear();
    // A refusal comes before the first log line, so no event, log line or undo step may appear.
    // The four types in the loop are refused even though the effect to be replaced exists.
    inserts.replaceInsertEffectAndOpenEditor(group, "no-such-insert", domain::InsertEffectType::delay);
    for (const auto type : { domain::InsertEffectType::pitch, domain::InsertEffectType::pitchFree,
                             domain::InsertEffectType::timeStretch, domain::InsertEffectType::stutter })
        inserts.replaceInsertEffectAndOpenEditor(group, reverb, type);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(logLines.empty());
    EXPECT_TRUE(undoNames().empty());

    // The new effect takes the old one's place, so the chain still holds one. Its id is read back
    // from the chain because it need not be the old id.
    inserts.replaceInsertEffectAndOpenEditor(group, reverb, domain::InsertEffectType::delay);
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change REVERB insert to DELAY on GROUP A" }));
    ASSERT_EQ(chainOf(group).effects.size(), 1u);
    EXPECT_EQ(chainOf(group).effects[0].type, domain::InsertEffectType::delay);
    EXPECT_EQ(events, (std::vector<std::string> { "editor GROUP " + chainOf(group).effects[0].id }));
    EXPECT_EQ(logLines.back(), "Nolk Studio insert load: internal replace done target=GROUP:1 effect="
                                   + juce::String(chainOf(group).effects[0].id));
}

// Takes a hosted plug-in through success, a failed prime and a failed window. The chain edit and
// its undo step come first and are kept in all three cases; a later failure is only reported.
TEST_F(DesktopInstrumentAndInsertCommandsTest, AHostedInsertIsPrimedBeforeItsWindowAndStaysWhenItFails)
{
    const auto master = MixerInsertTarget::master();
    inserts.addExternalPluginAndOpenEditor(master, plugin("Test Gain", "gain.vst3"));
    ASSERT_EQ(chainOf(master).effects.size(), 1u);
    const auto gain = chainOf(master).effects[0].id;
    EXPECT_EQ(events, (std::vector<std::string> { "prime " + gain + " Test Gain", "window " + gain }));
    // While the plug-in is primed, preparation is deferred and the gesture counts as busy; both
    // have to be lowered again afterwards, as the next two checks show.
    EXPECT_EQ(flagsWhilePriming, (std::vector<bool> { true, true }));
    EXPECT_FALSE(deferPreparation);
    EXPECT_FALSE(projectGesture.isProjectGestureBusy());
    EXPECT_TRUE(logLines.back().startsWith("Nolk Studio insert load: external prime done effect=" + juce::String(gain)
                                           + " loaded=1 message=READY"));
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Add TEST GAIN insert to MASTER" }));
    undo.clearHistory();

    // A plug-in that does not prime is reported and stays in the chain; so is one whose window
    // does not open.
    events.clear();
    // When priming fails the window is not tried: the events go from "prime" directly to
    // "problem", and the new effect stays second in the chain.
    primeResult = { false, "PLUGIN COULD NOT BE LOADED" };
    inserts.addExternalPluginAndOpenEditor(master, plugin("Broken", "broken.vst3"));
    ASSERT_EQ(chainOf(master).effects.size(), 2u);
    const auto broken = chainOf(master).effects[1].id;
    EXPECT_EQ(events, (std::vector<std::string> { "prime " + broken + " Broken",
                                                  "problem " + broken + " PLUGIN COULD NOT BE LOADED" }));
    // Priming now succeeds and only the window fails, so all three events appear, with the
    // window's own message in the last.
    primeResult = { true, {} };
    windowResult = { false, "NO EDITOR" };
    events.clear();
    // The replacement lands in the broken plug-in's position, so the chain keeps its length of two
    // and the first effect is untouched.
    inserts.replaceExternalPluginAndOpenEditor(master, broken, plugin("Test Gain", "gain.vst3"));
    ASSERT_EQ(chainOf(master).effects.size(), 2u);
    const auto replaced = chainOf(master).effects[1].id;
    EXPECT_EQ(events, (std::vector<std::string> { "prime " + replaced + " Test Gain", "window " + replaced,
                                                  "problem " + replaced + " NO EDITOR" }));
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Add BROKEN insert to MASTER",
                                                         "Change BROKEN insert to TEST GAIN on MASTER" }));
    EXPECT_FALSE(deferPreparation);

    // Refused: an unknown id or an invalid plug-in; nothing logged.
    events.clear();
    logLines.clear();
    // The first call names an effect that is not in the chain; the second names a real one but
    // brings a plug-in without an identifier. The two steps from above remain the only ones in the
    // history.
    inserts.replaceExternalPluginAndOpenEditor(master, "no-such-insert", plugin("Test Gain", "gain.vst3"));
    inserts.replaceExternalPluginAndOpenEditor(master, gain, plugin("Test Gain", ""));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(undoNames().size(), 2u);
}

} // namespace
} // namespace nolk::desktop::test
