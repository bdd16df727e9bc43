// The insert-effect knob in a real window: drags, resets and the automation menu reported as
// gestures, and the face's proportions.
#include "desktop/effects/InsertEffectHardwareKnob.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using Knob = desktop::effects::InsertEffectHardwareKnob;

// Puts a knob and a menu overlay in a real window and feeds it pointer input through that window.
// Each callback appends a line to the log, so a test can compare the exact sequence of gestures
// and values, including that nothing was reported.
class InsertEffectHardwareKnobTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 400, 500));
        knob = std::make_unique<Knob>(theme);
        // The centre lies at (152, 252) in the window, which leaves room for the longest drag
        // below: 200 px up ends at y = 52.
        knob->setBounds(100, 200, 104, 104);
        window->addAndMakeVisible(*knob);
        overlay.setBounds(window->getLocalBounds());
        // Added after the knob, so it lies in front of it, and left invisible until a menu opens.
        window->addChildComponent(overlay);
        // Three decimals hide float rounding, so the log can be compared as plain text.
        knob->onValueChanged = [this](float v) { log.push_back("value " + juce::String(v, 3).toStdString()); };
        knob->onGestureBegin = [this] { log.push_back("begin"); };
        knob->onGestureEnd = [this] { log.push_back("end"); };
        knob->onAddAutomation = [this] { log.push_back("add automation"); };
        knob->onRemoveAutomation = [this] { log.push_back("remove automation"); };
        knob->onRequestMidiMap = [this] { log.push_back("map midi"); };
        input = std::make_unique<PeerInput>(*window);
    }

    // Runs roughly backwards through SetUp: the menu closes while its knob still exists, and the
    // input goes before the window it was made with. The children are detached before they go, as
    // the window does not own them; the overlay is a fixture member and outlives the window.
    void TearDown() override
    {
        overlay.closeMenu();
        input.reset();
        window->removeAllChildren();
        knob.reset();
        window.reset();
    }

    // In window coordinates, because the knob is a direct child of the window and the input works
    // in the same space.
    juce::Point<float> centre() const { return knob->getBounds().getCentre().toFloat(); }

    void rightClick() { input->click(centre(), juce::ModifierKeys::rightButtonModifier); }

    // The menu's rows as "text" or "text (disabled)".
    std::vector<std::string> menuRows()
    {
        std::vector<std::string> rows;
        auto* menu = overlay.activeMenuComponent();
        // A closed menu gives an empty list, so a comparison with expected rows fails instead of
        // crashing.
        if (menu == nullptr)
            return rows;
        for (auto* row : menu->getChildren())
            if (row->getTitle().isNotEmpty())
                rows.push_back(row->getTitle().toStdString() + (row->isEnabled() ? "" : " (disabled)"));
        return rows;
    }

    // Finds a row by its exact title and returns null when the menu is closed or has no such row,
    // so callers assert before using it. The row belongs to the menu; don't keep the pointer after
    // a click that closes it.
    juce::Component* menuRow(const juce::String& text)
    {
        if (auto* menu = overlay.activeMenuComponent())
            for (auto* row : menu->getChildren())
                if (row->getTitle() == text)
                    return row;
        return nullptr;
    }

    // Declared before the overlay, which is initialised with a reference to it.
    ui::ThemeSettings theme;
    ui::DropdownMenuOverlay overlay { theme };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Knob> knob;
    std::unique_ptr<PeerInput> input;
    std::vector<std::string> log;
};

// The full range takes 120 px of vertical travel, and the value is worked out from the press, not
// from the previous pointer position. A gesture opens only once the value changes, so a plain
// click or a sideways drag reports nothing.
TEST_F(InsertEffectHardwareKnobTest, AVerticalDragFollowsTheDistanceFromThePress)
{
    using P = juce::Point<float>;
    struct Case
    {
        const char* name;
        float start;
        std::vector<P> path; // pointer positions relative to the press, in order
        float expected;
        std::vector<std::string> reported;
    };
    // From 0.25, 60 px up adds 60/120 and gives 0.75. From 0.5, 200 px up would be 2.17 and holds
    // at 1; back at 80 px it would still be 1.17, so nothing new is reported, and at 30 px it is
    // 0.5 + 0.25 = 0.75.
    const Case cases[] = {
        { "press and release", 0.25f, {}, 0.25f, {} },
        { "sideways only", 0.25f, { P(40.0f, 0.0f) }, 0.25f, {} },
        { "60 px up", 0.25f, { P(0.0f, -60.0f) }, 0.75f, { "begin", "value 0.750", "end" } },
        { "60 px up and sideways", 0.25f, { P(-35.0f, -60.0f) }, 0.75f, { "begin", "value 0.750", "end" } },
        { "120 px up from 0", 0.0f, { P(0.0f, -120.0f) }, 1.0f, { "begin", "value 1.000", "end" } },
        { "60 px down", 0.5f, { P(0.0f, 60.0f) }, 0.0f, { "begin", "value 0.000", "end" } },
        // Past the top the value holds; it falls only back within 60 px of the press.
        { "200 px up and back to 80", 0.5f, { P(0.0f, -200.0f), P(0.0f, -80.0f) }, 1.0f,
          { "begin", "value 1.000", "end" } },
        { "200 px up and back to 30", 0.5f, { P(0.0f, -200.0f), P(0.0f, -30.0f) }, 0.75f,
          { "begin", "value 1.000", "value 0.750", "end" } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        knob->setValue(each.start);
        // Cleared after setValue, so the log holds only what the drag itself reports.
        log.clear();
        const auto press = centre();
        input->press(press);
        // Each offset is added to the press point, not to the previous position.
        for (const auto& offset : each.path)
            input->dragTo(press + offset);
        // Released where the drag ended, so the release brings no movement of its own that could
        // add a value.
        input->release(press + (each.path.empty() ? P() : each.path.back()));
        EXPECT_NEAR(knob->getValue(), each.expected, 1.0e-4f);
        EXPECT_EQ(log, each.reported);
        EXPECT_FALSE(knob->isGestureActive());
        input->advanceTime(1000); // no double-click with the next case
    }
}

// Double-click and the menu's RESET must follow the same rule: a full begin, value, end sequence
// when the value differs from the default, and silence when it is already there.
TEST_F(InsertEffectHardwareKnobTest, ResetReportsOneGestureOnlyWhenTheValueMoves)
{
    knob->setDefaultValue(0.4f);
    struct Case
    {
        const char* name;
        float start;
        bool throughMenu;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        { "double-click at the default", 0.4f, false, {} },
        { "double-click elsewhere", 0.9f, false, { "begin", "value 0.400", "end" } },
        { "RESET at the default", 0.4f, true, {} },
        { "RESET elsewhere", 0.1f, true, { "begin", "value 0.400", "end" } },
    };
    // The menu opens only with both an id and an overlay. They stay set for the double-click cases
    // too, which must work the same with a menu available.
    knob->setAutomationParameterId("GROUP A - Reverb - MIX");
    knob->setAutomationMenuOverlay(&overlay);
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        knob->setValue(each.start);
        log.clear();
        if (each.throughMenu)
        {
            rightClick();
            auto* reset = menuRow("RESET");
            ASSERT_NE(reset, nullptr);
            // The input takes window positions, so the row's own bounds are converted to the
            // window's space first.
            input->click(window->getLocalArea(reset, reset->getLocalBounds()).getCentre().toFloat());
        }
        else
            input->doubleClick(centre());
        EXPECT_NEAR(knob->getValue(), 0.4f, 1.0e-4f);
        EXPECT_EQ(log, each.reported);
        input->advanceTime(1000);
    }
}

// Separates the two ways in: setValue shows a value and stays silent, while setValueFromUser
// reports it and opens a gesture that lasts until finishEditGesture.
TEST_F(InsertEffectHardwareKnobTest, ShownAndUserValuesAreClampedAndSmallChangesAreNone)
{
    struct Case
    {
        float shown;
        float expected;
    };
    for (const auto& each : { Case { -0.5f, 0.0f }, Case { 1.7f, 1.0f }, Case { 0.3f, 0.3f } })
    {
        knob->setValue(each.shown);
        EXPECT_FLOAT_EQ(knob->getValue(), each.expected);
    }
    EXPECT_TRUE(log.empty()) << "shown values are never reported";

    // The loop above left the knob at 0.3, so this is a change of about 0.00005, under the
    // threshold.
    knob->setValueFromUser(0.30005f);
    EXPECT_TRUE(log.empty()) << "0.0001 or less is no change";
    // The first call opens the gesture and the second continues it, hence a single begin; 2.0 is
    // clamped before it is reported as 1.000.
    knob->setValueFromUser(0.6f);
    knob->setValueFromUser(2.0f);
    EXPECT_EQ(log, (std::vector<std::string> { "begin", "value 0.600", "value 1.000" }));
    knob->finishEditGesture();
    // The second call finds no open gesture and must not report another end, as the count below
    // checks.
    knob->finishEditGesture();
    EXPECT_EQ(log.back(), "end");
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);

    // Without a value callback no gesture opens either.
    log.clear();
    knob->onValueChanged = nullptr;
    // The knob stands at 1.0, so the change is large enough; only the absent callback keeps the
    // gesture closed.
    knob->setValueFromUser(0.1f);
    EXPECT_FALSE(knob->isGestureActive());
    EXPECT_TRUE(log.empty());
}

// Tries each incomplete setup first, then checks the rows for the possible lane states, and
// finally picks the rows that lead to a callback.
TEST_F(InsertEffectHardwareKnobTest, TheMenuNeedsAnIdAndAnOverlayAndOffersRemoveOnlyWithALane)
{
    rightClick();
    EXPECT_FALSE(overlay.isMenuOpen()) << "neither id nor overlay";
    knob->setAutomationMenuOverlay(&overlay);
    rightClick();
    EXPECT_FALSE(overlay.isMenuOpen()) << "no id";
    knob->setAutomationMenuOverlay(nullptr);
    knob->setAutomationParameterId("MASTER - Reverb - MIX");
    // Setting the automation id also sets the component id to the same text.
    EXPECT_EQ(knob->getComponentID(), "MASTER - Reverb - MIX");
    rightClick();
    EXPECT_FALSE(overlay.isMenuOpen()) << "no overlay";

    knob->setAutomationMenuOverlay(&overlay);
    struct Case
    {
        const char* name;
        // Left empty in the first case: an unset callback has to count as having no lane, not be
        // called.
        std::function<bool()> hasAutomation;
        const char* removeRow;
    };
    const Case cases[] = {
        { "unset", {}, "REMOVE AUTOMATION (disabled)" },
        { "no lane", [] { return false; }, "REMOVE AUTOMATION (disabled)" },
        { "a lane", [] { return true; }, "REMOVE AUTOMATION" },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        knob->hasAutomation = each.hasAutomation;
        rightClick();
        ASSERT_TRUE(overlay.isMenuOpen());
        // Fixes the order of the rows as well as their texts. REMOVE AUTOMATION stays in place and
        // is merely disabled without a lane, so the rows after it don't move.
        EXPECT_EQ(menuRows(), (std::vector<std::string> { "EDIT AUTOMATION", each.removeRow, "MAP MIDI", "RESET" }));
        overlay.closeMenu();
    }
    EXPECT_TRUE(log.empty()) << "a popup click is no drag";

    struct Choice
    {
        const char* row;
        const char* reported;
    };
    // The REMOVE AUTOMATION choice relies on the loop above ending with the case whose
    // hasAutomation returns true; with another case last, the row would be disabled and the log
    // empty.
    for (const auto& choice : { Choice { "EDIT AUTOMATION", "add automation" },
                                Choice { "REMOVE AUTOMATION", "remove automation" },
                                Choice { "MAP MIDI", "map midi" } })
    {
        SCOPED_TRACE(choice.row);
        log.clear();
        rightClick();
        auto* row = menuRow(choice.row);
        ASSERT_NE(row, nullptr);
        input->click(window->getLocalArea(row, row->getLocalBounds()).getCentre().toFloat());
        // Exactly one entry: choosing a row must not open a value gesture on the knob beneath the
        // menu.
        EXPECT_EQ(log, std::vector<std::string> { choice.reported });
        EXPECT_FALSE(overlay.isMenuOpen());
        input->advanceTime(1000);
    }
}

// geometryFor is static and works from the bounds and the readout flag alone, so the face can be
// checked without painting.
TEST_F(InsertEffectHardwareKnobTest, TheFaceScalesWithTheKnobAndMakesRoomForTheReadout)
{
    struct Case
    {
        juce::Rectangle<float> bounds;
        bool readout;
        // Stays empty when there is no readout.
        juce::Rectangle<int> readoutStrip;
        float diameter;
        juce::Point<float> centre;
        float rim;
        float arc;
        float pointer;
        float cap;
    };
    // The readout takes 11 px off the top and the face leaves 10 px of what remains: 104 - 11 - 10
    // = 83, centred at 11 + 93/2 = 57.5. Widths are shares of the diameter: rim 0.045, arc 0.055,
    // pointer 0.04 and cap 0.085. At a diameter of 35 these would be 1.575, 1.925, 1.4 and 2.975,
    // so the minimums 2, 4, 3 and 7 apply.
    const Case cases[] = {
        { { 0, 0, 104, 104 }, true, { 0, 0, 104, 11 }, 83.0f, { 52.0f, 57.5f }, 3.735f, 4.565f, 3.32f, 7.055f },
        { { 0, 0, 104, 104 }, false, {}, 94.0f, { 52.0f, 52.0f }, 4.23f, 5.17f, 3.76f, 7.99f },
        // Small knobs keep the minimum widths.
        { { 10, 20, 56, 56 }, true, { 10, 20, 56, 11 }, 35.0f, { 38.0f, 53.5f }, 2.0f, 4.0f, 3.0f, 7.0f },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.bounds.toString());
        const auto geometry = Knob::geometryFor(each.bounds, each.readout);
        EXPECT_EQ(geometry.readout, each.readoutStrip);
        EXPECT_FLOAT_EQ(geometry.diameter, each.diameter);
        EXPECT_FLOAT_EQ(geometry.centre.x, each.centre.x);
        EXPECT_FLOAT_EQ(geometry.centre.y, each.centre.y);
        EXPECT_NEAR(geometry.rimWidth, each.rim, 1.0e-3f);
        EXPECT_NEAR(geometry.arcWidth, each.arc, 1.0e-3f);
        EXPECT_NEAR(geometry.pointerWidth, each.pointer, 1.0e-3f);
        EXPECT_NEAR(geometry.capDiameter, each.cap, 1.0e-3f);
        // The radius follows the diameter even on a small knob where the arc width is at its
        // minimum: 35 gives 17.5 - 4.025 = 13.475.
        EXPECT_NEAR(geometry.arcRadius, each.diameter / 2.0f - 0.115f * each.diameter, 1.0e-3f);
    }

    // 0 points to the lower left, 0.5 straight up, 1 to the lower right.
    EXPECT_NEAR(Knob::angleForValue(0.0f), -2.2619469f, 1.0e-6f);
    // Angles are in radians, clockwise from straight up, and linear in the value. The ends are
    // 129.6 degrees to either side, a sweep of 259.2 degrees.
    EXPECT_NEAR(Knob::angleForValue(0.5f), 0.0f, 1.0e-6f);
    EXPECT_NEAR(Knob::angleForValue(1.0f), 2.2619469f, 1.0e-6f);
}

// Paints the knob and samples single pixels on the arc, so it depends on geometryFor describing
// what is really drawn.
TEST_F(InsertEffectHardwareKnobTest, TheArcShowsTheValueInTheAccentColour)
{
    theme.setColour(ui::ThemeColourRole::accent, juce::Colour(0xff10e020));
    // A formatter gives the knob its readout, in line with the true passed to geometryFor below.
    // The two must agree, as a face without a readout has another centre and radius.
    knob->formatValue = [](float v) { return juce::String(v, 2); };
    const auto geometry = Knob::geometryFor(knob->getLocalBounds().toFloat(), true);
    // Takes a new snapshot on each call, so it sees the latest setValue. The cosine is negated
    // because y grows downwards: 0.5 has angle 0 and lands straight above the centre, at about
    // (52, 25.5). The point lies on the arc's radius, not at its blended edge, which is what lets
    // the colour be compared exactly.
    auto accentNear = [&](float v) {
        const float angle = Knob::angleForValue(v);
        const auto image = knob->createComponentSnapshot(knob->getLocalBounds());
        const auto point = geometry.centre
                         + juce::Point<float>(geometry.arcRadius * std::sin(angle), -geometry.arcRadius * std::cos(angle));
        return image.getPixelAt(juce::roundToInt(point.x), juce::roundToInt(point.y)) == juce::Colour(0xff10e020);
    };
    knob->setValue(0.0f);
    EXPECT_TRUE(accentNear(0.0f)) << "a dot at the start at 0";
    EXPECT_FALSE(accentNear(0.25f));
    // At full value both a point well inside the range and the very end must be coloured.
    knob->setValue(1.0f);
    EXPECT_TRUE(accentNear(0.25f));
    EXPECT_TRUE(accentNear(1.0f));
}

} // namespace
} // namespace nolk::test
