// Which strips the MIXER page builds from the project, what they are called, and when it
// rebuilds them rather than only pushing new values in.
#include "MixerWorkspaceFixture.h"

#include "domain/AutomationLane.h"
#include "domain/MidiInstrumentSource.h"

namespace nolk::desktop::test
{
namespace
{

class DesktopMixerWorkspaceChannelsTest : public MixerWorkspaceFixture
{
};

TEST_F(DesktopMixerWorkspaceChannelsTest, OnlyGroupsWithUsedPadsAndEveryTrackGetStrips)
{
    // No content anywhere: only the output section.
    open(domain::createDefaultDesktopProject());
    EXPECT_EQ(workspace->dynamicStripCount(), 0);
    EXPECT_TRUE(workspace->channels().empty());
    EXPECT_TRUE(workspace->outputSectionComponent().isVisible());

    // A MIDI instrument counts only when its audio comes back into the pad.
    const struct
    {
        const char* what;
        int audioInput;
        int strips;
    } cases[] = { { "without audio input", -1, 0 }, { "with audio input", 0, 1 } };
    // -1 stands for no audio input and 0 is already a valid first channel, so a test for values
    // above 0 would lose the second case.
    for (const auto& c : cases)
    {
        auto project = domain::createDefaultDesktopProject();
        domain::MidiInstrumentSource midi;
        midi.midiOutputName = "Synth";
        midi.audioInputFirstChannel = c.audioInput;
        padIn(project, pad(2, 3)).setMidiInstrumentSource(midi);
        open(std::move(project));
        EXPECT_EQ(workspace->dynamicStripCount(), c.strips) << c.what;
    }

    // Groups in project order, then the tracks in project order.
    auto project = projectWith({ { pad(3, 1), "Hat" }, { pad(1, 2), "Kick" } });
    project.addAudioTrack(track(7, "Vocals"));
    project.addAudioTrack(track(4, "Bass"));
    open(std::move(project));
    EXPECT_EQ(kinds(), (std::vector { ChannelKind::group, ChannelKind::group, ChannelKind::audioTrack,
                                      ChannelKind::audioTrack }));
    EXPECT_EQ(names(), (std::vector<juce::String> { "GROUP A", "GROUP C", "Vocals", "Bass" }));
    ASSERT_EQ(workspace->dynamicStripCount(), 4);
    EXPECT_EQ(workspace->dynamicStrip(0).targetLabel(), "GROUP A");
    // Each strip but the last draws a divider; only the two ends are checked here.
    EXPECT_TRUE(workspace->dynamicStrip(0).showsDivider());
    EXPECT_FALSE(workspace->dynamicStrip(3).showsDivider());
}

TEST_F(DesktopMixerWorkspaceChannelsTest, ExpandingAGroupShowsItsUsedPadsAndItCollapsesAfterLosingThem)
{
    open(projectWith({ { pad(1, 1), "Kick" }, { pad(1, 3), "Snare" } }));
    // Selected while the group is still closed, so the selection has to be picked up when the
    // pad's strip is built later.
    ASSERT_TRUE(session->selectPadTrack(pad(1, 3)));
    ASSERT_EQ(workspace->dynamicStripCount(), 1);

    // A click on a group's name toggles it and rebuilds the row, so the strips are fetched again
    // by index below. Pad 2 is unused and gets none.
    workspace->dynamicStrip(0).onNameClicked();
    EXPECT_EQ(names(), (std::vector<juce::String> { "GROUP A", "Kick", "Snare" }));
    EXPECT_TRUE(workspace->dynamicStrip(0).isGroupExpanded());
    EXPECT_FALSE(workspace->dynamicStrip(1).isSelected());
    EXPECT_TRUE(workspace->dynamicStrip(2).isSelected());
    EXPECT_EQ(workspace->channels()[2].targetLabel, "GROUP A PAD 3");

    // Both pads emptied: the group shows no strip and is forgotten as expanded...
    ASSERT_TRUE(session->clearPadSource(pad(1, 1)));
    ASSERT_TRUE(session->clearPadSource(pad(1, 3)));
    EXPECT_EQ(workspace->dynamicStripCount(), 0);
    // ...so when a pad gets a sample again it comes back collapsed.
    ASSERT_TRUE(session->setPadSource(pad(1, 1), domain::PadSource::audioSampleSource(sample("Kick"))));
    EXPECT_EQ(names(), (std::vector<juce::String> { "GROUP A" }));
    EXPECT_FALSE(workspace->isGroupExpanded(domain::GroupId { 1 }));
}

TEST_F(DesktopMixerWorkspaceChannelsTest, NamesLabelsAndMeterIndexes)
{
    auto project = domain::createDefaultDesktopProject();
    // Pad 1 of group A is named "empty" in lower case; its sample's asset names it.
    auto& kick = padIn(project, pad(1, 1));
    // The name "empty" is treated as no name whatever its case, which is why the sample has one of
    // its own to fall back on.
    kick.setAudioSampleSource(sample("Kick 01"));
    kick.setCustomName("empty");
    // Pad 7 of group A plays a MIDI instrument without an output name.
    domain::MidiInstrumentSource midi;
    // Without an audio input the pad would count as unused and have no strip to name.
    midi.audioInputFirstChannel = 0;
    padIn(project, pad(1, 7)).setMidiInstrumentSource(midi);
    // Group C is unnamed.
    auto& groupC = project.groups()[2];
    groupC = domain::GroupModel(groupC.id(), groupC.groupIndex(), "  ", groupC.padTracks(), {}, {}, {});
    padIn(project, pad(3, 1)).setAudioSampleSource(sample("Hat"));
    project.addAudioTrack(track(5, "   "));
    open(std::move(project));
    workspace->toggleGroup(domain::GroupId { 1 });

    const auto& channels = workspace->channels();
    ASSERT_EQ(channels.size(), 5u);
    // Display names and target labels fall back differently: unnamed group 3 is shown as GROUP 3
    // but labelled GROUP C. The indexes count from 0, so pad 7 of group A has 6, and -1 marks a
    // channel without that kind of index.
    const struct
    {
        juce::String name;
        juce::String targetLabel;
        int groupIndex;
        int globalPadIndex;
    } expected[] = {
        { "GROUP A", "GROUP A", 0, -1 },
        { "Kick 01", "GROUP A PAD 1", -1, 0 },
        { "PAD 07", "GROUP A PAD 7", -1, 6 },
        { "GROUP 3", "GROUP C", 2, -1 },
        { "AUDIO 5", "AUDIO TRACK 5", -1, -1 },
    };
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        EXPECT_EQ(channels[i].name, expected[i].name) << i;
        EXPECT_EQ(channels[i].targetLabel, expected[i].targetLabel) << i;
        EXPECT_EQ(channels[i].groupIndex, expected[i].groupIndex) << i;
        EXPECT_EQ(channels[i].globalPadIndex, expected[i].globalPadIndex) << i;
        EXPECT_EQ(workspace->dynamicStrip(static_cast<int>(i)).channelName(), expected[i].name) << i;
    }

    // A pad of a group numbered 9 has no meter entry.
    const auto& group = session->getProject().groups()[0];
    // This pad is in no project; the channel is built directly to reach a group number that the
    // normal row would not contain.
    const domain::PadTrackModel strayPad(pad(9, 1), 1, "Stray", domain::PadSource::audioSampleSource(sample("x")), {});
    const auto stray = workspace->makePadChannel(group, strayPad, false);
    // The index must be checked before the meters are read, so the stray pad gets -1 and silent
    // default levels instead of another pad's.
    EXPECT_EQ(stray.globalPadIndex, -1);
    EXPECT_EQ(stray.meterLevels, audio::MixerStereoPeak {});
}

TEST_F(DesktopMixerWorkspaceChannelsTest, AFaderDragRefreshesTheSameStripsAndIsOneNamedStep)
{
    auto project = projectWith({ { pad(1, 1), "Kick" } });
    padIn(project, pad(1, 1)).setCustomName("Kick");
    open(std::move(project));
    workspace->toggleGroup(domain::GroupId { 1 });
    // Marked before the drag, so that the count afterwards shows whether the strips are still the
    // same objects.
    markStrips();
    const int kick = stripIndex(ChannelKind::pad, "Kick");
    ASSERT_GE(kick, 0);
    // This reference is held through the whole drag, which is valid only because mix edits refresh
    // the strips in place. If they rebuilt the row, the strip would be destroyed while its own
    // callback runs.
    auto& strip = workspace->dynamicStrip(kick);
    takeCalls();

    strip.onEditGestureStarted(EditKind::volume);
    // Twenty changes of half a decibel end at -10 dB, yet all of them belong to the one step
    // opened by the gesture.
    for (int i = 1; i <= 20; ++i)
        strip.onVolumeChanged(-0.5f * static_cast<float>(i));
    strip.onEditGestureEnded();

    EXPECT_EQ(markedStrips(), workspace->dynamicStripCount()) << "a mix edit rebuilt the strips";
    EXPECT_EQ(takeCalls(), (std::vector<std::string> { "begin Change VOLUME for PAD KICK", "finish" }));
    EXPECT_DOUBLE_EQ(session->findPadTrack(pad(1, 1))->mixState().levelDecibels, -10.0);
    EXPECT_FLOAT_EQ(strip.volumeDecibels(), -10.0f);

    // An insert added with no mix edit open is structural: every strip is built anew.
    ASSERT_TRUE(session->addInsertEffect(Target::pad(pad(1, 1)), domain::InsertEffectType::reverb));
    EXPECT_EQ(markedStrips(), 0);
    // Fetched again by index, because the strip reference from the drag died with the rebuild; the
    // order of the strips has not changed.
    EXPECT_EQ(workspace->dynamicStrip(kick).insertCount(), 1);
}

TEST_F(DesktopMixerWorkspaceChannelsTest, RebuildsKeepTheScrollPositionClampedToTheNewContent)
{
    std::vector<std::pair<domain::PadTrackId, std::string>> samples;
    // Twelve pads and their group make 13 strips, at 88 px each 1144 px before the room for the
    // output section is added.
    for (int p = 1; p <= 12; ++p)
        samples.push_back({ pad(1, p), "P" + std::to_string(p) });
    open(projectWith(samples));
    workspace->toggleGroup(domain::GroupId { 1 });
    ASSERT_EQ(workspace->dynamicStripCount(), 13);
    auto& viewport = workspace->stripViewport();
    // Makes sure that there is something to scroll; otherwise the position would be clamped and
    // the checks on 300 would prove nothing.
    ASSERT_GT(viewport.getViewedComponent()->getWidth(), viewport.getViewWidth());
    viewport.setViewPosition(300, 0);
    ASSERT_EQ(viewport.getViewPositionX(), 300);

    markStrips();
    // The rebuild replaces the content under the viewport, so the position has to be carried over
    // or the row would jump on each selection.
    ASSERT_TRUE(session->selectPadTrack(pad(1, 5)));
    EXPECT_EQ(markedStrips(), 0) << "a selection change is structural";
    EXPECT_EQ(viewport.getViewPositionX(), 300);
    EXPECT_TRUE(workspace->dynamicStrip(stripIndex(ChannelKind::pad, "P5")).isSelected());

    // Collapsing leaves one strip: the content is no wider than the view, so it scrolls to 0.
    workspace->toggleGroup(domain::GroupId { 1 });
    EXPECT_EQ(workspace->dynamicStripCount(), 1);
    EXPECT_EQ(viewport.getViewPositionX(), 0);
}

TEST_F(DesktopMixerWorkspaceChannelsTest, AnAutomationTickShowsAutomatedChannelsButStoredOutputs)
{
    auto project = projectWith({ { pad(1, 1), "Kick" } });
    project.addAudioTrack(track(7, "Vocals"));
    domain::MixerChannelState master;
    // Differs from both the default 0 and the lanes' -20, so the master can show -4 only by
    // keeping its stored level.
    master.levelDecibels = -4.0;
    ASSERT_TRUE(project.setMasterMixState(master));
    open(std::move(project));
    workspace->toggleGroup(domain::GroupId { 1 });
    domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    lane.enabled = true;
    // A flat lane gives -20 at any position within its 384 beats, so the check does not depend on
    // how ticks convert to beats.
    lane.points = { { 0.0, -20.0 }, { 384.0, -20.0 } };
    ASSERT_TRUE(session->setPadAutomationLane(pad(1, 1), lane));
    ASSERT_TRUE(session->setGroupAutomationLane(domain::GroupId { 1 }, lane));
    ASSERT_TRUE(session->setAudioTrackAutomationLane(7, lane));
    auto& masterStrip = workspace->outputSectionComponent().masterStripComponent();

    // Reads the strips afresh on each call, so the result holds even if a lane or tick change
    // rebuilt them.
    const auto levels = [&] {
        std::vector<float> values;
        for (int i = 0; i < workspace->dynamicStripCount(); ++i)
            values.push_back(workspace->dynamicStrip(i).volumeDecibels());
        return values;
    };
    ASSERT_EQ(workspace->dynamicStripCount(), 3);
    // Without a playback tick even an enabled lane is ignored and the stored levels show.
    EXPECT_EQ(levels(), (std::vector { 0.0f, 0.0f, 0.0f }));

    workspace->setAutomationPlaybackTick(960);
    EXPECT_EQ(levels(), (std::vector { -20.0f, -20.0f, -20.0f }));
    EXPECT_FLOAT_EQ(masterStrip.volumeDecibels(), -4.0f);

    // Taking the tick away must bring the stored levels back, which shows that the automated
    // values were only displayed and never written to the project.
    workspace->setAutomationPlaybackTick(std::nullopt);
    EXPECT_EQ(levels(), (std::vector { 0.0f, 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ(masterStrip.volumeDecibels(), -4.0f);
}

} // namespace
} // namespace nolk::desktop::test
