// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// virtual X display: on STEPS the VEL lane's popup steps a velocity that is saved, the "..."
// menu renames the pattern; on PIANO the menu duplicates it, and Edit > Undo of a duplicate
// made after a save is saved too.
#include "tests/desktop/ApplicationAccentColour.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/patterns/DesktopStepValueEditorPopup.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

const juce::Colour cellFill { 0xFF222D33u };
const juce::Colour panelFill { 0xFF10161Au };
const juce::Colour panelBorder { 0xFF324047u };

// The names of the saved patterns with their events' velocities; nothing when the package
// cannot be read.
std::optional<std::vector<std::pair<juce::String, std::vector<int>>>> savedPatterns(const juce::File& package)
{
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return std::nullopt;
    std::vector<std::pair<juce::String, std::vector<int>>> patterns;
    auto& store = engine->sequencerPatternEngine();
    for (int index = 0; index < store.getPatternCount(); ++index)
    {
        const auto* pattern = store.findPattern(store.getPatternIdAt(index));
        if (pattern == nullptr)
            continue;
        std::vector<int> velocities;
        for (const auto& phrase : pattern->padPhrases)
            for (const auto& event : phrase.events)
                velocities.push_back(event.velocity);
        patterns.emplace_back(pattern->name, velocities);
    }
    return patterns;
}

class PatternDetailsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        geometry = StepsPageGeometry::inContent(app.content());
        // The details column: the page's right column, as both pattern pages lay it out.
        const auto local = geometry.lowerPane.withZeroOrigin();
        const juce::Rectangle<int> page { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
        const auto pads = nolk::ui::calculateDesktopPadsWorkspaceLayoutMetrics(page, false);
        details = nolk::desktop::calculatePatternDetailsLayout(pads.sideColumn);
        optionsButton = details.optionsButton + geometry.lowerPane.getPosition();
    }

    juce::Colour at(const juce::Image& shot, juce::Point<int> point) const { return shot.getPixelAt(point.x, point.y); }
    bool lit(juce::Point<int> point) const
    {
        return colourDistance(at(app.capture(), point), juce::Colour(applicationAccentColour)) < colourDistance(cellFill, juce::Colour(applicationAccentColour)) - 40;
    }

    // The menu under "...": rows of 40 px after a 4 px margin, its right edge on the button's.
    juce::Point<int> menuRow(int index) const
    {
        return { optionsButton.getRight() - 50, optionsButton.getBottom() + 6 + 4 + 20 + 40 * index };
    }

    juce::File package() const
    {
        return app.home().getChildFile("Documents/Nolk Studio Projects/NEW PROJECT.nolkstudio");
    }

    ApplicationUnderTest app { { "1280x720x24", true } };
    StepsPageGeometry geometry;
    nolk::desktop::PatternDetailsLayout details;
    juce::Rectangle<int> optionsButton;
};

TEST_F(PatternDetailsEndToEndTest, VelocityRenameAndDuplicateAreSavedAndUndone)
{
    const auto menus = app.menuBar();
    auto [viewMenu, rows] = menus.openMenu(2, 12);
    ASSERT_EQ(rows.size(), 12u);
    ASSERT_TRUE(menus.choose(viewMenu, rows[1])) << "Steps";

    // A step on column 4 of pad 1, then VEL and a click on the lit cell open the popup.
    const auto cell = geometry.cell(0, 3);
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), geometry.pageButtonPoint()), juce::Colour(0xFF182126u), 2); },
                          60s))
        << "no STEPS cell at " << cell.toString();
    ASSERT_TRUE(app.click(cell.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return lit(cell.getCentre()); }, 30s)) << "the step was not set";
    const auto velButton = geometry.functions.buttons[1];
    ASSERT_TRUE(app.clickAndWaitForChange(velButton.getCentre(), velButton)) << "VEL";
    ASSERT_TRUE(app.click(cell.getCentre()));

    const auto pageLocalCell = cell - geometry.lowerPane.getPosition();
    const auto panel = nolk::desktop::DesktopStepValueEditorPopup::panelBoundsFor(geometry.lowerPane.withZeroOrigin(),
                                                                                 pageLocalCell)
                       + geometry.lowerPane.getPosition();
    const juce::Point<int> inPanel { panel.getX() + 4, panel.getCentreY() };
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), inPanel), panelFill, 4); }, 30s))
        << "no popup panel at " << panel.toString();
    auto shot = app.screenshot("pattern-details-value-popup.png");
    // The 1 px outline is centred on the panel's edge, so its pixels are half outline, half
    // what lies beside it.
    const auto outlineNear = [&](juce::Point<int> point, juce::Point<int> across) {
        int best = 1000;
        for (int offset = -1; offset <= 1; ++offset)
            best = std::min(best, colourDistance(at(shot, point + across * offset), panelBorder));
        return best;
    };
    EXPECT_LE(outlineNear({ panel.getCentreX(), panel.getY() }, { 0, 1 }), 40);
    EXPECT_LE(outlineNear({ panel.getX(), panel.getCentreY() }, { 1, 0 }), 40);
    EXPECT_LE(outlineNear({ panel.getRight() - 1, panel.getCentreY() }, { 1, 0 }), 40);
    EXPECT_TRUE(lit(cell.getCentre())) << "a click on a lit cell keeps the step";

    // The stepper's right arrow: 156 px wide stepper, its 102 px strip centred, 24 px arrows,
    // 28 px over the label row.
    const juce::Point<int> upArrow { panel.getX() + 8 + 27 + 102 - 12, panel.getY() + 7 + 14 };
    // Pointed at first, so that only the value changes the panel.
    ASSERT_TRUE(app.moveTo(upArrow));
    app.settledCapture(panel);
    for (int click = 0; click < 3; ++click)
        ASSERT_TRUE(app.clickAndWaitForChange(upArrow, panel)) << "click " << click << " on the up arrow";
    app.screenshot("pattern-details-velocity-stepped.png");
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto saved = savedPatterns(package());
        return saved && saved->size() == 1 && saved->front().second == std::vector<int> { 103 };
    })) << "the saved project does not hold one event of velocity 103";

    // A press beside the popup's panel only closes it. Then "..." shows RENAME, DUPLICATE,
    // DOUBLE and CLEAR; RENAME opens the rename panel.
    const auto title = details.titleArea + geometry.lowerPane.getPosition();
    ASSERT_TRUE(app.click(title.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(at(app.capture(), inPanel), panelFill, 4); }, 30s))
        << "the popup stayed open";
    // Rows count as shown where they differ from the pane's plain background; a loaded machine can
    // take a while to paint the whole menu.
    const auto menuRowShown = [&](const juce::Image& image, int row) {
        return !coloursNear(at(image, menuRow(row)),
                            at(image, { optionsButton.getRight() - 50, geometry.lowerPane.getBottom() - 20 }), 2);
    };
    const auto menuShown = [&] {
        const auto now = app.capture();
        for (int row = 0; row < 4; ++row)
            if (!menuRowShown(now, row))
                return false;
        return true;
    };
    app.clickUntil(optionsButton.getCentre(), menuShown);
    shot = app.screenshot("pattern-details-menu.png");
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(menuRowShown(shot, row)) << "no menu row " << row;
    ASSERT_TRUE(app.clickAndWaitForChange(menuRow(0), geometry.lowerPane)) << "RENAME opened no panel";
    saveTestArtifact(app.settledCapture(geometry.lowerPane), "pattern-details-rename-open.png");
    ASSERT_TRUE(app.input().type("  Verse  ", 40ms));
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto saved = savedPatterns(package());
        return saved && saved->size() == 1 && saved->front().first == "Verse";
    })) << "the saved pattern is not named Verse";
    app.screenshot("pattern-details-renamed.png");

    // PIANO: "..." DUPLICATE makes PATTERN 2, which the page edits; saved: two patterns.
    const auto stepsPage = app.capture().getClippedImage(geometry.lowerPane).createCopy();
    auto [viewMenu2, rows2] = menus.openMenu(2, 12);
    ASSERT_TRUE(menus.choose(viewMenu2, rows2[2])) << "Piano";
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(geometry.lowerPane), stepsPage); }, 30s))
        << "the PIANO page did not show";
    app.settledCapture(geometry.lowerPane);
    ASSERT_TRUE(app.clickUntil(optionsButton.getCentre(), menuShown)) << "no menu under ...";
    app.screenshot("pattern-details-piano-menu.png");
    ASSERT_TRUE(app.clickAndWaitForChange(menuRow(1), title)) << "DUPLICATE";
    saveTestArtifact(app.settledCapture(geometry.lowerPane), "pattern-details-piano-duplicated.png");
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto saved = savedPatterns(package());
        return saved && saved->size() == 2;
    })) << "the saved project does not hold two patterns";
    const auto saved = savedPatterns(package());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[1].first, "PATTERN 2");
    EXPECT_EQ((*saved)[1].second, std::vector<int> { 103 }) << "the copy holds the step";

    // The save emptied the history: a second DUPLICATE, then Edit > Undo, saved: two again.
    ASSERT_TRUE(app.clickUntil(optionsButton.getCentre(), menuShown)) << "no menu under ...";
    ASSERT_TRUE(app.clickAndWaitForChange(menuRow(1), title)) << "DUPLICATE";
    const auto secondDuplicateTitle = app.settledCapture(title).getClippedImage(title).createCopy();
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    waitUntil([&] { return !sameImage(app.capture().getClippedImage(title), secondDuplicateTitle); }, 30s);
    const auto before = ApplicationUnderTest::saveMark(package());
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto mark = ApplicationUnderTest::saveMark(package());
        return mark != 0 && mark != before && savedPatterns(package()).has_value();
    })) << "no second save";
    const auto afterUndo = savedPatterns(package());
    ASSERT_TRUE(afterUndo);
    EXPECT_EQ(afterUndo->size(), 2u) << "the undone duplicate was saved";
    app.screenshot("pattern-details-piano-after-undo.png");
}

} // namespace
