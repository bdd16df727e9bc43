// The real application on a private 1280 x 720 display and a fresh home: the STEPS page's
// pattern card dragged onto group A's row of the SONG timeline shows its card at the dropped
// tick while it hovers and becomes pad clips there as one undo step (View > History, Edit >
// Undo and Redo, File > Save); two WAVs dragged in from another program below the last row
// become two audio tracks in one step; a sample pad Shift-dragged up from the PADS page lands
// as a rendered audio clip while an instrument pad dragged the same way changes nothing.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ExternalFileDrag.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/desktop/timeline/TimelineNewTrackDropPreview.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/patterns/StepsPageLayout.h"
#include "domain/PadSource.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/AudioClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/pads/PadGridLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 headerBackground = 0xFF080D10u;

// The saved song as the engine reads it back, with the project's audio track count.
struct SavedSong
{
    std::unique_ptr<nolk::audio::PadAuditionEngine> engine =
        std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::runtime::EngineSessionSequencer sequencer { *engine };
    std::size_t audioTracks = 0;
    nolk::sequencer::SequencerArrangementEngine& arrangement() { return engine->getSequencerArrangement(); }
};

std::unique_ptr<SavedSong> readSaved(const juce::File& package)
{
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    if (!loaded.ok)
        return nullptr;
    auto song = std::make_unique<SavedSong>();
    if (!song->sequencer.loadSequencerStateJson(loaded.document.model().sequencerStateJson()))
        return nullptr;
    song->audioTracks = loaded.document.model().audioTracks().size();
    return song;
}

int assetFilesIn(const juce::File& package)
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(package, true, "*", juce::File::findFiles))
        count += entry.getFile().getFileName() != "project.json" && entry.getFile().hasFileExtension("wav") ? 1 : 0;
    return count;
}

class SongTimelineDropsEndToEndTest : public ::testing::Test
{
protected:
    // Where the SONG page's track area puts its clip area.
    void findTimeline()
    {
        const auto content = app.content();
        const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        body = metrics.timelineBody + content.getPosition();
        canvasLeft = body.getX() + metrics.trackList.getWidth();
        canvasTop = body.getY() + 42;
    }

    juce::Colour at(const juce::Image& shot, int x, int y) const { return shot.getPixelAt(x, y); }

    ApplicationUnderTest app { { "1280x720x24", true } };
    Box body;
    int canvasLeft = 0;
    int canvasTop = 0;
};

TEST_F(SongTimelineDropsEndToEndTest, APatternCardDroppedOnGroupAsRowBecomesPadClipsAtTick432AsOneStep)
{
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    findTimeline();
    const auto menus = app.menuBar();
    {
        auto [viewMenu, rows] = menus.openMenu(2, 12);
        ASSERT_EQ(rows.size(), 12u);
        ASSERT_TRUE(menus.choose(viewMenu, rows[1])) << "Steps";
    }
    const auto steps = StepsPageGeometry::inContent(app.content());
    const auto cell = steps.cell(0, 0);
    const auto pagePoint = steps.pageButtonPoint();
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), pagePoint.x, pagePoint.y), juce::Colour(0xFF182126u), 2); },
                          60s))
        << "the STEPS page never showed";

    // The card of the new pattern in the details column.
    const auto local = steps.lowerPane.withZeroOrigin();
    const Box page { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
    const auto pads = nolk::ui::calculateDesktopPadsWorkspaceLayoutMetrics(page, false);
    const auto preview = nolk::desktop::calculatePatternDetailsLayout(pads.sideColumn).previewArea + steps.lowerPane.getPosition();
    const auto card = nolk::desktop::patternPreviewCardArea(preview);
    const auto cardBefore = app.capture().getClippedImage(card).createCopy();
    ASSERT_TRUE(app.click(cell.getCentre()));
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture().getClippedImage(card);
        int changed = 0;
        for (int y = 0; y < now.getHeight(); y += 3)
            for (int x = 0; x < now.getWidth(); x += 3)
                changed += now.getPixelAt(x, y) != cardBefore.getPixelAt(x, y) ? 1 : 0;
        return changed > 50;
    }, 30s)) << "the step set no pattern card in " << card.toString();
    app.screenshot("song-drops-steps-card.png");

    // Pressed near the card's right end, the dragged image hangs left of the pointer, so the
    // timeline's own card right of it stays in view.
    const juce::Point<int> press { card.getRight() - 8, card.getY() + 8 };
    const juce::Point<int> target { canvasLeft + 100, canvasTop + 10 };
    const int plainX = canvasLeft + 88 * 9 + 44;
    const auto& input = app.input();
    ASSERT_TRUE(input.pressAt(press));
    ASSERT_TRUE(input.glide(press, press - juce::Point<int> { 0, 24 }, 4));
    ASSERT_TRUE(input.glide(press - juce::Point<int> { 0, 24 }, target - juce::Point<int> { 0, 6 }, 12));
    ASSERT_TRUE(input.glide(target - juce::Point<int> { 0, 6 }, target, 1, 100ms));
    // The card shows on group A's row from just right of the pointer to its end.
    std::optional<int> cardEnd;
    const bool shown = waitUntil([&] {
        const auto now = app.capture();
        const auto plain = at(now, plainX, target.y);
        const bool cardThere = colourDistance(at(now, canvasLeft + 120, target.y), plain) > 20;
        cardEnd.reset();
        for (int x = canvasLeft + 110; x < plainX && cardThere; ++x)
            if (colourDistance(at(now, x, target.y), plain) <= 6 && colourDistance(at(now, x + 2, target.y), plain) <= 6)
            {
                cardEnd = x;
                break;
            }
        return cardThere && cardEnd.has_value();
    }, 30s);
    app.screenshot("song-drops-pattern-card-mid-drag.png");
    ASSERT_TRUE(input.release());
    ASSERT_TRUE(shown) << "no pattern card on the timeline while dragging";

    // Released: a pad clip starting on the x of tick 432 (99 px into the clip area).
    const int clipY = canvasTop + 16;
    const auto clipStarts = [&] {
        const auto now = app.capture();
        const auto plain = at(now, plainX, clipY);
        return colourDistance(at(now, canvasLeft + 101, clipY), plain) > 20
               && colourDistance(at(now, canvasLeft + 96, clipY), plain) <= 20;
    };
    EXPECT_TRUE(waitUntil(clipStarts, 30s)) << "no pad clip starting at 99 px";
    app.screenshot("song-drops-pattern-dropped.png");

    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    headerBackground);
    ASSERT_TRUE(history.open([&](const ApplicationHistoryModal::Lines& lines) { return lines.size() >= 2; }))
        << "View > History does not list the step and the drop";
    saveTestArtifact(history.shot, "song-drops-pattern-history.png");
    ASSERT_TRUE(history.close());

    // Edit > Undo takes the clips away, Edit > Redo brings them back.
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    EXPECT_TRUE(waitUntil([&] { return !clipStarts(); }, 30s)) << "Edit > Undo left the clip";
    app.screenshot("song-drops-pattern-undone.png");
    {
        auto [editMenu, editRows] = menus.openMenu(1, [](size_t rows) { return rows >= 10; });
        ASSERT_GE(editRows.size(), 2u);
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Redo";
    }
    EXPECT_TRUE(waitUntil(clipStarts, 30s)) << "Edit > Redo did not bring the clip back";

    // File > Save: the sequencer state holds pad 1's clip at tick 432.
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto song = readSaved(package);
        return song != nullptr && song->arrangement().getPadClipCount() == 1;
    })) << "the saved project holds no pad clip";
    const auto song = readSaved(package);
    ASSERT_NE(song, nullptr);
    const auto* clip = song->arrangement().getPadClipAt(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->timelineStartTick, 432);
    EXPECT_EQ(clip->globalPadIndex, 0);
    // The hovering card ended where the clip's length ends: it started at tick 432 too.
    ASSERT_TRUE(cardEnd.has_value());
    const int expectedWidth = std::max(48, static_cast<int>(std::lround(88.0 * clip->timelineLengthTicks / 384.0)));
    EXPECT_NEAR(*cardEnd, canvasLeft + 99 + expectedWidth, 3) << "card ends at " << *cardEnd - canvasLeft;
}

TEST_F(SongTimelineDropsEndToEndTest, TwoWavsFromAnotherProgramBelowTheRowsBecomeTwoTracksInOneStep)
{
    ASSERT_EQ(app.problem(), "");
    TemporaryFolder folder;
    const auto first = folder.file("first tone.wav");
    const auto second = folder.file("second tone.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(first, { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(330.0, 48000.0, 0.8f) }));
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(second, { 48000.0, 1, 12000, 16, GeneratedAudioFiles::sine(550.0, 48000.0, 0.8f) }));
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    findTimeline();

    ExternalFileDrag drag(app, { first, second }, { 1140, 600, 120, 90 });
    ASSERT_TRUE(drag.shows()) << "the drag source window never showed";

    const auto window = app.connection().windowBounds(app.mainWindow()).getPosition();
    const juce::Point<int> dropAt { canvasLeft + 100, canvasTop + 60 };
    const auto listX = body.getX() + 60;
    const auto listBefore = at(app.capture(), listX, canvasTop + 10);
    // The preview: the new-row bands where the (absent) rows would be, starting at the drop.
    const auto bandBefore = at(app.capture(), canvasLeft + 300, canvasTop + 20);
    const bool previewed = drag.dragTo(window + dropAt, [&] {
        return timelinePreviewsNewTracksAt(app.capture(), bandBefore, canvasLeft, canvasTop + 20, dropAt.x);
    });
    app.screenshot("song-drops-files-hover.png");
    ASSERT_TRUE(previewed) << "no drop preview over the clip area; the other program's drag: " << drag.state();
    ASSERT_TRUE(drag.release()) << "the other program's drag did not end";

    // Two track rows appear in the track list.
    EXPECT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        return !coloursNear(at(now, listX, canvasTop + 10), listBefore, 2) && !coloursNear(at(now, listX, canvasTop + 54), listBefore, 2);
    }, 30s)) << "no two new track rows";
    app.screenshot("song-drops-files-dropped.png");
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));

    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    headerBackground);
    ASSERT_TRUE(history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); }))
        << "the drop is not one step in View > History";
    saveTestArtifact(history.shot, "song-drops-files-history.png");
    ASSERT_TRUE(history.close());

    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto song = readSaved(package);
        return song != nullptr && song->audioTracks == 2;
    })) << "the saved project does not hold two audio tracks";
    const auto song = readSaved(package);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->arrangement().getAudioClipCount(), 2);
    EXPECT_NE(song->arrangement().getAudioClipAt(0)->audioLaneId, song->arrangement().getAudioClipAt(1)->audioLaneId);
    EXPECT_EQ(song->arrangement().getAudioClipAt(0)->timelineStartTick, 432);
    EXPECT_EQ(assetFilesIn(package), 2) << "both files copied into the package";
}

TEST_F(SongTimelineDropsEndToEndTest, ASamplePadShiftDraggedOntoTheSongLandsRenderedAndAnInstrumentPadDoesNot)
{
    ASSERT_EQ(app.problem(), "");
    const ApplicationUnderTest::SeededWav kick { "kick", { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(110.0, 48000.0, 0.8f) } };
    auto model = nolk::domain::createDefaultDesktopProject();
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(kick));
    nolk::domain::MidiInstrumentSource instrument;
    instrument.rootNoteMidi = 60;
    model.groups()[0].padTracks()[1].setSource(nolk::domain::PadSource::midiInstrumentSource(instrument));
    const auto package = app.seedPackage(std::move(model), "PAD TO SONG", { kick });
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    findTimeline();
    const auto cells = app.padGridCells();
    const auto before = app.capture().getClippedImage(cells[0]).createCopy();
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture().getClippedImage(cells[0]);
        for (int y = 0; y < now.getHeight(); y += 2)
            for (int x = 0; x < now.getWidth(); x += 2)
                if (now.getPixelAt(x, y) != before.getPixelAt(x, y))
                    return true;
        return false;
    }, 60s)) << "pad A1 never showed its sample";
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));

    const juce::Point<int> dropAt { canvasLeft + 100, canvasTop + 60 };
    const auto listX = body.getX() + 60;
    const auto listBefore = at(app.capture(), listX, canvasTop + 10);
    const auto newTrackRow = [&] { return !coloursNear(at(app.capture(), listX, canvasTop + 10), listBefore, 2); };
    // Shift stays down until `dropped` holds: the page has taken the release as a Shift-drag's.
    const auto shiftDrag = [&](juce::Point<int> from, const juce::String& artifact, const std::function<bool()>& dropped) {
        const auto& input = app.input();
        if (!input.moveTo(from) || !input.keyDown("shift"))
            return false;
        bool ok = input.press() && input.glide(from, from - juce::Point<int> { 0, 20 }, 4)
                  && input.glide(from - juce::Point<int> { 0, 20 }, dropAt, 14)
                  && input.glide(dropAt, dropAt + juce::Point<int> { 1, 0 }, 1, 300ms);
        app.screenshot(artifact + "-hover.png");
        ok = input.release() && ok;
        if (dropped)
            waitUntil(dropped, 30s);
        else
            // Nothing shows a refused drop: real time for the page to take the release.
            std::this_thread::sleep_for(100ms);
        return input.keyUp("shift") && ok;
    };

    // The instrument pad first: it stays a copy-drag, so nothing lands on the song (the save
    // below, made after the sample pad's drop, holds that one clip alone).
    ASSERT_TRUE(shiftDrag(cells[1].getCentre(), "song-drops-instrument-pad", {}));
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));

    // The sample pad: rendered and placed as an audio clip on a new track at tick 432.
    ASSERT_TRUE(shiftDrag(cells[0].getCentre(), "song-drops-sample-pad", newTrackRow));
    EXPECT_TRUE(waitUntil(newTrackRow, 30s)) << "no new track row";
    app.screenshot("song-drops-sample-pad-dropped.png");
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto saved = readSaved(package);
        return saved != nullptr && saved->arrangement().getAudioClipCount() == 1;
    })) << "the saved project holds no rendered pad clip";
    const auto song = readSaved(package);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->audioTracks, 1u) << "the instrument pad made a track too";
    EXPECT_EQ(song->arrangement().getAudioClipAt(0)->timelineStartTick, 432);
}

} // namespace
