// One pad cell: its text density, accessibility title, repaint discipline and colours.
#include "domain/PadSource.h"
#include "domain/PadTrackModel.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/RepaintCounter.h"
#include "ui/pads/PadCellComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace nolk;
using ui::PadCellDisplayDensity;

using test::RepaintCounter;

// Checks a single pad cell from outside, through its snapshots, its title and description strings
// and the number of repaints it asks for. Each fixture test builds its own cell from the shared
// theme, so no cell state passes from one test to the next. The pixel tests set size and pad first
// and take the snapshot last, because the picture depends on both. The density rule is a free
// function and is tested without a cell, then used again to choose the density for the snapshots.
class PadCellComponentTest : public test::InProcessGuiTest
{
protected:
    // Outlives the cells, which are locals of the test bodies and are built from it.
    ui::ThemeSettings theme;
};

TEST(PadCellDisplayDensityTest, WidthsChooseHowMuchTextACellShows)
{
    // Both limits are held from both sides: 64 still gives full and 63 reduced, 50 still gives
    // reduced and 49 minimal. Width 0, a cell not yet laid out, must give a density too.
    const std::vector<std::pair<int, PadCellDisplayDensity>> table {
        { 120, PadCellDisplayDensity::full },   { 64, PadCellDisplayDensity::full },
        { 63, PadCellDisplayDensity::reduced }, { 50, PadCellDisplayDensity::reduced },
        { 49, PadCellDisplayDensity::minimal }, { 0, PadCellDisplayDensity::minimal },
    };
    for (const auto& [width, density] : table)
        EXPECT_EQ(ui::padCellDisplayDensityForSize(width), density) << width;
}

// The rows of a snapshot that hold ink: pixels far from the cell's fill.
std::vector<int> inkRows(const juce::Image& image)
{
    // This reference pixel has to be bare fill. If a glyph reached the middle column at row 3,
    // fill and ink would change places and every row count would be wrong.
    const auto fill = image.getPixelAt(image.getWidth() / 2, 3);
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 4; x < image.getWidth() - 4; ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // The step is wide enough to pass over the cell's outline. With the unselected colours
            // tested below, the fill 222D33 has brightness 0.20 and the outline 324047 has 0.28, a
            // difference of 0.08, while light text lies well past 0.25.
            if (std::abs(pixel.getBrightness() - fill.getBrightness()) > 0.25f)
            {
                // One entry for a row is enough, and leaving the row here keeps the list ascending
                // without duplicates, which the counting of runs relies on.
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

// Down to the smallest cells the name shows, fitted so that pads differing at the end of their
// names stay apart, and below the index where the two would meet.
TEST_F(PadCellComponentTest, EveryCellShowsItsNameApartFromTheIndex)
{
    // The two pads share id and slot and differ only in the last character of the name, so a
    // difference between their pictures can come only from the name.
    const domain::PadTrackModel first(domain::PadTrackId { domain::GroupId { 1 }, 1 }, 1, "KICK HARD 01",
                                      domain::PadSource::audioSampleSource({}), {});
    const domain::PadTrackModel second(domain::PadTrackId { domain::GroupId { 1 }, 1 }, 1, "KICK HARD 02",
                                       domain::PadSource::audioSampleSource({}), {});
    // The sizes reach all three densities: 42 and 46 are minimal, 56 is reduced and 80 is full.
    for (const int size : { 42, 46, 56, 80 })
    {
        SCOPED_TRACE(size);
        ui::PadCellComponent cell(theme);
        cell.setSize(size, size);
        cell.setDisplayDensity(ui::padCellDisplayDensityForSize(size));
        const auto shot = [&](const domain::PadTrackModel& pad) {
            cell.setPad(&pad);
            return cell.createComponentSnapshot(cell.getLocalBounds(), true, 1.0f);
        };
        const auto one = shot(first);
        const auto two = shot(second);
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += one.getPixelAt(x, y) != two.getPixelAt(x, y) ? 1 : 0;
        // Asks for more than four pixels, so that a stray blended pixel or two does not pass for a
        // readable difference.
        EXPECT_GT(differing, 4) << "the two names look the same";

        // Two runs of ink: the index at the top, the name after a gap.
        const auto rows = inkRows(one);
        // The run count starts at 1 for the first row, which would be wrong for an empty list.
        ASSERT_FALSE(rows.empty());
        int runs = 1;
        // A new run starts where a row number is skipped. Rows 5, 6, 7, 20, 21 give two runs,
        // because 20 is greater than 7 + 1.
        for (std::size_t i = 1; i < rows.size(); ++i)
            runs += rows[i] > rows[i - 1] + 1 ? 1 : 0;
        EXPECT_GE(runs, 2) << "the name runs into the index";
    }
}

TEST_F(PadCellComponentTest, TheTitleNamesSlotNameAndStateAndANullPadKeepsIt)
{
    ui::PadCellComponent cell(theme);
    const domain::PadTrackModel kick(domain::PadTrackId { domain::GroupId { 1 }, 3 }, 3, "KICK",
                                     domain::PadSource::audioSampleSource({}), {});
    const domain::PadTrackModel empty(domain::PadTrackId { domain::GroupId { 1 }, 12 }, 12, "EMPTY",
                                      domain::PadSourceKind::empty);
    cell.setPad(&kick);
    EXPECT_EQ(cell.getTitle(), "Pad 03, KICK, Loaded");
    // A null pad leaves the title of the last pad standing; it is neither cleared nor replaced by
    // a placeholder.
    cell.setPad(nullptr);
    EXPECT_EQ(cell.getTitle(), "Pad 03, KICK, Loaded");
    cell.setPad(&empty);
    EXPECT_EQ(cell.getTitle(), "Pad 12, EMPTY, Empty");
}

TEST_F(PadCellComponentTest, ASetterGivenItsCurrentValueDoesNotRepaintButSetPadAlwaysDoes)
{
    ui::PadCellComponent cell(theme);
    // JUCE drops a repaint of a hidden or empty component, so without a size and visibility the
    // counter would stay at 0 whatever the setters did.
    cell.setSize(80, 80);
    cell.setVisible(true);
    // The component takes ownership of its cached image, so the counter is not deleted here and
    // must not be used after the cell is gone.
    auto* counter = new RepaintCounter();
    cell.setCachedComponentImage(counter);

    // In each entry false stands for the value of a fresh cell, which for the last two is an empty
    // override and full density. A setter with another starting value would break the first check
    // of the loop.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> setters {
        { "selected", [&](bool v) { cell.setSelected(v); } },
        { "copy-drag source", [&](bool v) { cell.setCopyDragSource(v); } },
        { "copy-drag target", [&](bool v) { cell.setCopyDragHoveredTarget(v); } },
        { "file drop", [&](bool v) { cell.setFileDropTarget(v); } },
        { "playback", [&](bool v) { cell.setPlaybackActive(v); } },
        { "dimmed", [&](bool v) { cell.setPrimaryLabelDimmed(v); } },
        { "override", [&](bool v) { cell.setPrimaryLabelOverride(v ? "C3" : ""); } },
        { "density",
          [&](bool v) { cell.setDisplayDensity(v ? PadCellDisplayDensity::minimal : PadCellDisplayDensity::full); } },
    };
    for (const auto& [name, set] : setters)
    {
        // Also discards the repaint caused by the closing set(false) of the previous setter, which
        // puts the cell back to its starting state.
        counter->count = 0;
        set(false);
        EXPECT_EQ(counter->count, 0) << name << ": already at its value";
        set(true);
        EXPECT_EQ(counter->count, 1) << name;
        set(true);
        EXPECT_EQ(counter->count, 1) << name << ": unchanged";
        set(false);
    }
    counter->count = 0;
    cell.setPad(nullptr);
    cell.setPad(nullptr);
    // The cell had no pad before, so both calls replace null with null, and each still repaints.
    EXPECT_EQ(counter->count, 2);
    EXPECT_EQ(cell.getDescription(), "");
    cell.setSelected(true);
    EXPECT_EQ(cell.getDescription(), "Selected");
}

TEST_F(PadCellComponentTest, SelectedAndUnselectedCellsPaintTheirThemeColours)
{
    const domain::PadTrackModel kick(domain::PadTrackId { domain::GroupId { 1 }, 1 }, 1, "KICK",
                                     domain::PadSource::audioSampleSource({}), {});
    // For a selected cell the outline has the colour of the body, so the outline stands out only
    // while the cell is unselected.
    const struct
    {
        bool selected;
        juce::uint32 body, outline;
    } cases[] = { { true, 0xFF22D3C5u, 0xFF22D3C5u }, { false, 0xFF222D33u, 0xFF324047u } };
    for (const auto& c : cases)
    {
        ui::PadCellComponent cell(theme);
        cell.setSize(90, 90);
        cell.setPad(&kick);
        cell.setSelected(c.selected);
        const auto image = cell.createComponentSnapshot(cell.getLocalBounds(), true, 1.0f);
        // Allows each channel to be off by 2, which absorbs rounding in the blending, and ignores
        // alpha.
        const auto near = [](juce::Colour a, juce::uint32 expected) {
            const auto b = juce::Colour(expected);
            return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
                   && std::abs(a.getBlue() - b.getBlue()) <= 2;
        };
        // Both points keep clear of the centred text and of the corners: one just inside the left
        // edge, the other on the edge itself, halfway down.
        const auto body = image.getPixelAt(4, 70);
        const auto outline = image.getPixelAt(0, 45);
        EXPECT_TRUE(near(body, c.body)) << c.selected << " body " << body.toDisplayString(true);
        EXPECT_TRUE(near(outline, c.outline)) << c.selected << " outline " << outline.toDisplayString(true);
    }
}

} // namespace
