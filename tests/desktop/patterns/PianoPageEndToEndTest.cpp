// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// virtual X display: View > Piano shows the PIANO page with its toolbar where its layout puts
// it; a click in the roll draws a note, the lane's stem is dragged down, ZOOM doubles the
// roll; the saved project holds the event, and Edit > Undo of a later drag is saved too.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/PianoPageGeometry.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

const juce::Colour buttonBackground { 0xFF182126u };
const juce::Colour accent { 0xFF22D3C5u };

using SavedEvent = SavedPatternEvent;

// The events of the saved pattern named `name`; nothing when the package cannot be read.
std::optional<std::vector<SavedEvent>> savedEvents(const juce::File& package, const juce::String& name)
{
    return savedPatternEvents(package, name);
}

class PianoPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        geometry = PianoPageGeometry::inContent(app.content());
    }

    // A drag at a hand's pace: a move every 40 ms.
    bool dragFromTo(juce::Point<int> from, juce::Point<int> to) const { return app.input().drag(from, to, 6, 40ms); }

    juce::Colour at(const juce::Image& shot, juce::Point<int> point) const { return shot.getPixelAt(point.x, point.y); }

    bool save(const std::function<bool()>& done) const { return app.saveWithCtrlS(done); }

    // The roll's scrolled rows, from the top of its vertical scroll thumb.
    std::optional<int> scrollRow(const juce::Image& shot, Box roll) const
    {
        const int column = roll.getRight() - 13;
        const auto track = at(shot, { column, roll.getBottom() - 28 });
        for (int y = roll.getY() + 21; y < roll.getBottom() - 26; ++y)
            if (colourDistance(at(shot, { column, y }), track) > 20)
                return PianoPageGeometry::scrollRowForThumbTop(roll, y - roll.getY());
        return std::nullopt;
    }

    ApplicationUnderTest app { { "1280x720x24", true } };
    PianoPageGeometry geometry;
};

TEST_F(PianoPageEndToEndTest, ANoteIsDrawnItsVelocityDraggedSavedAndUndone)
{
    const auto menus = app.menuBar();
    auto [viewMenu, rows] = menus.openMenu(2, 12);
    ASSERT_EQ(rows.size(), 12u);
    ASSERT_TRUE(menus.choose(viewMenu, rows[2])) << "Piano";

    // The toolbar: seven buttons, DRAW underlined in full, the others faintly.
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), geometry.button(0).getPosition() + juce::Point<int>(2, 2)),
                                            buttonBackground, 2); },
                          60s))
        << "no DRAW button at " << geometry.button(0).toString();
    auto shot = app.capture();
    saveTestArtifact(shot, "piano-page-shown.png");
    for (int index = 0; index < 7; ++index)
    {
        const auto button = geometry.button(index);
        EXPECT_TRUE(coloursNear(at(shot, button.getPosition() + juce::Point<int>(2, 2)), buttonBackground, 2)) << index;
        const auto underline = at(shot, { button.getX() + 4, button.getBottom() - 1 });
        if (index == 0)
            EXPECT_TRUE(coloursNear(underline, accent, 6)) << underline.toString();
        else
            EXPECT_TRUE(coloursNear(underline, buttonBackground.interpolatedWith(accent, 0.16f), 6)) << index;
    }

    // A click at tick 96 on key 60's row draws an accent note there.
    const auto roll = geometry.roll;
    const auto rows0 = scrollRow(shot, roll);
    ASSERT_TRUE(rows0.has_value()) << "no vertical scroll thumb in " << roll.toString();
    const int keyTop = PianoPageGeometry::rowTopOfKey(roll, *rows0, 60);
    ASSERT_GE(keyTop, roll.getY() + 20);
    ASSERT_LE(keyTop + 18, roll.getBottom() - 26) << "key 60 is not in view";
    const int noteX = PianoPageGeometry::xOfTick(roll, 1.0, 96);
    const juce::Point<int> noteCentre { PianoPageGeometry::xOfTick(roll, 1.0, 108), keyTop + 9 };
    ASSERT_TRUE(app.click({ noteX + 1, keyTop + 9 }));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), noteCentre), accent, 6); }, 30s))
        << "no accent note at " << noteCentre.toString();
    saveTestArtifact(app.capture(), "piano-note-drawn.png");

    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(save([&] { return savedEvents(package, "PATTERN 1") == std::vector<SavedEvent> { { 96, 24, 60, 100 } }; }))
        << "the saved project has no PATTERN 1 with the drawn note";

    // ZOOM doubles the roll: the note is twice as wide, from twice as far.
    ASSERT_TRUE(app.click(geometry.button(5).getCentre()));
    const juce::Point<int> zoomedCentre { PianoPageGeometry::xOfTick(roll, 2.0, 96 + 20), keyTop + 9 };
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), zoomedCentre), accent, 6)
                                       && !coloursNear(at(app.capture(), noteCentre), accent, 6); },
                          30s))
        << "no zoomed note at " << zoomedCentre.toString();
    saveTestArtifact(app.capture(), "piano-zoomed.png");

    // The toggle shows the lane; its stem at tick 96 is dragged down to velocity 40.
    ASSERT_TRUE(app.click(PianoPageGeometry::toggleCentre(roll)));
    const auto lane = geometry.lane;
    const int baseline = lane.getY() + 8 + std::max(0, lane.getHeight() - 16);
    const int span = lane.getHeight() - 16;
    const auto yFor = [&](int velocity) { return baseline - static_cast<int>(std::lround(span * (velocity - 1) / 126.0)); };
    const int stemX = lane.getX() + 44 + static_cast<int>(std::lround(96 * PianoPageGeometry::pixelsPerTick(lane, 2.0)));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { stemX, yFor(100) }), accent, 40); }, 30s))
        << "no stem at " << stemX << ", " << yFor(100);
    ASSERT_TRUE(dragFromTo({ stemX, yFor(100) }, { stemX, yFor(40) }));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { stemX, yFor(40) }), accent, 40)
                                       && !coloursNear(at(app.capture(), { stemX, yFor(70) }), accent, 60); },
                          30s))
        << "the stem did not come down";

    shot = app.capture();
    saveTestArtifact(shot, "piano-lane-and-zoom.png");

    // The lane reads a height as the velocity the stem takes.
    const auto velocityAt = [&](int y) {
        const auto k = std::lround(126.0 * (1.0 - static_cast<double>(y - (lane.getY() + 8)) / span));
        return static_cast<int>(std::clamp<long>(k, 0, 126)) + 1;
    };
    const int dragged = velocityAt(yFor(40));
    EXPECT_EQ(dragged, 40);
    ASSERT_TRUE(save([&] { return savedEvents(package, "PATTERN 1") == std::vector<SavedEvent> { { 96, 24, 60, dragged } }; }))
        << "the dragged velocity was not saved";

    // A save empties the history: two drags after it, up to 70 and on to 100; Edit > Undo
    // takes back the second, and the save holds the first.
    ASSERT_TRUE(dragFromTo({ stemX, yFor(40) }, { stemX, yFor(70) }));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { stemX, yFor(60) }), accent, 40); }, 30s))
        << "the stem did not go up to 70";
    ASSERT_TRUE(dragFromTo({ stemX, yFor(70) }, { stemX, yFor(100) }));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { stemX, yFor(90) }), accent, 40); }, 30s))
        << "the stem did not go up to 100";
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(at(app.capture(), { stemX, yFor(90) }), accent, 60); }, 30s))
        << "the undo did not bring the stem down";
    const int first = velocityAt(yFor(70));
    ASSERT_TRUE(save([&] { return savedEvents(package, "PATTERN 1") == std::vector<SavedEvent> { { 96, 24, 60, first } }; }))
        << "the undone drag was not saved";
    saveTestArtifact(app.capture(), "piano-after-undo.png");
}

} // namespace
