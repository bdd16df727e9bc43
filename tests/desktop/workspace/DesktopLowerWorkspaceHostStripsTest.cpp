// The lower workspace host's own PADS strips: session notifications refresh them, a strip edit
// reaches the controller's callbacks bundle, and a drag is not overwritten by the refresh its
// own session call causes.
#include "PadsStripFixture.h"
#include "RecordingWorkspaceHostCallbacks.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "audio/engine/MixerMeterSnapshot.h"
#include "domain/GroupModel.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::desktop::test
{
namespace
{

using EditKind = DesktopChannelStripComponent::EditKind;
using Strings = std::vector<std::string>;

// The JUCE initialiser is declared first, so it is built before the host's components and
// destroyed after them. The theme and the session also come before the host that is built from
// them. The constructor body runs once all members exist, so the recorder can hand out its bundle
// although it is declared last.
class DesktopLowerWorkspaceHostStripsTest : public ::testing::Test
{
protected:
    DesktopLowerWorkspaceHostStripsTest() { host.applyCallbacks(controller.bundle()); }

    // Group ids start at 1, so id 1 is the group that the strips call GROUP A.
    static runtime::MixerInsertTarget groupA()
    {
        runtime::MixerInsertTarget target;
        target.kind = runtime::MixerInsertTarget::Kind::Group;
        target.groupId = domain::GroupId { 1 };
        return target;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    ui::ThemeSettings theme;
    std::unique_ptr<runtime::ProjectSession> session =
        makePadsStripSession(folder, domain::createDefaultDesktopProject());
    DesktopLowerWorkspaceHost host { theme, *session };
    nolk::test::RecordingWorkspaceHostCallbacks controller;
};

TEST_F(DesktopLowerWorkspaceHostStripsTest, SessionChangesAndMeterUpdatesReachTheStrips)
{
    EXPECT_EQ(host.groupStrip().channelName(), "GROUP A");
    EXPECT_EQ(host.padStrip().targetLabel(), "GROUP A PAD 01");

    // Group 3 is GROUP C. No refresh is called by hand, so the new names can only come from the
    // session's own notification.
    ASSERT_TRUE(session->selectPadTrack(domain::PadTrackId { domain::GroupId { 3 }, 12 }));
    EXPECT_EQ(host.groupStrip().channelName(), "GROUP C");
    EXPECT_EQ(host.padStrip().targetLabel(), "GROUP C PAD 12");
    EXPECT_EQ(host.selectedGroupTargetLabel(), "GROUP C");

    // The mix state is edited as a copy and written back whole, which keeps its other values and
    // lets the session announce the change.
    auto mix = session->findGroup(domain::GroupId { 3 })->mixState();
    mix.pan = 0.5;
    mix.soloed = true;
    ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 3 }, mix));
    EXPECT_FLOAT_EQ(host.groupStrip().pan(), 0.5f);
    EXPECT_TRUE(host.groupStrip().isSoloed());

    audio::MixerMeterSnapshot snapshot;
    // The snapshot counts from zero while ids count from 1. Group 3 is therefore index 2, and its
    // pad 12 is 2 * 16 + 11 = 43.
    snapshot.groups[2] = { 0.8f, 0.4f };
    snapshot.pads[2 * 16 + 11] = { 0.3f, 0.6f };
    host.smoothMeterSnapshot(snapshot);
    // Smoothing takes over the levels, and this refresh brings them to the strips. The checks
    // expect the full peaks, so a rise from silence arrives in one step.
    host.refreshPadsMixerStrips();
    EXPECT_FLOAT_EQ(host.groupStrip().meterLeft(), 0.8f);
    EXPECT_FLOAT_EQ(host.padStrip().meterRight(), 0.6f);

    host.setPage(Page::MIXER);
    EXPECT_FALSE(host.groupStrip().isVisible());
    EXPECT_FALSE(host.padStrip().isVisible());
}

TEST_F(DesktopLowerWorkspaceHostStripsTest, ADragWhileAutomationPlaysWritesTheStoredLevelAndKeepsTheDraggedValue)
{
    // The lane is flat at -40 dB from tick 0 to 384, so tick 192 gives -40 whatever the curve, and
    // that value is easy to tell from the stored level.
    ASSERT_TRUE(session->setGroupAutomationLane(
        domain::GroupId { 1 },
        { "mix.levelDecibels", domain::AutomationCurve::linear, true, { { 0.0, -40.0 }, { 384.0, -40.0 } } }));
    host.setAutomationPlaybackTick(192);
    auto& strip = host.groupStrip();
    EXPECT_FLOAT_EQ(strip.volumeDecibels(), -40.0f);
    EXPECT_FLOAT_EQ(host.effectiveMixForGroup(*session->findGroup(domain::GroupId { 1 })).levelDecibels, -40.0);

    // The strip moves its fader itself, then reports the value.
    strip.onEditGestureStarted(EditKind::volume);
    strip.setVolumeDecibels(-3.0f);
    // Reporting the value writes it to the session, whose notification would refresh the strip in
    // the middle of the drag. At tick 192 that refresh would put the fader back to -40, so the
    // next check fails if the host does not hold it off.
    strip.onVolumeChanged(-3.0f);
    EXPECT_FLOAT_EQ(strip.volumeDecibels(), -3.0f);
    strip.onEditGestureEnded();
    // The whole drag is one undo step: one begin and one finish, however many values are reported
    // between them.
    EXPECT_EQ(controller.calls, (Strings { "onBeginProjectUndoGesture", "onFinishProjectUndoGesture" }));
    EXPECT_EQ(controller.texts, std::vector<juce::String> { "Change VOLUME for GROUP A" });
    EXPECT_DOUBLE_EQ(session->findGroup(domain::GroupId { 1 })->mixState().levelDecibels, -3.0);

    // The next refresh shows the automation again; without a tick the stored level returns.
    host.refreshPadsMixerStrips();
    EXPECT_FLOAT_EQ(strip.volumeDecibels(), -40.0f);
    // Clearing the tick is enough to update the fader; no separate refresh follows before the
    // check.
    host.setAutomationPlaybackTick(std::nullopt);
    EXPECT_FLOAT_EQ(strip.volumeDecibels(), -3.0f);
}

TEST_F(DesktopLowerWorkspaceHostStripsTest, InsertAndAutomationEditsGoThroughTheBundleAndShowAtOnce)
{
    domain::InsertEffectState reverb;
    reverb.id = "fx-1";
    reverb.type = domain::InsertEffectType::reverb;
    domain::InsertEffectChain chain;
    chain.effects = { reverb };
    ASSERT_TRUE(session->setInsertChain(groupA(), chain));
    auto& strip = host.groupStrip();
    ASSERT_EQ(strip.insertRows().size(), 1u);

    strip.onInsertBypassToggled(0);
    EXPECT_TRUE(strip.insertRows()[0].bypassed);
    strip.onAddInsertClicked();
    strip.onEditAutomation(EditKind::pan);
    // The bypass and the automation edit are each wrapped in their own undo gesture. Opening the
    // chooser changes nothing in the project yet, so it stands between them without one, and only
    // two gesture names are recorded.
    EXPECT_EQ(controller.calls, (Strings { "onBeginProjectUndoGesture", "onFinishProjectUndoGesture",
                                           "onOpenInsertChooser", "onBeginProjectUndoGesture",
                                           "onFinishProjectUndoGesture", "onFocusAutomationLane" }));
    EXPECT_EQ(controller.texts,
              (std::vector<juce::String> { "Bypass REVERB insert on GROUP A", "Edit automation PAN for GROUP A" }));
    ASSERT_EQ(controller.focusRequests.size(), 1u);
    EXPECT_EQ(controller.focusRequests[0].parameterId, "mix.pan");
    // The session started without a pan lane for this group, so the edit request itself must have
    // created it before asking for the focus.
    EXPECT_TRUE(strip.hasAutomation(EditKind::pan));
}

} // namespace
} // namespace nolk::desktop::test
