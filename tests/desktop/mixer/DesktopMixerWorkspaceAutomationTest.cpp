// The MIXER strips' automation menus: lanes made and removed as named steps, the timeline asked
// to show them, and MIDI learn targets for group, pad and track parameters.
#include "MixerWorkspaceFixture.h"

#include "domain/AutomationState.h"

#include <cmath>
#include <limits>

namespace nolk::desktop::test
{
namespace
{

using FocusKind = DesktopAutomationFocusRequest::Kind;

// Starts each test with one used pad in group 1 and one audio track, the group opened so that
// group, pad and track strips all exist.
class DesktopMixerWorkspaceAutomationTest : public MixerWorkspaceFixture
{
protected:
    void SetUp() override
    {
        auto project = projectWith({ { pad(1, 3), "Kick" } });
        project.addAudioTrack(track(7, "Vocals"));
        reopen(std::move(project));
    }

    // Tests that need a special project call this a second time. The focus callback is set after
    // opening, on the workspace that is then in use, and the recorded calls are emptied last so
    // that a test sees only its own.
    void reopen(domain::ProjectModel project)
    {
        open(std::move(project));
        workspace->onFocusAutomation = [this](DesktopAutomationFocusRequest request) { focus.push_back(request); };
        // Pad strips exist only while their group is expanded. This is a toggle, so a second call
        // for the same project would hide them again.
        workspace->toggleGroup(domain::GroupId { 1 });
        takeCalls();
    }

    // Finds the strip anew on each call. Don't keep the reference over a lane change, because that
    // rebuilds the strips and leaves it dangling.
    DesktopChannelStripComponent& strip(ChannelKind kind, const juce::String& name)
    {
        const int index = stripIndex(kind, name);
        EXPECT_GE(index, 0) << name;
        // EXPECT_GE records a failure but lets the test run on, so a missing strip's negative
        // index is raised to 0 before it is used.
        return workspace->dynamicStrip(std::max(index, 0));
    }

    // Gives null both for a pad without automation state and for a state without this lane. The
    // tests fetch the lane again after an edit rather than keep the pointer.
    const domain::AutomationLane* padLane(const std::string& id) const
    {
        const auto* state = session->automationStateForPad(pad(1, 3));
        return state != nullptr ? state->laneForParameter(id) : nullptr;
    }

    std::vector<DesktopAutomationFocusRequest> focus;
};

TEST_F(DesktopMixerWorkspaceAutomationTest, EditAutomationMakesOneNamedLaneAndShowsIt)
{
    auto mix = session->findPadTrack(pad(1, 3))->mixState();
    // A stored level other than the default shows that the new lane takes its value from the
    // channel.
    mix.levelDecibels = -6.0;
    ASSERT_TRUE(session->setPadMixState(pad(1, 3), mix));
    // Marks the strips that exist now; the count further down tells how many of them survived, so
    // 0 means that all were replaced.
    markStrips();

    strip(ChannelKind::pad, "Kick").onEditAutomation(EditKind::volume);

    // The step carries the pad's name in capitals, and one menu entry makes exactly one gesture.
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Edit automation VOLUME for PAD KICK", "finish" }));
    const auto* lane = padLane("mix.levelDecibels");
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->curve, domain::AutomationCurve::linear);
    EXPECT_TRUE(lane->enabled);
    // Two equal points, at beats 0 and 384, make a flat line at the stored -6 dB, so adding the
    // lane leaves the level as it was.
    ASSERT_EQ(lane->points.size(), 2u);
    EXPECT_DOUBLE_EQ(lane->points[0].beat, 0.0);
    EXPECT_DOUBLE_EQ(lane->points[0].value, -6.0);
    EXPECT_DOUBLE_EQ(lane->points[1].beat, 384.0);
    EXPECT_DOUBLE_EQ(lane->points[1].value, -6.0);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].kind, FocusKind::pad);
    EXPECT_EQ(focus[0].padTrackId, pad(1, 3));
    EXPECT_EQ(focus[0].groupId.value, 0) << "a pad request names only the pad";
    EXPECT_EQ(focus[0].parameterId, "mix.levelDecibels");
    EXPECT_EQ(markedStrips(), 0) << "the lane change rebuilds the strips";

    // The rebuilt strip sees the lane; the same entry again only shows it.
    auto& rebuilt = strip(ChannelKind::pad, "Kick");
    EXPECT_TRUE(rebuilt.hasAutomation(EditKind::volume));
    EXPECT_FALSE(rebuilt.hasAutomation(EditKind::pan));
    // With the lane already there no gesture opens; only a second focus request is sent, and the
    // points stay untouched.
    rebuilt.onEditAutomation(EditKind::volume);
    EXPECT_TRUE(takeCalls().empty());
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[1].parameterId, "mix.levelDecibels");
    EXPECT_DOUBLE_EQ(padLane("mix.levelDecibels")->points[0].value, -6.0);
}

TEST_F(DesktopMixerWorkspaceAutomationTest, DefaultLanesFollowTheStoredValueOfEachKind)
{
    // The values are level, pan, send A, send B, mute and solo in this order, all different, so
    // that a mix-up between two fields would show.
    domain::MixerChannelState mix { -9.0, 0.25, 0.4, 0.7, true, false };
    const struct
    {
        EditKind kind;
        const char* id;
        domain::AutomationCurve curve;
        double value;
    } cases[] = {
        { EditKind::pan, "mix.pan", domain::AutomationCurve::linear, 0.25 },
        { EditKind::volume, "mix.levelDecibels", domain::AutomationCurve::linear, -9.0 },
        { EditKind::sendA, "mix.sendA", domain::AutomationCurve::linear, 0.4 },
        { EditKind::sendB, "mix.sendB", domain::AutomationCurve::linear, 0.7 },
        { EditKind::mute, "mix.mute", domain::AutomationCurve::step, 1.0 },
        { EditKind::solo, "mix.solo", domain::AutomationCurve::step, 0.0 },
        { static_cast<EditKind>(6), "", domain::AutomationCurve::linear, 0.0 },
    };
    // Mute and solo become 1 or 0 on a step curve, as there is nothing between on and off. The
    // last case is a number outside the known kinds: it still gives two points, but an empty
    // parameter id.
    for (const auto& c : cases)
    {
        const auto lane = Workspace::defaultMixerAutomationLane(mix, c.kind);
        EXPECT_EQ(lane.parameterId, c.id);
        EXPECT_EQ(lane.curve, c.curve) << c.id;
        EXPECT_TRUE(lane.enabled) << c.id;
        ASSERT_EQ(lane.points.size(), 2u) << c.id;
        EXPECT_EQ(lane.points[0].beat, 0.0);
        EXPECT_EQ(lane.points[1].beat, 384.0);
        EXPECT_EQ(lane.points[0].value, c.value) << c.id;
        EXPECT_EQ(lane.points[1].value, c.value) << c.id;
    }
}

TEST_F(DesktopMixerWorkspaceAutomationTest, MuteOfAMutedGroupAndSoloOfAnUnsoloedTrackAreStepLanes)
{
    auto groupMix = session->findGroup(domain::GroupId { 1 })->mixState();
    // Muted beforehand, so the lane must start at 1; the track's solo below covers the 0 case.
    groupMix.muted = true;
    ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 1 }, groupMix));

    strip(ChannelKind::group, workspace->channels()[0].name).onEditAutomation(EditKind::mute);
    // The track strip is looked up only now, after the group's new lane has had its effect on the
    // strips.
    strip(ChannelKind::audioTrack, "Vocals").onEditAutomation(EditKind::solo);

    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Edit automation MUTE for GROUP A", "finish",
                                                        "begin Edit automation SOLO for AUDIO TRACK VOCALS",
                                                        "finish" }));
    const auto* mute = session->automationStateForGroup(domain::GroupId { 1 })->laneForParameter("mix.mute");
    const auto* solo = session->automationStateForAudioTrack(7)->laneForParameter("mix.solo");
    ASSERT_NE(mute, nullptr);
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(mute->curve, domain::AutomationCurve::step);
    EXPECT_EQ(mute->points.front().value, 1.0);
    EXPECT_EQ(mute->points.back().value, 1.0);
    EXPECT_EQ(solo->curve, domain::AutomationCurve::step);
    EXPECT_EQ(solo->points.front().value, 0.0);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].kind, FocusKind::group);
    EXPECT_EQ(focus[0].groupId.value, 1);
    EXPECT_EQ(focus[1].kind, FocusKind::audioTrack);
    EXPECT_EQ(focus[1].audioTrackId, 7u);
    EXPECT_EQ(focus[1].parameterId, "mix.solo");
}

TEST_F(DesktopMixerWorkspaceAutomationTest, RemoveAutomationIsOneStepEnabledOnlyWhileTheLaneExists)
{
    EXPECT_FALSE(strip(ChannelKind::audioTrack, "Vocals").hasAutomation(EditKind::pan));
    // Calls the entry although no lane exists, as the handler has to check for itself and must not
    // open an empty undo step.
    strip(ChannelKind::audioTrack, "Vocals").onRemoveAutomation(EditKind::pan);
    EXPECT_TRUE(takeCalls().empty()) << "no lane, nothing to remove";

    // The lane is put straight into the session, outside any gesture, so the only calls recorded
    // afterwards belong to the removal.
    ASSERT_TRUE(session->setAudioTrackAutomationLane(
        7, Workspace::defaultMixerAutomationLane(session->findAudioTrack(7)->mixState(), EditKind::pan)));
    EXPECT_TRUE(strip(ChannelKind::audioTrack, "Vocals").hasAutomation(EditKind::pan));
    markStrips();

    strip(ChannelKind::audioTrack, "Vocals").onRemoveAutomation(EditKind::pan);

    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Remove automation PAN for AUDIO TRACK VOCALS", "finish" }));
    // The state is used without a null check: taking away its only lane must leave the track's
    // automation state in place.
    EXPECT_EQ(session->automationStateForAudioTrack(7)->laneForParameter("mix.pan"), nullptr);
    EXPECT_TRUE(focus.empty()) << "a removal shows nothing";
    EXPECT_EQ(markedStrips(), 0);
    EXPECT_FALSE(strip(ChannelKind::audioTrack, "Vocals").hasAutomation(EditKind::pan));
}

TEST_F(DesktopMixerWorkspaceAutomationTest, ARefusedLaneCancelsItsGestureAndAnUnknownKindDoesNothing)
{
    // A pan the model would never take through its setters, loaded as it is: its lane is refused.
    auto project = projectWith({ { pad(1, 3), "Kick" } });
    const auto& old = project.groups()[0];
    auto mix = old.mixState();
    mix.pan = std::numeric_limits<double>::quiet_NaN();
    // The new group is built completely from the old one before it is assigned, so reading through
    // a reference to the same element is fine here. Afterwards that reference shows the new group.
    project.groups()[0] = domain::GroupModel(old.id(), old.groupIndex(), old.name(), old.padTracks(), mix,
                                             old.insertChain(), old.trackColour());
    project.addAudioTrack(track(7, "Vocals"));
    reopen(std::move(project));

    // The gesture opens before the lane is offered to the session, so a refusal has to cancel it;
    // finishing would leave a step that changed nothing. The timeline is not asked to show a lane
    // that was never made.
    workspace->addGroupMixerAutomation(domain::GroupId { 1 }, EditKind::pan);
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Edit automation PAN for GROUP A", "cancel" }));
    EXPECT_TRUE(focus.empty());

    const auto unknown = static_cast<EditKind>(6);
    // Holding the strip over three calls works only because none of them changes the project and
    // so nothing is rebuilt.
    for (int index = 0; index < workspace->dynamicStripCount(); ++index)
    {
        auto& each = workspace->dynamicStrip(index);
        each.onEditAutomation(unknown);
        each.onRemoveAutomation(unknown);
        each.onMapMidi(unknown);
        EXPECT_FALSE(each.hasAutomation(unknown));
    }
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(focus.empty());
    EXPECT_TRUE(learnt.empty());

    // Channels that left the project: no gesture either.
    workspace->addPadMixerAutomation(pad(9, 1), EditKind::volume);
    workspace->addAudioTrackMixerAutomation(99, EditKind::volume);
    workspace->removeGroupMixerAutomation(domain::GroupId { 40 }, EditKind::pan);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(focus.empty());
}

TEST_F(DesktopMixerWorkspaceAutomationTest, MapMidiNamesTheChannelAndTheParameter)
{
    auto project = projectWith({ { pad(1, 3), "Kick" } });
    const auto& old = project.groups()[1];
    // A name of blanks counts as no name, so the label below falls back to the group's number,
    // GROUP 2.
    project.groups()[1] = domain::GroupModel(old.id(), old.groupIndex(), "  ", old.padTracks(), old.mixState(),
                                             old.insertChain(), old.trackColour());
    project.addAudioTrack(track(7, "Vocals"));
    reopen(std::move(project));

    strip(ChannelKind::audioTrack, "Vocals").onMapMidi(EditKind::sendB);
    // Group 2 has no used pad and therefore no strip, so the request goes to the workspace
    // directly.
    workspace->requestGroupMixerMidiMap(domain::GroupId { 2 }, EditKind::pan);
    strip(ChannelKind::pad, "Kick").onMapMidi(EditKind::mute);

    // Stops the test on a wrong count, since the loop below indexes the three expected entries by
    // the size of this list.
    ASSERT_EQ(learnt.size(), 3u);
    const struct
    {
        domain::MidiMappedTargetKind kind;
        std::uint16_t groupId;
        domain::PadTrackId padId;
        std::uint64_t trackId;
        const char* parameterId;
        const char* targetLabel;
        const char* parameterLabel;
    } expected[] = {
        { domain::MidiMappedTargetKind::audioTrack, 0, {}, 7, "mix.sendB", "AUDIO TRACK VOCALS", "SEND B" },
        { domain::MidiMappedTargetKind::group, 2, {}, 0, "mix.pan", "GROUP 2", "PAN" },
        { domain::MidiMappedTargetKind::pad, 0, pad(1, 3), 0, "mix.mute", "PAD KICK", "MUTE" },
    };
    // Only the id that fits the target kind is filled in; the others must stay at their defaults,
    // so the pad request has group 0 and track 0.
    for (std::size_t i = 0; i < learnt.size(); ++i)
    {
        const auto& got = learnt[i];
        const auto& want = expected[i];
        EXPECT_EQ(got.targetKind, want.kind) << i;
        EXPECT_EQ(got.groupId.value, want.groupId) << i;
        EXPECT_EQ(got.padTrackId, want.padId) << i;
        EXPECT_EQ(got.audioTrackId, want.trackId) << i;
        EXPECT_EQ(got.parameterId, want.parameterId) << i;
        EXPECT_EQ(got.targetLabel, want.targetLabel) << i;
        EXPECT_EQ(got.parameterLabel, want.parameterLabel) << i;
    }
    EXPECT_TRUE(takeCalls().empty()) << "learning opens no undo step";
}

} // namespace
} // namespace nolk::desktop::test
