// The real application with a JACK server of its own on a private 1280 x 720 display and a fresh
// home: a package whose pad A1 holds a 4 s sample with 5 manual chop cues is opened with File >
// Load Recent. NOTES labels its cells by note and plays A1 into a probe client; SLICES shows five
// slices and offers the sixth, and plays slice 3; one up-step of the chop TYPE splits the sample
// into 16, which Ctrl+S saves; in CHORDS, KEY+ makes one HISTORY step.
#include "ApplicationHistoryModal.h"
#include "ApplicationUnderTest.h"
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/support/JackProbeClient.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/PadModeRowGeometry.h"
#include "tests/support/ImageComparison.h"

#include "domain/ProjectModel.h"
#include "ui/controls/ValueStepperComponent.h"
#include "ui/padeditor/PadDetailsLayout.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;


// Pixels of a cell's middle band drawn in a bright label colour: a label that is not dimmed.
int brightLabelPixels(const juce::Image& shot, Box cell)
{
    const Box band(cell.getX() + 8, cell.getCentreY() - 9, cell.getWidth() - 16, 18);
    int n = 0;
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = band.getX(); x < band.getRight(); ++x)
        {
            const auto p = shot.getPixelAt(x, y);
            n += near(p, role(Role::desktopWorkspacePrimaryText), 6) || near(p, role(Role::padSelectedText), 6) ? 1 : 0;
        }
    return n;
}

// Pixels of a cell's middle band that are not its fill: a label of any colour.
int labelPixels(const juce::Image& shot, Box cell)
{
    const auto fill = shot.getPixelAt(cell.getX() + 4, cell.getBottom() - 6);
    const Box band(cell.getX() + 8, cell.getCentreY() - 9, cell.getWidth() - 16, 18);
    int n = 0;
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = band.getX(); x < band.getRight(); ++x)
            n += near(shot.getPixelAt(x, y), fill, 12) ? 0 : 1;
    return n;
}

// The four mode control buttons of CHORDS over the group row.
std::vector<Box> controlButtonBoxes(Box row)
{
    std::vector<Box> boxes;
    const auto width = (row.getWidth() - 3 * 4) / 4;
    for (int i = 0; i < 4; ++i)
        boxes.emplace_back(row.getX() + i * (width + 4), row.getY(), width, row.getHeight());
    return boxes;
}

// The first object in the JSON tree that has a "cueCount" property.
juce::var findChop(const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        if (object->hasProperty("cueCount"))
            return value;
        for (const auto& property : object->getProperties())
            if (auto found = findChop(property.value); ! found.isVoid())
                return found;
    }
    if (auto* array = value.getArray())
        for (const auto& element : *array)
            if (auto found = findChop(element); ! found.isVoid())
                return found;
    return {};
}

TEST(PadModesEndToEndTest, NotesSlicesSplitAndChordsKeyInTheRealApplication)
{
    juce::ScopedJuceInitialiser_GUI gui; // for a stepper to measure its arrows
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");

    const ApplicationUnderTest::SeededWav wav { "loop", { 48000.0, 2, 4 * 48000, 16,
                                                          GeneratedAudioFiles::sine(220.0, 48000.0, 0.8f) } };
    auto model = nolk::domain::createDefaultDesktopProject();
    auto sample = ApplicationUnderTest::sampleFor(wav);
    sample.chop.cueCount = 5;
    for (int i = 0; i < 5; ++i)
        sample.chop.cuePositionsNormalized[static_cast<std::size_t>(i)] = i * 0.2;
    model.groups()[0].padTracks()[0].setAudioSampleSource(sample);
    const auto package = app.seedPackage(std::move(model), "PAD MODES SET", { wav });
    ASSERT_TRUE(package.isDirectory());

    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto layout = app.padsPageLayout();
    const auto cells = app.padGridCells();
    const auto modes = modeButtonBoxes(layout.padBottomBar);
    const auto controls = controlButtonBoxes(layout.padTopBar);

    // The chop TYPE stepper: slot 1 of the editor's stepper row.
    const auto details = layout.detailsColumn;
    const auto column = nolk::ui::padeditor::actionColumnWidth(details.getWidth());
    const Box row(details.getX(), details.getBottom() - 48, details.getWidth() - column - 8, 48);
    const auto typeCell = nolk::ui::padeditor::stepperColumns(row, 7)[1];
    nolk::ui::ThemeSettings theme;
    nolk::ui::ValueStepperComponent probeStepper(theme);
    probeStepper.setBounds(typeCell.withZeroOrigin());
    const auto typeValue = probeStepper.valueBounds() + typeCell.getPosition();
    const Box typeUp(typeValue.getRight(), typeValue.getY(),
                     probeStepper.controlBounds().getRight() - probeStepper.valueBounds().getRight(),
                     typeValue.getHeight());

    const auto cellA1Before = app.capture().getClippedImage(cells[0]).createCopy();
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(cells[0]), cellA1Before); }, 60s))
        << "pad A1 never showed its sample";

    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    ASSERT_TRUE(waitUntil([&] { return probe.blocksHeard() > 20; }, 30s)) << "the probe hears no blocks";

    // NOTES: every cell is labelled by its note (the bottom-left one "C2"); a click plays A1.
    const auto bottomLeftBefore = app.capture().getClippedImage(cells[12]).createCopy();
    ASSERT_TRUE(app.click(modes[1].getCentre()));
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(cells[12]), bottomLeftBefore); },
                          30s))
        << "NOTES did not relabel the cells";
    auto shot = app.settledCapture(layout.padGrid);
    saveTestArtifact(shot, "pad-modes-notes.png");
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_GT(labelPixels(shot, cells[i]), 4) << "NOTES cell " << i;
    probe.resetPeak();
    ASSERT_TRUE(app.click(cells[12].getCentre()));
    EXPECT_TRUE(waitUntil([&] { return probe.peak() > 0.01f; }, 30s)) << "the NOTES cell made no sound";

    // SLICES: slices 1..5 shown, 6 offered (dimmed) and the rest dimmed.
    ASSERT_TRUE(app.click(modes[4].getCentre()));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = app.capture();
            return brightLabelPixels(now, cells[4]) > 4 && brightLabelPixels(now, cells[5]) == 0;
        },
        30s))
        << "SLICES did not show five slices";
    shot = app.settledCapture(layout.padGrid.getUnion(typeValue));
    saveTestArtifact(shot, "pad-modes-slices.png");
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i < 5)
            EXPECT_GT(brightLabelPixels(shot, cells[i]), 4) << "slice " << i + 1;
        else
            EXPECT_EQ(brightLabelPixels(shot, cells[i]), 0) << "slice " << i + 1;
    const auto manualText = shot.getClippedImage(typeValue).createCopy();
    probe.resetPeak();
    ASSERT_TRUE(app.click(cells[2].getCentre()));
    EXPECT_TRUE(waitUntil([&] { return probe.peak() > 0.01f; }, 30s)) << "slice 3 made no sound";

    // One up-step of TYPE: SPLIT into 16 slices, every cell shown.
    ASSERT_TRUE(app.click(typeUp.getCentre()));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = app.capture();
            return brightLabelPixels(now, cells[15]) > 4
                   && ! sameImage(now.getClippedImage(typeValue), manualText);
        },
        30s))
        << "TYPE did not step to SPLIT";
    shot = app.settledCapture(layout.padGrid);
    saveTestArtifact(shot, "pad-modes-split.png");
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_GT(brightLabelPixels(shot, cells[i]), 4) << "split slice " << i + 1;

    const auto projectFile = package.getChildFile("project.json");
    ASSERT_TRUE(app.saveInPlace(package)) << "Ctrl+S saved nothing";
    // The file's time changes as the save starts writing it.
    juce::var chop;
    waitUntil([&] { return ! (chop = findChop(juce::JSON::parse(projectFile))).isVoid(); }, 30s);
    ASSERT_FALSE(chop.isVoid()) << "no chop cues saved";
    EXPECT_EQ(static_cast<int>(chop["cueCount"]), 16);
    EXPECT_EQ(chop["creationMode"].toString(), "split");

    // CHORDS, KEY+: one step in the HISTORY modal (the save emptied it).
    const auto controlsBefore = app.capture().getClippedImage(layout.padTopBar).createCopy();
    ASSERT_TRUE(app.click(modes[2].getCentre()));
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(layout.padTopBar), controlsBefore); },
                          30s))
        << "CHORDS showed no controls";
    const auto chordsGrid = app.settledCapture(layout.padGrid).getClippedImage(layout.padGrid).createCopy();
    ASSERT_TRUE(app.click(controls[3].getCentre()));
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(layout.padGrid), chordsGrid); }, 30s))
        << "KEY+ changed no cell";
    saveTestArtifact(app.settledCapture(layout.padGrid), "pad-modes-chords.png");
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); }))
        << "the KEY step is not listed";
    saveTestArtifact(history.shot, "pad-modes-history.png");
    ASSERT_TRUE(history.close());

    // Saved, so that the application quits at once instead of asking about the unsaved step.
    ASSERT_TRUE(app.saveInPlace(package));
}

} // namespace
