// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// virtual X display: View > Steps shows the STEPS page where its layout puts it; a click sets
// a step, a long press moves it; the saved project holds the pattern with the moved event, and
// Edit > Undo of a move made after that save is saved too.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

const juce::Colour pageBackground { 0xFF0E1519u };
const juce::Colour stepsButtonBackground { 0xFF182126u };
const juce::Colour stepsCellFill { 0xFF222D33u };
const juce::Colour cellBorder { 0xFF324047u };
const juce::Colour stepsAccent { 0xFF22D3C5u };

// The start ticks of the events of the saved patterns named `name`; nothing when the package
// cannot be read.
std::optional<std::vector<std::int64_t>> savedEventTicks(const juce::File& package, const juce::String& name)
{
    const auto events = savedPatternEvents(package, name);
    if (!events)
        return std::nullopt;
    std::vector<std::int64_t> ticks;
    for (const auto& event : *events)
        ticks.push_back(event.tick);
    return ticks;
}

class StepsPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        geometry = StepsPageGeometry::inContent(app.content());
    }

    juce::Colour at(const juce::Image& shot, juce::Point<int> point) const { return shot.getPixelAt(point.x, point.y); }

    bool save(const std::function<bool()>& done) const { return app.saveWithCtrlS(done); }

    ApplicationUnderTest app { { "1280x720x24", true } };
    StepsPageGeometry geometry;
};

TEST_F(StepsPageEndToEndTest, StepsAreSetMovedSavedAndUndone)
{
    const auto menus = app.menuBar();
    auto [viewMenu, rows] = menus.openMenu(2, 12);
    ASSERT_EQ(rows.size(), 12u);
    ASSERT_TRUE(menus.choose(viewMenu, rows[1])) << "Steps";

    // The page: its background, the eight buttons with PAGE 1's faint underline, 128 cells.
    const auto pageButton = geometry.functions.buttons[0];
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), geometry.pageButtonPoint()), stepsButtonBackground, 2); },
                          60s))
        << "no PAGE button at " << pageButton.toString();
    auto shot = app.capture();
    saveTestArtifact(shot, "steps-page-shown.png");
    const auto gridArea = geometry.functions.stepGridArea + geometry.lowerPane.getPosition();
    EXPECT_TRUE(coloursNear(at(shot, { gridArea.getX() + 1, gridArea.getBottom() - 2 }), pageBackground, 2));
    for (const auto& button : geometry.functions.buttons)
        EXPECT_TRUE(coloursNear(at(shot, button.getPosition() + juce::Point<int>(2, 2)), stepsButtonBackground, 2)) << button.toString();
    const auto underline = at(shot, { pageButton.getX() + 4, pageButton.getBottom() - 1 });
    EXPECT_TRUE(coloursNear(underline, stepsButtonBackground.interpolatedWith(stepsAccent, 0.16f), 6)) << underline.toString();

    // Until the first click the group has no pattern: the cells are dimmed. The click creates
    // it; then every cell is in range and the clicked one lights toward the accent.
    const auto target = geometry.cell(0, 3);
    ASSERT_TRUE(app.click(target.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return colourDistance(at(app.capture(), target.getCentre()), stepsAccent)
                                           < colourDistance(stepsCellFill, stepsAccent) - 40; },
                          30s))
        << "the clicked cell did not light";
    shot = app.capture();
    saveTestArtifact(shot, "steps-step-set.png");
    // Row 0 is the selected pad's (pad 1): its cells are tinted toward the accent.
    const auto highlighted = stepsCellFill.interpolatedWith(stepsAccent, 0.10f);
    int plainCells = 0;
    int outlined = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
        {
            if (row == 0 && column == 3)
                continue;
            const auto cell = geometry.cell(row, column);
            plainCells += coloursNear(at(shot, cell.getCentre()), row == 0 ? highlighted : stepsCellFill, 6) ? 1 : 0;
            outlined += coloursNear(at(shot, { cell.getCentreX(), cell.getY() }), cellBorder, 40) ? 1 : 0;
        }
    EXPECT_EQ(plainCells, 127);
    EXPECT_GE(outlined, 120);

    // A step moves when held 900 ms, slid and released: here from column 4 to column 7. Held
    // until the cell rings itself in the accent two pixels inside its edge, as the move's source
    // does: a loaded machine delivers the press to the application late, and its hold counts from
    // there.
    const auto ringedAsMoveSource = [&](const juce::Rectangle<int>& cell) {
        const auto shot = app.capture();
        int nearest = 1000;
        for (int inset = 1; inset <= 3; ++inset)
            nearest = std::min(nearest, colourDistance(at(shot, { cell.getX() + inset, cell.getCentreY() }), stepsAccent));
        return nearest < colourDistance(stepsCellFill, stepsAccent) * 35 / 100;
    };
    const auto moveStep = [&](const juce::Rectangle<int>& fromCell, juce::Point<int> to) {
        const auto from = fromCell.getCentre();
        ASSERT_FALSE(ringedAsMoveSource(fromCell));
        ASSERT_TRUE(app.input().pressAt(from));
        ASSERT_TRUE(waitUntil([&] { return ringedAsMoveSource(fromCell); }, 30s))
            << "the held step did not become the move's source";
        ASSERT_TRUE(app.input().glide(from, to, 6, 0ms));
        ASSERT_TRUE(app.input().release());
        ASSERT_TRUE(waitUntil([&] {
            const auto now = app.capture();
            return colourDistance(at(now, to), stepsAccent) < colourDistance(stepsCellFill, stepsAccent) - 40 && coloursNear(at(now, from), highlighted, 6);
        },
                              30s))
            << "the step did not move from " << from.toString() << " to " << to.toString();
    };
    const auto destinationCell = geometry.cell(0, 6);
    const auto destination = destinationCell.getCentre();
    ASSERT_NO_FATAL_FAILURE(moveStep(target, destination));
    saveTestArtifact(app.capture(), "steps-step-moved.png");

    // Saved: "PATTERN 1" with the event on step 7 (tick 144).
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(save([&] { return savedEventTicks(package, "PATTERN 1") == std::vector<std::int64_t> { 144 }; }))
        << "the saved project has no PATTERN 1 with one event at 144";

    // A save empties the history. Then a step on column 13 and the step of column 7 moved to
    // column 10; Edit > Undo takes the move back, and the save holds steps 7 and 13.
    const auto added = geometry.cell(0, 12).getCentre();
    ASSERT_TRUE(app.click(added));
    ASSERT_TRUE(waitUntil([&] { return colourDistance(at(app.capture(), added), stepsAccent) < colourDistance(stepsCellFill, stepsAccent) - 40; },
                          30s))
        << "the step on column 13 did not light";
    ASSERT_NO_FATAL_FAILURE(moveStep(destinationCell, geometry.cell(0, 9).getCentre()));
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(save([&] {
        auto ticks = savedEventTicks(package, "PATTERN 1");
        if (ticks)
            std::sort(ticks->begin(), ticks->end());
        return ticks == std::vector<std::int64_t> { 144, 288 };
    })) << "the undone move was not saved";
    saveTestArtifact(app.capture(), "steps-after-undo.png");
}

} // namespace
