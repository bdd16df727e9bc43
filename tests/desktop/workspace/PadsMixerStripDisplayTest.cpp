// What the PADS-page strips show without any user action: the effective mix, names, labels,
// rows and meters, and a refresh that leaves alone what has not changed.
#include "PadsStripFixture.h"

#include "domain/GroupModel.h"

namespace nolk::desktop::test
{
namespace
{

using Area = DesktopChannelStripComponent::Area;

// configure() runs once here; after that a test sets the page flag, edit flag or tick that
// refresh() passes on, refreshes, and reads the strips.
class PadsMixerStripDisplayTest : public PadsStripFixture
{
protected:
    PadsMixerStripDisplayTest() { display.configure(); }

    void refresh() { display.refresh(onPadsPage, applyingStripEdit, tick); }

    // A flat lane: the parameter holds the value wherever the song is.
    static domain::AutomationLane flatLane(std::string parameterId, double value)
    {
        return { std::move(parameterId), domain::AutomationCurve::linear, true, { { 0.0, value }, { 384.0, value } } };
    }

    void setGroupLevel(int group, double decibels)
    {
        // The mix is copied, changed in one field and written back, so pan, sends and switches
        // survive. A failed ASSERT_TRUE leaves this helper but not the test that called it.
        auto mix = session->findGroup(domain::GroupId { static_cast<std::uint16_t>(group) })->mixState();
        mix.levelDecibels = decibels;
        ASSERT_TRUE(session->setGroupMixState(domain::GroupId { static_cast<std::uint16_t>(group) }, mix));
    }
};

TEST_F(PadsMixerStripDisplayTest, ConfigurationGivesEachStripItsKindAndLook)
{
    // Nothing has been refreshed yet: these settings come from configure() and are in place before
    // the first refresh.
    EXPECT_EQ(groupStrip.channelKind(), DesktopChannelStripComponent::ChannelKind::group);
    EXPECT_TRUE(groupStrip.isAddInsertEnabled());
    EXPECT_TRUE(groupStrip.showsDivider());
    EXPECT_FALSE(groupStrip.isSelected());
    EXPECT_EQ(padStrip.channelKind(), DesktopChannelStripComponent::ChannelKind::pad);
    EXPECT_TRUE(padStrip.isSelected());
    EXPECT_FALSE(padStrip.showsDivider());
    EXPECT_EQ(groupStrip.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(PadsMixerStripDisplayTest, BothStripsShowTheSelectionWithTargetsLabelsRowsAndMeters)
{
    select(pad(2, 5));
    setChain(groupTarget(2), { insert("fx-1", domain::InsertEffectType::reverb, true) });
    ASSERT_TRUE(session->renamePadTrack(pad(2, 5), "Clap"));
    // Group levels start at slot 128 and pad levels at 0 with 16 to a group, both counted from
    // zero: group 2 is 128 + 1 = 129, and pad 5 of group 2 is 1 x 16 + 4 = 20.
    meterLevels[128 + 1] = { 0.25f, 0.5f };
    meterLevels[16 + 4] = { 0.75f, 0.125f };
    refresh();

    EXPECT_TRUE(groupStrip.isVisible());
    EXPECT_EQ(groupStrip.channelName(), "GROUP B");
    EXPECT_EQ(groupStrip.targetLabel(), "GROUP B");
    EXPECT_EQ(groupStrip.getComponentID(), "GROUP B");
    EXPECT_EQ(groupStrip.insertTarget(), std::optional<Target>(groupTarget(2)));
    EXPECT_EQ(groupStrip.insertRows(),
              (std::vector<DesktopChannelStripComponent::InsertRowState> { { "Reverb", true, "fx-1" } }));
    // A bypassed insert keeps its row but does not count as active, so one row goes with a count
    // of 0.
    EXPECT_EQ(groupStrip.activeInsertCount(), 0);
    EXPECT_FLOAT_EQ(groupStrip.meterLeft(), 0.25f);
    EXPECT_FLOAT_EQ(groupStrip.meterRight(), 0.5f);

    EXPECT_EQ(padStrip.channelName(), "Clap");
    EXPECT_EQ(padStrip.targetLabel(), "GROUP B PAD 05");
    EXPECT_EQ(padStrip.insertTarget(), std::optional<Target>(Target::pad(pad(2, 5))));
    EXPECT_TRUE(padStrip.insertRows().empty());
    EXPECT_FLOAT_EQ(padStrip.meterLeft(), 0.75f);
    EXPECT_FLOAT_EQ(padStrip.meterRight(), 0.125f);
}

TEST_F(PadsMixerStripDisplayTest, AutomationShowsAtATickOrWhileTheTransportRunsAndTheStoredMixReturnsAfter)
{
    setGroupLevel(1, -6.0);
    ASSERT_TRUE(session->setGroupAutomationLane(domain::GroupId { 1 }, flatLane("mix.levelDecibels", -30.0)));
    ASSERT_TRUE(session->setPadAutomationLane(pad(1, 1), flatLane("mix.pan", -0.5)));
    const auto& group = *session->findGroup(domain::GroupId { 1 });
    const auto& padTrack = *session->findPadTrack(pad(1, 1));

    struct Case
    {
        std::optional<std::int64_t> automationTick;
        std::optional<PadsStripTransport> transport;
        std::optional<std::int64_t> tick;
    };
    // An explicit automation tick wins over the transport, so 96 beats 960, and 0 is a real tick,
    // not a missing one. Otherwise the transport's tick counts as soon as either of its flags is
    // set; with both clear there is no tick.
    const Case cases[] = {
        { std::nullopt, std::nullopt, std::nullopt },
        { std::nullopt, PadsStripTransport { false, false, 960 }, std::nullopt },
        { std::nullopt, PadsStripTransport { true, false, 960 }, 960 },
        { std::nullopt, PadsStripTransport { false, true, 480 }, 480 },
        { 96, PadsStripTransport { true, false, 960 }, 96 },
        { 0, std::nullopt, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadsMixerStripDisplay::effectiveMixTick(c.automationTick, c.transport), c.tick);

    // Without a tick the stored mix is returned; with one, the lane's value replaces the stored
    // field. The lanes are flat, so 960 could be another tick inside them.
    EXPECT_DOUBLE_EQ(display.effectiveMixForGroup(group, std::nullopt).levelDecibels, -6.0);
    EXPECT_DOUBLE_EQ(display.effectiveMixForGroup(group, 960).levelDecibels, -30.0);
    EXPECT_DOUBLE_EQ(display.effectiveMixForPad(padTrack, std::nullopt).pan, 0.0);
    EXPECT_DOUBLE_EQ(display.effectiveMixForPad(padTrack, 960).pan, -0.5);

    refresh();
    EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), -6.0f);
    tick = PadsMixerStripDisplay::effectiveMixTick(std::nullopt, PadsStripTransport { true, false, 960 });
    refresh();
    EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), -30.0f);
    EXPECT_FLOAT_EQ(padStrip.pan(), -0.5f);
    // Playback stops: the first refresh after brings the stored values back.
    tick = PadsMixerStripDisplay::effectiveMixTick(std::nullopt, PadsStripTransport { false, false, 1200 });
    refresh();
    EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), -6.0f);
    EXPECT_FLOAT_EQ(padStrip.pan(), 0.0f);
}

TEST_F(PadsMixerStripDisplayTest, OffThePadsPageBothStripsHideAndNothingElseChanges)
{
    refresh();
    setGroupLevel(1, -12.0);
    // Counted after the level has changed but before a refresh, so a repaint caused by the new -12
    // dB would show up.
    const auto groupRepaints = groupStrip.totalRepaintCount();
    const auto padRepaints = padStrip.totalRepaintCount();

    // The page decides before the edit flag does: with either flag value the strips hide, take
    // over no values and ask for no repaint.
    for (bool applying : { false, true })
    {
        onPadsPage = false;
        applyingStripEdit = applying;
        refresh();
        EXPECT_FALSE(groupStrip.isVisible());
        EXPECT_FALSE(padStrip.isVisible());
        EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), 0.0f);
        EXPECT_EQ(groupStrip.totalRepaintCount(), groupRepaints);
        EXPECT_EQ(padStrip.totalRepaintCount(), padRepaints);
    }

    onPadsPage = true;
    applyingStripEdit = false;
    refresh();
    EXPECT_TRUE(padStrip.isVisible());
    EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), -12.0f);
}

TEST_F(PadsMixerStripDisplayTest, DuringAStripEditTheStripKeepsWhatTheUserIsDragging)
{
    refresh();
    // Set on the strip alone, as a drag would, while the session goes to -20 dB. With the edit
    // flag set a refresh must not copy that over -3.5; the strip catches up once the flag is
    // clear.
    groupStrip.setVolumeDecibels(-3.5f);
    setGroupLevel(1, -20.0);
    applyingStripEdit = true;
    refresh();
    EXPECT_TRUE(groupStrip.isVisible());
    EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), -3.5f);

    applyingStripEdit = false;
    refresh();
    EXPECT_FLOAT_EQ(groupStrip.volumeDecibels(), -20.0f);
}

TEST_F(PadsMixerStripDisplayTest, ARefreshRepaintsOnlyTheAreasWhoseValuesMovedBeyondTheTolerance)
{
    setChain(groupTarget(1), { insert("fx-1", domain::InsertEffectType::delay) });
    setGroupLevel(1, -6.0);
    refresh();
    // Counts are listed by the Area value, so an entry can be indexed with the enum. Comparing
    // whole lists also catches a repaint of an area that should have been left alone.
    const auto repaintsOf = [this] {
        std::vector<int> counts;
        for (int area = 0; area < static_cast<int>(Area::count); ++area)
            counts.push_back(groupStrip.repaintCount(static_cast<Area>(area)));
        return counts;
    };
    const auto settled = repaintsOf();
    const auto rows = groupStrip.insertRows();

    // Unchanged values and an equal insert list: nothing at all.
    refresh();
    EXPECT_EQ(repaintsOf(), settled);
    // Within 0.0001 dB of the shown value: still nothing.
    setGroupLevel(1, -6.00005);
    refresh();
    EXPECT_EQ(repaintsOf(), settled);

    // Beyond it: the fader area alone.
    setGroupLevel(1, -6.5);
    refresh();
    auto expected = settled;
    // The tally is carried on through the test: this fader repaint stays included in the later
    // comparison, which adds its own areas to it.
    ++expected[static_cast<std::size_t>(Area::faderAndMeter)];
    EXPECT_EQ(repaintsOf(), expected);
    EXPECT_EQ(groupStrip.insertRows(), rows);

    // A send moved: the send controls alone; a new insert: the rows (the whole strip).
    auto mix = session->findGroup(domain::GroupId { 1 })->mixState();
    // Both changes are made before one refresh, and each area concerned goes up by one. A repaint
    // of the whole strip has its own counter and does not raise the others.
    mix.sendBLevel = 0.4;
    ASSERT_TRUE(session->setGroupMixState(domain::GroupId { 1 }, mix));
    setChain(groupTarget(1), { insert("fx-1", domain::InsertEffectType::delay), insert("fx-2", domain::InsertEffectType::comp) });
    refresh();
    ++expected[static_cast<std::size_t>(Area::sendControls)];
    ++expected[static_cast<std::size_t>(Area::whole)];
    EXPECT_EQ(repaintsOf(), expected);
    EXPECT_FLOAT_EQ(groupStrip.sendBLevel(), 0.4f);
    EXPECT_EQ(groupStrip.insertRows().size(), 2u);
}

} // namespace
} // namespace nolk::desktop::test
