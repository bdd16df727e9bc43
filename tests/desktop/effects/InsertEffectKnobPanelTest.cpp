// The knob panel of the insert-effect editors: slots from the type's parameter layout, column
// layout, displayed and automated values, and the hooks with their slot numbers.
#include "desktop/effects/InsertEffectKnobPanel.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using domain::InsertEffectType;
using Panel = desktop::effects::InsertEffectKnobPanel;

juce::String readout(InsertEffectType type, int slot, float value)
{
    return juce::String(static_cast<int>(type)) + "/" + juce::String(slot) + "/" + juce::String(value, 2);
}

// Holds one panel in a real window. Tests configure it, then read its knobs and labels by slot or
// send pointer input through the window.
class InsertEffectKnobPanelTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 700, 300));
        panel = std::make_unique<Panel>(theme);
        window->addAndMakeVisible(*panel);
        // Offset from the window's corner, so panel and window coordinates differ and a missing
        // conversion would show.
        panel->setBounds(20, 40, 600, 140);
        input = std::make_unique<PeerInput>(*window);
    }

    void TearDown() override
    {
        // The input goes before its window, and the panel is detached before it is destroyed.
        input.reset();
        window->removeAllChildren();
        panel.reset();
        window.reset();
    }

    // Goes through all slots rather than the visible count, so a label left showing from an
    // earlier type appears in the result.
    std::vector<std::string> shownLabels()
    {
        std::vector<std::string> names;
        for (int slot = 0; slot < Panel::slotCount; ++slot)
            if (panel->label(slot).isVisible())
                names.push_back(panel->label(slot).getText().toStdString());
        return names;
    }

    ui::ThemeSettings theme;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<PeerInput> input;
};

// Reconfigures one and the same panel from case to case. That makes the order of the cases part of
// the test: a type with fewer slots has to clear what a larger one left behind.
TEST_F(InsertEffectKnobPanelTest, SlotsFollowTheTypesParameterLayout)
{
    struct Case
    {
        InsertEffectType type;
        std::vector<std::string> labels;
        // Reset values of the knobs in slot order, apart from the current values passed to
        // configureKnobs.
        std::vector<float> defaults;
    };
    const Case cases[] = {
        { InsertEffectType::drumCompressor,
          { "THRESHOLD", "RATIO", "ATTACK", "RELEASE", "GAIN" },
          { 0.55f, 0.1f, 0.22f, 0.42f, 0.35f } },
        // Five slots to two: slots 2..4 hide and lose their automation ids and bounds.
        { InsertEffectType::flanger, { "AMOUNT", "MIX" }, { 0.0f, 0.5f } },
        { InsertEffectType::reverb, { "MIX", "SIZE", "DAMPING", "WIDTH" }, { 0.0f, 0.5f, 0.45f, 1.0f } },
        // One-parameter types, and values outside the enumeration: one full-width AMOUNT knob.
        { InsertEffectType::pitch, { "AMOUNT" }, { 0.5f } },
        { InsertEffectType::stutter, { "AMOUNT" }, { 0.0f } },
        { static_cast<InsertEffectType>(40), { "AMOUNT" }, { 0.0f } },
    };
    // Set before configureKnobs; the id of each knob in use becomes the prefix, " - " and the
    // label, such as "GROUP A - Reverb - MIX". The prefix is plain text and stays the same here
    // whatever the type.
    panel->setAutomationParameterPrefix("GROUP A - Reverb");
    // Slots 1 and 2 lie outside the range on purpose and must show as 0 and 1.
    const Panel::Values values { 0.1f, -2.0f, 3.0f, 0.4f, 0.5f };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(static_cast<int>(each.type));
        panel->configureKnobs(each.type, values, readout);
        const int count = static_cast<int>(each.labels.size());
        EXPECT_EQ(panel->getVisibleCount(), count);
        EXPECT_EQ(shownLabels(), each.labels);
        for (int slot = 0; slot < Panel::slotCount; ++slot)
        {
            auto& knob = panel->knob(slot);
            EXPECT_EQ(knob.isVisible(), slot < count) << slot;
            if (slot >= count)
            {
                // An unused slot must not keep an id, or it would still stand for a parameter of
                // the previous type.
                EXPECT_TRUE(knob.getAutomationParameterId().isEmpty()) << slot;
                EXPECT_TRUE(knob.getBounds().isEmpty()) << slot;
                EXPECT_TRUE(panel->label(slot).getBounds().isEmpty()) << slot;
                continue;
            }
            EXPECT_EQ(knob.getAutomationParameterId(), "GROUP A - Reverb - " + juce::String(each.labels[static_cast<std::size_t>(slot)]));
            EXPECT_FLOAT_EQ(knob.getDefaultValue(), each.defaults[static_cast<std::size_t>(slot)]);
            EXPECT_FLOAT_EQ(knob.getValue(), juce::jlimit(0.0f, 1.0f, values[static_cast<std::size_t>(slot)]));
            ASSERT_TRUE(knob.formatValue);
            // Calls the formatter with a value other than the knob's own, so only the type and
            // slot it was bound to are being checked.
            EXPECT_EQ(knob.formatValue(0.25f), readout(each.type, slot, 0.25f));
        }
    }
    // Left over from the loop's last case, with one column. The label takes the bottom 18 of 140
    // px, leaving 122 for the knob: x = (600 - 104)/2 = 248 and y = (122 - 104)/2 = 9.
    EXPECT_EQ(panel->knob(0).getBounds(), juce::Rectangle<int>(248, 9, 104, 104)) << "one column, knob centred";
    EXPECT_EQ(panel->label(0).getBounds(), juce::Rectangle<int>(0, 122, 600, 18));

    // Without a prefix no knob has an automation id, so none opens a menu.
    panel->setAutomationParameterPrefix({});
    // Configured again after the prefix is cleared, with a four-slot type, so knobs that had ids
    // in earlier cases are checked as well.
    panel->configureKnobs(InsertEffectType::reverb, values, readout);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(panel->knob(slot).getAutomationParameterId().isEmpty());
}

// Columns are separated by 10 px gaps and divided in whole pixels; each knob is centred in its
// column above the 18 px label strip. Positions are relative to the panel, so the panel's own x
// and y don't matter.
TEST_F(InsertEffectKnobPanelTest, ColumnsShareTheWidthAndKnobsStayBetween56And104)
{
    struct Case
    {
        InsertEffectType type;
        juce::Rectangle<int> bounds;
        std::vector<juce::Rectangle<int>> knobs;
        std::vector<juce::Rectangle<int>> labels;
    };
    // Five columns in 600 px are (600 - 40)/5 = 112 wide, so a 104 px knob starts 4 px in. Four in
    // 524 px are 123.5, cut to 123, with the knob 9 px in. Five in 240 px are 40 wide, narrower
    // than the 56 px minimum, so the first knob starts at (40 - 56)/2 = -8.
    const Case cases[] = {
        { InsertEffectType::comp,
          { 20, 40, 600, 140 },
          { { 4, 9, 104, 104 }, { 126, 9, 104, 104 }, { 248, 9, 104, 104 }, { 370, 9, 104, 104 }, { 492, 9, 104, 104 } },
          { { 0, 122, 112, 18 }, { 122, 122, 112, 18 }, { 244, 122, 112, 18 }, { 366, 122, 112, 18 }, { 488, 122, 112, 18 } } },
        // The editor's panel: 524 x 276.
        { InsertEffectType::reverb,
          { 18, 84, 524, 276 },
          { { 9, 77, 104, 104 }, { 142, 77, 104, 104 }, { 275, 77, 104, 104 }, { 408, 77, 104, 104 } },
          { { 0, 258, 123, 18 }, { 133, 258, 123, 18 }, { 266, 258, 123, 18 }, { 399, 258, 123, 18 } } },
        // Too narrow for five 56 px columns: the knobs overlap the gaps.
        { InsertEffectType::comp,
          { 0, 0, 240, 100 },
          { { -8, 13, 56, 56 }, { 42, 13, 56, 56 }, { 92, 13, 56, 56 }, { 142, 13, 56, 56 }, { 192, 13, 56, 56 } },
          { { 0, 82, 40, 18 }, { 50, 82, 40, 18 }, { 100, 82, 40, 18 }, { 150, 82, 40, 18 }, { 200, 82, 40, 18 } } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.bounds.toString());
        panel->setBounds(each.bounds);
        // Runs after setBounds, so the slots are laid out for the new type at the new size.
        panel->configureKnobs(each.type, {}, readout);
        for (std::size_t slot = 0; slot < each.knobs.size(); ++slot)
        {
            EXPECT_EQ(panel->knob(static_cast<int>(slot)).getBounds(), each.knobs[slot]) << slot;
            EXPECT_EQ(panel->label(static_cast<int>(slot)).getBounds(), each.labels[slot]) << slot;
        }
    }
}

// Covers where a shown value comes from: a lane's value goes before the stored one, both are
// clamped, and a knob being dragged takes neither.
TEST_F(InsertEffectKnobPanelTest, DisplayedValuesPreferAutomationButLeaveTheDraggedKnob)
{
    panel->configureKnobs(InsertEffectType::reverb, { 0.1f, 0.2f, 0.3f, 0.4f, 0.0f }, readout);
    // Slots left unset have no lane value, so slots 0 and 2 fall back on the stored values.
    Panel::AutomationValues automation {};
    automation[1] = 0.9f;
    automation[3] = 1.5f;
    panel->setDisplayedValues({ 0.15f, 0.25f, -1.0f, 0.45f, 0.7f }, automation);
    EXPECT_FLOAT_EQ(panel->knob(0).getValue(), 0.15f);
    EXPECT_FLOAT_EQ(panel->knob(1).getValue(), 0.9f) << "the lane's value at the tick";
    EXPECT_FLOAT_EQ(panel->knob(2).getValue(), 0.0f) << "clamped";
    // A lane's value is clamped as well: 1.5 shows as 1.
    EXPECT_FLOAT_EQ(panel->knob(3).getValue(), 1.0f);
    // Neither the 0.0 given to configureKnobs nor the 0.7 given here reaches it.
    EXPECT_FLOAT_EQ(panel->knob(4).getValue(), 0.5f) << "slot 4 is not in use: untouched";

    // The knob under the user's hand keeps its value until the release.
    std::vector<std::string> log;
    panel->onParamGestureBegin = [&](int slot) { log.push_back("begin " + std::to_string(slot)); };
    panel->onParamValueChanged = [&](int slot, float v) {
        log.push_back("value " + std::to_string(slot) + " " + juce::String(v, 2).toStdString());
    };
    // The end hook has no slot argument, unlike the other two, so a listener that needs the slot
    // has to remember it from the begin.
    panel->onParamGestureEnd = [&] { log.push_back("end"); };
    const auto press = window->getLocalArea(panel.get(), panel->knob(0).getBounds()).getCentre().toFloat();
    input->press(press);
    // 24 px up is 24/120 = 0.2 on top of the shown 0.15, hence the 0.35 below.
    input->dragTo(press + juce::Point<float>(0.0f, -24.0f));
    // Arrives in mid-drag: knob 1 must follow it to 0 while knob 0 keeps the dragged value.
    panel->setDisplayedValues({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, {});
    EXPECT_FLOAT_EQ(panel->knob(0).getValue(), 0.35f);
    EXPECT_FLOAT_EQ(panel->knob(1).getValue(), 0.0f);
    input->release(press + juce::Point<float>(0.0f, -24.0f));
    // The update during the drag adds no entry, since shown values are not reported as edits.
    EXPECT_EQ(log, (std::vector<std::string> { "begin 0", "value 0 0.35", "end" }));
    // The same update again after the release, which now reaches knob 0 too.
    panel->setDisplayedValues({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, {});
    EXPECT_FLOAT_EQ(panel->knob(0).getValue(), 0.0f);
}

// Drives the menus from real right-clicks to check that each knob's slotless callback arrives at
// the panel's hook with the right slot number.
TEST_F(InsertEffectKnobPanelTest, KnobMenusReachThePanelHooksWithTheirSlot)
{
    ui::DropdownMenuOverlay overlay(theme);
    overlay.setBounds(window->getLocalBounds());
    window->addChildComponent(overlay);
    panel->setAutomationMenuOverlay(&overlay);
    // Without a prefix the knobs would have no ids and no menu would open.
    panel->setAutomationParameterPrefix("MASTER - Comp");
    panel->configureKnobs(InsertEffectType::comp, {}, readout);

    std::vector<std::string> log;
    panel->onAddAutomation = [&](int slot) { log.push_back("add " + std::to_string(slot)); };
    panel->onRemoveAutomation = [&](int slot) { log.push_back("remove " + std::to_string(slot)); };
    panel->onRequestMidiMap = [&](int slot) { log.push_back("midi " + std::to_string(slot)); };
    // Only slot 3 has a lane, so the remove row is enabled there and disabled on the other knobs.
    panel->hasAutomation = [&](int slot) { return slot == 3; };

    struct Case
    {
        int slot;
        int row;
        std::vector<std::string> expected;
    };
    // Rows are child indices in the menu: 0 edits, 1 removes, 2 maps MIDI. The last case clicks
    // the disabled remove row of slot 2, which must report nothing.
    for (const auto& each : { Case { 2, 0, { "add 2" } }, Case { 3, 1, { "remove 3" } }, Case { 4, 2, { "midi 4" } },
                              Case { 2, 1, {} } })
    {
        SCOPED_TRACE(std::to_string(each.slot) + " row " + std::to_string(each.row));
        log.clear();
        auto& knob = panel->knob(each.slot);
        input->click(window->getLocalArea(&knob, knob.getLocalBounds()).getCentre().toFloat(),
                     juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE(overlay.isMenuOpen());
        // Picked by child index, so a row or separator inserted before these three would shift
        // what is clicked.
        auto* row = overlay.activeMenuComponent()->getChildComponent(each.row);
        input->click(window->getLocalArea(row, row->getLocalBounds()).getCentre().toFloat());
        EXPECT_EQ(log, each.expected);
        // Closes the menu explicitly, so the next right-click starts without one whatever the
        // click above did.
        overlay.closeMenu();
        input->advanceTime(1000);
    }
    // The overlay is local to this test and is destroyed before TearDown runs, so it leaves the
    // window first.
    window->removeChildComponent(&overlay);
}

TEST_F(InsertEffectKnobPanelTest, LabelsTakeTheThemesSecondaryText)
{
    panel->configureKnobs(InsertEffectType::reverb, {}, readout);
    theme.setColour(ui::ThemeColourRole::secondaryText, juce::Colour(0xff123456));
    // Changing the theme alone does not recolour the labels; they keep the old colour until
    // applyTheme is called.
    EXPECT_NE(panel->label(0).findColour(juce::Label::textColourId), juce::Colour(0xff123456));
    panel->applyTheme();
    // Includes slot 4, which a reverb leaves hidden, so a label shown later by a larger type
    // already has the right colour.
    for (int slot = 0; slot < Panel::slotCount; ++slot)
        EXPECT_EQ(panel->label(slot).findColour(juce::Label::textColourId), juce::Colour(0xff123456));
}

} // namespace
} // namespace nolk::test
