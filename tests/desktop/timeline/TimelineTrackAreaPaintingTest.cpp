// The track area's painters, read back from pixels: the grid and its thresholds, the header band,
// block and clip widths, the labels' thresholds, muted clips, MIDI note miniatures and fades,
// the automation view's faded clips, and the area's teardown.
#include "tests/desktop/timeline/TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineWaveformTileServices.h"
#include "desktop/timeline/gestures/TimelineMoveGesture.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/AudioLane.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"

#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioMidiExtraction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace nolk::desktop
{
// The test's window into the area's painters and the gesture states they read.
struct TimelineTrackAreaPaintProbe
{
    // The area must outlive the probe: this is a plain reference, and probe() makes a fresh one
    // for each use.
    TimelineTrackArea& area;

    int tickX(juce::Rectangle<int> canvas, double tick) const { return area.tickX(canvas, tick); }
    // Position and length travel in the view and the identity in the block, so a block on the
    // stack that belongs to no arrangement is enough.
    void drawBlock(juce::Graphics& g, juce::Rectangle<int> header, std::int64_t start, std::int64_t length)
    {
        sequencer::SequenceBlock block;
        block.blockId = 1;
        block.sourceSequenceNumber = 1;
        DesktopTimelineItemView view;
        view.timelineStartTick = start;
        view.timelineLengthTicks = length;
        area.drawSequenceHeaderBlock(g, header, view, block, "", false, false);
    }
    void drawPadClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> row, std::int64_t length,
                     bool groupRow)
    {
        sequencer::PadClip clip;
        clip.clipId = 77;
        clip.timelineLengthTicks = length;
        area.drawPadClip(g, canvas, row, clip, "KICK", nullptr, groupRow, false);
    }
    void drawFades(juce::Graphics& g, juce::Rectangle<int> rect, std::int64_t fadeIn, std::int64_t fadeOut,
                   std::int64_t length)
    {
        sequencer::AudioClip clip;
        clip.fadeInTicks = fadeIn;
        clip.fadeOutTicks = fadeOut;
        area.drawAudioClipFadeVisualization(g, rect, clip, length, juce::Colours::white);
    }
    void drawGroupButton(juce::Graphics& g, juce::Rectangle<int> rect, bool expanded)
    {
        area.drawGroupDisclosureButton(g, rect, expanded);
    }
    void drawSelector(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rect)
    {
        area.drawAutomationSelector(g, row, rect);
    }
    void drawMidiNotes(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> notes,
                       const sequencer::MidiClip& clip)
    {
        area.drawMidiClipNotes(g, canvas, notes, clip, { clip.timelineStartTick, clip.timelineLengthTicks, 0 }, {},
                               juce::Colours::white);
    }
    // Takes the length apart from the clip, so a test can draw a stored clip as if it were longer
    // without editing the arrangement.
    void drawPadEvents(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rect,
                       const sequencer::PadClip& clip, std::int64_t length)
    {
        area.drawPadClipEvents(g, canvas, rect, clip, nullptr, false, { clip.timelineStartTick, length, clip.sourceStartTick });
    }
    void drawMidiClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                      const sequencer::MidiClip& clip)
    {
        area.drawMidiClip(g, canvas, row, 1, clip, false);
    }
    // Marks the group as expanded without touching the rows; rebuildRows has to follow before the
    // pad rows appear.
    void expand(domain::GroupId group) { area.expandedGroups.insert(group); }
    // Puts a single clip into a move gesture that shifts it by laneDelta lanes and 0 ticks. The
    // painters then show the preview while the arrangement keeps the clip where it was. A second
    // call starts a new gesture in place of the first.
    void moveAudioClip(std::uint64_t clipId, int laneIndex, int laneDelta)
    {
        TimelineMoveGesture::Item moved;
        moved.item.kind = desktop::TimelineItemKind::audioClip;
        moved.item.audioClipId = clipId;
        moved.laneIndex = laneIndex;
        area.startGesture(std::make_unique<TimelineMoveGesture>(area, TimelineMoveGesture::Preview { { moved }, 0, laneDelta },
                                                                TimelineMoveGesture::Limits {}, juce::Point<int> {}));
    }
    void showAutomation(const TimelineRow& row, const std::string& parameterId)
    {
        area.activeAutomationParameterIds[area.automationTargetForRow(row).key()] = parameterId;
    }
    // The true hands the job to the pool, which deletes it once it has run; the caller passes a
    // new job and must not touch it afterwards.
    void addJob(juce::ThreadPoolJob* job) { area.backgroundJobPool->addJob(job, true); }
    // Returns a share of the flag, not a view into the area, so a test can still read it after the
    // area is destroyed.
    std::shared_ptr<std::atomic<bool>> cancelFlag() const { return area.backgroundCancelFlag; }
};
} // namespace nolk::desktop

namespace
{
using namespace nolk;
using namespace nolk::test;
using Role = ui::ThemeColourRole;

// Compares channel by channel and ignores alpha. The default of 3 levels absorbs the rounding of
// blended colours; the channels are promoted to int, so a difference can go below zero without
// wrapping.
bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Columns of the row y whose pixel differs from the background: the drawn extent.
std::pair<int, int> inkColumns(const juce::Image& image, int y, juce::Colour background, int tolerance = 1)
{
    // -1 in both marks a row with no ink. Otherwise both ends are inclusive, so the width is last
    // - first + 1, and gaps between them go unnoticed.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (!near(image.getPixelAt(x, y), background, tolerance))
        {
            first = first < 0 ? x : first;
            last = x;
        }
    return { first, last };
}

// The tests look at pixels by two routes: render() paints the whole area at its own size, while
// probe() with paintOn() runs one painter on a black image, where whatever is not black is its
// ink. Expected colours are built from the theme, so they follow a change of theme.
class TimelineTrackAreaPaintingTest : public TimelineTrackAreaFixture
{
protected:
    juce::Image render()
    {
        juce::Image image(juce::Image::RGB, area->getWidth(), area->getHeight(), true);
        juce::Graphics g(image);
        area->paintEntireComponent(g, false);
        return image;
    }

    // A blank image in a known colour with the painter's output on it.
    template <typename Paint>
    juce::Image paintOn(int w, int h, Paint&& paint)
    {
        juce::Image image(juce::Image::RGB, w, h, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        paint(g);
        return image;
    }

    // Gives the colour a painter should leave when it fills with one role at some alpha over an
    // opaque role below it.
    juce::Colour over(Role role, float alpha, Role under = Role::timelineBackground)
    {
        return theme.colour(under).overlaidWith(theme.colour(role).withAlpha(alpha));
    }

    desktop::TimelineTrackAreaPaintProbe probe() { return { *area }; }
};

TEST_F(TimelineTrackAreaPaintingTest, TheTickLawPlacesTicksByZoomScrollAndBarLength)
{
    const juce::Rectangle<int> canvas(220, 42, 766, 344);
    struct Case
    {
        int pixelsPerBar;
        int scrollX;
        double tick;
        int x;
    };
    // x = canvas left + tick × px per bar / ticks per bar - scroll, rounded to the nearest pixel.
    // Without an engine a bar has 384 ticks. At 116 px tick 24 is 7.25 px in, giving 227; with 40
    // px of scroll tick 384 lands on 220 + 116 - 40 = 296. Ticks 2 and 3 at 88 px are 0.46 and
    // 0.69 px, on either side of the rounding.
    const Case withoutEngine[] = { { 88, 0, 0, 220 }, { 88, 0, 384, 308 }, { 88, 0, 96, 242 }, { 116, 0, 24, 227 },
                                   { 116, 40, 384, 296 }, { 88, 0, 2, 220 }, { 88, 0, 3, 221 } };
    for (const auto& c : withoutEngine)
    {
        view.pixelsPerBar = c.pixelsPerBar;
        view.scrollX = c.scrollX;
        EXPECT_EQ(probe().tickX(canvas, c.tick), c.x) << c.pixelsPerBar << " px, tick " << c.tick;
    }
    // 6/8: 288 ticks per bar.
    ASSERT_TRUE(engine->setSequencerSignature(6, 8));
    attachEngine();
    view.pixelsPerBar = 288;
    view.scrollX = 0;
    // At 288 px for 288 ticks a tick is one pixel. With 384 ticks per bar the same tick would land
    // on 436, so this tells whether the signature is used.
    EXPECT_EQ(probe().tickX(canvas, 288), 508);
    EXPECT_EQ(probe().tickX(canvas, 96), 316);
}

TEST_F(TimelineTrackAreaPaintingTest, GridLinesFollowTheZoomThresholds)
{
    const int left = area->canvasBounds().getX();
    const int y = 300;
    auto image = render();
    const auto background = theme.colour(Role::timelineBackground);
    const auto bar = over(Role::timelineGridMajor, 0.66f);
    for (int k = 1; k < 5; ++k)
        EXPECT_TRUE(near(image.getPixelAt(left + 88 * k, y), bar, 3)) << "bar " << k;
    // Covers the columns between the first and the second bar line, so a beat or sixteenth line
    // drawn at this zoom would be caught.
    for (int x = left + 89; x < left + 176; ++x)
        EXPECT_TRUE(near(image.getPixelAt(x, y), background, 1)) << "a line between bars at " << x;

    view.pixelsPerBar = 116;
    image = render();
    EXPECT_TRUE(near(image.getPixelAt(left + 116, y), bar, 3));
    // At 116 px a beat is 29 px. A sixteenth is 7.25 px and rounds to 7; 3 px after the bar line
    // lies between lines and stays background.
    EXPECT_TRUE(near(image.getPixelAt(left + 116 + 29, y), over(Role::timelineGridMajor, 0.36f), 3)) << "beat";
    EXPECT_TRUE(near(image.getPixelAt(left + 116 + 7, y), over(Role::timelineGridMinor, 0.22f), 3)) << "1/16";
    EXPECT_TRUE(near(image.getPixelAt(left + 116 + 3, y), background, 1));

    view.pixelsPerBar = 111;
    image = render();
    // One pixel under the limit. A beat line would fall at 111 + 27.75 = 138.75, which rounds to
    // the 139 tested here.
    EXPECT_TRUE(near(image.getPixelAt(left + 111 + 28, y), background, 1)) << "below 112 px no subdivisions";
}

TEST_F(TimelineTrackAreaPaintingTest, InSixEightBeatLinesFallOnTicks96And192)
{
    ASSERT_TRUE(engine->setSequencerSignature(6, 8));
    attachEngine();
    // One pixel per tick, as a 6/8 bar has 288 ticks, so the offsets below are ticks. The beat
    // stays a quarter of 96 ticks, three to the bar and not six; tick 48 is on no beat, so it gets
    // the fainter line.
    view.pixelsPerBar = 288;
    const int left = area->canvasBounds().getX();
    const auto image = render();
    const auto beat = over(Role::timelineGridMajor, 0.36f);
    EXPECT_TRUE(near(image.getPixelAt(left + 96, 300), beat, 3));
    EXPECT_TRUE(near(image.getPixelAt(left + 192, 300), beat, 3));
    EXPECT_TRUE(near(image.getPixelAt(left + 48, 300), over(Role::timelineGridMinor, 0.22f), 3));
    EXPECT_TRUE(near(image.getPixelAt(left + 288, 300), over(Role::timelineGridMajor, 0.66f), 3));
}

TEST_F(TimelineTrackAreaPaintingTest, WithoutAnEngineTheHeaderShowsSequencesAndNoBlocks)
{
    const auto image = render();
    const auto header = area->canvasBounds().withY(0).withHeight(42);
    const auto band = theme.colour(Role::timelineBackground)
                          .overlaidWith(theme.colour(Role::timelineRulerBackground).withAlpha(0.92f));
    int off = 0;
    for (int x = header.getX() + 2; x < header.getRight(); ++x)
        for (const int yy : { 10, 21, 30 })
        {
            const auto pixel = image.getPixelAt(x, yy);
            // Grid lines run through the band; anything else would be a block.
            if (!near(pixel, band, 3) && (x - header.getX()) % 88 != 0 && (x - header.getX()) % 88 != 1)
                ++off;
        }
    EXPECT_EQ(off, 0) << "pixels other than the band and its bar lines";
    EXPECT_TRUE(near(image.getPixelAt(header.getX() + 40, 30), band, 3));
    // "SEQUENCES" in the corner.
    int bright = 0;
    for (int x = 12; x < 120; ++x)
        for (int yy = 12; yy < 30; ++yy)
            bright += image.getPixelAt(x, yy).getBrightness() > 0.4f ? 1 : 0;
    EXPECT_GT(bright, 20);
}

TEST_F(TimelineTrackAreaPaintingTest, SequenceBlocksAreAtLeast28WideAndNeedA13PixelHeader)
{
    view.pixelsPerBar = 88;
    const juce::Rectangle<int> header(0, 0, 300, 42);
    // 20 px: 384 × 20 / 88 ticks ≈ 87.
    auto image = paintOn(300, 42, [&](juce::Graphics& g) { probe().drawBlock(g, header, 0, 87); });
    // Columns painted beyond the outline's anti-aliased edge.
    const auto [first, last] = inkColumns(image, 21, juce::Colours::black, 40);
    EXPECT_EQ(first, 0);
    // The ticks alone would give 19.9 px; the minimum widens the block to the right and leaves its
    // start at 0.
    EXPECT_EQ(last - first + 1, 28);
    image = paintOn(300, 12, [&](juce::Graphics& g) { probe().drawBlock(g, header.withHeight(12), 0, 384); });
    EXPECT_EQ(inkColumns(image, 6, juce::Colours::black).first, -1) << "a 12 px header shows no block";
}

TEST_F(TimelineTrackAreaPaintingTest, PadClipsAreAtLeast8WideAndLabelledFrom59Pixels)
{
    view.pixelsPerBar = 384; // one pixel per tick
    const juce::Rectangle<int> canvas(0, 0, 300, 40);
    const juce::Rectangle<int> row(0, 0, 300, 26);
    // 5 ticks are 5 px at this zoom, widened to the minimum of 8.
    auto image = paintOn(300, 40, [&](juce::Graphics& g) { probe().drawPadClip(g, canvas, row, 5, false); });
    auto [first, last] = inkColumns(image, 13, juce::Colours::black);
    EXPECT_EQ(last - first + 1, 8);

    // Labels show in primaryText; the fill and outline are the pad's colour.
    const auto countLabel = [&](const juce::Image& shot) {
        // Counts pixels brighter than 0.7 where the label sits, columns 7 to 49 and rows 5 to 14,
        // which keeps clear of the clip's left and top edges.
        int n = 0;
        for (int x = 7; x < 50; ++x)
            for (int y = 5; y < 15; ++y)
                n += shot.getPixelAt(x, y).getBrightness() > 0.7f ? 1 : 0;
        return n;
    };
    image = paintOn(300, 40, [&](juce::Graphics& g) { probe().drawPadClip(g, canvas, row, 58, false); });
    EXPECT_EQ(countLabel(image), 0) << "58 px: no label";
    image = paintOn(300, 40, [&](juce::Graphics& g) { probe().drawPadClip(g, canvas, row, 59, false); });
    EXPECT_GT(countLabel(image), 0) << "59 px: labelled";
    // 200 px is far past the label's limit, so it is the group flag that hides the text here. In
    // the next check the row height of 11 hides the whole clip.
    image = paintOn(300, 40, [&](juce::Graphics& g) { probe().drawPadClip(g, canvas, row, 200, true); });
    EXPECT_EQ(countLabel(image), 0) << "group rows show no label";
    image = paintOn(300, 40, [&](juce::Graphics& g) { probe().drawPadClip(g, canvas, row.withHeight(11), 200, false); });
    EXPECT_EQ(inkColumns(image, 5, juce::Colours::black).first, -1) << "rows under 12 px show no clip";
}

TEST_F(TimelineTrackAreaPaintingTest, FadesOfZeroDrawNothingAndLongFadesSpanTheClip)
{
    view.pixelsPerBar = 384;
    // The rectangle covers columns 20 to 119 and rows 10 to 39. The points read below are its
    // bottom left corner, a pixel just inside the top right one and its middle. With 1000 ticks
    // against a clip of 100, an uncut fade would have risen by only a tenth at the right edge.
    const juce::Rectangle<int> rect(20, 10, 100, 30);
    auto image = paintOn(160, 50, [&](juce::Graphics& g) { probe().drawFades(g, rect, 0, 0, 100); });
    EXPECT_EQ(inkColumns(image, 25, juce::Colours::black).first, -1);
    // A fade-in longer than the clip runs from the bottom left to the top right corner.
    image = paintOn(160, 50, [&](juce::Graphics& g) { probe().drawFades(g, rect, 1000, 0, 100); });
    EXPECT_GT(image.getPixelAt(20, 39).getBrightness(), 0.3f);
    EXPECT_GT(image.getPixelAt(118, 11).getBrightness(), 0.3f);
    EXPECT_GT(image.getPixelAt(70, 25).getBrightness(), 0.3f) << "the line crosses the middle";
}

TEST_F(TimelineTrackAreaPaintingTest, ChevronsPointDownWhenExpandedAndRightWhenCollapsed)
{
    // The lowest ink of a down chevron lies at its centre column; a right chevron's right-most
    // ink lies at its centre row.
    const juce::Rectangle<int> rect(0, 0, 40, 40);
    // Rows above the box's bottom bar only (the box spans 11..28).
    const auto ink = [](const juce::Image& image, juce::Colour box) {
        // Both comparisons are strict, so a tie keeps the first pixel met: the leftmost one on the
        // lowest row and the topmost one in the right-most column. -1 is left where nothing is
        // bright enough, which the two ASSERT_GE calls rule out.
        int bottom = -1, bottomX = -1, right = -1, rightY = -1;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getBrightness() > box.getBrightness() + 0.25f)
                {
                    if (y > bottom) { bottom = y; bottomX = x; }
                    if (x > right) { right = x; rightY = y; }
                }
        return std::array<int, 4> { bottom, bottomX, right, rightY };
    };
    const auto box = theme.colour(Role::groupSelectorBackground);
    const auto down = ink(paintOn(40, 40, [&](juce::Graphics& g) { probe().drawGroupButton(g, rect, true); }), box);
    const auto right = ink(paintOn(40, 40, [&](juce::Graphics& g) { probe().drawGroupButton(g, rect, false); }), box);
    ASSERT_GE(down[0], 0);
    ASSERT_GE(right[2], 0);
    // Down: the tip is the lowest point, in the middle; the arms end higher up.
    EXPECT_NEAR(down[1], 19, 2) << "down chevron's tip";
    EXPECT_LT(down[3], down[0]);
    // Right: the tip is the right-most point, in the middle; the arms end further left.
    EXPECT_NEAR(right[3], 19, 2) << "right chevron's tip";
    EXPECT_LT(right[1], right[2]);
}

TEST_F(TimelineTrackAreaPaintingTest, NoAutoSelectorIs118WideCentredOnItsSlotEvenWhenNarrow)
{
    desktop::TimelineRow row;
    row.type = desktop::TimelineRowType::group;
    row.groupId = domain::GroupId { 1 };
    row.height = 32;
    for (const int width : { 220, 100 })
    {
        const juce::Rectangle<int> rect(200, 0, width, 32);
        const auto image = paintOn(600, 32, [&](juce::Graphics& g) { probe().drawSelector(g, row, rect); });
        const auto [first, last] = inkColumns(image, 4, juce::Colours::black);
        EXPECT_EQ(last - first + 1, 118) << width;
        // Repeats the painter's layout. For a width of 220, b = 204 - 28 = 176 and sw = 118, so
        // the selector starts at 200 + 8 + 176 - 118 = 266. For 100, b and sw are both 56; the 118
        // px are centred on that slot and start at 208 - 31 = 177, which is 23 px left of the
        // rectangle itself.
        const int b = std::max(0, std::max(0, width - 16) - 28);
        const int sw = std::min(b, 118);
        EXPECT_EQ(first, 200 + 8 + b - sw - (118 - sw) / 2) << width;
        int text = 0;
        for (int x = first + 6; x < first + 100; ++x)
            for (int y = 8; y < 24; ++y)
                text += image.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;
        EXPECT_GT(text, 10) << "NO AUTO is written";
    }
}

TEST_F(TimelineTrackAreaPaintingTest, MidiNotesOfOneKeyLieOnTheBottomLineAndNoNotesDrawNothing)
{
    view.pixelsPerBar = 384;
    sequencer::MidiClip clip;
    clip.midiClipId = 5;
    clip.timelineLengthTicks = 200;
    const juce::Rectangle<int> canvas(0, 0, 220, 60);
    const juce::Rectangle<int> notes(0, 10, 200, 36);
    auto image = paintOn(220, 60, [&](juce::Graphics& g) { probe().drawMidiNotes(g, canvas, notes, clip); });
    EXPECT_EQ(inkColumns(image, 40, juce::Colours::black).first, -1);
    for (int y = 0; y < 60; ++y)
        ASSERT_EQ(inkColumns(image, y, juce::Colours::black).first, -1) << y;

    // Two notes on key 64, starting at ticks 0 and 100 and 40 long; at one pixel per tick they
    // cover columns 0 to 39 and 100 to 139. A single key gives no pitch range to spread over the
    // height, so both lie at the bottom.
    clip.notes = { { 1, 0, 40, 64, 100 }, { 2, 100, 40, 64, 100 } };
    image = paintOn(220, 60, [&](juce::Graphics& g) { probe().drawMidiNotes(g, canvas, notes, clip); });
    // nh = min(36 / 6, 6) = 6: rows 40..45.
    EXPECT_GT(image.getPixelAt(10, 45).getBrightness(), 0.5f);
    EXPECT_GT(image.getPixelAt(110, 40).getBrightness(), 0.5f);
    EXPECT_LT(image.getPixelAt(10, 38).getBrightness(), 0.05f);
}

TEST_F(TimelineTrackAreaPaintingTest, ALinkedClipFourBarsLongRepeatsItsOneBarPatternsEvents)
{
    attachEngine();
    const auto pattern = addPattern(0, "ONE", { 0 });
    // One bar here against the four drawn below is what makes the events repeat.
    ASSERT_TRUE(patterns().setPatternBars(pattern, 1));
    ASSERT_NE(arrangement().createDetachedPatternClips(patterns(), pattern, 0), 0u);
    const auto* clip = arrangement().getPadClipAt(0);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->contentKind, sequencer::PadClipContentKind::linkedPatternPhrase);
    // At 96 px per bar four bars end at 384 px; the image is 500 wide, so a fifth repeat at 384
    // would show.
    view.pixelsPerBar = 96;
    const juce::Rectangle<int> canvas(0, 0, 500, 40);
    // Drawn as four bars: the event at tick 0 shows at each bar start and nowhere past the clip.
    const auto image = paintOn(500, 40, [&](juce::Graphics& g) {
        probe().drawPadEvents(g, canvas, { 0, 0, 500, 20 }, *clip, 4 * 384);
    });
    // A run starts where ink follows a column without ink, so an event several pixels wide is
    // counted once, by its first column.
    std::vector<int> starts;
    bool inRun = false;
    for (int x = 0; x < 500; ++x)
    {
        const bool ink = image.getPixelAt(x, 10).getBrightness() > 0.3f;
        if (ink && !inRun)
            starts.push_back(x);
        inRun = ink;
    }
    EXPECT_EQ(starts, (std::vector<int> { 0, 96, 192, 288 }));
}

TEST_F(TimelineTrackAreaPaintingTest, GroupRowsOfExpandedGroupsShowNoClipsTheirPadRowsDo)
{
    attachEngine();
    const auto pattern = addPattern(0, "BEAT", { 0, 1 });
    ASSERT_NE(arrangement().createDetachedPatternClips(patterns(), pattern, 0), 0u);
    announce();
    probe().expand(area->getRows().front().groupId);
    area->rebuildRows();
    ASSERT_EQ(area->getRows().size(), 3u);
    const auto canvas = area->canvasBounds();
    const auto image = render();
    // Walks the rows by adding their heights from the canvas top, which matches the painted rows
    // because nothing is scrolled.
    int y = canvas.getY();
    std::vector<bool> filled;
    for (const auto& row : area->getRows())
    {
        // 60 px lies within the clip's first bar and 300 px beyond its end. Neither is a multiple
        // of 88, so no bar line is read and a difference between the two comes from the clip.
        const auto inside = image.getPixelAt(canvas.getX() + 60, y + row.height / 2 - 2);
        const auto beyond = image.getPixelAt(canvas.getX() + 300, y + row.height / 2 - 2);
        filled.push_back(!near(inside, beyond, 2));
        y += row.height;
    }
    EXPECT_EQ(filled, (std::vector<bool> { false, true, true }));
}

TEST_F(TimelineTrackAreaPaintingTest, AMutedMidiClipReadsMidiMute)
{
    view.pixelsPerBar = 384;
    sequencer::MidiClip clip;
    clip.midiClipId = 3;
    clip.timelineLengthTicks = 200;
    const juce::Rectangle<int> canvas(0, 0, 220, 44);
    // Measures the label by its right-most bright column, as its text can't be read back from
    // pixels. Both states go through the same clip, so the mute is the one difference between the
    // images.
    const auto labelWidth = [&](bool muted) {
        clip.muted = muted;
        const auto image = paintOn(220, 44, [&](juce::Graphics& g) { probe().drawMidiClip(g, canvas, { 0, 0, 220, 44 }, clip); });
        int last = -1;
        for (int x = 8; x < 190; ++x)
            for (int yy = 6; yy < 15; ++yy)
                if (image.getPixelAt(x, yy).getBrightness() > 0.3f)
                    last = x;
        return last;
    };
    const int plain = labelWidth(false);
    const int muted = labelWidth(true);
    EXPECT_GT(plain, 10) << "MIDI";
    EXPECT_GT(muted, plain + 20) << "MIDI MUTE is longer";
}

// Two stereo audio tracks with their lanes; a one-bar clip on the first one.
class TimelineTrackAreaAudioPaintingTest : public TimelineTrackAreaPaintingTest
{
protected:
    void SetUp() override
    {
        TimelineTrackAreaPaintingTest::SetUp();
        attachEngine();
        for (auto* id : { &first, &second })
            ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, *id, domain::AudioTrackChannelMode::stereo));
        // The clip below refers to asset 1, so its metadata is registered beforehand. 48000
        // samples at 48000 Hz make one second of source.
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = 1;
        metadata.sourceLengthSamples = 48000;
        metadata.sourceSampleRate = 48000.0;
        metadata.numChannels = 2;
        ASSERT_TRUE(arrangement().registerAudioAssetMetadata(metadata));
        // The lane is found by its output route, which holds the track's id; the lane has an id of
        // its own, and that is what createAudioClip takes.
        std::uint64_t lane = 0;
        for (int index = 0; index < arrangement().getAudioLaneCount(); ++index)
            if (arrangement().getAudioLaneAt(index)->outputRouteId == first)
                lane = arrangement().getAudioLaneAt(index)->audioLaneId;
        // Starts at tick 0 and lasts 384 ticks, one bar, so it is 88 px wide and the column at 40
        // lies inside it.
        clip = arrangement().createAudioClip(lane, 1, 0, 384, 0, 48000);
        ASSERT_NE(clip, 0u);
        announce();
        area->rebuildRows();
        ASSERT_EQ(area->getRows().size(), 2u);
    }

    // Whether row i shows clip fill at x (canvas-relative) compared with the same row further right.
    bool clipShownOnRow(const juce::Image& image, std::size_t row, int x = 40)
    {
        const auto canvas = area->canvasBounds();
        const auto bounds = desktop::timelineRowBounds(canvas, area->getRows(), view.scrollY, row);
        const int y = bounds.getY() + 8;
        return !near(image.getPixelAt(canvas.getX() + x, y), image.getPixelAt(canvas.getX() + 300, y), 2);
    }

    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t clip = 0;
};

TEST_F(TimelineTrackAreaAudioPaintingTest, AClipDraggedOneLaneDownShowsOnTheNextLaneAndPastTheLastItStays)
{
    auto image = render();
    EXPECT_TRUE(clipShownOnRow(image, 0));
    EXPECT_FALSE(clipShownOnRow(image, 1));
    // The two lanes have the indices 0 and 1. A shift by 1 lands on the second; a shift by 2 asks
    // for index 2, which neither lane has, so the clip is painted on its own row.
    probe().moveAudioClip(clip, 0, 1);
    image = render();
    EXPECT_FALSE(clipShownOnRow(image, 0)) << "hidden on its own lane";
    EXPECT_TRUE(clipShownOnRow(image, 1)) << "shown on the next lane";
    probe().moveAudioClip(clip, 0, 2);
    image = render();
    EXPECT_TRUE(clipShownOnRow(image, 0)) << "past the last lane it stays";
    EXPECT_FALSE(clipShownOnRow(image, 1));
}

TEST_F(TimelineTrackAreaAudioPaintingTest, AMutedClipIsVeiledAndCarriesAnMBadge)
{
    const auto canvas = area->canvasBounds();
    const auto row = desktop::timelineRowBounds(canvas, area->getRows(), view.scrollY, 0);
    // The clip spans 88 px from the canvas left, row top + 4 to row bottom - 4; the badge box
    // sits 18 px from its right edge, 3 below its top.
    const juce::Point<int> badge(canvas.getX() + 88 - 16, row.getY() + 4 + 13);
    const juce::Point<int> body(canvas.getX() + 30, row.getY() + row.getHeight() / 2);
    auto image = render();
    const auto plainBody = image.getPixelAt(body.x, body.y);
    const auto plainBadge = image.getPixelAt(badge.x, badge.y);
    ASSERT_TRUE(arrangement().setAudioClipMuted(clip, true));
    announce();
    image = render();
    const auto background = theme.colour(Role::timelineBackground);
    // The muted body: paler fill under a 0.36 veil, nearer the background than before.
    const auto distance = [&](juce::Colour c) {
        return std::abs(c.getRed() - background.getRed()) + std::abs(c.getGreen() - background.getGreen())
               + std::abs(c.getBlue() - background.getBlue());
    };
    EXPECT_LT(distance(image.getPixelAt(body.x, body.y)), distance(plainBody) / 2);
    // The badge box is the background at 0.88 over the clip: close to the background.
    EXPECT_LE(distance(image.getPixelAt(badge.x, badge.y)), 6);
    // Without the badge this point shows the clip's fill. That has to differ from the background,
    // or the check above would pass with no badge at all.
    EXPECT_GT(distance(plainBadge), 6);
    int bright = 0;
    for (int x = badge.x - 2; x < badge.x + 12; ++x)
        for (int y = badge.y - 10; y < badge.y + 3; ++y)
            bright += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(bright, 8) << "the M and the badge's outline";
}

TEST_F(TimelineTrackAreaAudioPaintingTest, AutomationLanesDrawAtFullOpacityAboveTheFadedClips)
{
    domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    // Both points have the value 0.0, so the curve is a flat line, and it reaches past the 300 px
    // column read below.
    lane.points = { { 0.0, 0.0 }, { 16.0, 0.0 } };
    ASSERT_TRUE(session.setAudioTrackAutomationLane(first, lane));
    const auto& row = area->getRows().front();
    probe().showAutomation(row, "mix.levelDecibels");
    view.automationMode = true;
    const auto image = render();

    const auto canvas = area->canvasBounds();
    const auto rowRect = desktop::timelineRowBounds(canvas, area->getRows(), view.scrollY, 0);
    const auto descriptor = area->automationDescriptorForTarget(area->automationTargetForRow(row), "mix.levelDecibels");
    ASSERT_TRUE(descriptor.has_value());
    const int y = area->automationYForValue(rowRect, *descriptor, 0.0);
    // The lane's fill (accent at 0.08) where no clip lies, and the curve in full accent.
    const auto accent = theme.colour(Role::accent);
    EXPECT_TRUE(near(image.getPixelAt(canvas.getX() + 300, rowRect.getBottom() - 3),
                     theme.colour(Role::timelineBackground).overlaidWith(accent.withAlpha(0.08f)), 3));
    // The 1.6 px stroke centred on the row's top edge covers it by 0.8: at least 0.7 of the
    // accent's contrast to the background (a quarter-opacity curve would give at most 0.25).
    const auto curve = image.getPixelAt(canvas.getX() + 300, y);
    const auto background = theme.colour(Role::timelineBackground);
    EXPECT_GE(curve.getGreen() - background.getGreen(), 0.7 * (accent.getGreen() - background.getGreen()))
        << "curve pixel " << curve.toDisplayString(false).toStdString();
    // Over the faded clip the curve is just as strong.
    EXPECT_TRUE(near(image.getPixelAt(canvas.getX() + 40, y), curve, 12));
    // The second row has no lane: no fill.
    const auto second = desktop::timelineRowBounds(canvas, area->getRows(), view.scrollY, 1);
    // A tolerance of 0 asks just that the pixel is not exactly the fill colour, since a fill at
    // 0.08 is close to the plain background.
    EXPECT_FALSE(near(image.getPixelAt(canvas.getX() + 300, second.getY() + 10),
                      theme.colour(Role::timelineBackground).overlaidWith(accent.withAlpha(0.08f)), 0));
}

TEST_F(TimelineTrackAreaPaintingTest, PadAndMidiClipsFadeToAQuarterInAutomationView)
{
    attachEngine();
    const auto pattern = addPattern(0, "BEAT", { 0 });
    ASSERT_NE(arrangement().createDetachedPatternClips(patterns(), pattern, 0), 0u);
    announce();
    area->rebuildRows();
    ASSERT_FALSE(area->getRows().empty());
    const auto canvas = area->canvasBounds();
    // The group row's clip fill, away from grid lines, events and outline.
    const juce::Point<int> inside(canvas.getX() + 60, canvas.getY() + 6);
    const juce::Point<int> outside(canvas.getX() + 300, canvas.getY() + 6);
    auto image = render();
    const auto normal = image.getPixelAt(inside.x, inside.y);
    const auto background = image.getPixelAt(outside.x, outside.y);
    view.automationMode = true;
    image = render();
    const auto faded = image.getPixelAt(inside.x, inside.y);
    ASSERT_EQ(image.getPixelAt(outside.x, outside.y), background);
    // The fill's difference to the background shrinks to a quarter (within rounding).
    const float full = static_cast<float>(normal.getGreen() - background.getGreen());
    const float quarter = static_cast<float>(faded.getGreen() - background.getGreen());
    // With a difference over 8, an unfaded clip would miss the quarter by more than 6, well
    // outside the 2.5 allowed for rounding.
    ASSERT_GT(std::abs(full), 8.0f);
    EXPECT_NEAR(quarter, full * 0.25f, 2.5f);
}

// A job standing in for an extraction: it runs until the cancel flag rises.
class CancelWatchingJob final : public juce::ThreadPoolJob
{
public:
    CancelWatchingJob(std::shared_ptr<std::atomic<bool>> flagToWatch, std::atomic<bool>& startedFlag,
                      std::atomic<bool>& finishedFlag)
        : juce::ThreadPoolJob("extraction"), flag(std::move(flagToWatch)), started(startedFlag), finished(finishedFlag)
    {
    }
    // The job does not look at shouldExit, so the pool's own request to stop has no effect on it;
    // the shared flag is what ends it.
    JobStatus runJob() override
    {
        started = true;
        // The analysis loop: a block at a time, the flag read between blocks.
        while (!flag->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Goes on for 150 ms after the flag, like an analysis finishing its block, so the job's
        // end comes later than the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Set last, because the test may return once it sees this, and the referenced flags go
        // with it.
        finished = true;
        return jobHasFinished;
    }

private:
    // A share of the flag, since the loop may read it after the area has released its own.
    std::shared_ptr<std::atomic<bool>> flag;
    std::atomic<bool>& started;
    std::atomic<bool>& finished;
};

// Stands in for the renderer and notes just the calls whose order matters at teardown: the
// callback being set or emptied, and the shutdown. The others do nothing, apart from the epoch,
// which grows by one with each request.
class RecordingRenderService final : public desktop::TimelineWaveformTileRenderOperations
{
public:
    explicit RecordingRenderService(std::vector<std::string>& logToUse) : log(logToUse) {}
    void cancelAsset(const std::string&) override {}
    void cancelAll() override {}
    std::uint64_t nextViewportEpoch() override { return ++epoch; }
    void setRenderGeneration(std::uint64_t) override {}
    void setCompletionCallback(CompletionCallback callback) override
    {
        log.push_back(callback ? "callback" : "empty callback");
    }
    void shutdown() override { log.push_back("shutdown"); }

private:
    std::vector<std::string>& log;
    std::uint64_t epoch = 0;
};

// The analysis step of an audio-to-MIDI extraction on the area's pool, with the area's cancel
// flag; its completion comes back through the message loop only while the area lives.
class ExtractionJob final : public juce::ThreadPoolJob
{
public:
    ExtractionJob(runtime::TimelineAudioMidiExtractionSource sourceToUse, std::shared_ptr<std::atomic<bool>> flagToUse,
                  std::weak_ptr<bool> areaAlive, std::atomic<bool>& startedFlag, std::atomic<int>& completionsRun,
                  std::atomic<bool>& cancelledFlag)
        : juce::ThreadPoolJob("extraction"),
          cancelled(cancelledFlag),
          source(std::move(sourceToUse)),
          flag(std::move(flagToUse)),
          alive(std::move(areaAlive)),
          started(startedFlag),
          completions(completionsRun)
    {
    }
    JobStatus runJob() override
    {
        started = true;
        const auto result = runtime::ProjectSession::analyzeTimelineAudioClipToMidi(source, flag.get());
        // Posted before cancelled is set, so once the test sees that flag the completion is
        // already queued and the pumping at the end really meets it. The lambda copies the weak
        // pointer and refers to the test's counter, not to the job, which the pool may have
        // deleted by then.
        juce::MessageManager::callAsync([weak = alive, &count = completions] {
            if (weak.lock() != nullptr)
                ++count;
        });
        cancelled = result.cancelled;
        outcome = result.success ? juce::String("finished") : result.message;
        return jobHasFinished;
    }

    // Static because the pool deletes the job, while the test still wants the text for its failure
    // message.
    static inline juce::String outcome;

private:
    std::atomic<bool>& cancelled;
    runtime::TimelineAudioMidiExtractionSource source;
    std::shared_ptr<std::atomic<bool>> flag;
    std::weak_ptr<bool> alive;
    std::atomic<bool>& started;
    std::atomic<int>& completions;
};

TEST_F(TimelineTrackAreaPaintingTest, DestroyingTheAreaDuringAFifteenMinuteAnalysisCancelsIt)
{
    const auto wav = juce::File::createTempFile(".wav");
    constexpr double rate = 44100.0;
    // 15 × 60 × 44100 = 39,690,000 frames, meant to keep the analysis under way when the area is
    // destroyed.
    const std::int64_t frames = static_cast<std::int64_t>(15 * 60 * rate);
    GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numChannels = 1;
    audio.numFrames = frames;
    // A pulse of 400 frames at the start of each 22050, half a second, gives 120 hits a minute.
    audio.sample = [](int, std::int64_t frame) { return frame % 22050 < 400 ? 0.8f : 0.0f; };
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(wav, audio));

    runtime::TimelineAudioMidiExtractionSource source;
    source.valid = true;
    source.audioClipId = 9;
    source.mode = runtime::TimelineAudioMidiExtractionMode::drums;
    source.sourceFile = wav;
    source.clip.audioClipId = 9;
    // 96 ticks per quarter, 2 quarters per second and 900 seconds make 172,800 ticks.
    source.clip.timelineLengthTicks = 96 * 2 * 60 * 15; // 15 minutes at 120 BPM
    source.clip.sourceLengthSamples = frames;

    // Stands for the area's lifetime as the posted completion sees it, and is dropped just before
    // the area.
    auto alive = std::make_shared<bool>(true);
    std::atomic<bool> started { false };
    std::atomic<int> completions { 0 };
    std::atomic<bool> cancelled { false };
    const auto flag = probe().cancelFlag();
    probe().addJob(new ExtractionJob(source, flag, alive, started, completions, cancelled));
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives the job time to get into the analysis proper, so the cancel interrupts work and does
    // not come before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto before = std::chrono::steady_clock::now();
    alive.reset();
    area.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    // The proof is the cancel: a destruction that waited for the analysis would find it ended.
    // The time (well under a second on a quiet machine) only guards against a hang here.
    std::cout << "[ timeline ] area destroyed in " << took.count() << " ms during an analysis\n";
    EXPECT_LT(took.count(), 30000);
    // The area waits only briefly, so the job may see the cancel after the area has gone.
    for (int turn = 0; turn < 3000 && !cancelled; ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(cancelled) << "the analysis was not cancelled: " << ExtractionJob::outcome;
    // What the job posted finds no area.
    for (int turn = 0; turn < 20; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(completions.load(), 0);
    // Once cancelled is set the analysis has returned, so the job no longer needs the file.
    wav.deleteFile();
}

TEST_F(TimelineTrackAreaPaintingTest, TeardownCancelsJobsThatThenEndAloneAndShutsTheRendererDown)
{
    std::vector<std::string> log;
    // The area is destroyed within this test, while the renderer and its log still exist, because
    // its teardown calls into the renderer.
    RecordingRenderService renderer(log);
    area->setWaveformTileServices(nullptr, &renderer);
    attachEngine();
    std::atomic<bool> started { false };
    std::atomic<bool> finished { false };
    const auto flag = probe().cancelFlag();
    probe().addJob(new CancelWatchingJob(flag, started, finished));
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    area.reset();
    EXPECT_TRUE(flag->load());
    // The destructor waits only briefly; the cancelled job then ends on its own.
    const auto waitStarted = std::chrono::steady_clock::now();
    while (!finished && std::chrono::steady_clock::now() - waitStarted < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(finished) << "the cancelled job never ended";
    // The first entry comes from handing the renderer over, the other two from the destruction.
    // The callback is emptied before the shutdown, so a tile finishing late has nothing to call.
    EXPECT_EQ(log, (std::vector<std::string> { "callback", "empty callback", "shutdown" }));
    // The session and the theme no longer know the area: both notify without touching it.
    session.notifyAutomationChanged();
    theme.setColour(Role::accent, juce::Colours::red);
}

} // namespace
