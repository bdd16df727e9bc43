// Every PADS-page strip callback: a session edit inside one named undo gesture, or a request
// handed on to the controller.
#include "PadsStripFixture.h"

#include "desktop/workspace/PadsMixerStripControls.h"
#include "domain/GroupModel.h"

namespace nolk::desktop::test
{
namespace
{

using Strings = std::vector<std::string>;

// Writes down the strip-edit flag each time the session tells of a mixer change.
class MixerChangeWatcher final : public runtime::ProjectSession::Listener
{
public:
    // Keeps a reference to the flag, not a copy, so a notification records its value at that very
    // moment; the flag must outlive the watcher.
    explicit MixerChangeWatcher(const bool& flag) : applying(flag) {}
    void projectMixerParametersChanged(runtime::ProjectSession&) override { flags.push_back(applying); }

    const bool& applying;
    std::vector<bool> flags;
};

class PadsMixerStripEditingTest : public PadsStripFixture
{
protected:
    PadsMixerStripEditingTest()
    {
        // Tests call the strips' callbacks directly, with no mouse events; installCallbacks fills
        // them in, so it has to run before a test uses them.
        display.configure();
        editing.installCallbacks(groupStrip, padStrip);
    }

    static domain::AutomationLane flatLane(std::string parameterId, double value)
    {
        return { std::move(parameterId), domain::AutomationCurve::linear, true, { { 0.0, value }, { 384.0, value } } };
    }

    const domain::GroupModel& group(int number) const
    {
        // Group numbers count from 1. The result is dereferenced without a check, so the group has
        // to exist in the project.
        return *session->findGroup(domain::GroupId { static_cast<std::uint16_t>(number) });
    }
};

TEST_F(PadsMixerStripEditingTest, AFaderDragIsOneStepThatWritesTheStoredMixEvenWhileAutomationPlays)
{
    domain::MixerChannelState stored { -2.0, 0.25, 0.5, 0.75, false, true };
    ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 1 }, stored));
    ASSERT_TRUE(session->setGroupAutomationLane(domain::GroupId { 1 }, flatLane("mix.levelDecibels", -40.0)));
    MixerChangeWatcher watcher { applyingStripEdit };
    session->addListener(watcher);

    groupStrip.onEditGestureStarted(EditKind::volume);
    // Both values go straight into the session while the gesture is open, so the drag gives two
    // notifications but one undo step, which ends at -5.5. The lane at -40 stays as it was.
    groupStrip.onVolumeChanged(-4.0f);
    groupStrip.onVolumeChanged(-5.5f);
    groupStrip.onEditGestureEnded();
    // The watcher is a local object, so it has to leave the session's listeners before it is
    // destroyed.
    session->removeListener(watcher);

    EXPECT_EQ(takeCalls(), (Strings { "begin Change VOLUME for GROUP A", "finish" }));
    stored.levelDecibels = -5.5;
    EXPECT_EQ(group(1).mixState(), stored);
    EXPECT_EQ(*group(1).automationState().laneForParameter("mix.levelDecibels"), flatLane("mix.levelDecibels", -40.0));
    // The refresh the session's notification asks for finds the edit flag set; afterwards it is clear.
    EXPECT_EQ(watcher.flags, (std::vector<bool> { true, true }));
    EXPECT_FALSE(applyingStripEdit);
}

TEST_F(PadsMixerStripEditingTest, EachValueCallbackChangesOneFieldOfTheSelectedChannel)
{
    select(pad(3, 9));
    const domain::PadTrackMixState padStart { -1.0, 0.1, 0.2, 0.3, false, false };
    ASSERT_TRUE(session->setPadMixState(pad(3, 9), padStart));
    const domain::MixerChannelState groupStart { -7.0, -0.2, 0.6, 0.1, true, false };
    ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 3 }, groupStart));

    struct Case
    {
        std::function<void(DesktopChannelStripComponent&)> callback;
        std::function<void(domain::MixerChannelState&)> expectedChange;
    };
    // Sends are held within 0 and 1, so 1.5 is stored as 1.0 and -0.5 as 0.0; the pan and level
    // used here are in range and pass unchanged. The same callback is tried on both strips, as
    // they share one type.
    const Case cases[] = {
        { [](auto& strip) { strip.onPanChanged(-0.75f); }, [](auto& mix) { mix.pan = -0.75; } },
        { [](auto& strip) { strip.onVolumeChanged(6.0f); }, [](auto& mix) { mix.levelDecibels = 6.0; } },
        { [](auto& strip) { strip.onSendAChanged(1.5f); }, [](auto& mix) { mix.sendALevel = 1.0; } },
        { [](auto& strip) { strip.onSendBChanged(-0.5f); }, [](auto& mix) { mix.sendBLevel = 0.0; } },
        { [](auto& strip) { strip.onMuteChanged(true); }, [](auto& mix) { mix.muted = true; } },
        { [](auto& strip) { strip.onSoloChanged(true); }, [](auto& mix) { mix.soloed = true; } },
    };
    for (const auto& c : cases)
    {
        // Both channels go back to their starting mix for every case, so a field changed by an
        // earlier callback cannot hide a stray write by a later one.
        ASSERT_TRUE(session->setPadMixState(pad(3, 9), padStart));
        c.callback(padStrip);
        // A pad's mix is another type, converted to the channel form so one expectedChange serves
        // both. The output route is compared separately, against the start value, because the
        // callbacks must leave it alone.
        auto expected = padsStripChannelMix(padStart);
        c.expectedChange(expected);
        const auto& written = session->findPadTrack(pad(3, 9))->mixState();
        EXPECT_EQ(padsStripChannelMix(written), expected);
        EXPECT_EQ(written.outputRoute, padStart.outputRoute);

        ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 3 }, groupStart));
        c.callback(groupStrip);
        auto expectedGroup = groupStart;
        c.expectedChange(expectedGroup);
        EXPECT_EQ(group(3).mixState(), expectedGroup);
    }
    // Value callbacks do not open a gesture by themselves; that is left to onEditGestureStarted
    // and onEditGestureEnded.
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(PadsMixerStripEditingTest, AGestureThatChangedNothingIsCancelledAndNothingSelectedDoesNothing)
{
    // RESET of a control already at its default.
    padStrip.onEditGestureStarted(EditKind::pan);
    // The pan is already 0, so the write changes nothing and the gesture ends in a cancel, which
    // keeps an empty step out of the undo history.
    padStrip.onPanChanged(0.0f);
    padStrip.onEditGestureEnded();
    EXPECT_EQ(takeCalls(), (Strings { "begin Change PAN for GROUP A PAD 01", "cancel" }));

    // An end without a begin closes nobody's gesture.
    groupStrip.onEditGestureEnded();
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(PadsMixerStripEditingTest, BypassToggleRemoveAndReorderAreNamedAfterTheInsertAndTheTarget)
{
    setChain(groupTarget(1), { insert("fx-r", domain::InsertEffectType::reverb, true),
                               insert("fx-d", domain::InsertEffectType::delay) });
    // The step is named after the result of the toggle: the reverb starts bypassed, so the first
    // call is Enable and the second Bypass.
    groupStrip.onInsertBypassToggled(0);
    EXPECT_FALSE(session->insertChainFor(groupTarget(1))->effects[0].bypassed);
    groupStrip.onInsertBypassToggled(0);
    EXPECT_TRUE(session->insertChainFor(groupTarget(1))->effects[0].bypassed);
    groupStrip.onInsertRemoveClicked(1);
    EXPECT_EQ(chainIds(groupTarget(1)), Strings { "fx-r" });
    EXPECT_EQ(takeCalls(), (Strings { "begin Enable REVERB insert on GROUP A", "finish",
                                      "begin Bypass REVERB insert on GROUP A", "finish",
                                      "begin Remove DELAY insert from GROUP A", "finish" }));
    // One refresh for each of the three edits, so the strip's rows already match the chain without
    // a refresh by the test.
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(groupStrip.insertRows().size(), 1u);

    select(pad(1, 5));
    setChain(Target::pad(pad(1, 5)), { insert("p-d", domain::InsertEffectType::delay),
                                       insert("p-r", domain::InsertEffectType::reverb) });
    padStrip.onInsertMoved(1, 0);
    EXPECT_EQ(chainIds(Target::pad(pad(1, 5))), (Strings { "p-r", "p-d" }));
    EXPECT_EQ(takeCalls(), (Strings { "begin Reorder REVERB insert on GROUP A PAD 05", "finish" }));

    // Rows outside the chain are ignored.
    for (int row : { -1, 2 })
    {
        // The chain has two inserts: -1 lies before the first row and 2 just past the last.
        // Neither opens a gesture.
        padStrip.onInsertBypassToggled(row);
        padStrip.onInsertRemoveClicked(row);
    }
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(PadsMixerStripEditingTest, MovesThatLeaveTheOrderAsItIsRecordNothing)
{
    struct Case
    {
        int from;
        int to;
        Strings order;
    };
    // The target is a gap in the chain as it stands before the move. For a, gaps 0 and 1 both lie
    // next to it, so it stays; gap 2 lies between b and c and gives b, a, c; gap 3 is the end. Gap
    // 4, a negative gap, or a source outside rows 0 to 2 is refused.
    const Case cases[] = {
        { 0, 0, { "a", "b", "c" } },  { 0, 1, { "a", "b", "c" } },  { 2, 3, { "a", "b", "c" } },
        { 0, 3, { "b", "c", "a" } },  { 0, 2, { "b", "a", "c" } },  { 2, 0, { "c", "a", "b" } },
        { -1, 0, { "a", "b", "c" } }, { 0, -1, { "a", "b", "c" } }, { 3, 0, { "a", "b", "c" } },
        { 0, 4, { "a", "b", "c" } },
    };
    for (const auto& c : cases)
    {
        setChain(groupTarget(1), { insert("a", domain::InsertEffectType::delay), insert("b", domain::InsertEffectType::comp),
                                   insert("c", domain::InsertEffectType::limit) });
        // Empties the record so the count below covers the move alone: begin and finish make 2,
        // and an ignored move makes 0.
        takeCalls();
        groupStrip.onInsertMoved(c.from, c.to);
        EXPECT_EQ(chainIds(groupTarget(1)), c.order) << c.from << " to " << c.to;
        const bool moved = c.order != Strings { "a", "b", "c" };
        EXPECT_EQ(takeCalls().size(), moved ? 2u : 0u) << c.from << " to " << c.to;
    }
}

TEST_F(PadsMixerStripEditingTest, ADroppedCopyGoesInAtItsPositionUpToTheEndOfTheChain)
{
    setChain(Target::pad(pad(1, 1)), { insert("src", domain::InsertEffectType::reverb) });
    setChain(groupTarget(1), { insert("g-1", domain::InsertEffectType::delay) });
    const DesktopChannelStripComponent::InsertDragPayload payload { Target::pad(pad(1, 1)), "src", "Reverb", 0 };

    // The chain holds one insert, so gap 2 lies beyond its end and is ignored without a gesture;
    // position 1 equals the length and appends.
    groupStrip.onInsertDropped(payload, 2);
    groupStrip.onInsertDropped(payload, 1);
    auto ids = chainIds(groupTarget(1));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], "g-1");
    EXPECT_NE(ids[1], "src");
    // Positions in the step's name count from 1, so the index 1 is written as position 2.
    EXPECT_EQ(takeCalls(), (Strings { "begin Duplicate REVERB insert from GROUP A PAD 01 to GROUP A at position 2",
                                      "finish" }));

    // A nameless payload, and a drop back onto its own chain that the session refuses.
    auto nameless = payload;
    nameless.name = "";
    groupStrip.onInsertDropped(nameless, 0);
    // This refusal comes from the session after the gesture has begun, so it has to be cancelled.
    // The three drops below are turned away before one begins.
    padStrip.onInsertDropped(payload, 0);
    EXPECT_EQ(chainIds(Target::pad(pad(1, 1))), Strings { "src" });
    EXPECT_EQ(takeCalls(), (Strings { "begin Duplicate INSERT insert from GROUP A PAD 01 to GROUP A at position 1",
                                      "finish",
                                      "begin Duplicate REVERB insert from GROUP A PAD 01 to GROUP A PAD 01 at position 1",
                                      "cancel" }));

    auto noId = payload;
    noId.effectId.clear();
    auto negative = payload;
    negative.sourceIndex = -1;
    groupStrip.onInsertDropped(noId, 0);
    groupStrip.onInsertDropped(negative, 0);
    groupStrip.onInsertDropped(payload, -1);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(PadsMixerStripEditingTest, InsertWindowsGetTheStripsWordAndTheInsertIdOnlyInsideTheChain)
{
    setChain(Target::pad(pad(1, 1)), { insert("p-1", domain::InsertEffectType::delay) });
    padStrip.onAddInsertClicked();
    groupStrip.onAddInsertClicked();
    // Row 0 exists in the pad's chain only; rows 1 and -1 lie outside it and the group has no
    // insert to open, so of nine calls two get through.
    for (int row : { 0, 1, -1 })
    {
        padStrip.onInsertClicked(row);
        padStrip.onInsertChangeClicked(row);
        groupStrip.onInsertClicked(row);
    }
    EXPECT_EQ(takeCalls(), (Strings { "choose PAD 0", "choose GROUP 1", "edit PAD p-1", "change PAD p-1" }));
}

TEST_F(PadsMixerStripEditingTest, EditAutomationMakesAFlatLaneAtTheStoredValueOrOnlyFocusesAnExistingOne)
{
    ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 1 }, { -9.0, 0.0, 0.0, 0.0, true, false }));
    ASSERT_TRUE(session->setGroupAutomationLane(domain::GroupId { 1 }, flatLane("mix.levelDecibels", -1.0)));

    EXPECT_TRUE(groupStrip.hasAutomation(EditKind::volume));
    // The lane already exists, so the request is just passed on: no gesture opens, although the
    // stored -9 dB differs from the lane's -1 dB.
    groupStrip.onEditAutomation(EditKind::volume);
    EXPECT_EQ(takeCalls(), Strings { "focus 1 mix.levelDecibels" });

    EXPECT_FALSE(groupStrip.hasAutomation(EditKind::mute));
    groupStrip.onEditAutomation(EditKind::mute);
    padStrip.onEditAutomation(EditKind::solo);
    padStrip.onEditAutomation(EditKind::sendB);
    EXPECT_EQ(takeCalls(), (Strings { "begin Edit automation MUTE for GROUP A", "finish", "focus 1 mix.mute",
                                      "begin Edit automation SOLO for GROUP A PAD 01", "finish", "focus 2 mix.solo",
                                      "begin Edit automation SEND B for GROUP A PAD 01", "finish",
                                      "focus 2 mix.sendB" }));
    // Switches become step lanes with 1 for on and 0 for off: the group starts muted, the pad is
    // not soloed. A send gets a linear lane at its stored level, 0 here.
    const domain::AutomationLane mute { "mix.mute", domain::AutomationCurve::step, true, { { 0.0, 1.0 }, { 384.0, 1.0 } } };
    const domain::AutomationLane solo { "mix.solo", domain::AutomationCurve::step, true, { { 0.0, 0.0 }, { 384.0, 0.0 } } };
    EXPECT_EQ(*group(1).automationState().laneForParameter("mix.mute"), mute);
    const auto& padLanes = session->findPadTrack(pad(1, 1))->automationState();
    EXPECT_EQ(*padLanes.laneForParameter("mix.solo"), solo);
    EXPECT_EQ(*padLanes.laneForParameter("mix.sendB"), flatLane("mix.sendB", 0.0));
    EXPECT_TRUE(padStrip.hasAutomation(EditKind::solo));

    padStrip.onRemoveAutomation(EditKind::solo);
    // The lane is already gone, so this second call opens no gesture; the three removals leave two
    // steps.
    padStrip.onRemoveAutomation(EditKind::solo);
    groupStrip.onRemoveAutomation(EditKind::volume);
    EXPECT_EQ(takeCalls(), (Strings { "begin Remove automation SOLO for GROUP A PAD 01", "finish",
                                      "begin Remove automation VOLUME for GROUP A", "finish" }));
    EXPECT_FALSE(padStrip.hasAutomation(EditKind::solo));

    // A kind outside the six controls has no parameter: every automation request ignores it.
    const auto unknown = static_cast<EditKind>(6);
    groupStrip.onEditAutomation(unknown);
    padStrip.onRemoveAutomation(unknown);
    padStrip.onMapMidi(unknown);
    EXPECT_FALSE(padStrip.hasAutomation(unknown));
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(PadsMixerStripEditingTest, MidiMapsAddressWhicheverGroupOrPadIsCurrentWhenTheyAreUsed)
{
    padStrip.onMapMidi(EditKind::volume);
    groupStrip.onMapMidi(EditKind::sendA);
    ASSERT_EQ(learnt.size(), 2u);

    // The expected map leaves its ids at their defaults, so the comparison also shows that no
    // particular pad was written into the request. The currentPad kind does the addressing later,
    // when the map is used.
    domain::MidiMappedParameter padMap;
    padMap.targetKind = domain::MidiMappedTargetKind::currentPad;
    padMap.parameterId = "mix.levelDecibels";
    padMap.targetLabel = "PADS CURRENT PAD";
    padMap.parameterLabel = "VOLUME";
    EXPECT_EQ(learnt[0], padMap);
    EXPECT_FALSE(learnt[0].padTrackId.isValid());

    domain::MidiMappedParameter groupMap;
    groupMap.targetKind = domain::MidiMappedTargetKind::currentGroup;
    groupMap.parameterId = "mix.sendA";
    groupMap.targetLabel = "PADS CURRENT GROUP";
    groupMap.parameterLabel = "SEND A";
    EXPECT_EQ(learnt[1], groupMap);
}

} // namespace
} // namespace nolk::desktop::test
