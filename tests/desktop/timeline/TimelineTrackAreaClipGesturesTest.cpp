// The clip gestures of the track area with real pointer events: edge resize and its limits, the
// fade corners and the gain strip of audio clips, BEND up to its background request and the
// handling of the job's outcome, DRAW of MIDI clips and the LISTEN request.
#include "tests/desktop/timeline/TimelineEditingFixture.h"
#include "tests/desktop/timeline/TimelineMouse.h"

#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"
#include "desktop/timeline/gestures/TimelineMidiClipDrawGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "runtime/TimelineAudioStretchCompletion.h"
#include "tests/runtime/SessionJobSteps.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
// Reaches the live gestures' previews and the pending stretches.
struct TimelineTrackAreaClipGestureProbe
{
    // A gesture's preview, and whether that gesture is the live one.
    template <typename Gesture>
    struct Seen : Gesture::Preview
    {
        // Stays false when no gesture of this type is live; the preview fields then hold their
        // defaults and say nothing about the area.
        bool active = false;
    };
    // Copies the preview out of the area, so a test can keep reading it after the gesture has
    // moved on or ended. A null preview pointer means that this type of gesture is not the live
    // one.
    template <typename Gesture>
    static Seen<Gesture> live(const TimelineTrackArea& area)
    {
        Seen<Gesture> seen;
        if (const auto* preview = area.gesturePreview<Gesture>())
        {
            // Assigns just the Preview part of seen, which leaves the active flag for the next
            // line to set.
            static_cast<typename Gesture::Preview&>(seen) = *preview;
            seen.active = true;
        }
        return seen;
    }

    // Enters a stretched range for the clip without starting a job. Tests use it to put a clip
    // into the state of a running stretch, with the start and length it would be drawn at.
    static void pendStretch(TimelineTrackArea& area, std::uint64_t clipId, std::int64_t start, std::int64_t length)
    {
        area.audioStretchPreviews[clipId] = { start, length };
    }
    static bool pending(const TimelineTrackArea& area, std::uint64_t clipId)
    {
        return area.audioStretchPreviews.count(clipId) != 0;
    }
    static auto resize(const TimelineTrackArea& area) { return live<TimelineResizeGesture>(area); }
    static auto bend(const TimelineTrackArea& area) { return live<TimelineAudioBendGesture>(area); }
    static auto draw(const TimelineTrackArea& area) { return live<TimelineMidiClipDrawGesture>(area); }
    // Delivers a job's outcome without running one. Just the clip, the kind and the undo name are
    // filled in; before is the saved state that an applied result hands on to the undo step.
    static void finishJob(TimelineTrackArea& area, std::uint64_t clipId, bool bend, std::int32_t status,
                          juce::String message = {}, juce::String name = {}, std::string before = {})
    {
        TimelineTrackArea::AudioStretchJob job;
        job.clipId = clipId;
        job.bend = bend;
        job.undoName = name;
        area.finishAudioStretchJob(job, runtime::TimelineAudioStretchCompletion { status, message, std::move(before) });
    }
    // Goes through the area's real job start, unlike pendStretch, so the session has to accept the
    // clip. The result says whether the job was started.
    static bool stretch(TimelineTrackArea& area, std::uint64_t clipId, std::int64_t start, std::int64_t length)
    {
        TimelineTrackArea::AudioStretchJob job;
        job.clipId = clipId;
        job.undoName = "Stretch timeline audio clip";
        return area.startAudioStretchJob(std::move(job), start, length, 0, 0);
    }
    // Opens the area's undo gesture without a pointer drag. This lets a test hold a gesture open
    // while a job's result arrives; finishOwnGesture is its counterpart.
    static void beginOwnGesture(TimelineTrackArea& area, const juce::String& name)
    {
        area.beginSequencerUndoGesture(name);
    }
    static void finishOwnGesture(TimelineTrackArea& area) { area.finishSequencerUndoGesture(); }
};
} // namespace nolk::desktop

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;
using Probe = desktop::TimelineTrackAreaClipGestureProbe;
using Edge = desktop::TimelineTrackArea::ResizeEdge;
using Handle = desktop::TimelineTrackArea::AudioFadeHandle;
using Grid = sequencer::SongTimelineGrid;
using Mods = juce::ModifierKeys;

// Adds to the editing fixture lists of the messages and listen requests the area raises, and a
// zoom at which pixels and ticks are the same number. Tests can therefore give drag distances
// directly in ticks.
class TimelineTrackAreaClipGesturesTest : public TimelineEditingFixture
{
protected:
    void SetUp() override
    {
        TimelineEditingFixture::SetUp();
        area->onShowMessage = [this](const juce::String& text) { messages.push_back(text.toStdString()); };
        area->onListenStart = [this](const desktop::TimelineListenRequest& request) { listens.push_back(request); };
        area->onListenStop = [this] { ++listenStops; };
        view.pixelsPerBar = 384; // one pixel per tick
        // The view was written directly, so the area must be told before a test asks it for
        // bounds.
        area->notifyViewChanged();
    }

    // The setter may report false when the grid is already the wanted one, so the current grid is
    // accepted as well. A failed ASSERT leaves just this helper, not the test that called it.
    void useGrid(Grid grid) { ASSERT_TRUE(arrangement().setSongTimelineGrid(grid) || arrangement().songTimelineGrid() == grid); }

    // An item without bounds yields an empty rectangle instead of a crash, which is why several
    // tests check the width before they drag.
    juce::Rectangle<int> boundsOf(const Item& item) { return area->selectedItemBounds(item).value_or(juce::Rectangle<int> {}); }

    // The audio clip on the first audio row, selected as the only item.
    std::uint64_t selectedAudioClip(std::int64_t start, std::int64_t length, std::int64_t sourceStart = 0,
                                    std::int64_t sourceLength = 48000)
    {
        // Adds a track on the first call alone, so a second clip in the same test lands on the
        // same row. The default source of 48000 samples matches 384 ticks here, which is 125
        // samples per tick.
        if (audioTracks.empty())
            addAudioTracks(1, -1);
        const auto id = arrangement().createAudioClip(laneOf(0), 1, start, length, sourceStart, sourceLength);
        announce();
        area->rebuildRows();
        // Selection comes last, once the new clip has been announced and the rows have been
        // rebuilt to hold it.
        area->setTimelineSelection({ audioItem(id) });
        return id;
    }

    std::uint64_t instrumentTrack()
    {
        std::uint64_t track = 0;
        // EXPECT is used because ASSERT needs a function that returns void. If the creation fails,
        // the test goes on with track 0.
        EXPECT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, track));
        announce();
        area->rebuildRows();
        return track;
    }

    // Builds the item a selection holds for a MIDI clip. For an unknown id the start tick keeps
    // its default.
    Item midiItem(std::uint64_t id)
    {
        Item item;
        item.kind = desktop::TimelineItemKind::midiClip;
        item.midiClipId = id;
        if (const auto* clip = arrangement().findMidiClip(id))
            item.startTick = clip->timelineStartTick;
        return item;
    }

    // Looks the clip up anew at each call, so a check after a drag reads the current values. The
    // id must exist, because the result is dereferenced without a test.
    const sequencer::AudioClip& audio(std::uint64_t id) { return *arrangement().findAudioClip(id); }

    juce::Point<float> point(int x, int y) const { return { static_cast<float>(x), static_cast<float>(y) }; }

    std::vector<std::string> messages;
    std::vector<desktop::TimelineListenRequest> listens;
    int listenStops = 0;
};

TEST_F(TimelineTrackAreaClipGesturesTest, EdgeZonesAreHalfTheClipWideBetweenSixAndTwelvePixels)
{
    struct Case
    {
        std::int64_t length;
        int startFrom, startTo, endFrom, endTo; // inclusive, relative to the clip's x
    };
    // The zone is centred on the edge. A clip of 8 has a half of 4, raised to 6 px: -3 to 2 at the
    // start and 5 to 10 around the end at 8. A clip of 100 has a half of 50, capped at 12 px: -6
    // to 5 and 94 to 105.
    const Case cases[] = { { 8, -3, 2, 5, 10 }, { 100, -6, 5, 94, 105 } };
    const auto track = instrumentTrack();
    for (const auto& c : cases)
    {
        const auto id = arrangement().createMidiClip(track, 0, c.length);
        announce();
        // The clip is selected before its edges are probed, so the test covers the edge zones of a
        // selected clip.
        area->setTimelineSelection({ midiItem(id) });
        const auto rect = boundsOf(midiItem(id));
        ASSERT_EQ(rect.getWidth(), c.length);
        const int y = rect.getCentreY();
        const auto edgeAt = [&](int dx) { return area->resizeEdgeAt({ rect.getX() + dx, y }); };
        EXPECT_EQ(edgeAt(c.startFrom - 1), Edge::none) << c.length;
        EXPECT_EQ(edgeAt(c.startFrom), Edge::start) << c.length;
        EXPECT_EQ(edgeAt(c.startTo), Edge::start) << c.length;
        EXPECT_EQ(edgeAt(c.endFrom), Edge::end) << c.length;
        EXPECT_EQ(edgeAt(c.endTo), Edge::end) << c.length;
        EXPECT_EQ(edgeAt(c.endTo + 1), Edge::none) << c.length;
        // getBottom is exclusive, so this y is the first pixel row below the clip although x lies
        // on the edge.
        EXPECT_EQ(area->resizeEdgeAt({ rect.getX(), rect.getBottom() }), Edge::none) << "below the clip";
        // Each case puts its clip at tick 0 of the same track, so the previous one has to go
        // first.
        ASSERT_TRUE(arrangement().deleteMidiClip(id));
        announce();
    }
}

TEST_F(TimelineTrackAreaClipGesturesTest, TheMinimumLengthFollowsTheGridAndTheSongsBar)
{
    struct Case
    {
        Grid grid;
        int numerator;
        bool free;
        std::int64_t minimum;
    };
    // A 4/4 bar has 384 ticks, 96 per quarter. In 3/4 a bar is 288 and half of it 144, while a
    // sixteenth stays 24. The free flag brings the minimum down to one tick on a snapping grid,
    // the same as NoSnap.
    const Case cases[] = { { Grid::NoSnap, 4, false, 1 },  { Grid::Sixteenth, 4, false, 24 },
                           { Grid::Sixteenth, 4, true, 1 }, { Grid::Bar, 4, false, 384 },
                           { Grid::Bar, 3, false, 288 },    { Grid::HalfBar, 3, false, 144 } };
    for (const auto& c : cases)
    {
        useGrid(c.grid);
        ASSERT_TRUE(engine->setSequencerSignature(c.numerator, 4));
        EXPECT_EQ(area->minimumResizeLengthTicks(c.free), c.minimum)
            << static_cast<int>(c.grid) << " in " << c.numerator << "/4";
    }
}

TEST_F(TimelineTrackAreaClipGesturesTest, AnAudioClipResizesWithinItsFileAsOneStep)
{
    // The clip shows the second half of the file: its start may go back to the file's start.
    const auto id = selectedAudioClip(384, 192, 24000, 24000);
    const auto rect = boundsOf(audioItem(id));
    // The start could reach 384 - 600 = -216 by the pointer alone. The 24000 samples hidden before
    // the clip are worth 192 ticks, so it stops at 384 - 192 = 192, and the right end stays at
    // 576.
    drag(point(rect.getX(), rect.getCentreY()), point(rect.getX() - 600, rect.getCentreY()));
    EXPECT_EQ(audio(id).timelineStartTick, 192) << "the file's start";
    EXPECT_EQ(audio(id).sourceStartSample, 0);
    EXPECT_EQ(audio(id).timelineStartTick + audio(id).timelineLengthTicks, 576);

    const auto wide = boundsOf(audioItem(id));
    // The clip now shows its whole file of 48000 samples, or 384 ticks, so the right edge has
    // nowhere to go. The rectangle therefore stays valid for the next drag.
    drag(point(wide.getRight() - 1, wide.getCentreY()), point(wide.getRight() + 400, wide.getCentreY()));
    EXPECT_EQ(audio(id).timelineStartTick + audio(id).timelineLengthTicks, 576) << "the file ends there";
    // From right - 1 to right - 97 is 96 ticks, four sixteenths. The end goes from 576 to 480,
    // which leaves 288 ticks, and 288 x 125 gives the 36000 source samples.
    drag(point(wide.getRight() - 1, wide.getCentreY()), point(wide.getRight() - 97, wide.getCentreY()));
    EXPECT_EQ(audio(id).timelineLengthTicks, 288) << "96 px back, on the 1/16 grid";
    EXPECT_EQ(audio(id).sourceLengthSamples, 36000);
    // Three drags give three steps, including the one that was held at the file's end and left the
    // clip as it was.
    EXPECT_EQ(steps, (std::vector<std::string> { "Resize timeline clip", "Resize timeline clip", "Resize timeline clip" }));
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineTrackAreaClipGesturesTest, AMidiClipsEndDraggedPastItsSourceGrowsTheSource)
{
    const auto track = instrumentTrack();
    const auto id = arrangement().createMidiClip(track, 0, 384);
    announce();
    area->setTimelineSelection({ midiItem(id) });
    const auto rect = boundsOf(midiItem(id));
    ASSERT_EQ(rect.getWidth(), 384);
    // The pointer travels 384 px, so the end goes from 384 to 768. A MIDI clip is not held at its
    // source length as an audio clip is; the source has to grow to cover the new range.
    drag(point(rect.getRight() - 1, rect.getCentreY()), point(rect.getRight() + 383, rect.getCentreY()));
    const auto* clip = arrangement().findMidiClip(id);
    EXPECT_EQ(clip->timelineLengthTicks, 768);
    EXPECT_GE(clip->sourceLengthTicks, 768);
    EXPECT_EQ(steps, std::vector<std::string> { "Resize timeline clip" });
}

TEST_F(TimelineTrackAreaClipGesturesTest, APatternInstanceTrimsToTheMinimumAndOneAsLongAsItOpensNoGesture)
{
    useGrid(Grid::Bar);
    // The two-bar instance at bar 1 trims down to one bar.
    const auto instance = instanceItem();
    area->setTimelineSelection({ instance });
    auto rect = boundsOf(instance);
    ASSERT_EQ(arrangement().getPadClipAt(0)->timelineLengthTicks, 768);
    // The drag of 699 px would leave 768 - 699 = 69 ticks, so the length is held at the bar grid's
    // minimum of 384.
    drag(point(rect.getRight() - 1, rect.getCentreY()), point(rect.getRight() - 700, rect.getCentreY()));
    EXPECT_EQ(arrangement().getPadClipAt(0)->timelineLengthTicks, 384);
    EXPECT_EQ(steps, std::vector<std::string> { "Resize timeline clip" });

    // A one-bar pattern's instance is as long as the minimum: the press does nothing.
    const auto one = addPattern(1, "ONE", { 16 });
    ASSERT_TRUE(patterns().setPatternBars(one, 1));
    // 1536 is four bars of 384, well clear of the two-bar instance at the start of the song. This
    // instance should end at 1920.
    const auto oneBlock = arrangement().createSequenceBlockFromPattern(patterns(), one, 1536);
    ASSERT_NE(oneBlock, 0u);
    announce();
    area->rebuildRows();
    // The item is put together by hand, because the fixture's instanceItem stands for the first
    // instance. Block, pattern and start tick together name the new one.
    Item oneInstance;
    oneInstance.kind = desktop::TimelineItemKind::patternInstance;
    oneInstance.sequenceBlockId = oneBlock;
    oneInstance.sourcePatternId = one;
    oneInstance.startTick = 1536;
    area->setTimelineSelection({ oneInstance });
    rect = boundsOf(oneInstance);
    ASSERT_EQ(rect.getWidth(), 384);
    steps.clear();
    drag(point(rect.getRight() - 1, rect.getCentreY()), point(rect.getRight() - 200, rect.getCentreY()));
    // With no room to shrink, the press must not open an undo gesture at all; otherwise an empty
    // step would be left behind.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(area->selectedItemRange(oneInstance)->second, 1920);
    EXPECT_FALSE(Probe::resize(*area).active);
}

TEST_F(TimelineTrackAreaClipGesturesTest, ShiftOnAnAudioEdgeStretchesWithinTheWholeSong)
{
    const auto id = selectedAudioClip(0, 384);
    const auto rect = boundsOf(audioItem(id));
    // Shift has to be down before the press, because this is where the resize becomes a stretch
    // instead of a trim.
    holding(Mods::shiftModifier);
    input->press(point(rect.getRight() - 1, rect.getCentreY()));
    input->dragTo(point(rect.getRight() + 500, rect.getCentreY()));
    EXPECT_TRUE(Probe::resize(*area).stretch);
    EXPECT_EQ(Probe::resize(*area).maxTick, area->totalSongTicks()) << "not the file's end";
    // The pointer moves 501 px, from 383 to 884, which puts the end at 885. The nearest sixteenth
    // line is 37 x 24 = 888.
    EXPECT_EQ(Probe::resize(*area).previewEndTick, 888);
    input->release(point(rect.getRight() + 500, rect.getCentreY()));
    holding({});
    // The clip's asset has no file here, so the session refuses the job.
    EXPECT_EQ(messages, std::vector<std::string> { "THIS AUDIO CLIP CANNOT BE TIMESTRETCHED." });
    // The undo gesture was opened before the session refused the job, so its name is listed even
    // though the clip keeps its 384 ticks. The refusal must still close it.
    EXPECT_EQ(steps, std::vector<std::string> { "Stretch timeline audio clip" });
    EXPECT_EQ(openGestures, 0);
    EXPECT_EQ(audio(id).timelineLengthTicks, 384);

    // Released at its own range: no job, no message.
    messages.clear();
    holding(Mods::shiftModifier);
    input->press(point(rect.getRight() - 1, rect.getCentreY()));
    // No movement between press and release leaves the range as it was, so the stretch must not
    // reach the session, whose refusal would show a message.
    input->release(point(rect.getRight() - 1, rect.getCentreY()));
    holding({});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineTrackAreaClipGesturesTest, TheGainStripMovesATenthOfADecibelAPixel)
{
    struct Case
    {
        float from;
        int dy;
        float gain;
    };
    // Up is louder. Ten pixels up give +1.0 dB and one down gives -0.1 dB. 23.5 + 2.0 = 25.5 is
    // held at 24, and -95.5 - 3.0 = -98.5 is held at -96.
    const Case cases[] = { { 0.0f, -10, 1.0f }, { 0.0f, 1, -0.1f }, { 23.5f, -20, 24.0f }, { -95.5f, 30, -96.0f } };
    const auto id = selectedAudioClip(0, 384);
    // Starts without a selection, so the check at the end proves that the press on the strip
    // selected the clip.
    area->clearTimelineSelection();
    for (const auto& c : cases)
    {
        // The second condition covers a clip that already has the starting gain, where the setter
        // may return false.
        ASSERT_TRUE(arrangement().setAudioClipGainDb(id, c.from) || audio(id).gainDb == c.from);
        announce();
        const auto rect = boundsOf(audioItem(id));
        const auto press = point(rect.getCentreX(), rect.getY() + 2);
        // Makes sure the press lies on the gain strip; elsewhere on the clip the same drag would
        // be another gesture.
        ASSERT_TRUE(area->audioGainHandleItemAt(press.roundToInt()).has_value());
        drag(press, { press.x, press.y + static_cast<float>(c.dy) });
        EXPECT_FLOAT_EQ(audio(id).gainDb, c.gain) << c.from << " dB, " << c.dy << " px";
    }
    EXPECT_EQ(steps.front(), "Change GAIN for timeline audio clip");
    EXPECT_EQ(openGestures, 0);
    ASSERT_EQ(area->getSelectedTimelineItems().size(), 1u) << "the clip becomes the selection";
    EXPECT_EQ(area->getSelectedTimelineItems()[0].audioClipId, id);
}

TEST_F(TimelineTrackAreaClipGesturesTest, HandleZonesFollowTheClipsHeight)
{
    const auto id = selectedAudioClip(0, 384);
    area->clearTimelineSelection();
    const auto rect = boundsOf(audioItem(id));
    const int h = rect.getHeight();
    // The corner zone is half the clip's height, held between 6 and 14 px, plus 4. It starts 2 px
    // above the clip: at a height of 30 it is 14 + 4 = 18 px tall and covers offsets -2 to 15.
    const int cornerHeight = std::min(14, std::max(6, h / 2)) + 4;
    // The gain strip is a third of the height, held between 4 and 8 px, and reaches 2 px further
    // down. At a height of 30 the first row below it is at offset 10.
    const int stripBottom = rect.getY() + std::clamp(h / 3, 4, 8) + 2;
    const auto at = [&](int x, int y) { return area->audioFadeHandleAt({ x, y }).first; };
    EXPECT_EQ(at(rect.getX() + 1, rect.getY() - 2), Handle::fadeIn);
    EXPECT_EQ(at(rect.getX() + 1, rect.getY() - 2 + cornerHeight - 1), Handle::fadeIn);
    EXPECT_EQ(at(rect.getX() + 1, rect.getY() - 2 + cornerHeight), Handle::none);
    EXPECT_EQ(at(rect.getX() + 13, rect.getY()), Handle::fadeIn);
    // The corner is 14 px wide inside the clip: offset 13 is its last column on the left, and
    // right - 14 is its first on the right.
    EXPECT_EQ(at(rect.getX() + 14, rect.getY()), Handle::none);
    EXPECT_EQ(at(rect.getRight() - 14, rect.getY()), Handle::fadeOut);
    EXPECT_TRUE(area->audioGainHandleItemAt({ rect.getCentreX(), rect.getY() - 2 }).has_value());
    EXPECT_TRUE(area->audioGainHandleItemAt({ rect.getCentreX(), stripBottom - 1 }).has_value());
    EXPECT_FALSE(area->audioGainHandleItemAt({ rect.getCentreX(), stripBottom }).has_value());
    EXPECT_FALSE(area->audioClipFadeHandleDotBounds(rect.getX(), rect.getY(), rect.getWidth(), audio(id),
                                                    Handle::fadeIn))
        << "no dot without a fade";

    // A clip still being stretched shows no handles at all.
    Probe::pendStretch(*area, id, 0, 384);
    // The clip's range is about to be replaced by the job, so fades, gain and edges are all out of
    // reach while the entry exists. The selection below shows that selecting the clip does not
    // bring its edges back.
    EXPECT_EQ(at(rect.getX() + 1, rect.getY()), Handle::none);
    EXPECT_FALSE(area->audioGainHandleItemAt({ rect.getCentreX(), rect.getY() }).has_value());
    area->setTimelineSelection({ audioItem(id) });
    EXPECT_EQ(area->resizeEdgeAt({ rect.getX(), rect.getCentreY() }), Edge::none);
}

TEST_F(TimelineTrackAreaClipGesturesTest, TheFadeInStopsWhereBothFadesFillTheClip)
{
    const auto id = selectedAudioClip(0, 384);
    ASSERT_TRUE(arrangement().setAudioClipFades(id, 0, 100));
    announce();
    area->clearTimelineSelection();
    const auto rect = boundsOf(audioItem(id));
    const auto corner = point(rect.getX() + 1, rect.getY());
    // A snapped fade would have landed on a multiple of 24; the 22 px drag has to give exactly 22
    // ticks.
    drag(corner, { corner.x + 22, corner.y });
    EXPECT_EQ(audio(id).fadeInTicks, 22) << "no snapping";
    // The fade now has a handle of its own near its end, past the 14 px corner. The drag of 575 px
    // asks for 597 ticks, but the fade-out holds 100 of the clip's 384, so the fade-in stops at
    // 284.
    drag(point(rect.getX() + 3 + 22, rect.getY() + 4), point(rect.getX() + 600, rect.getY() + 4));
    EXPECT_EQ(audio(id).fadeInTicks, 284);
    EXPECT_EQ(audio(id).fadeOutTicks, 100);
    EXPECT_EQ(steps, (std::vector<std::string> { "Change FADE IN for timeline audio clip",
                                                  "Change FADE IN for timeline audio clip" }));

    // The fade-out corner dragged right shortens the fade-out down to 0; a drag that ends where
    // it began changes nothing.
    const auto outCorner = point(rect.getRight() - 2, rect.getY());
    // The corner still takes hold of the fade-out while that fade is 100 ticks long. Moving 300 px
    // right would make it negative, so it ends at 0.
    drag(outCorner, { outCorner.x + 300, outCorner.y });
    EXPECT_EQ(audio(id).fadeOutTicks, 0);
    EXPECT_EQ(steps.back(), "Change FADE OUT for timeline audio clip");
    // The revision is the strictest check here: it would show a write even if the written value
    // were the old one.
    const auto unchanged = arrangement().getRevision();
    input->press(outCorner);
    input->dragTo({ outCorner.x - 30, outCorner.y });
    input->release(outCorner);
    EXPECT_EQ(arrangement().getRevision(), unchanged) << "back at its start: nothing written";
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineTrackAreaClipGesturesTest, DrawSnapsToTheGridAndKeepsOneEndOnTheAnchor)
{
    const auto track = instrumentTrack();
    const auto row = rowIndexOf(TimelineRowType::instrumentTrack);
    const auto y = static_cast<float>(rowRect(row).getCentreY());
    // Converts a tick to a canvas x the way the view is scaled: 384 ticks fill pixelsPerBar
    // pixels, less the scroll offset.
    const auto x = [&](std::int64_t tick) {
        return static_cast<float>(area->canvasBounds().getX() + tick * view.pixelsPerBar / 384 - view.scrollX);
    };
    struct Case
    {
        Grid grid;
        std::int64_t press, release, start, end;
    };
    // The press snaps to the grid line at or before it and becomes the anchor: 50 gives 48. A
    // release on the anchor still draws one grid step, 48 to 72, or one tick without a grid.
    // Released to the left, the anchor is the end: 48 to 0 gives 0 to 48.
    const Case cases[] = {
        { Grid::Sixteenth, 50, 50, 48, 72 }, { Grid::Sixteenth, 48, 0, 0, 48 }, { Grid::Sixteenth, 0, 0, 0, 24 },
        { Grid::Sixteenth, 10, 0, 0, 24 },   { Grid::NoSnap, 100, 100, 100, 101 }, { Grid::Sixteenth, 30, 200, 24, 192 },
    };
    for (const auto& c : cases)
    {
        useGrid(c.grid);
        ASSERT_TRUE(area->beginMidiClipDrawDrag({ static_cast<int>(x(c.press)), static_cast<int>(y) }));
        // Calls the gesture's three stages directly, so the preview can be read between the update
        // and the commit.
        area->updateMidiClipDrawRange({ static_cast<int>(x(c.release)), static_cast<int>(y) });
        EXPECT_EQ(Probe::draw(*area).startTick, c.start) << c.press << " -> " << c.release;
        EXPECT_EQ(Probe::draw(*area).endTick, c.end) << c.press << " -> " << c.release;
        area->commitMidiClipDrawDrag();
    }
    useGrid(Grid::Sixteenth);

    // Through the pointer: the new clip is the selection and the step names the track.
    view.tool = desktop::TimelineEditTool::DRAW;
    area->editToolChanged();
    steps.clear();
    // Counted after the loop, whose commits may have added clips of their own.
    const auto count = arrangement().getMidiClipCount();
    // The press at 400 goes down to the line at 384, while the release at 500 goes to the nearer
    // line, 504. That gives the length of 120 checked below.
    drag(point(static_cast<int>(x(400)), static_cast<int>(y)), point(static_cast<int>(x(500)), static_cast<int>(y)));
    ASSERT_EQ(arrangement().getMidiClipCount(), count + 1);
    EXPECT_EQ(steps, std::vector<std::string> { "Draw MIDI clip on MIDI TRACK " + std::to_string(track) });
    const auto& selected = area->getSelectedTimelineItem();
    ASSERT_EQ(selected.kind, desktop::TimelineItemKind::midiClip);
    EXPECT_EQ(arrangement().findMidiClip(selected.midiClipId)->timelineStartTick, 384);
    EXPECT_EQ(arrangement().findMidiClip(selected.midiClipId)->timelineLengthTicks, 120);
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineTrackAreaClipGesturesTest, DrawFromTheSongsEndOrOutsideAnInstrumentRowDrawsNothing)
{
    instrumentTrack();
    // The view grows the song whenever its end comes near; set directly, the end stays in sight.
    view.barCount = 1;
    const auto row = rowIndexOf(TimelineRowType::instrumentTrack);
    const int y = rowRect(row).getCentreY();
    // The x of the song's end: one bar is 384 ticks, which are as many pixels at this zoom.
    const int end = area->canvasBounds().getX() + 384 - view.scrollX;
    const auto count = arrangement().getMidiClipCount();
    // The press is accepted because it lies on an instrument row. It is the range that comes out
    // empty, as no tick is left after the song's end, and the commit then has to do nothing.
    ASSERT_TRUE(area->beginMidiClipDrawDrag({ end + 2, y }));
    area->updateMidiClipDrawRange({ end + 2, y });
    area->commitMidiClipDrawDrag();
    EXPECT_EQ(arrangement().getMidiClipCount(), count);
    EXPECT_TRUE(steps.empty()) << "an empty range opens no gesture";
    // A group row is refused already at the press, so no draw gesture starts there.
    EXPECT_FALSE(area->beginMidiClipDrawDrag(at(rowIndexOf(TimelineRowType::group), 0).roundToInt()));
}

TEST_F(TimelineTrackAreaClipGesturesTest, ListenStartsInsideThePressedItemAndStopsOnRelease)
{
    const auto track = instrumentTrack();
    const auto midi = arrangement().createMidiClip(track, 768, 384);
    const auto clip = addAudioTracks(1, 0, 0);
    announce();
    area->rebuildRows();
    const auto audioRect = boundsOf(audioItem(clip));

    // The clip's right end is one tick before its end; a block's header before its first tick
    // is the block's start.
    auto request = area->listenRequestForItem(audioItem(clip), static_cast<float>(audioRect.getRight() + 40));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, desktop::TimelineListenRequest::audioClip);
    EXPECT_EQ(request->startTick, 383);
    request = area->listenRequestForItem(blockItem(), static_cast<float>(area->canvasBounds().getX() - 50));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, desktop::TimelineListenRequest::padClips);
    EXPECT_EQ(request->startTick, 0);
    // A block is listened to through its pad clips, here the two it contains, instead of through
    // an id of its own.
    EXPECT_EQ(request->padClipIds.size(), 2u);
    // 800 lies inside the clip's 768 to 1152 and between two sixteenth lines: the listening
    // position is not snapped.
    request = area->listenRequestForItem(midiItem(midi), static_cast<float>(area->canvasBounds().getX() + 800));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, desktop::TimelineListenRequest::midiClip);
    EXPECT_EQ(request->midiClipId, midi);
    EXPECT_EQ(request->startTick, 800);
    std::vector<std::uint64_t> ids;
    // Zero ids and ids already in the list are skipped, and the order of first appearance is kept.
    for (const auto id : { 3u, 0u, 3u, 5u })
        desktop::TimelineTrackArea::appendPadClipIdForListen(ids, id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t> { 3, 5 }));

    // Through the pointer: one start, one stop, the selection kept.
    area->setTimelineSelection({ blockItem() });
    view.tool = desktop::TimelineEditTool::LISTEN;
    area->editToolChanged();
    drag(point(audioRect.getX() + 100, audioRect.getCentreY()), point(audioRect.getX() + 200, audioRect.getCentreY()));
    ASSERT_EQ(listens.size(), 1u);
    EXPECT_EQ(listens[0].kind, desktop::TimelineListenRequest::audioClip);
    EXPECT_EQ(listens[0].audioClipId, clip);
    // The start comes from the press, 100 px into the clip. Dragging on to 200 neither moves it
    // nor sends a second request.
    EXPECT_EQ(listens[0].startTick, 100);
    EXPECT_EQ(listenStops, 1);
    ASSERT_EQ(area->getSelectedTimelineItems().size(), 1u);
    EXPECT_EQ(area->getSelectedTimelineItems()[0].kind, desktop::TimelineItemKind::sequenceBlock);
}

TEST_F(TimelineTrackAreaClipGesturesTest, BendAnchorsOnTheNearerGridLineInsideTheClip)
{
    const auto id = selectedAudioClip(0, 384);
    area->clearTimelineSelection();
    const auto rect = boundsOf(audioItem(id));
    const auto y = static_cast<float>(rect.getCentreY());
    const auto x = [&](int tick) { return static_cast<float>(rect.getX() + tick); };
    struct Case
    {
        int press;
        bool starts;
        std::int64_t anchor;
    };
    // The anchor is the nearest sixteenth line: 59 is 11 ticks from 48 and 13 from 72, and 61 is
    // the other way round. The presses at 5 and 380 fall to 0 and 384, the clip's own edges, where
    // one side would have nothing to bend, so no gesture starts.
    const Case cases[] = { { 50, true, 48 }, { 59, true, 48 }, { 61, true, 72 }, { 5, false, 0 }, { 380, false, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(area->beginAudioBendDrag({ x(c.press), y }, {}), c.starts) << c.press;
        if (c.starts)
        {
            EXPECT_EQ(Probe::bend(*area).anchorTick, c.anchor) << c.press;
        }
    }

    // Dragged back onto the anchor: nothing changed, no job, no message.
    ASSERT_TRUE(area->beginAudioBendDrag({ x(192), y }, {}));
    area->updateAudioBendDrag({ x(240), y }, {});
    EXPECT_TRUE(Probe::bend(*area).changed);
    EXPECT_EQ(area->audioBendLabel(Probe::bend(*area).anchorTick, Probe::bend(*area).targetTick), "+48 ticks");
    area->updateAudioBendDrag({ x(192), y }, {});
    EXPECT_FALSE(Probe::bend(*area).changed);
    // False means that no job was started. The gesture stays live after it, and the updates below
    // go on from the same anchor at 192.
    EXPECT_FALSE(area->commitTimelineAudioBendDrag());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(area->audioBendLabel(96, 72), "-24 ticks");

    // The target stops where the tail would pass the song's end.
    area->updateAudioBendDrag({ x(1000000), y }, {});
    // The tail from the anchor at 192 to the clip's end at 384 keeps its 192 ticks and moves with
    // the target, so the target has to stop that far before the song's end.
    EXPECT_EQ(Probe::bend(*area).targetTick, area->totalSongTicks() - 192);
    area->updateAudioBendDrag({ x(-1000), y }, {});
    EXPECT_EQ(Probe::bend(*area).targetTick, 0) << "down to the clip's start";
    // The preview is already what the area reports as the item's range: target 0 plus the tail of
    // 192.
    EXPECT_EQ(area->selectedItemRange(audioItem(id))->second, 192) << "the drawn length follows";
    EXPECT_TRUE(steps.empty()) << "no undo gesture at the press";
}

TEST_F(TimelineTrackAreaClipGesturesTest, BendMessagesForARunningJobARefusalAndTheJobsOutcome)
{
    const auto id = selectedAudioClip(0, 384);
    const auto rect = boundsOf(audioItem(id));
    const auto y = static_cast<float>(rect.getCentreY());
    view.tool = desktop::TimelineEditTool::BEND;
    area->editToolChanged();
    // Bends the tick at 192 to 240. The session refuses the clip, and since a bend opens no undo
    // gesture of its own, no step may appear.
    drag(point(rect.getX() + 192, static_cast<int>(y)), point(rect.getX() + 240, static_cast<int>(y)));
    EXPECT_EQ(messages, std::vector<std::string> { "THIS AUDIO CLIP CANNOT BE BENT." }) << "no file behind the asset";
    EXPECT_TRUE(steps.empty());

    messages.clear();
    // Stands for a running bend that makes the clip 432 ticks long, which is 384 plus the 48 of
    // the drag above.
    Probe::pendStretch(*area, id, 0, 432);
    EXPECT_FALSE(area->beginAudioBendDrag({ static_cast<float>(rect.getX() + 100), y }, {}));
    EXPECT_EQ(messages, std::vector<std::string> { "TIMESTRETCH IS STILL RUNNING FOR THIS CLIP." });

    // A pending clip takes no move, copy or cut either.
    view.tool = desktop::TimelineEditTool::SELECT;
    // The tool was set on the view directly, so the area has to be told before the next press.
    area->editToolChanged();
    area->setTimelineSelection({ audioItem(id) });
    drag(point(rect.getX() + 100, static_cast<int>(y)), point(rect.getX() + 300, static_cast<int>(y)));
    EXPECT_EQ(audio(id).timelineStartTick, 0);
    EXPECT_FALSE(area->canCopyTimelineItem(audioItem(id)));

    struct Case
    {
        bool bend;
        std::int32_t status;
        juce::String message;
        std::vector<std::string> shown;
    };
    // An empty message falls back to a text chosen by the kind of job, and a given message
    // replaces it. A discarded result is dropped without a message.
    const Case cases[] = {
        { true, runtime::TimelineAudioStretchCompletion::failed, {}, { "BEND FAILED" } },
        { false, runtime::TimelineAudioStretchCompletion::failed, {}, { "TIMESTRETCH FAILED" } },
        { true, runtime::TimelineAudioStretchCompletion::failed, "DISK FULL", { "DISK FULL" } },
        { true, runtime::TimelineAudioStretchCompletion::discarded, {}, {} },
    };
    for (const auto& c : cases)
    {
        messages.clear();
        // Entered again for each case, because finishing a job removes the entry whatever its
        // outcome was.
        Probe::pendStretch(*area, id, 0, 432);
        Probe::finishJob(*area, id, c.bend, c.status, c.message);
        EXPECT_EQ(messages, c.shown);
        EXPECT_FALSE(Probe::pending(*area, id));
    }
    EXPECT_EQ(openGestures, 0) << "failed and stale jobs leave nothing open";
}

TEST_F(TimelineTrackAreaClipGesturesTest, AnAppliedResultIsRecordedAsItsOwnStepFromTheStateItReplaced)
{
    const auto id = selectedAudioClip(0, 384);
    std::vector<std::pair<std::string, std::string>> recorded;
    // Catches the finished step with the state it goes back to. This callback is separate from the
    // begin and finish pair that a drag uses.
    area->onRecordSequencerUndoStep = [&](const juce::String& name, const std::string& before) {
        recorded.emplace_back(name.toStdString(), before);
    };
    Probe::pendStretch(*area, id, 0, 432);
    // The saved state travels with the completion and must reach the callback unchanged, so that
    // undoing goes back to the state the result replaced.
    Probe::finishJob(*area, id, true, runtime::TimelineAudioStretchCompletion::applied, {},
                     "Bend AUDIO CLIP 1 from tick 192 to 240", "{before}");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].first, "Bend AUDIO CLIP 1 from tick 192 to 240");
    EXPECT_EQ(recorded[0].second, "{before}");
    EXPECT_FALSE(Probe::pending(*area, id));
    EXPECT_TRUE(steps.empty()) << "no gesture of its own is left open";

    // Failed and stale results record nothing.
    for (const auto status : { runtime::TimelineAudioStretchCompletion::failed,
                               runtime::TimelineAudioStretchCompletion::discarded })
        Probe::finishJob(*area, id, true, status, {}, "Bend", "{before}");
    // Still the one step of the applied result, although both later outcomes carried a name and a
    // saved state too.
    EXPECT_EQ(recorded.size(), 1u);
}

// The job ends while the user drags another clip: undoing the move must not undo the stretch,
// nor the other way round, so the result waits and follows the drag's step as its own.
TEST_F(TimelineTrackAreaClipGesturesTest, AResultThatEndsDuringADragOfTheAreaBecomesItsOwnStepAfterTheDrags)
{
    // The moved clip first: it takes the asset id the fixture registers without a file.
    const auto moved = addAudioTracks(1, 0, 768);
    TemporaryFolder sources;
    const auto file = sources.file("tone.wav");
    GeneratedAudio tone;
    tone.numFrames = 24000;
    tone.sample = GeneratedAudioFiles::constant(0.25f);
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, tone));
    // This clip has a real file behind it, so the session can accept the stretch that it refuses
    // for the fixture's own clips.
    const auto stretched = session.importAudioFileToSongTimeline(file, 0, sequencer, 0, 0, {}).audioClipId;
    ASSERT_NE(stretched, 0u);
    area->rebuildRows();
    const auto length = audio(stretched).timelineLengthTicks;

    // All three callbacks write to one list, because the order between them is what this test is
    // about.
    std::vector<std::string> events;
    std::string stepBefore;
    area->onBeginSequencerUndoGesture = [&](const juce::String& name) { events.push_back("begin " + name.toStdString()); };
    area->onFinishSequencerUndoGesture = [&] { events.push_back("finish"); };
    area->onRecordSequencerUndoStep = [&](const juce::String& name, const std::string& before) {
        events.push_back("step " + name.toStdString());
        stepBefore = before;
    };

    ASSERT_TRUE(Probe::stretch(*area, stretched, 0, 2 * length));
    // The order matters: the job is started first and the gesture opened second, so the result
    // arrives while the gesture is open.
    Probe::beginOwnGesture(*area, "Move timeline clip");
    // The stretch runs and hands its result back to the message thread.
    ASSERT_TRUE(runtime::test::runQueuedSessionJobs(session));
    // The job has run, but its result waits in the message queue until it is pumped here.
    pumpPendingMessages();
    EXPECT_EQ(audio(stretched).timelineLengthTicks, length) << "applied inside the open gesture";
    // The clip still counts as pending while its result waits, so it stays closed to other edits
    // until the stretch is applied.
    EXPECT_TRUE(Probe::pending(*area, stretched));

    // The drag's own edit, then its release.
    ASSERT_TRUE(arrangement().moveAudioClip(moved, 1152));
    session.markSequencerStateDirty(sequencer, false);
    // Taken after the move and before the gesture is finished, when the waiting stretch has not
    // been applied yet.
    const auto afterMove = sequencer.saveSequencerStateJson();
    // Closes the move's gesture first and then applies the waiting result. In the opposite order
    // the stretch would become part of the move's step.
    Probe::finishOwnGesture(*area);

    EXPECT_EQ(events, (std::vector<std::string> { "begin Move timeline clip", "finish",
                                                  "step Stretch timeline audio clip" }));
    // If the step started from the state at the job's begin, undoing the stretch would take the
    // move back as well.
    EXPECT_EQ(stepBefore, afterMove) << "the stretch's step starts after the move";
    EXPECT_EQ(audio(stretched).timelineLengthTicks, 2 * length);
    EXPECT_EQ(audio(moved).timelineStartTick, 1152);
    EXPECT_FALSE(Probe::pending(*area, stretched));
    // The session must release the clip too; otherwise it would refuse the next job on it.
    EXPECT_FALSE(session.isTimelineAudioClipJobInProgress(stretched));
}

TEST_F(TimelineTrackAreaClipGesturesTest, AGestureCutShortByTheAutomationViewClosesWhatItOpenedAndItsReleaseWritesNothing)
{
    const auto id = selectedAudioClip(0, 384);
    const auto rect = boundsOf(audioItem(id));
    struct Case
    {
        const char* name;
        desktop::TimelineEditTool tool;
        juce::Point<float> press;
        juce::Point<float> to;
    };
    // Each press hits a different handle of the same clip. The points are worked out once, which
    // holds because no case may change the clip.
    const Case cases[] = {
        { "edge", desktop::TimelineEditTool::SELECT, point(rect.getRight() - 1, rect.getCentreY()),
          point(rect.getRight() + 100, rect.getCentreY()) },
        { "fade corner", desktop::TimelineEditTool::SELECT, point(rect.getX() + 1, rect.getY()),
          point(rect.getX() + 60, rect.getY()) },
        { "gain strip", desktop::TimelineEditTool::SELECT, point(rect.getCentreX(), rect.getY() + 2),
          point(rect.getCentreX(), rect.getY() - 18) },
        { "listen", desktop::TimelineEditTool::LISTEN, point(rect.getCentreX(), rect.getCentreY()),
          point(rect.getCentreX() + 40, rect.getCentreY()) },
    };
    for (const auto& c : cases)
    {
        view.tool = c.tool;
        area->editToolChanged();
        // The edge is tested on a selected clip, and an earlier case may have changed the
        // selection, so it is set again for each one.
        area->setTimelineSelection({ audioItem(id) });
        steps.clear();
        listens.clear();
        listenStops = 0;
        input->press(c.press);
        input->dragTo(c.to);
        // Edge, fade and gain open an undo gesture while listening sends a request, so the sum is
        // one for either kind.
        ASSERT_EQ(steps.size() + listens.size(), 1u) << c.name << ": the press began one gesture";

        view.automationMode = true;
        // Cuts the gesture short while the button is still down. The undo gesture has to be closed
        // here and not at the release, which may come much later.
        area->automationModeChanged();
        EXPECT_EQ(openGestures, 0) << c.name;
        EXPECT_EQ(listenStops, static_cast<int>(listens.size())) << c.name << ": listening stops at once";
        // The late release arrives with its gesture gone, so it must neither write the dragged
        // value nor stop listening a second time.
        input->release(c.to);
        view.automationMode = false;
        area->automationModeChanged();

        // The drags asked for a longer clip, a fade-in and 2 dB more gain; none of them may be
        // left on the clip.
        EXPECT_EQ(audio(id).timelineLengthTicks, 384) << c.name;
        EXPECT_EQ(audio(id).fadeInTicks, 0) << c.name;
        EXPECT_FLOAT_EQ(audio(id).gainDb, 0.0f) << c.name;
        EXPECT_EQ(listenStops, static_cast<int>(listens.size())) << c.name << ": and only once";
        EXPECT_EQ(openGestures, 0) << c.name;
    }
}

TEST_F(TimelineTrackAreaClipGesturesTest, APressWhileAGestureIsStillLiveEndsItBeforeStartingAnother)
{
    const auto id = selectedAudioClip(0, 384);
    const auto rect = boundsOf(audioItem(id));
    // Pressed without a release, which leaves the resize live with its undo gesture open.
    input->press(point(rect.getRight() - 1, rect.getCentreY()));
    ASSERT_TRUE(area->isResizeDragActive());
    ASSERT_EQ(openGestures, 1);

    // Its release never came: the next press on empty canvas starts a select box alone.
    const juce::Point<int> empty(rect.getRight() + 100, rect.getCentreY());
    // Sent straight to the area, because the simulated pointer still holds its button down from
    // the first press.
    area->mouseDown(timelineMouseEvent(*area, empty, empty));
    EXPECT_FALSE(area->isResizeDragActive());
    EXPECT_TRUE(area->isSelectBoxActive());
    EXPECT_EQ(openGestures, 0) << "the resize's undo gesture is closed";

    // Starting a gesture through the area's interface ends the live one the same way.
    ASSERT_TRUE(area->beginAudioBendDrag(point(rect.getX() + 96, rect.getCentreY()), {}));
    EXPECT_FALSE(area->isSelectBoxActive());
    // The release belongs to a pointer that dragged nothing since the bend began, so the clip
    // keeps its length and no undo gesture is left open.
    input->release(empty.toFloat());
    EXPECT_EQ(audio(id).timelineLengthTicks, 384);
    EXPECT_EQ(openGestures, 0);
}

} // namespace
