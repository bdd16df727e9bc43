// What the MIXER page writes into the session for a strip's edits, and the names of the undo
// steps it opens for them.
#include "MixerWorkspaceFixture.h"

namespace nolk::desktop::test
{
namespace
{

// Drives the mixer page through the callbacks of its channel strips, then compares two results:
// what the session stores, and the log of undo-step calls that takeCalls() hands over. SetUp opens
// a project with two sample pads and one audio track and expands group 1, so the Kick pad gets a
// strip and strip 0 belongs to that group. Reading the log also empties it, so tests read it once
// after their preparation and again after the edits they check. Gestures, insert edits and renames
// open named steps, while a plain value edit opens none.
class DesktopMixerWorkspaceEditsTest : public MixerWorkspaceFixture
{
protected:
    void SetUp() override
    {
        auto project = projectWith({ { pad(1, 1), "Kick" }, { pad(2, 4), "Clap" } });
        project.addAudioTrack(track(7, "Vocals"));
        open(std::move(project));
        workspace->toggleGroup(domain::GroupId { 1 });
        takeCalls();
    }
};

// Each row sends one strip callback to a pad, a group and an audio track and compares the whole
// mix afterwards, so an edit that also resets a neighbouring field fails. Send levels are held to
// 0..1: 1.3 is stored as 1.0 and -0.2 as 0.0.
TEST_F(DesktopMixerWorkspaceEditsTest, AValueEditReplacesExactlyOneFieldOfTheStoredMix)
{
    // A pad whose every field differs from the defaults.
    domain::PadTrackMixState padMix;
    padMix.levelDecibels = -7.0;
    padMix.pan = -0.25;
    padMix.sendALevel = 0.4;
    padMix.sendBLevel = 0.6;
    padMix.muted = true;
    ASSERT_TRUE(session->setPadMixState(pad(1, 1), padMix));
    const int padStrip = stripIndex(ChannelKind::pad, "Kick");
    const int trackStrip = stripIndex(ChannelKind::audioTrack, "Vocals");
    ASSERT_GE(padStrip, 0);
    ASSERT_GE(trackStrip, 0);

    // Rows run in order on one project and their edits pile up: by the pan row send A is already
    // 1.0 and send B 0.0. The values 0.75 and -3 are exact in both float and double, so the mixes
    // can be compared for equality although the callbacks take floats.
    const struct
    {
        const char* what;
        std::function<void(DesktopChannelStripComponent&)> edit;
        std::function<void(domain::MixerChannelState&)> expected;
    } cases[] = {
        { "send A 1.3", [](auto& s) { s.onSendAChanged(1.3f); }, [](auto& m) { m.sendALevel = 1.0; } },
        { "send B -0.2", [](auto& s) { s.onSendBChanged(-0.2f); }, [](auto& m) { m.sendBLevel = 0.0; } },
        { "pan 0.75", [](auto& s) { s.onPanChanged(0.75f); }, [](auto& m) { m.pan = 0.75; } },
        { "volume -3", [](auto& s) { s.onVolumeChanged(-3.0f); }, [](auto& m) { m.levelDecibels = -3.0; } },
        { "solo", [](auto& s) { s.onSoloChanged(true); }, [](auto& m) { m.soloed = true; } },
    };
    for (const auto& c : cases)
    {
        // This has to be a copy taken before the edit; a reference into the session could show the
        // edited mix and make the comparison prove nothing.
        auto expectedPad = session->findPadTrack(pad(1, 1))->mixState();
        // A pad's mix also carries an output route, so its six channel values are repacked, in
        // this field order, into the type that the shared expected lambda changes.
        domain::MixerChannelState channel { expectedPad.levelDecibels, expectedPad.pan, expectedPad.sendALevel,
                                            expectedPad.sendBLevel, expectedPad.muted, expectedPad.soloed };
        c.expected(channel);
        c.edit(workspace->dynamicStrip(padStrip));
        const auto& stored = session->findPadTrack(pad(1, 1))->mixState();
        // The outer parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        EXPECT_EQ((domain::MixerChannelState { stored.levelDecibels, stored.pan, stored.sendALevel, stored.sendBLevel,
                                               stored.muted, stored.soloed }),
                  channel)
            << c.what;
        // The repacked state has no place for the route, so a pad edit that lost it would pass the
        // comparison above.
        EXPECT_EQ(stored.outputRoute, expectedPad.outputRoute) << c.what;

        using Read = std::function<domain::MixerChannelState()>;
        // Each entry holds a function rather than a state, so that the mix is fetched from the
        // session anew before and after the edit.
        const std::pair<int, Read> channels[] = {
            { 0, [&] { return session->findGroup(domain::GroupId { 1 })->mixState(); } },
            { trackStrip, [&] { return session->findAudioTrack(7)->mixState(); } },
        };
        for (const auto& [index, read] : channels)
        {
            auto expected = read();
            c.expected(expected);
            c.edit(workspace->dynamicStrip(index));
            EXPECT_EQ(read(), expected) << c.what << " on strip " << index;
        }
    }
    EXPECT_TRUE(takeCalls().empty()) << "value edits name no step of their own";
}

TEST_F(DesktopMixerWorkspaceEditsTest, InsertEditsAreNamedAfterTheEffectAndTheChain)
{
    setChain(Target::master(), { insert("fx-comp", domain::InsertEffectType::comp),
                                 insert("fx-delay", domain::InsertEffectType::delay) });
    setChain(groupTarget(2), { insert("fx-reverb", domain::InsertEffectType::reverb) });
    auto& output = workspace->outputSectionComponent();
    takeCalls();

    // The step is named after what the click will do to the insert's current state, so the same
    // row gives Bypass first and Enable second, and ends up active again.
    output.masterStripComponent().onInsertBypassToggled(1);
    output.masterStripComponent().onInsertBypassToggled(1);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Bypass DELAY insert on MASTER", "finish",
                                                        "begin Enable DELAY insert on MASTER", "finish" }));
    EXPECT_FALSE(session->insertChainFor(Target::master())->effects[1].bypassed);

    // A drop from group B's chain onto pad 12 of group C.
    DesktopChannelStripComponent::InsertDragPayload payload { groupTarget(2), "fx-reverb", "Reverb", 0 };
    // Positions are counted from 0 in the call and from 1 in the step name, so 0 here reads as
    // "position 1" below.
    workspace->duplicateInsertEffect(payload, Target::pad(pad(3, 12)), 0);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> {
                               "begin Duplicate REVERB insert from GROUP B to GROUP C PAD 12 at position 1", "finish" }));
    EXPECT_EQ(session->insertChainFor(Target::pad(pad(3, 12)))->effects.size(), 1u);

    // Rows outside the chain open nothing.
    output.masterStripComponent().onInsertRemoveClicked(5);
    output.masterStripComponent().onInsertBypassToggled(-1);
    // The payload is the one accepted above. What differs is the drop: position 9 lies past the
    // end of the two-insert MASTER chain.
    workspace->duplicateInsertEffect(payload, Target::master(), 9);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(DesktopMixerWorkspaceEditsTest, APlugInWithoutNamesIsRemovedUnderABlankLabel)
{
    // The model only takes such an insert as loaded, not through its checked setters.
    domain::InsertEffectState plugin = insert("fx-plugin", domain::InsertEffectType::delay);
    plugin.kind = domain::InsertEffectKind::externalPlugin;
    plugin.plugin.formatName = "VST3";
    plugin.plugin.identifier = "vst3:anonymous";
    const auto base = domain::createDefaultDesktopProject();
    domain::InsertEffectChain sendA;
    sendA.effects = { plugin };
    // The chain goes in through the constructor, as it would on loading, and lands on SEND A,
    // which is where the removal below finds it.
    domain::ProjectModel project(base.id(), base.name(), base.tempo(), base.formatVersion(),
                                 base.activePlaybackTarget(), base.masterMixState(), sendA, {}, {}, {}, {});
    project.groups() = base.groups();
    open(std::move(project));
    takeCalls();

    workspace->outputSectionComponent().sendStrip(0).onInsertRemoveClicked(0);
    // The two spaces after Remove are intended: the plug-in has a format and an identifier but no
    // name, and the empty label still keeps its place in the text.
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Remove  insert from SEND A", "finish" }));
    EXPECT_TRUE(session->insertChainFor(workspace->sendInsertTarget(0))->effects.empty());
}

// The destination is a gap in the list as it stands before the move, so three inserts have gaps 0
// to 3. Moving b from 1 to gap 2 puts it back where it was, while gap 3 puts it behind c and gives
// a, c, b. Gap 4 does not exist, and the move is dropped.
TEST_F(DesktopMixerWorkspaceEditsTest, MovesThatKeepTheOrderDoNothing)
{
    const struct
    {
        int from;
        int to;
        std::vector<std::string> order;
        bool step;
    } cases[] = {
        { 1, 2, { "a", "b", "c" }, false },
        { 1, 1, { "a", "b", "c" }, false },
        { 1, 3, { "a", "c", "b" }, true },
        { 0, 4, { "a", "b", "c" }, false },
        { 2, 0, { "c", "a", "b" }, true },
    };
    for (const auto& c : cases)
    {
        // The chain is set again for each row, since a row that reorders it would otherwise change
        // the starting order of the next.
        setChain(groupTarget(1), { insert("a", domain::InsertEffectType::comp), insert("b", domain::InsertEffectType::eqLow),
                                   insert("c", domain::InsertEffectType::limit) });
        takeCalls();
        workspace->dynamicStrip(0).onInsertMoved(c.from, c.to);
        EXPECT_EQ(chainIds(groupTarget(1)), c.order) << c.from << " to " << c.to;
        const auto steps = takeCalls();
        // A real move logs a begin and a finish; a move without effect must not leave even an
        // empty step in the undo history.
        EXPECT_EQ(steps.size(), c.step ? 2u : 0u) << c.from << " to " << c.to;
        if (c.step)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test that leaves the rest of the name open.
            EXPECT_EQ(steps.front().rfind("begin Reorder ", 0), 0u) << steps.front();
        }
    }
}

// The limit counts active inserts across chains: the group's chain uses it up, and the refusal
// shows on MASTER, whose single insert starts bypassed.
TEST_F(DesktopMixerWorkspaceEditsTest, EnablingBeyondTheActiveInsertLimitCancelsTheGesture)
{
    std::vector<domain::InsertEffectState> inserts;
    for (int i = 0; i < runtime::ProjectSession::maximumActiveInsertEffects; ++i)
        inserts.push_back(insert("on-" + std::to_string(i), domain::InsertEffectType::comp));
    setChain(groupTarget(2), inserts);
    setChain(Target::master(), { insert("off", domain::InsertEffectType::delay, true) });
    takeCalls();

    workspace->outputSectionComponent().masterStripComponent().onInsertBypassToggled(0);
    // The step is opened before the session is asked, so a refusal has to close it with cancel; a
    // finish would record a step that changed nothing.
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Enable DELAY insert on MASTER", "cancel" }));
    EXPECT_TRUE(session->insertChainFor(Target::master())->effects[0].bypassed);
}

// The typed text is trimmed first and then compared, so blanks count as no name and an unchanged
// name opens no step. The accepted row comes last because it changes the name that the first row
// relies on.
TEST_F(DesktopMixerWorkspaceEditsTest, RenamesTrimTheTextAndSkipTheShownName)
{
    const struct
    {
        const char* typed;
        std::vector<std::string> calls;
        std::string stored; // empty: unchanged
    } cases[] = {
        { "Kick", {}, "" },
        { "   ", {}, "" },
        { "  Snare  ", { "begin Rename GROUP A PAD 01", "finish" }, "Snare" },
    };
    ASSERT_GE(stripIndex(ChannelKind::pad, "Kick"), 0);
    for (const auto& c : cases)
    {
        const auto before = session->findPadTrack(pad(1, 1))->name();
        // The step names the pad by its position, GROUP A PAD 01, so its wording does not depend
        // on the old or the new name.
        workspace->renamePadChannel(pad(1, 1), c.typed);
        EXPECT_EQ(takeCalls(), c.calls) << c.typed;
        EXPECT_EQ(session->findPadTrack(pad(1, 1))->name(), c.stored.empty() ? before : c.stored) << c.typed;
    }
    // The rename rebuilt the strips, which show the new name.
    EXPECT_GE(stripIndex(ChannelKind::pad, "Snare"), 0);

    const int vocals = stripIndex(ChannelKind::audioTrack, "Vocals");
    // For a track the step carries the name from before the rename, in capitals, while the session
    // stores the trimmed new one.
    workspace->dynamicStrip(vocals).onNameCommitted(" Lead ");
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Rename AUDIO TRACK VOCALS", "finish" }));
    EXPECT_EQ(session->findAudioTrack(7)->name(), "Lead");
    EXPECT_GE(stripIndex(ChannelKind::audioTrack, "Lead"), 0);
    // The callback is left empty rather than set to do nothing. Calling an empty std::function
    // throws, so code that offers a rename must test it first.
    EXPECT_FALSE(workspace->dynamicStrip(0).onNameCommitted) << "a group strip has no rename";
}

TEST_F(DesktopMixerWorkspaceEditsTest, LabelsOfChannelsAndTargets)
{
    using W = DesktopMixerWorkspace;
    // A channel label is trimmed, put in capitals and given its kind in front unless it already
    // has one: Vocals becomes AUDIO TRACK VOCALS, but pad kick does not become PAD PAD KICK. Group
    // letters give way to numbers when the alphabet runs out, as with 27. Track id 0x1FFFFFFFF
    // shows as -1 because the label keeps the low 32 bits as a signed number. Send index 3 still
    // reads SEND B, and a missing track or insert falls back to a general word.
    const struct
    {
        juce::String label;
        juce::String expected;
    } cases[] = {
        { W::groupAutomationLabel(domain::GroupId { 27 }), "GROUP 27" },
        { W::groupAutomationLabel(domain::GroupId { 2 }), "GROUP B" },
        { W::channelTargetLabel(ChannelKind::audioTrack, "Vocals"), "AUDIO TRACK VOCALS" },
        { W::channelTargetLabel(ChannelKind::pad, "Kick"), "PAD KICK" },
        { W::channelTargetLabel(ChannelKind::pad, "pad kick"), "PAD KICK" },
        { W::channelTargetLabel(ChannelKind::audioTrack, "AUDIO 5"), "AUDIO 5" },
        { W::channelTargetLabel(ChannelKind::group, " group a "), "GROUP A" },
        { W::channelTargetLabel(ChannelKind::master, "master"), "MASTER" },
        { W::padUndoLabel(pad(1, 3)), "GROUP A PAD 03" },
        { W::padAutomationLabel(pad(1, 3)), "GROUP A PAD 3" },
        { W::audioTrackName(track(5, "   ")), "AUDIO 5" },
        { W::audioTrackName(track(0x1FFFFFFFFull, "")), "AUDIO -1" },
        { W::mixerControlUndoName(EditKind::sendB, "send a"), "Change SEND B for SEND A" },
        { W::mixerControlUndoName(static_cast<EditKind>(9), "MASTER"), "Change MIX for MASTER" },
        { workspace->insertTargetUndoLabel(trackTarget(7)), "AUDIO TRACK VOCALS" },
        { workspace->insertTargetUndoLabel(trackTarget(99)), "AUDIO TRACK" },
        { workspace->insertTargetUndoLabel(workspace->sendInsertTarget(3)), "SEND B" },
        { workspace->insertEffectUndoLabel(Target::master(), 0), "INSERT" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.label, c.expected);
}

// No value is changed between start and end, yet the step is finished, not cancelled. Pads appear
// here under their channel name, PAD KICK, unlike the position used for renames.
TEST_F(DesktopMixerWorkspaceEditsTest, StripGesturesAreNamedAfterTheControlAndTheChannel)
{
    const struct
    {
        ChannelKind kind;
        juce::String name;
        EditKind control;
        std::string step;
    } cases[] = {
        { ChannelKind::audioTrack, "Vocals", EditKind::volume, "begin Change VOLUME for AUDIO TRACK VOCALS" },
        { ChannelKind::group, "GROUP A", EditKind::mute, "begin Change MUTE for GROUP A" },
        { ChannelKind::pad, "Kick", EditKind::sendB, "begin Change SEND B for PAD KICK" },
    };
    for (const auto& c : cases)
    {
        const int index = stripIndex(c.kind, c.name);
        ASSERT_GE(index, 0) << c.name;
        auto& strip = workspace->dynamicStrip(index);
        strip.onEditGestureStarted(c.control);
        strip.onEditGestureEnded();
        EXPECT_EQ(takeCalls(), (std::vector<std::string> { c.step, "finish" }));
    }
}

TEST_F(DesktopMixerWorkspaceEditsTest, OutputStripsEditTheStoredMasterAndSends)
{
    auto& output = workspace->outputSectionComponent();
    // Between the start and the end of a gesture the value edit adds no log entry of its own; the
    // step around it is what makes the change undoable under a name.
    output.sendStrip(1).onEditGestureStarted(EditKind::pan);
    output.sendStrip(1).onPanChanged(-0.5f);
    output.sendStrip(1).onEditGestureEnded();
    output.masterStripComponent().onEditGestureStarted(EditKind::volume);
    output.masterStripComponent().onVolumeChanged(-3.0f);
    output.masterStripComponent().onEditGestureEnded();
    // Sent without a gesture, the mute is stored but leaves no trace in the log checked next.
    output.masterStripComponent().onMuteChanged(true);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Change PAN for SEND B", "finish",
                                                        "begin Change VOLUME for MASTER", "finish" }));
    EXPECT_DOUBLE_EQ(session->sendMixState(1).pan, -0.5);
    // The neighbouring send must stay centred, which shows that the index reached the right one.
    EXPECT_DOUBLE_EQ(session->sendMixState(0).pan, 0.0);
    const auto& master = session->getProject().masterMixState();
    EXPECT_DOUBLE_EQ(master.levelDecibels, -3.0);
    EXPECT_TRUE(master.muted);
    EXPECT_FLOAT_EQ(output.masterStripComponent().volumeDecibels(), -3.0f);

    // Insert windows get the chain's target and its word.
    setChain(workspace->sendInsertTarget(1), { insert("fx-eq", domain::InsertEffectType::eqMid) });
    takeCalls();
    output.sendStrip(1).onAddInsertClicked();
    output.sendStrip(1).onInsertClicked(0);
    // Nothing was put into the MASTER chain here, so row 0 does not exist and the expected list
    // has no entry for this click.
    output.masterStripComponent().onInsertChangeClicked(0);
    workspace->dynamicStrip(stripIndex(ChannelKind::audioTrack, "Vocals")).onAddInsertClicked();
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "choose SEND B 4", "edit SEND B fx-eq", "choose VOCALS 2" }));
}

TEST_F(DesktopMixerWorkspaceEditsTest, MapMidiOnTheOutputStrips)
{
    auto& output = workspace->outputSectionComponent();
    output.sendStrip(1).onMapMidi(EditKind::pan);
    output.masterStripComponent().onMapMidi(EditKind::volume);
    // Control value 8 has no mapping, and the request is dropped. Undo names treat an unknown
    // control differently and call it MIX.
    output.masterStripComponent().onMapMidi(static_cast<EditKind>(8));
    // Send index 2 is dropped too, although insert targets turn an index beyond the last send into
    // SEND B.
    workspace->requestSendMixerMidiMap(2, EditKind::pan);
    // This must stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(learnt.size(), 2u);
    EXPECT_EQ(learnt[0].targetKind, domain::MidiMappedTargetKind::sendB);
    // The number is pinned beside the name, so that reordering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(learnt[0].targetKind), 6);
    EXPECT_EQ(learnt[0].parameterId, "mix.pan");
    EXPECT_EQ(learnt[0].targetLabel, "SEND B");
    EXPECT_EQ(learnt[0].parameterLabel, "PAN");
    EXPECT_EQ(static_cast<int>(learnt[1].targetKind), 7);
    EXPECT_EQ(learnt[1].parameterId, "mix.levelDecibels");
    EXPECT_EQ(learnt[1].targetLabel, "MASTER");
    EXPECT_TRUE(takeCalls().empty()) << "MIDI learn opens no undo step";
}

} // namespace
} // namespace nolk::desktop::test
