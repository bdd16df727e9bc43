// The real application on a private 1280 x 720 display and a fresh home, with a package whose
// pad A1 holds a WAV opened through File > Load Recent: a Shift-drag from A1 that rests 600 ms
// on tab C and is released on cell 12 copies A1 into C12 as one named undo step, which the
// saved project shows and Edit > Undo takes back; a Shift-click on the empty A2 opens the pad
// context card, which Escape closes; a WAV dragged in from another program's window (through
// the window system's drag and drop) onto cell 5 becomes pad A5's sample.
#include "ApplicationHistoryModal.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationUnderTest.h"
#include "tests/desktop/ExternalFileDrag.h"
#include "tests/desktop/PadModeRowGeometry.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include "domain/ProjectModel.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>


namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

// The first text value of "assetId" inside the object that names the pad, or "" when the pad
// holds no sample.
juce::String findAssetIn(const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        if (object->hasProperty("assetId"))
            return object->getProperty("assetId").toString();
        for (const auto& property : object->getProperties())
            if (auto found = findAssetIn(property.value); found.isNotEmpty())
                return found;
    }
    if (auto* array = value.getArray())
        for (const auto& element : *array)
            if (auto found = findAssetIn(element); found.isNotEmpty())
                return found;
    return {};
}

juce::var findPad(const juce::var& value, const juce::String& id)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            if (property.value.isString() && property.value.toString() == id)
                return value;
        for (const auto& property : object->getProperties())
            if (auto found = findPad(property.value, id); ! found.isVoid())
                return found;
    }
    if (auto* array = value.getArray())
        for (const auto& element : *array)
            if (auto found = findPad(element, id); ! found.isVoid())
                return found;
    return {};
}

juce::String savedAsset(const juce::File& projectFile, const juce::String& pad)
{
    return findAssetIn(findPad(juce::JSON::parse(projectFile), pad));
}

class PadsPageGesturesEndToEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        auto model = nolk::domain::createDefaultDesktopProject();
        model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(kick));
        package = app.seedPackage(std::move(model), "PAD COPY SET", { kick });
        ASSERT_TRUE(package.isDirectory());
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        const auto layout = app.padsPageLayout();
        cells = app.padGridCells();
        tabs = groupTabBoxes(layout.padTopBar);

        const auto before = app.capture().getClippedImage(cells[0]).createCopy();
        ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
        ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(cells[0]), before); }, 60s))
            << "pad A1 never showed its sample";
        app.settledCapture(layout.padGrid);
        ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    }

    bool save() const { return app.saveInPlace(package); }

    // Whether group `index`'s tab shows itself selected: its bar three rows high, where a hovered
    // tab's is two rows of a paler colour.
    bool tabSelected(std::size_t index) const
    {
        const auto tab = tabs[index];
        return near(app.capture().getPixelAt(tab.getCentreX(), tab.getBottom() - 2),
                    role(Role::groupSelectorSelectedText), 2);
    }

    // Shift down, press on A1, 20 px to the right, rest on tab C until the grid shows group C,
    // release on cell 12 and, once C12 shows the copy, Shift up. The moves are 40 ms apart, as a
    // hand makes them, so that each reaches the page as an event of its own.
    bool copyA1IntoC12(const juce::String& artifacts)
    {
        const auto& input = app.input();
        const auto a1 = cells[0].getCentre();
        const auto tabC = tabs[2].getCentre();
        const auto c12 = cells[11].getCentre();
        if (! input.moveTo(a1) || ! input.keyDown("shift") || ! input.press()
            || ! input.glide(a1, a1 + juce::Point<int> { 20, 0 }, 4, 40ms) || ! input.moveTo(tabC - juce::Point<int> { 2, 0 })
            || ! input.glide(tabC - juce::Point<int> { 2, 0 }, tabC, 1, 40ms))
            return false;
        app.screenshot(artifacts + "-hover-tab-c.png");
        const bool groupC = waitUntil([&] { return tabSelected(2); }, 30s);
        app.screenshot(artifacts + "-group-c.png");
        const auto c12Before = app.capture().getClippedImage(cells[11]).createCopy();
        const bool moved = input.moveTo(c12 - juce::Point<int> { 3, 0 }) && input.glide(c12 - juce::Point<int> { 3, 0 }, c12, 1, 40ms);
        const auto released = input.release();
        // Shift stays down until the page has taken the release as a copy.
        const auto copied = waitUntil([&] { return ! sameImage(app.capture().getClippedImage(cells[11]), c12Before); }, 30s);
        const auto shiftUp = input.keyUp("shift");
        saveTestArtifact(app.settledCapture(app.padsPageLayout().padGrid), artifacts + "-copied.png");
        return groupC && moved && released && copied && shiftUp;
    }

    ApplicationUnderTest app { { "1280x720x24", false } };
    const ApplicationUnderTest::SeededWav kick { "kick", { 48000.0, 2, 24000, 16,
                                                           GeneratedAudioFiles::sine(110.0, 48000.0, 0.8f) } };
    juce::File package;
    std::array<Box, 16> cells;
    std::vector<Box> tabs;
};

// A save empties the undo history, so the step is read and undone before the first save, and
// the copy is made again for the save that keeps it.
TEST_F(PadsPageGesturesEndToEndTest, AShiftDragRestingOnTabCCopiesA1IntoC12AsOneUndoStep)
{
    ASSERT_TRUE(copyA1IntoC12("pad-copy-drag"));

    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); }))
        << "the copy is not one step in View > History";
    saveTestArtifact(history.shot, "pad-copy-drag-history.png");
    ASSERT_TRUE(history.close());

    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    const auto c12Copied = app.capture().getClippedImage(cells[11]).createCopy();
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(cells[11]), c12Copied); }, 30s))
        << "Edit > Undo left C12 showing the copy";
    ASSERT_TRUE(save()) << "Ctrl+S saved nothing";
    const auto projectFile = package.getChildFile("project.json");
    const auto a1Asset = savedAsset(projectFile, "pad-track-1-1");
    ASSERT_TRUE(a1Asset.isNotEmpty());
    EXPECT_EQ(savedAsset(projectFile, "pad-track-3-12"), "") << "Edit > Undo left C12 copied";

    ASSERT_TRUE(app.clickUntil(tabs[0].getCentre(), [&] { return tabSelected(0); })) << "group A was not shown again";
    ASSERT_TRUE(copyA1IntoC12("pad-copy-drag-again"));
    ASSERT_TRUE(save()) << "Ctrl+S saved nothing";
    EXPECT_EQ(savedAsset(projectFile, "pad-track-3-12"), a1Asset) << "C12 did not get A1's sample";
    EXPECT_EQ(savedAsset(projectFile, "pad-track-1-12"), "") << "A12 stays empty";
}

TEST_F(PadsPageGesturesEndToEndTest, AShiftClickOnAnEmptyPadOpensItsContextCardAndEscapeClosesIt)
{
    const auto content = app.content();
    const auto centre = content.getCentre();
    const auto cardProbe = juce::Point<int> { centre.x - 160, centre.y + 120 };
    const auto before = app.capture();
    EXPECT_FALSE(near(before.getPixelAt(cardProbe.x, cardProbe.y), role(Role::headerBackground), 2));

    ASSERT_TRUE(app.moveTo(cells[1].getCentre()));
    ASSERT_TRUE(app.input().keyDown("shift"));
    ASSERT_TRUE(app.input().clickHere());
    // Shift stays down until the page has taken the click as a Shift-click.
    const bool opened = waitUntil(
        [&] {
            const auto shot = app.capture();
            return near(shot.getPixelAt(cardProbe.x, cardProbe.y), role(Role::headerBackground), 2);
        },
        30s);
    ASSERT_TRUE(app.input().keyUp("shift"));
    ASSERT_TRUE(opened) << "the card did not open";
    const auto shot = app.settledCapture();
    saveTestArtifact(shot, "pad-context-card-a2.png");
    // Outside the card the window is dimmed towards the app background.
    const auto dimmed = shot.getPixelAt(content.getX() + 20, content.getBottom() - 20);
    EXPECT_TRUE(near(dimmed, role(Role::appBackground), 40));

    ASSERT_TRUE(app.input().key("Escape"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return ! near(app.capture().getPixelAt(cardProbe.x, cardProbe.y), role(Role::headerBackground), 2);
        },
        30s))
        << "Escape did not close the card";
    app.screenshot("pad-context-card-closed.png");
}

TEST_F(PadsPageGesturesEndToEndTest, AWavDraggedInFromAnotherProgramOntoCell5BecomesA5sSample)
{
    TemporaryFolder folder;
    const auto wav = folder.file("dropped tone.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(wav, { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(330.0, 48000.0, 0.8f) }));

    // The source window sits over the bottom-right corner of the application, away from the grid.
    ExternalFileDrag drag(app, { wav }, { 1140, 600, 120, 90 });
    ASSERT_TRUE(drag.shows()) << "the drag source window never showed";

    const auto cell5Before = app.capture().getClippedImage(cells[4]).createCopy();
    const auto cell5Changed = [&] { return !sameImage(app.capture().getClippedImage(cells[4]), cell5Before); };
    const auto target = app.connection().windowBounds(app.mainWindow()).getPosition() + cells[4].getCentre();
    // The cell marks itself as the drop target once the drag's hover has reached it.
    const bool hovered = drag.dragTo(target, cell5Changed);
    app.screenshot("pad-file-drop-hover.png");
    ASSERT_TRUE(hovered) << "cell 5 never showed the hovering drag; the other program's drag: " << drag.state();
    ASSERT_TRUE(drag.release()) << "the other program's drag did not end";

    // The drop imports the file on the message thread after the release: saved until it shows.
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    const auto projectFile = package.getChildFile("project.json");
    juce::String a5Asset;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!save())
                return false;
            a5Asset = savedAsset(projectFile, "pad-track-1-5");
            return a5Asset.isNotEmpty();
        },
        60s))
        << "cell 5 did not take the dropped WAV";
    app.screenshot("pad-file-drop-dropped.png");
    EXPECT_NE(a5Asset, savedAsset(projectFile, "pad-track-1-1"));
}

} // namespace
