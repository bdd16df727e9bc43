// The automation view of the track area: the value/height mapping, the selector box and its
// menu, focus requests, the view toggle, and point editing through real pointer events.
#include "tests/desktop/timeline/TimelineTrackListFixture.h"

#include "domain/AutomationParameterDescriptors.h"

#include <gmock/gmock.h>

namespace
{
using namespace nolk;
using nolk::desktop::TimelineRowType;
using Area = nolk::desktop::TimelineTrackArea;
using ::testing::ElementsAre;

// The id also serves as the display name, and the toggle flag selects the boolean type, which the
// mapping reads as two halves instead of a scale.
domain::AutomationParameterDescriptor descriptor(const std::string& id, double low, double high, bool toggle = false)
{
    domain::AutomationParameterDescriptor d;
    d.parameterId = id;
    d.displayName = id;
    d.minimumValue = low;
    d.maximumValue = high;
    d.valueType = toggle ? domain::AutomationValueType::boolean : domain::AutomationValueType::continuous;
    return d;
}

// Checks the step from a height to a value on plain rectangles, with no track area built. The lane
// runs from y 100 to 200, so its 10 px margins put the top value at 110 and the bottom one at 190.
TEST(TimelineAutomationMapping, LevelCurveMarginsTogglesAndAnEmptyRange)
{
    const juce::Rectangle<int> lane(0, 100, 500, 100); // margins 10, usable 80
    const auto level = descriptor("mix.levelDecibels", -96.0, 12.0);
    // A member only for its layout; the static inverse needs none.
    struct Case
    {
        double value;
        int y;
    };
    // The level scale is curved: y 174 is 64 of the 80 usable pixels down, so 20 percent of the
    // height is left, where a straight scale from -96 to 12 would read -74.4 and not -50. The
    // value -120 lies below the range and shares the bottom pixel with -96.
    for (const auto& c : { Case { 12.0, 110 }, Case { -96.0, 190 }, Case { -50.0, 110 + 64 }, Case { -120.0, 190 } })
    {
        // The lane's top is taken off and added again, so y is simply the height given in the
        // case.
        const auto y = lane.getY() + (c.y - lane.getY());
        EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, level, y), std::clamp(c.value, -96.0, 12.0)) << c.value;
    }
    EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, level, 0), 12.0) << "above the margin reads the top";
    EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, level, 400), -96.0);

    // Margins: 4 px under 20 px, 10 px from 50 px on.
    const juce::Rectangle<int> small(0, 0, 100, 19);
    const auto unit = descriptor("x", 0.0, 1.0);
    // In a lane 19 px high the margin is 4 px, so the ends of the scale sit at y 4 and at 19 - 4 =
    // 15.
    EXPECT_DOUBLE_EQ(Area::automationValueForY(small, unit, 4), 1.0);
    EXPECT_DOUBLE_EQ(Area::automationValueForY(small, unit, 15), 0.0);

    // A toggle reads 1 in the upper half including the middle.
    const auto toggle = descriptor("t", 0.0, 1.0, true);
    EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, toggle, 150), 1.0);
    EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, toggle, 151), 0.0);
    EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, toggle, 110), 1.0);

    // Equal limits leave no span to scale over, so any height has to give that one value.
    const auto flat = descriptor("f", 2.0, 2.0);
    EXPECT_DOUBLE_EQ(Area::automationValueForY(lane, flat, 120), 2.0);
}

// The box is centred in its row: 300 + (40 - 24) / 2 = 308. Its height grows more slowly than the
// row's: 16 px of 20, 20 of 28, 24 of 40.
TEST(TimelineAutomationMapping, TheSelectorBoxOfA40PixelRowInA220PixelSidebar)
{
    EXPECT_EQ(Area::automationSelectorBounds(220, 300, 40), juce::Rectangle<int>(66, 308, 118, 24));
    EXPECT_EQ(Area::automationSelectorBounds(220, 0, 20).getHeight(), 16);
    EXPECT_EQ(Area::automationSelectorBounds(220, 0, 28).getHeight(), 20);
}

// Gives each test one audio track in automation view, with LEVEL points at beat 0 (0 dB) and beat
// 4 (-12 dB). The tests rely on this pair: index 1 is the point at beat 4 until one is inserted
// before it.
class TimelineAutomationLanesTest : public nolk::test::TimelineTrackListFixture
{
protected:
    // The order matters: the base fixture is set up first, the track and its lane exist before the
    // rows are rebuilt, and the view flag is set before the area is told of the change. The log is
    // cleared last, so a test sees only the steps it causes itself.
    void SetUp() override
    {
        TimelineTrackListFixture::SetUp();
        addAudioTracks(1, -1);
        session.renameAudioTrack(audioTracks[0], "Bass");
        setLane("mix.levelDecibels", { { 0.0, 0.0 }, { 4.0, -12.0 } });
        area->rebuildRows();
        view.automationMode = true;
        area->automationModeChanged();
        projectLog.clear();
    }

    // A failed assertion in here leaves only this helper, and the calling test carries on.
    void setLane(const std::string& id, std::vector<domain::AutomationPoint> points)
    {
        domain::AutomationLane lane;
        lane.parameterId = id;
        lane.points = std::move(points);
        ASSERT_TRUE(session.setAudioTrackAutomationLane(audioTracks[0], lane));
    }

    // Needs the track and its LEVEL lane to exist, since neither lookup is checked. The tests call
    // it again after every edit instead of holding on to an earlier result.
    const domain::AutomationLane& levelLane() const
    {
        return *session.findAudioTrack(audioTracks[0])->automationState().laneForParameter("mix.levelDecibels");
    }

    std::size_t audioRow() const { return rowIndexOf(TimelineRowType::audioTrack); }
    juce::Rectangle<int> lane() const { return rowRect(audioRow()); }
    // A beat is 96 ticks and a bar 384, so a beat is a quarter of the bar width. At 80 pixels per
    // bar, beat 4 lies 80 px right of the canvas edge, less the scroll.
    float xOfBeat(double beat) const
    {
        return static_cast<float>(area->canvasBounds().getX() + beat * 96.0 * view.pixelsPerBar / 384.0 - view.scrollX);
    }
    // Asks the area itself for the height, using the row's current rectangle and descriptor, so
    // the pointer goes where the area places the value, whatever the row height or curve.
    float yOfValue(double value) const
    {
        return static_cast<float>(area->automationYForValue(lane(), *area->automationDescriptorForTarget(
                                                                       area->automationTargetForRow(area->getRows()[audioRow()]),
                                                                       "mix.levelDecibels"),
                                                            value));
    }
};

// The active lane is remembered per row and has to survive its own removal. Adding PAN leaves
// LEVEL, the first lane, active until the menu chooses another.
TEST_F(TimelineAutomationLanesTest, TheSelectorShowsTheFirstLaneWhenTheRememberedOneVanishedAndChoosingIsNoEdit)
{
    setLane("mix.pan", { { 0.0, 0.5 } });
    const auto& row = area->getRows()[audioRow()];
    EXPECT_EQ(area->activeAutomationParameterForRow(row), "mix.levelDecibels");

    const auto box = Area::automationSelectorBounds(area->getTrackListWidth(), rowRect(audioRow()).getY(),
                                                    rowRect(audioRow()).getHeight());
    input->click(box.getCentre().toFloat());
    EXPECT_THAT(menuTexts(), ElementsAre("LEVEL", "PAN"));
    // Menu items count from 1, so 2 is PAN.
    ASSERT_TRUE(chooseItem(2));
    EXPECT_EQ(area->activeAutomationParameterForRow(area->getRows()[audioRow()]), "mix.pan");
    EXPECT_TRUE(projectLog.empty()) << "choosing a lane is no edit";

    // Removes the very lane that was chosen, so the remembered id no longer matches one and the
    // first lane takes over again.
    ASSERT_TRUE(session.removeAudioTrackAutomationLane(audioTracks[0], "mix.pan"));
    EXPECT_EQ(area->activeAutomationParameterForRow(area->getRows()[audioRow()]), "mix.levelDecibels");
}

TEST_F(TimelineAutomationLanesTest, AClickInsertsASnappedPointWithTheValueUnderThePointerAsOneStep)
{
    // A sixteenth is a quarter of a beat, so a snapped beat leaves no remainder when divided by
    // 0.25.
    arrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Sixteenth);
    const float x = xOfBeat(1.0) + 5.0f; // past beat 1 by less than half a sixteenth
    const float y = yOfValue(-50.0);
    input->click({ x, y });
    EXPECT_THAT(finishedSteps(), ElementsAre("Change automation LEVEL for AUDIO TRACK BASS"));
    const auto& points = levelLane().points;
    // The new point shows up at index 1, between beats 0 and 4, so the lane stays sorted by beat.
    // Its value is allowed 3 dB either way, because a pointer height cannot name a level exactly.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(std::fmod(points[1].beat, 0.25), 0.0);
    EXPECT_NEAR(points[1].beat, 1.0, 0.26);
    EXPECT_NEAR(points[1].value, -50.0, 3.0);
}

TEST_F(TimelineAutomationLanesTest, APressNearAPointGrabsItUnmovedItRecordsNothingAndShiftDragsAFifth)
{
    const juce::Point<float> point { xOfBeat(4.0), yOfValue(-12.0) };
    // The press lands 6 px right of the point and 6 px above it, near enough to take hold of it
    // rather than insert another. Releasing without a move opens a step and cancels it, so no undo
    // entry remains.
    input->click(point + juce::Point<float>(6.0f, -6.0f));
    EXPECT_THAT(projectLog, ElementsAre("begin Change automation LEVEL for AUDIO TRACK BASS", "cancel"));
    EXPECT_EQ(levelLane().points.size(), 2u);

    arrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::NoSnap);
    drag(point, point + juce::Point<float>(0.0f, 50.0f), juce::ModifierKeys::shiftModifier);
    const auto moved = levelLane().points[1];
    // Compared in pixels because the level scale is curved: 50 px of pointer travel with Shift
    // moves the point 50 / 5 = 10 px, which is a different number of decibels at each height.
    EXPECT_NEAR(yOfValue(moved.value), point.y + 10.0f, 1.0f);
    EXPECT_DOUBLE_EQ(moved.beat, 4.0);
}

TEST_F(TimelineAutomationLanesTest, CtrlFollowsTicksAndTheBeatStaysInsideTheSong)
{
    arrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Bar);
    const juce::Point<float> point { xOfBeat(4.0), yOfValue(-12.0) };
    // On the bar grid a beat would be a multiple of 4, so a beat that is not even whole shows that
    // Ctrl bypassed the grid.
    drag(point, point + juce::Point<float>(3.0f, 0.0f), juce::ModifierKeys::ctrlModifier);
    EXPECT_NE(std::fmod(levelLane().points[1].beat, 1.0), 0.0) << "free of the bar grid";

    const juce::Point<float> first { xOfBeat(0.0), yOfValue(0.0) };
    drag(first, { static_cast<float>(area->canvasBounds().getRight() - 2), first.y }, juce::ModifierKeys::ctrlModifier);
    double last = 0.0;
    // The dragged point may have passed its neighbour, so the largest beat is searched for instead
    // of read from a fixed index.
    for (const auto& p : levelLane().points)
        last = std::max(last, p.beat);
    EXPECT_LE(last, static_cast<double>(area->totalSongTicks()) / 96.0);
}

TEST_F(TimelineAutomationLanesTest, APointOnATakenBeatReplacesTheValueThereInsteadOfBeingLost)
{
    // A click on the snapped beat of an existing point (beat 4) but far from it in height.
    arrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Sixteenth);
    // At -40 dB the pointer is too far below the -12 dB point to grab it, so this is an insertion.
    // It snaps back 2 px to beat 4, where it replaces the value and the count stays at 2.
    input->click({ xOfBeat(4.0) + 2.0f, yOfValue(-40.0) });
    ASSERT_EQ(levelLane().points.size(), 2u);
    EXPECT_DOUBLE_EQ(levelLane().points[1].beat, 4.0);
    EXPECT_NEAR(levelLane().points[1].value, -40.0, 3.0);
    EXPECT_EQ(finishedSteps().size(), 1u);

    // The point at beat 0 dragged onto its neighbour's beat keeps the dragged value.
    const juce::Point<float> first { xOfBeat(0.0), yOfValue(0.0) };
    // Both points end on beat 4 and only one can stay: the dragged one at -30 dB wins over the -40
    // dB set by the click above.
    drag(first, { xOfBeat(4.0), yOfValue(-30.0) });
    ASSERT_EQ(levelLane().points.size(), 1u);
    EXPECT_DOUBLE_EQ(levelLane().points[0].beat, 4.0);
    EXPECT_NEAR(levelLane().points[0].value, -30.0, 3.0);
}

// Exactly one finished step is expected for the two clicks, so the first click's press must leave
// none behind. The reset changes the value from -12 to 0 dB and leaves the beat alone.
TEST_F(TimelineAutomationLanesTest, ADoubleClickResetsThePointToItsDefault)
{
    input->doubleClick({ xOfBeat(4.0), yOfValue(-12.0) });
    EXPECT_THAT(finishedSteps(), ElementsAre("Reset automation LEVEL for AUDIO TRACK BASS"));
    EXPECT_DOUBLE_EQ(levelLane().points[1].value, 0.0);
    EXPECT_DOUBLE_EQ(levelLane().points[1].beat, 4.0);
}

TEST_F(TimelineAutomationLanesTest, ARowWithoutLanesTakesNoPressAndTogglingTheViewClearsSelectionAndDrags)
{
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    input->click({ static_cast<float>(area->canvasBounds().getX() + 40), static_cast<float>(rowRect(groupRow).getCentreY()) });
    EXPECT_TRUE(projectLog.empty());
    EXPECT_FALSE(area->isAutomationPointDragActive());

    area->setTimelineSelection({ blockItem() });
    // Pressed without a release, so that the drag is still open when the view switches.
    input->press({ xOfBeat(4.0), yOfValue(-12.0) });
    ASSERT_TRUE(area->isAutomationPointDragActive());
    view.automationMode = false;
    area->automationModeChanged();
    EXPECT_FALSE(area->isAutomationPointDragActive());
    EXPECT_TRUE(area->getSelectedTimelineItems().empty());
    // The release arrives after the drag was dropped and must neither add nor remove a point.
    input->release({ xOfBeat(4.0), yOfValue(-12.0) });
    EXPECT_EQ(levelLane().points.size(), 2u);
}

TEST_F(TimelineAutomationLanesTest, FocusingAPadParameterExpandsItsGroupAndScrollsItsRowIntoView)
{
    const domain::PadTrackId pad(domain::GroupId { 1 }, 2);
    domain::AutomationLane laneOfPad;
    laneOfPad.parameterId = "mix.levelDecibels";
    laneOfPad.points = { { 0.0, 0.0 } };
    ASSERT_TRUE(session.setPadAutomationLane(pad, laneOfPad));
    // Tall rows push the pad's row out of sight.
    for (int i = 0; i < 3; ++i)
    {
        std::uint64_t track = 0;
        ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, track, domain::AudioTrackChannelMode::stereo));
    }
    // Three more tracks at triple height make the list long. The scroll of 2000 is then clamped to
    // what the rows allow, so the focus request starts from a valid position away from the top.
    area->setRowHeightScale(3.0f);
    view.scrollY = 2000;
    area->clampScrollOffsets();
    const auto before = area->getRows().size();

    EXPECT_TRUE(area->focusAutomationParameter(desktop::DesktopAutomationFocusRequest::pad(pad, "mix.levelDecibels")));
    EXPECT_GT(area->getRows().size(), before) << "the group opened";
    // The target is put together by hand from its kind and pad, and its row has bounds only if the
    // focus request really made that row part of the list.
    Area::AutomationTarget target;
    target.kind = Area::AutomationTarget::Kind::pad;
    target.padTrackId = pad;
    const auto rect = area->rowBoundsForAutomationTarget(target);
    ASSERT_TRUE(rect.has_value());
    EXPECT_GE(rect->getY(), area->canvasBounds().getY());
    EXPECT_LE(rect->getY(), area->canvasBounds().getBottom());
    // The pad was given a LEVEL lane only, so a request for its pan finds nothing to show and is
    // refused.
    EXPECT_FALSE(area->focusAutomationParameter(desktop::DesktopAutomationFocusRequest::pad(pad, "mix.pan")));
}

} // namespace
