// The clip menu through real right-clicks: its rows by clip kind, the clips each row acts on,
// mute, reverse, hold tempo, left/right separation and the stem and bounce requests (recorded
// by doubles), then the bounce selection and the Shift drag-out with its card.
#include "tests/desktop/timeline/TimelineTrackListFixture.h"

#include "ui/drag/TimelineDragInfo.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace nolk::desktop
{
// Right-clicks, menu choices and Shift drags are driven through the timeline area, and the checks
// read back menu texts, arrangement state, undo step names and recorded requests. The first
// fixture replaces the area's callbacks with recorders and lays out three audio clips that the
// tests address by id. The second moves the same area into a drag container so that a started drag
// can be observed. The probe marks a clip as being stretched without running a stretch. Rows have
// to be rebuilt after tracks or clips are added, because clicks are aimed through row indices.
struct TimelineTrackAreaClipMenuProbe
{
    // An entry in the preview map is enough for the area to treat the clip as stretching:
    // separation, reverse and drag-out then leave it out. Nothing here removes the entry, so the
    // clip stays pending for the rest of the test.
    static void pendStretch(TimelineTrackArea& area, std::uint64_t clipId)
    {
        area.audioStretchPreviews[clipId] = { 0, 384 };
    }
};
} // namespace nolk::desktop

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;
using MenuProbe = desktop::TimelineTrackAreaClipMenuProbe;
using ::testing::ElementsAre;
using Mods = juce::ModifierKeys;

class TimelineClipContextMenuTest : public TimelineTrackListFixture
{
protected:
    // The base set-up comes first because it provides the area, session and arrangement used here.
    // The callbacks only record, so no bounce or stem job runs and a test can check exactly what
    // was requested.
    void SetUp() override
    {
        TimelineTrackListFixture::SetUp();
        area->onCancelProjectUndoGestureAndRestore = [this] { projectLog.push_back("restore"); };
        area->onShowMessage = [this](const juce::String& text) { messages.push_back(text.toStdString()); };
        // A bounce to a new track has no target lane, so it is stored with lane 0. Both bounce
        // kinds share one list, which keeps their order visible.
        area->onBounceSelectionToNewTrack = [this](const desktop::TimelineBounceSelection& s) {
            bounces.push_back({ s, 0 });
        };
        area->onBounceSelectionInPlace = [this](const desktop::TimelineBounceSelection& s, std::uint64_t lane) {
            bounces.push_back({ s, lane });
        };
        area->onSeparateSelectionStems = [this](const desktop::TimelineBounceSelection& s, ui::StemSeparationTarget t) {
            stems.push_back({ s, t });
        };
        area->onOpenMidiClipEditor = [this](std::uint64_t id) { openedMidiClips.push_back(id); };
        // Three clips on the first of two stereo tracks at bars 1, 3 and 5.
        first = addAudioTracks(2, 0, 0);
        // Clips are 384 ticks long, one 4/4 bar, so the three cover 0 to 384, 768 to 1152 and 1536
        // to 1920. The empty bars between them let the range tests tell a union from a sum of
        // lengths.
        second = addAudioClip(0, 768);
        third = addAudioClip(0, 1536);
        area->rebuildRows();
    }

    // The tick picks the clip and the track index picks the row. A clip's start tick is enough to
    // hit it, so onClip(768) lands on the second clip of track 0.
    juce::Point<float> onClip(std::int64_t tick, int track = 0) const
    {
        return at(rowIndexOf(TimelineRowType::audioTrack, track), tick, 40);
    }
    void rightClick(juce::Point<float> point) { input->click(point, Mods::rightButtonModifier); }
    // Looks the clip up anew on each call, so a check after a menu choice sees the current state.
    // The id must exist, as the result is dereferenced without a test.
    const sequencer::AudioClip& clip(std::uint64_t id) { return *arrangement().findAudioClip(id); }
    // The first item also becomes the primary one, so the order of the list matters and the list
    // must not be empty.
    void select(std::vector<Item> items) { area->setTimelineSelection(items, items.front()); }

    // Adds an instrument track with one MIDI clip in bar 2, ticks 384 to 768. The change is
    // announced and the rows rebuilt before returning, so the caller can right-click the new row
    // at once.
    std::uint64_t instrumentClip()
    {
        std::uint64_t track = 0;
        session.createInstrumentTrackForSongTimeline(sequencer, track);
        const auto id = arrangement().createMidiClip(track, 384, 384);
        announce();
        area->rebuildRows();
        return id;
    }

    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t third = 0;
    std::vector<std::string> messages;
    std::vector<std::pair<desktop::TimelineBounceSelection, std::uint64_t>> bounces;
    std::vector<std::pair<desktop::TimelineBounceSelection, ui::StemSeparationTarget>> stems;
    std::vector<std::uint64_t> openedMidiClips;
};

TEST_F(TimelineClipContextMenuTest, TheRowsFollowTheClipKindTheTrackAndTheAsset)
{
    // The reference case is a stereo asset on a stereo track with nothing pending, which gives the
    // full list of audio rows. ElementsAre checks the order as well as the texts.
    rightClick(onClip(0));
    EXPECT_THAT(menuTexts(), ElementsAre("DUPLICATE", "DELETE", "MUTE", "BOUNCE TO NEW TRACK", "BOUNCE HERE", "REVERSE",
                                         "HOLD TEMPO", "SEPARATE L/R", "SEPARATE STEMS", "EXTRACT"));
    // Row 50 is a parent row: choosing it opens a second panel and leaves the first one up, hence
    // two panels and the explicit close further down.
    ASSERT_TRUE(chooseItem(50));
    ASSERT_EQ(menuPanels().size(), 2u) << "the stem submenu is open";
    for (int id = 500; id <= 508; ++id)
        EXPECT_TRUE(itemCentre(id).has_value()) << id;
    overlay.closeMenu();

    const std::vector<std::pair<int, const char*>> stemRows { { 500, "VOCAL" }, { 501, "DRUMS" }, { 502, "BASS" },
                                                              { 503, "PIANO" }, { 504, "ELECTRIC GUITAR" },
                                                              { 505, "ACOUSTIC GUITAR" }, { 506, "SYNTH" },
                                                              { 507, "STRINGS" }, { 508, "WIND" } };
    // The item lists are also read straight from the static builders, which pins ids, texts and
    // order without depending on the menu's layout. The ids matter because the choice handler
    // works from them.
    const auto stemItems = desktop::TimelineTrackArea::stemSeparationMenuItems();
    ASSERT_EQ(stemItems.size(), stemRows.size());
    for (std::size_t i = 0; i < stemRows.size(); ++i)
    {
        EXPECT_EQ(stemItems[i].id, stemRows[i].first);
        EXPECT_EQ(stemItems[i].text, stemRows[i].second);
        EXPECT_TRUE(stemItems[i].enabled);
    }
    const auto extract = desktop::TimelineTrackArea::audioMidiExtractionMenuItems();
    ASSERT_EQ(extract.size(), 2u);
    EXPECT_EQ(extract[0].id, 601);
    EXPECT_EQ(extract[0].text, "CHORDS");
    EXPECT_EQ(extract[1].id, 602);
    EXPECT_EQ(extract[1].text, "MELODY");

    const auto midiClip = instrumentClip();
    rightClick(at(rowIndexOf(TimelineRowType::instrumentTrack), 384, 40));
    EXPECT_THAT(menuTexts(), ElementsAre("EDIT", "DUPLICATE", "DELETE", "MUTE", "BOUNCE TO NEW TRACK"));
    ASSERT_TRUE(chooseItem(10));
    EXPECT_THAT(openedMidiClips, ElementsAre(midiClip));
    // Muting through the arrangement, not the menu, shows that the row's text is read from the
    // clip each time the menu opens. Choosing row 6 then has to clear the flag and name the step
    // for a MIDI clip.
    arrangement().setMidiClipMuted(midiClip, true);
    announce();
    rightClick(at(rowIndexOf(TimelineRowType::instrumentTrack), 384, 40));
    EXPECT_THAT(menuTexts(), ElementsAre("EDIT", "DUPLICATE", "DELETE", "UNMUTE", "BOUNCE TO NEW TRACK"));
    ASSERT_TRUE(chooseItem(6));
    EXPECT_FALSE(arrangement().findMidiClip(midiClip)->muted);
    EXPECT_EQ(steps.back(), "Change MUTE to OFF for timeline MIDI clip");

    // A pattern instance and a block offer only the copy rows and the bounce to a new track.
    for (const auto& item : { instanceItem(), blockItem() })
    {
        // The menu is opened directly at a fixed point, so no row for the pattern instance or the
        // block has to be on screen. Closing it in each pass keeps the two menus apart.
        area->showClipContextMenu({ 300, 60 }, item);
        EXPECT_THAT(menuTexts(), ElementsAre("DUPLICATE", "DELETE", "BOUNCE TO NEW TRACK"))
            << static_cast<int>(item.kind);
        overlay.closeMenu();
    }
}

TEST_F(TimelineClipContextMenuTest, AMonoTrackOrAMonoAssetOffersNoLeftRightSeparation)
{
    std::uint64_t mono = 0;
    ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, mono, domain::AudioTrackChannelMode::mono));
    // The new track is appended to the fixture's list after the two stereo ones, so index 2 in the
    // next call means the mono track.
    audioTracks.push_back(mono);
    const auto onMono = addAudioClip(2, 0);
    sequencer::AudioAssetMetadata monoAsset;
    monoAsset.audioAssetId = 2;
    monoAsset.sourceLengthSamples = 48000;
    monoAsset.sourceSampleRate = 48000.0;
    monoAsset.numChannels = 1;
    arrangement().registerAudioAssetMetadata(monoAsset);
    // The mono asset goes onto the second stereo track, so the refusal for this clip can only come
    // from the asset. The clip on the mono track covers the opposite case with the usual asset.
    const auto monoClip = arrangement().createAudioClip(laneOf(1), 2, 0, 384, 0, 48000);
    announce();
    area->rebuildRows();

    EXPECT_TRUE(area->canSeparateAudioClipChannels(first));
    EXPECT_FALSE(area->canSeparateAudioClipChannels(onMono)) << "mono track";
    EXPECT_FALSE(area->canSeparateAudioClipChannels(monoClip)) << "mono asset";
    // The same clip was accepted three checks earlier, so the pending stretch is the only thing
    // that changed.
    MenuProbe::pendStretch(*area, first);
    EXPECT_FALSE(area->canSeparateAudioClipChannels(first)) << "stretch pending";

    rightClick(onClip(0, 1));
    const auto texts = menuTexts();
    // REVERSE is looked for as well, so the missing separation row cannot be explained by a menu
    // that failed to open or belongs to another kind of clip.
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "SEPARATE L/R") == texts.end());
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "REVERSE") != texts.end());
}

TEST_F(TimelineClipContextMenuTest, AnUnselectedClipActsAloneASelectedOneForTheWholeSelection)
{
    // The clicked clip is left out of the selection on purpose: the right-click has to replace the
    // selection with that clip before the targets are taken.
    select({ audioItem(second), audioItem(third) });
    rightClick(onClip(0));
    EXPECT_EQ(area->getSelectedTimelineItems(), std::vector<Item> { audioItem(first) }) << "selected alone";
    ASSERT_TRUE(chooseItem(6));
    EXPECT_TRUE(clip(first).muted);
    EXPECT_FALSE(clip(second).muted);
    EXPECT_EQ(steps.back(), "Change MUTE to ON for timeline audio clip");

    // A mix of muted and unmuted clips: MUTE mutes all; all muted reads UNMUTE.
    select({ audioItem(first), audioItem(second), audioItem(third) });
    // The first clip is still muted from the step above and the other two are not, which makes the
    // mix. The click lands on a selected clip, so all three stay selected and the step counts 3.
    rightClick(onClip(768));
    EXPECT_EQ(menuTexts()[2], "MUTE");
    ASSERT_TRUE(chooseItem(6));
    EXPECT_TRUE(clip(first).muted && clip(second).muted && clip(third).muted);
    EXPECT_EQ(steps.back(), "Change MUTE to ON for 3 timeline audio clips");
    rightClick(onClip(768));
    EXPECT_EQ(menuTexts()[2], "UNMUTE");
    ASSERT_TRUE(chooseItem(6));
    EXPECT_FALSE(clip(first).muted || clip(second).muted || clip(third).muted);
    // Each undo gesture that a choice opened must have been closed again, otherwise the count
    // would be above zero here.
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineClipContextMenuTest, ReverseLeavesAStretchingClipOutAndCountsTheOthers)
{
    select({ audioItem(first), audioItem(second), audioItem(third) });
    // The third clip stays selected but is skipped, so the step name counts 2 clips and not the 3
    // selected.
    MenuProbe::pendStretch(*area, third);
    rightClick(onClip(768));
    ASSERT_TRUE(chooseItem(3));
    EXPECT_TRUE(clip(first).reverse);
    EXPECT_TRUE(clip(second).reverse);
    EXPECT_FALSE(clip(third).reverse);
    EXPECT_EQ(steps.back(), "Change REVERSE to ON for 2 timeline audio clips");

    // The Edit menu's reverse: the selected clips, the primary's flag decides.
    EXPECT_TRUE(area->canReverseSelectedAudioClip());
    // The two reversed clips turn back together, and the stretching one is still left out of the
    // count although it remains selected.
    EXPECT_TRUE(area->reverseSelectedAudioClip());
    EXPECT_FALSE(clip(first).reverse);
    EXPECT_EQ(steps.back(), "Change REVERSE to OFF for 2 timeline audio clips");
    area->clearTimelineSelection();
    EXPECT_FALSE(area->canReverseSelectedAudioClip());
    EXPECT_FALSE(area->reverseSelectedAudioClip());
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineClipContextMenuTest, ReleaseTempoGivesTheClipItsLengthAtTheSongTempo)
{
    engine->setSequencerTempoBpm(120.0);
    // A length of 500 ticks is neither the usual 384 nor the expected result, so the release has
    // to compute a new length to pass.
    arrangement().setAudioClipTimelineLength(first, 500);
    arrangement().setAudioClipHoldTempo(first, true);
    announce();
    rightClick(onClip(0));
    EXPECT_EQ(menuTexts()[6], "RELEASE TEMPO");
    ASSERT_TRUE(chooseItem(4));
    // 48000 samples at 48 kHz last 1 second, which is 2 beats at 120 BPM. With 384 ticks to a bar
    // of four beats a beat is 96 ticks, so the length is 2 x 96 = 192.
    EXPECT_EQ(clip(first).timelineLengthTicks, 192) << "48000 samples at 48 kHz, 120 BPM";
    EXPECT_FALSE(clip(first).holdTempo);
    EXPECT_EQ(steps.back(), "Change HOLD TEMPO to OFF for timeline audio clip");

    rightClick(onClip(0));
    EXPECT_EQ(menuTexts()[6], "HOLD TEMPO");
    ASSERT_TRUE(chooseItem(4));
    EXPECT_TRUE(clip(first).holdTempo);
    EXPECT_EQ(clip(first).timelineLengthTicks, 192) << "holding keeps the length";
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineClipContextMenuTest, AFailedSeparationRestoresTheProjectAndSaysWhy)
{
    // The fixture's asset has no file to split, so the session refuses.
    const auto tracksBefore = session.getProject().audioTracks().size();
    rightClick(onClip(0));
    ASSERT_TRUE(chooseItem(5));
    // The log must hold exactly these two entries: the gesture opens before the attempt, and the
    // failure ends it with the restoring cancel. An ordinary end of the gesture would show up as a
    // different entry.
    EXPECT_THAT(projectLog, ElementsAre("begin Separate L/R for timeline audio clip", "restore"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].empty());
    EXPECT_EQ(session.getProject().audioTracks().size(), tracksBefore);

    // Without the restoring cancel the plain one runs.
    area->onCancelProjectUndoGestureAndRestore = nullptr;
    projectLog.clear();
    EXPECT_FALSE(area->separateAudioClipChannels(first));
    EXPECT_THAT(projectLog, ElementsAre("begin Separate L/R for timeline audio clip", "cancel"));
}

TEST_F(TimelineClipContextMenuTest, AChoiceActsOnTheTargetsTakenWhenTheMenuOpened)
{
    select({ audioItem(first), audioItem(second) });
    rightClick(onClip(0));
    // The selection changes while the menu is still open. The choice must mute the first two
    // clips, taken at opening, and leave the newly selected third one alone.
    area->setTimelineSelection({ audioItem(third) }, audioItem(third));
    ASSERT_TRUE(chooseItem(6));
    EXPECT_TRUE(clip(first).muted);
    EXPECT_TRUE(clip(second).muted);
    EXPECT_FALSE(clip(third).muted);

    // Stems: the selected audio clips with their range; bounces: the selection at the choice.
    select({ audioItem(first), audioItem(second) });
    rightClick(onClip(0));
    ASSERT_TRUE(chooseItem(50));
    ASSERT_TRUE(chooseItem(502));
    ASSERT_EQ(stems.size(), 1u);
    EXPECT_EQ(stems[0].first.audioClipIds, (std::set<std::uint64_t> { first, second }));
    EXPECT_EQ(stems[0].first.startTick, 0);
    // The second clip starts at 768 and is 384 long, so the range ends at 1152.
    EXPECT_EQ(stems[0].first.endTick, 1152);
    // The target is the row id less 500: row 502 gives 2, the BASS entry of the submenu.
    EXPECT_EQ(stems[0].second, ui::StemSeparationTarget { 2 });

    rightClick(onClip(0));
    ASSERT_TRUE(chooseItem(2));
    ASSERT_EQ(bounces.size(), 1u);
    EXPECT_EQ(bounces[0].second, laneOf(0)) << "BOUNCE HERE onto the clicked clip's lane";
    EXPECT_EQ(bounces[0].first.audioClipIds, (std::set<std::uint64_t> { first, second }));

    // DUPLICATE on a clip outside the selection duplicates that clip alone.
    select({ audioItem(second) });
    const auto before = arrangement().getAudioClipCount();
    // The third clip is not in the selection, so the right-click retargets to it before DUPLICATE
    // runs. The count is taken beforehand because exactly one clip may be added.
    rightClick(onClip(1536));
    ASSERT_TRUE(chooseItem(8));
    EXPECT_EQ(arrangement().getAudioClipCount(), before + 1);
}

TEST_F(TimelineClipContextMenuTest, TheBounceSelectionTakesIdsAndTheUnionOfRanges)
{
    select({ blockItem() });
    auto selection = area->buildBounceSelection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->sequenceBlockIds, (std::set<std::uint64_t> { block }));
    EXPECT_TRUE(selection->padClipIds.empty()) << "a block lists only its own id";

    const auto padClips = area->clipIdsForPatternInstance(instanceItem());
    ASSERT_EQ(padClips.size(), 2u);
    // The instance already covers both pad clips and one of them is selected again on its own. The
    // ids are kept as a set, so the result is still two and the overlap is not listed twice.
    select({ instanceItem(), padItem(padClips[0]) });
    selection = area->buildBounceSelection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->padClipIds, (std::set<std::uint64_t>(padClips.begin(), padClips.end())));

    select({ audioItem(first), audioItem(second) });
    selection = area->buildBounceSelection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->startTick, 0);
    // The first clip ends at 384 and the second starts at 768. The range runs from the lowest
    // start to the highest end, 0 to 1152, so the silent bar between them would be bounced too.
    EXPECT_EQ(selection->endTick, 1152) << "the gap between the clips is included";
    EXPECT_TRUE(area->canBounceSelectionInPlace());
    EXPECT_TRUE(area->bounceSelectionToNewTrackFromMenu());
    EXPECT_TRUE(area->bounceSelectionInPlaceFromMenu());
    ASSERT_EQ(bounces.size(), 2u);
    // The new-track request was recorded first, so index 1 is the in-place one. Both clips sit on
    // the first track, whose lane is the target.
    EXPECT_EQ(bounces[1].second, laneOf(0));

    // Items without a range (gone clips) give no selection; both entries report false.
    select({ audioItem(9999), audioItem(9998) });
    EXPECT_FALSE(area->buildBounceSelection().has_value());
    EXPECT_FALSE(area->bounceSelectionToNewTrackFromMenu());
    EXPECT_FALSE(area->bounceSelectionInPlaceFromMenu());

    // MIDI and pad clips only: no in-place bounce.
    const auto midiClip = instrumentClip();
    Item midi;
    midi.kind = desktop::TimelineItemKind::midiClip;
    midi.midiClipId = midiClip;
    select({ midi, padItem(padClips[0]) });
    // The selection itself is valid and could go to a new track; only the in-place variant is
    // refused.
    EXPECT_TRUE(area->buildBounceSelection().has_value());
    EXPECT_FALSE(area->canBounceSelectionInPlace());
    EXPECT_FALSE(area->bounceSelectionInPlaceFromMenu());
    EXPECT_EQ(bounces.size(), 2u);
}

// The area inside a drag container, as in the application window.
class DragHost final : public juce::Component, public juce::DragAndDropContainer
{
};

class TimelineDragOutTest : public TimelineClipContextMenuTest
{
protected:
    // The area is taken from the window, put into the host, and the host goes into the window in
    // its place. Z-order 0 puts the host at the back, so the window's other children stay above it
    // as before.
    void SetUp() override
    {
        TimelineClipContextMenuTest::SetUp();
        window->removeChildComponent(area.get());
        host.setBounds(window->getLocalBounds());
        host.addAndMakeVisible(*area);
        window->addAndMakeVisible(host, 0);
    }
    // The modifier state is a JUCE global and would otherwise carry over into the next test. The
    // host belongs to this class and the area to the base, so they are separated before the base
    // tears down.
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        host.removeChildComponent(area.get());
        window->removeChildComponent(&host);
        TimelineClipContextMenuTest::TearDown();
    }

    // A Shift drag from the point by dx pixels, Shift held all along; the description of the
    // drag that started, if any (the release ends it).
    juce::var shiftDrag(juce::Point<float> from, float dx)
    {
        holding(Mods::shiftModifier);
        input->press(from);
        input->dragTo({ from.x + dx / 2, from.y });
        input->dragTo({ from.x + dx, from.y });
        const auto description = host.isDragAndDropActive() ? host.getCurrentDragDescription() : juce::var();
        input->release({ from.x + dx, from.y });
        holding({});
        // The drag's image goes away on the release; the next drag needs it gone.
        EXPECT_TRUE(pumpUntil([this] { return !host.isDragAndDropActive(); }));
        return description;
    }

    DragHost host;
};

TEST_F(TimelineDragOutTest, OneAudioClipDragsAsItselfAndOtherSelectionsAsABounce)
{
    // A single audio clip travels under its own description with its id and label. The clip was
    // not selected beforehand, so the drag also has to select it.
    const auto one = ui::timelineAudioClipDragInfoFromDescription(shiftDrag(onClip(0), 30));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->audioClipId, first);
    EXPECT_EQ(one->label, juce::String(area->cachedAudioClipLabel(area->arrangementViewModel(), first)));
    EXPECT_EQ(area->getSelectedTimelineItems(), std::vector<Item> { audioItem(first) })
        << "the drag-out selected the clip, and its release did not toggle it";

    // With several clips selected, dragging any one of them carries the whole selection. The range
    // is 0 to 1920, as the third clip starts at 1536 and is 384 long.
    select({ audioItem(first), audioItem(second), audioItem(third) });
    const auto three = ui::timelineBounceDragInfoFromDescription(shiftDrag(onClip(768), 30));
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(three->label, "BOUNCE 3 CLIPS");
    EXPECT_EQ(three->audioClipIds, (std::vector<std::uint64_t> { first, second, third }));
    EXPECT_EQ(three->startTick, 0);
    EXPECT_EQ(three->endTick, 1920);

    // Opening the group is what gives the pad its own row. The bound is asserted before the row
    // index is used to aim the drag.
    area->toggleGroup(domain::GroupId { 1 });
    const auto padClips = area->clipIdsForPatternInstance(instanceItem());
    const auto padRow = rowIndexOf(TimelineRowType::padTrack);
    ASSERT_LT(padRow, area->getRows().size());
    const auto pad = ui::timelineBounceDragInfoFromDescription(shiftDrag(at(padRow, 0, 30), 30));
    ASSERT_TRUE(pad.has_value());
    // A single pad clip still goes out as a bounce, without a count in its label, and carries only
    // the dragged clip although the pattern instance has two.
    EXPECT_EQ(pad->label, "BOUNCE");
    ASSERT_EQ(pad->padClipIds.size(), 1u);
    EXPECT_TRUE(std::find(padClips.begin(), padClips.end(), pad->padClipIds[0]) != padClips.end());
}

TEST_F(TimelineDragOutTest, ShiftLetGoBeforeEightPixelsCancelsTheDragOutAndTheToggle)
{
    select({ audioItem(second) });
    const auto from = onClip(0);
    holding(Mods::shiftModifier);
    input->press(from);
    // Seven pixels is the largest whole distance below the threshold. Shift is then released while
    // the button is still down, and the following 30 pixels must neither start a drag nor move the
    // clip.
    input->dragTo({ from.x + 7, from.y });
    EXPECT_FALSE(host.isDragAndDropActive()) << "under 8 px nothing starts";
    holding({});
    input->dragTo({ from.x + 30, from.y });
    EXPECT_FALSE(host.isDragAndDropActive());
    input->release({ from.x + 30, from.y });
    EXPECT_EQ(area->getSelectedTimelineItems(), std::vector<Item> { audioItem(second) }) << "no toggle";
    EXPECT_EQ(clip(first).timelineStartTick, 0) << "and no move";

    // A Shift click without a drag toggles.
    holding(Mods::shiftModifier);
    // The same point without movement does toggle, adding the first clip to the second. This shows
    // that the earlier unchanged selection came from the abandoned drag and not from a missed
    // clip.
    input->click(from);
    holding({});
    EXPECT_EQ(area->getSelectedTimelineItems().size(), 2u);
}

TEST_F(TimelineDragOutTest, AStretchingClipIsNotDraggedOut)
{
    MenuProbe::pendStretch(*area, first);
    // The event is built by hand, marked as one click that was dragged, so the start function can
    // be called directly and its return value and message checked.
    const auto event = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 0.0f,
                                        0.0f, 0.0f, 0.0f, 0.0f, area.get(), area.get(), juce::Time(), { 10.0f, 10.0f },
                                        juce::Time(), 1, true);
    EXPECT_FALSE(area->startTimelineAudioClipDrag(audioItem(first), event));
    EXPECT_THAT(messages, ElementsAre("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP."));
    EXPECT_FALSE(host.isDragAndDropActive());
}

TEST_F(TimelineClipContextMenuTest, TheDragCardIsDrawnAtItsPixels)
{
    const auto image = area->createTimelineExportDragImage("BOUNCE");
    ASSERT_EQ(image.getWidth(), 180);
    ASSERT_EQ(image.getHeight(), 44);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "outside the rounded card";
    // This pixel lies left of the first bar, which starts at x 10, and below the tallest, which
    // ends at row 36. It serves as the reference colour for every comparison below.
    const auto background = image.getPixelAt(9, 40);
    const int heights[] = { 8, 5, 12, 9, 6, 3, 10, 7, 4, 11 };
    for (int k = 0; k < 20; ++k)
    {
        SCOPED_TRACE(k);
        const int h = heights[k % 10];
        const int x = 10 + 8 * k;
        // Bars are centred on row 31, 4 pixels wide and 8 apart, and the ten heights repeat once.
        // For height 5, h / 2 is 2, so the bar covers rows 29 to 33; for height 12 it covers rows
        // 25 to 36.
        const int top = 31 - h / 2;
        for (int dx = 0; dx < 4; ++dx)
        {
            // The first and last row of a bar must differ from the background and the rows just
            // outside must equal it, so a bar that is one pixel off or too long fails.
            EXPECT_NE(image.getPixelAt(x + dx, top), background);
            EXPECT_NE(image.getPixelAt(x + dx, top + h - 1), background);
            EXPECT_EQ(image.getPixelAt(x + dx, top - 1), background);
            EXPECT_EQ(image.getPixelAt(x + dx, top + h), background);
        }
        EXPECT_EQ(image.getPixelAt(x + 5, 31), background) << "gap between bars";
    }
}

} // namespace
