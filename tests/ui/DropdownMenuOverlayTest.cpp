// The menu overlay in a real window on the private display: opening, placing,
// following and closing menus, submenus and custom panels. Its 120 ms anchor
// watch runs on a clock the test advances.
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/ManualUiClock.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/menu/DropdownMenuPlacement.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::ui::DropdownMenuItem;
using nolk::ui::DropdownMenuOverlay;
using nolk::ui::DropdownPlacementOptions;
using Box = juce::Rectangle<int>;

// Builds an item for either panel level. With opensSubmenu set, hovering or clicking it in the
// main menu asks the provider for rows instead of selecting.
DropdownMenuItem rowOrSubmenu(int id, const juce::String& text, bool opensSubmenu = false)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.opensSubmenu = opensSubmenu;
    return item;
}

// Makes rows with consecutive ids, so the row at index i has id firstId + i: in rows(4, 10) the
// last row is 13. The captions are short enough that the minimum width of 150 decides the panel
// width.
std::vector<DropdownMenuItem> rows(int count, int firstId = 1)
{
    std::vector<DropdownMenuItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(rowOrSubmenu(firstId + i, "ROW " + juce::String(firstId + i)));
    return items;
}

// Gathers the options the tests vary. A horizontal value of 1 lines up the right edges of panel
// and anchor, 0 the left edges. A vertical value of 0 prefers below, 1 prefers above, and other
// values mean above regardless of room.
DropdownPlacementOptions placement(int vertical, int horizontal = 1, int minWidth = 150, int maxWidth = 280)
{
    DropdownPlacementOptions options;
    options.verticalPlacement = vertical;
    options.horizontalAlignment = horizontal;
    options.minWidth = minWidth;
    options.maxWidth = maxWidth;
    return options;
}

// Runs the placement function on plain rectangles, without a window. The gap to the anchor is 6:
// an anchor from 100 to 130 puts the panel at 136, and one at 500 puts a 200-pixel panel at 500 -
// 6 - 200 = 294. In the case that fits neither side, 286 + 320 passes 600 and only 244 pixels are
// free above, so the panel goes below and is pushed up to 600 - 320 = 280.
TEST(DropdownMenuPlacementTest, VerticalSideAndClamping)
{
    const Box overlay(0, 0, 800, 600);
    const struct
    {
        const char* name;
        Box anchor;
        int vertical, height;
        int expectedY;
    } cases[] = {
        { "below by default", { 100, 100, 80, 30 }, 0, 200, 136 },
        { "near the bottom: above", { 100, 500, 80, 30 }, 0, 200, 294 },
        { "fits neither side: below, pushed up", { 100, 250, 80, 30 }, 0, 320, 280 },
        { "taller than the overlay: at its top", { 100, 250, 80, 30 }, 0, 700, 0 },
        { "1 near the top: below", { 100, 20, 80, 30 }, 1, 200, 56 },
        { "1 with room above: above", { 100, 400, 80, 30 }, 1, 200, 194 },
        { "1 fits neither side: above, clamped to the top", { 100, 250, 80, 30 }, 1, 320, 0 },
        { "other values: always above", { 100, 20, 80, 30 }, 2, 200, 0 },
        { "other values: above with room", { 100, 400, 80, 30 }, -1, 200, 194 },
        // The gap counts: 530 - 324 = 206 < 200 + 6 is false, so it fits above exactly.
        { "exact fit above", { 100, 530, 80, 30 }, 0, 200, 324 },
    };
    for (const auto& c : cases)
    {
        // Adds the case's name to a failure message, since the failing line is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        const auto panel = nolk::ui::placeDropdownPanel(c.anchor, overlay, 160, c.height, placement(c.vertical));
        EXPECT_EQ(panel.getY(), c.expectedY);
        // The height comes back unchanged even when it exceeds the overlay: the 700-pixel panel
        // starts at the top and runs past the bottom.
        EXPECT_EQ(panel.getHeight(), c.height);
    }
}

TEST(DropdownMenuPlacementTest, HorizontalAlignmentAndWidths)
{
    const Box overlay(0, 0, 800, 600);
    // The anchor spans 300 to 380, so a right-aligned panel of 160 starts at 220. Near the edges
    // the position is clamped: 100 - 160 = -60 becomes 0, and 700 + 160 passes 800, so that panel
    // starts at 640.
    EXPECT_EQ(nolk::ui::placeDropdownPanel({ 300, 100, 80, 30 }, overlay, 160, 100, placement(0, 1)).getX(), 220);
    EXPECT_EQ(nolk::ui::placeDropdownPanel({ 300, 100, 80, 30 }, overlay, 160, 100, placement(0, 0)).getX(), 300);
    EXPECT_EQ(nolk::ui::placeDropdownPanel({ 20, 100, 80, 30 }, overlay, 160, 100, placement(0, 1)).getX(), 0);
    EXPECT_EQ(nolk::ui::placeDropdownPanel({ 700, 100, 80, 30 }, overlay, 160, 100, placement(0, 0)).getX(), 640);
    // Placement does not apply maxWidth itself. Narrowed to 280, the panel would start at 520;
    // callers limit the width first with clampDropdownWidth.
    EXPECT_EQ(nolk::ui::placeDropdownPanel({ 700, 100, 80, 30 }, overlay, 900, 100, placement(0, 0)).getX(), 0);

    EXPECT_EQ(nolk::ui::clampDropdownWidth(500, placement(0, 1, 150, 280)), 280);
    EXPECT_EQ(nolk::ui::clampDropdownWidth(20, placement(0, 1, 150, 280)), 150);
    // With the limits reversed the minimum wins, the same rule that preferredWidth of the panel
    // follows.
    EXPECT_EQ(nolk::ui::clampDropdownWidth(500, placement(0, 1, 200, 100)), 200);
    EXPECT_EQ(nolk::ui::clampDropdownWidth(300, placement(0, 1, 230, 230)), 230);
}

TEST(DropdownMenuPlacementTest, SubmenuSide)
{
    const Box overlay(0, 0, 800, 600);
    // The row's rectangle is relative to its panel. A panel at y = 100 and a row at y = 44 put the
    // top of the submenu at 144.
    const Box parentRow(4, 44, 152, 40);
    // Room on the right.
    EXPECT_EQ(nolk::ui::placeDropdownSubmenu({ 100, 100, 160, 200 }, parentRow, overlay, 150, 88, 6),
              Box(266, 144, 150, 88));
    // No room on the right: the left.
    EXPECT_EQ(nolk::ui::placeDropdownSubmenu({ 600, 100, 160, 200 }, parentRow, overlay, 150, 88, 6),
              Box(444, 144, 150, 88));
    // Room on neither side: the left would start before the overlay, so the right.
    EXPECT_EQ(nolk::ui::placeDropdownSubmenu({ 100, 100, 160, 200 }, parentRow, { 0, 0, 300, 600 }, 150, 88, 6)
                  .getX(),
              266);
    // A negative gap counts as 0; the height is kept inside the overlay.
    EXPECT_EQ(nolk::ui::placeDropdownSubmenu({ 100, 500, 160, 200 }, parentRow, overlay, 150, 88, -4),
              Box(260, 512, 150, 88));
}

// Puts an anchor button and the overlay side by side in one window, the overlay on top and
// covering it. Tests open menus from the anchor, drive them with simulated input and move time by
// hand through the clock. The overlay, the anchor and the panels are not owned by the window.
class DropdownMenuOverlayTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<nolk::test::TestWindow>(Box(40, 40, 800, 600));
        window->addAndMakeVisible(anchor);
        anchor.setBounds(300, 100, 80, 30);
        anchor.onClick = [this] { ++anchorClicks; };
        // Added without being made visible: the overlay shows itself when a menu opens, and while
        // hidden it lets clicks through to the anchor.
        window->addChildComponent(overlay);
        overlay.setBounds(window->getLocalBounds());
        input = std::make_unique<nolk::test::PeerInput>(*window);
        // A fatal failure in SetUp keeps the test body from running, so the keyboard tests do not
        // go on without a focused window.
        ASSERT_TRUE(focusWindow(*window)) << "the window never got the keyboard focus";
    }

    void TearDown() override
    {
        // Closes a menu the test left open, which runs its dismiss callback after the test body
        // has returned. A test that ends with an open menu must therefore not give it a dismiss
        // callback that refers to its local variables.
        overlay.closeMenu();
        // Detaches the overlay and the anchor, which are fixture members, before the window is
        // destroyed.
        window->removeAllChildren();
        window.reset();
    }

    // Gives null for a missing panel or an index past the last row. centreOf dereferences its
    // argument, so assert that the panel is there before combining the two.
    juce::Component* rowOf(juce::Component* panel, int index) const
    {
        return panel != nullptr && index < panel->getNumChildComponents() ? panel->getChildComponent(index) : nullptr;
    }

    // Panels of the overlay that show now: the menu and, when open, the submenu.
    std::vector<juce::Component*> visiblePanels() const
    {
        std::vector<juce::Component*> panels;
        for (int i = 0; i < overlay.getNumChildComponents(); ++i)
            if (auto* child = overlay.getChildComponent(i);
                child->isVisible() && child->getWidth() > 1 && dynamic_cast<nolk::ui::DropdownMenuComponent*>(child))
                panels.push_back(child);
        return panels;
    }

    // Relies on the overlay keeping its submenu panel as the child at index 2 and hiding it when
    // no submenu is open. A change to the order in which the overlay adds its children has to be
    // matched here.
    juce::Component* submenu() const
    {
        auto* panel = overlay.getChildComponent(2);
        return panel != nullptr && panel->isVisible() ? panel : nullptr;
    }

    // Converts to window coordinates, which is what the simulated input expects, however deep the
    // component is nested.
    juce::Point<float> centreOf(juce::Component* component) const
    {
        return window->getLocalArea(component, component->getLocalBounds()).getCentre().toFloat();
    }

    nolk::test::ManualUiClock clock;
    nolk::ui::ThemeSettings theme;
    // Takes its timers from the clock and its colours from the theme, so both must stay declared
    // above it and be destroyed after it.
    DropdownMenuOverlay overlay { theme, clock.timers() };
    juce::TextButton anchor { "ANCHOR" };
    int anchorClicks = 0;
    std::unique_ptr<nolk::test::TestWindow> window;
    std::unique_ptr<nolk::test::PeerInput> input;
    // One shared log for several callbacks, so a comparison checks their order as well as their
    // number.
    juce::StringArray calls;
};

TEST_F(DropdownMenuOverlayTest, ASelectionDismissesFirstThenSelectsWithTheOverlayHidden)
{
    // Both callbacks record whether the menu is open at the moment they run, which is how the test
    // sees that the overlay is closed before it tells anyone.
    overlay.showMenu(
        anchor, rows(3),
        [this](int id) { calls.add("select " + juce::String(id) + (overlay.isMenuOpen() ? " open" : " closed")); },
        {}, [this] { calls.add(overlay.isMenuOpen() ? "dismiss open" : "dismiss closed"); });
    ASSERT_TRUE(overlay.isMenuOpen());
    // The right edge lines up with the anchor's at 380, the top is 130 + 6, and three rows of 40
    // plus 8 give 128.
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), Box(380 - 150, 136, 150, 128));

    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 1)));
    EXPECT_EQ(calls, juce::StringArray({ "dismiss closed", "select 2 closed" }));
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_EQ(clock.runningTimers(), 0) << "the anchor watch stops with the menu";
}

TEST_F(DropdownMenuOverlayTest, CloseMenuCallsDismissOnceAndNothingWhenClosed)
{
    int dismissals = 0;
    // Closing before a menu was ever shown must do nothing; the second close further down covers
    // the same for a menu that has already gone.
    overlay.closeMenu();
    overlay.showMenu(anchor, rows(2), {}, {}, [&] { ++dismissals; });
    overlay.closeMenu();
    overlay.closeMenu();
    EXPECT_EQ(dismissals, 1);

    // A show while open replaces the menu without dismissing the first one.
    overlay.showMenu(anchor, rows(2), {}, {}, [&] { calls.add("first"); });
    overlay.showMenu(anchor, rows(1), {}, {}, [&] { calls.add("second"); });
    overlay.closeMenu();
    // The callback of the replaced menu is dropped. A caller that needs to know its menu has gone
    // is not told when another menu takes over.
    EXPECT_EQ(calls, juce::StringArray({ "second" }));
}

TEST_F(DropdownMenuOverlayTest, ADismissThatOpensAMenuLeavesItOpen)
{
    // The dismiss callback opens a second menu while the click on the first is still being
    // handled. The first menu's select callback has to be taken aside before that, or it would be
    // lost to the replacement.
    overlay.showMenu(anchor, rows(2), [this](int id) { calls.add("select " + juce::String(id)); }, {}, [this] {
        calls.add("dismiss");
        overlay.showMenu(anchor, rows(4, 10), [this](int id) { calls.add("next " + juce::String(id)); });
    });
    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 0)));
    // The old select callback still runs after the new menu is up, and it gets the id that was
    // clicked in the old one.
    EXPECT_EQ(calls, juce::StringArray({ "dismiss", "select 1" }));
    // Finishing the first selection must not close the menu that opened in between.
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_EQ(overlay.activeMenuComponent()->getNumChildComponents(), 4);

    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 3)));
    EXPECT_EQ(calls[calls.size() - 1], "next 13");
    EXPECT_FALSE(overlay.isMenuOpen());
}

TEST_F(DropdownMenuOverlayTest, PlacementNearTheEdgesAndWidths)
{
    // Near the bottom edge with placement 0: above.
    anchor.setBounds(300, 520, 80, 30);
    overlay.showMenu(anchor, rows(3), {}, placement(0));
    // Below, the panel would end at 556 + 128 = 684, past 600, while 520 pixels are free above.
    // The x of 230 is the anchor's right edge, 380, minus 150.
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), Box(230, 520 - 6 - 128, 150, 128));

    // Room on neither side: below, pushed up to end at the overlay's bottom.
    anchor.setBounds(300, 280, 80, 30);
    overlay.showMenu(anchor, rows(8), {}, placement(0));
    // Eight rows need 328. Below would end at 644 and above offers 274, so the panel ends at the
    // bottom edge and covers the anchor.
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), Box(230, 600 - 328, 150, 328));

    // A maximum below the minimum gives the minimum.
    overlay.showMenu(anchor, { rowOrSubmenu(1, juce::String::repeatedString("LONG ", 30)) }, {}, placement(0, 1, 200, 120));
    EXPECT_EQ(overlay.activeMenuWidth(), 200);
    EXPECT_EQ(overlay.activeMenuComponent()->getWidth(), 200);

    // An empty list still opens, 150 x 8 with the default options.
    overlay.showMenu(anchor, {}, {});
    EXPECT_TRUE(overlay.isMenuOpen());
    // The top is the anchor's bottom, 310, plus the gap of 6.
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), Box(230, 316, 150, 8));
    EXPECT_EQ(overlay.activeMenuHeight(), 8);

    // A fixed width is clamped like any width.
    auto fixed = placement(0);
    // fixedWidth replaces the measured width but not the limits, so 400 becomes the default
    // maximum of 280 set by the helper.
    fixed.fixedWidth = 400;
    overlay.showMenu(anchor, rows(2), {}, fixed);
    EXPECT_EQ(overlay.activeMenuWidth(), 280);
}

TEST_F(DropdownMenuOverlayTest, ACustomPanelIsClampedPlacedAndHandedBack)
{
    juce::Component content;
    int dismissals = 0;
    // The requested width of 300 meets limits of 230 and 230, so 230 is the one possible result.
    // The height of 120 is taken as given.
    overlay.showCustomMenu(anchor, content, 300, 120, placement(0, 0, 230, 230), [&] { ++dismissals; });
    EXPECT_EQ(overlay.activeMenuComponent(), &content);
    EXPECT_EQ(content.getParentComponent(), &overlay);
    EXPECT_EQ(content.getBounds(), Box(300, 136, 230, 120));
    EXPECT_EQ(overlay.activeMenuWidth(), 230);
    EXPECT_EQ(overlay.activeMenuHeight(), 120);

    overlay.closeMenu();
    EXPECT_EQ(dismissals, 1);
    // The overlay borrows the component: on closing it is hidden and left without a parent, and it
    // stays the caller's to reuse or destroy.
    EXPECT_EQ(content.getParentComponent(), nullptr);
    EXPECT_FALSE(content.isVisible());

    // A list menu shown over a custom panel takes its place.
    overlay.showCustomMenu(anchor, content, 200, 100);
    overlay.showMenu(anchor, rows(2), {});
    // Being replaced hands the component back just as closing does.
    EXPECT_EQ(content.getParentComponent(), nullptr);
    EXPECT_NE(overlay.activeMenuComponent(), &content);
}

TEST_F(DropdownMenuOverlayTest, SubmenusOpenOnHoverOneLevelDeep)
{
    int providerCalls = 0;
    std::vector<int> highlighted;
    overlay.showMenu(
        anchor, { rowOrSubmenu(1, "PLAIN"), rowOrSubmenu(2, "MORE", true), rowOrSubmenu(3, "NOTHING", true) },
        [&](int id) -> std::vector<DropdownMenuItem> {
            // Counts the requests, so the test can tell a submenu that stayed open from one that
            // was closed and built again.
            ++providerCalls;
            if (id == 3)
                return {};
            auto items = rows(3, 20);
            // Marks a row of the submenu as a parent too. The end of the test relies on this flag
            // having no effect at that level.
            items[0].opensSubmenu = true;
            return items;
        },
        [this](int id) { calls.add("select " + juce::String(id)); }, {}, {},
        [&](int id) { highlighted.push_back(id); });
    auto* menu = overlay.activeMenuComponent();

    input->move(centreOf(rowOf(menu, 1)));
    ASSERT_NE(submenu(), nullptr) << "the submenu opens on hover, without delay";
    EXPECT_EQ(providerCalls, 1);
    // The main menu's second row starts 44 below its top, and the submenu's top lines up with that
    // row, 6 pixels beyond the menu's right edge.
    EXPECT_EQ(submenu()->getBounds(), Box(menu->getRight() + 6, menu->getY() + 44, 150, 128));

    // Back over its own parent row: unchanged, the provider is not asked again.
    input->move(centreOf(rowOf(submenu(), 1)));
    input->move(centreOf(rowOf(menu, 1)));
    EXPECT_EQ(providerCalls, 1);
    ASSERT_NE(submenu(), nullptr);

    // Over a plain row: hidden at once.
    input->move(centreOf(rowOf(menu, 0)));
    EXPECT_EQ(submenu(), nullptr);

    // A provider with no rows hides it.
    input->move(centreOf(rowOf(menu, 1)));
    ASSERT_NE(submenu(), nullptr);
    input->move(centreOf(rowOf(menu, 2)));
    EXPECT_EQ(submenu(), nullptr);
    // One request for the first opening, one for opening again after the plain row, and one for
    // the row whose list was empty. An empty answer counts as a request as well.
    EXPECT_EQ(providerCalls, 3);

    // Clicking a submenu row does not open a further level: rows of the
    // submenu select, and the overlay's highlight callback hears their ids.
    input->move(centreOf(rowOf(menu, 1)));
    input->move(centreOf(rowOf(submenu(), 0)));
    EXPECT_EQ(highlighted.back(), 20);
    input->click(centreOf(rowOf(submenu(), 0)));
    // The row has opensSubmenu set, yet the click selects it and closes the whole menu, unlike a
    // click on such a row in the main menu.
    EXPECT_EQ(calls, juce::StringArray({ "select 20" }));
    EXPECT_FALSE(overlay.isMenuOpen());
    // The first row the pointer entered was the one with id 2, so both levels report to the same
    // callback.
    EXPECT_EQ(highlighted.front(), 2);
}

TEST_F(DropdownMenuOverlayTest, ClickingASubmenuRowOfTheMenuKeepsItOpen)
{
    overlay.showMenu(
        anchor, { rowOrSubmenu(1, "MORE", true) }, [](int) { return rows(2, 10); },
        [this](int id) { calls.add("select " + juce::String(id)); });
    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 0)));
    // A click on a parent row shows its submenu and neither selects nor dismisses.
    EXPECT_TRUE(overlay.isMenuOpen());
    EXPECT_NE(submenu(), nullptr);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DropdownMenuOverlayTest, ASubmenuGoesLeftOnlyWhenTheRightDoesNotFit)
{
    const auto provider = [](int) { return rows(2, 10); };
    anchor.setBounds(700, 100, 80, 30);
    overlay.showMenu(anchor, { rowOrSubmenu(1, "MORE", true) }, provider, {}, placement(0, 1));
    auto* menu = overlay.activeMenuComponent();
    input->move(centreOf(rowOf(menu, 0)));
    ASSERT_NE(submenu(), nullptr);
    // The menu spans 630 to 780. On the right the submenu would end at 786 + 150 = 936, past 800,
    // so it ends 6 pixels before the menu instead.
    EXPECT_EQ(submenu()->getRight(), menu->getX() - 6) << "no room on the right";

    // A narrow overlay where the left side would start before it: the right.
    overlay.setBounds(0, 0, 320, 600);
    anchor.setBounds(100, 100, 80, 30);
    overlay.showMenu(anchor, { rowOrSubmenu(1, "MORE", true) }, provider, {}, placement(0, 0));
    menu = overlay.activeMenuComponent();
    input->move(centreOf(rowOf(menu, 0)));
    ASSERT_NE(submenu(), nullptr);
    EXPECT_EQ(submenu()->getX(), menu->getRight() + 6);
}

TEST_F(DropdownMenuOverlayTest, TheAnchorWatchFollowsAndClosesOnTheNextTick)
{
    int dismissals = 0;
    overlay.showMenu(anchor, rows(2), {}, {}, [&] { ++dismissals; });
    const auto first = overlay.activeMenuComponent()->getBounds();

    // A moved anchor is followed at the next tick.
    anchor.setTopLeftPosition(400, 150);
    // One millisecond short of the 120 ms tick, the panel must still be where it was: moving the
    // anchor does not notify the overlay.
    clock.advance(119);
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), first);
    clock.advance(1);
    // The anchor went from 300, 100 to 400, 150, and the panel moves by the same distance.
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), first.translated(100, 50));

    // A hidden anchor closes the menu at the next tick.
    anchor.setVisible(false);
    clock.advance(119);
    EXPECT_TRUE(overlay.isMenuOpen());
    // Hiding the anchor has no effect until the tick, so for up to 120 ms the menu stays open over
    // a hidden anchor.
    EXPECT_EQ(dismissals, 0);
    clock.advance(1);
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_EQ(dismissals, 1);
    anchor.setVisible(true);

    // So does a deleted one.
    auto doomed = std::make_unique<juce::Component>();
    window->addAndMakeVisible(*doomed);
    doomed->setBounds(50, 50, 40, 20);
    overlay.showMenu(*doomed, rows(2), {}, {}, [&] { ++dismissals; });
    // The overlay is not told that its anchor is destroyed. It has to find out at the next tick
    // without touching the deleted component.
    doomed.reset();
    clock.advance(120);
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_EQ(dismissals, 2);
}

TEST_F(DropdownMenuOverlayTest, AMenuAtAPointOutlivesTheComponentThatOpenedIt)
{
    auto opener = std::make_unique<juce::Component>();
    window->addAndMakeVisible(*opener);
    opener->setBounds(200, 200, 100, 40);
    // The point is relative to the opener: 10, 5 inside a component at 200, 200 is 210, 205 in the
    // window. It acts as an anchor of one pixel, which explains the right edge at 211 and the
    // extra 1 below.
    overlay.showMenuAt(*opener, { 10, 5 }, rows(2), [this](int id) { calls.add("select " + juce::String(id)); },
                       placement(0, 1));
    // Right edge one pixel right of the point, top gap + 1 below it.
    EXPECT_EQ(overlay.activeMenuComponent()->getBounds(), Box(211 - 150, 205 + 1 + 6, 150, 88));

    opener.reset();
    // Eight ticks of the watch pass with the opener gone. The menu stays, because it is tied to
    // the position and not to the component.
    clock.advance(1000);
    EXPECT_TRUE(overlay.isMenuOpen());
    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 1)));
    EXPECT_EQ(calls, juce::StringArray({ "select 2" }));
}

TEST_F(DropdownMenuOverlayTest, OutsideClicksEscapeAndTheAnchorItselfOnlyClose)
{
    int dismissals = 0;
    // Replaces the fixture's handler with one that opens the menu, so a click that got through to
    // the button would both count and open the menu again.
    anchor.onClick = [&] {
        ++anchorClicks;
        overlay.showMenu(anchor, rows(2), {}, {}, [&] { ++dismissals; });
    };
    input->click(centreOf(&anchor));
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_EQ(anchorClicks, 1);

    // The click on the anchor reaches the overlay: the menu closes, the button does not act.
    input->click(centreOf(&anchor));
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_EQ(anchorClicks, 1);
    EXPECT_EQ(dismissals, 1);

    input->click(centreOf(&anchor));
    ASSERT_TRUE(overlay.isMenuOpen());
    // An empty spot near the lower left corner, away from the anchor and the panel.
    input->click({ 20.0f, 580.0f });
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_EQ(dismissals, 2);

    input->click(centreOf(&anchor));
    // Focus may arrive a little later than the menu, so the test runs the message loop until the
    // overlay has it; keys sent earlier could go elsewhere.
    ASSERT_TRUE(pumpUntil([&] { return overlay.hasKeyboardFocus(false); })) << "the open menu takes the keyboard";
    // An unrelated key is reported as unused and leaves the menu open, while Escape is consumed
    // and closes it.
    EXPECT_FALSE(input->key(juce::KeyPress('a')));
    EXPECT_TRUE(overlay.isMenuOpen());
    EXPECT_TRUE(input->key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_EQ(dismissals, 3);
}

TEST_F(DropdownMenuOverlayTest, ClosingGivesTheKeyboardBackToWhatHadIt)
{
    // A dialog that closes on Escape must still hear it after one of its menus was used.
    juce::TextEditor field;
    window->addAndMakeVisible(field);
    field.setBounds(20, 20, 120, 24);
    field.grabKeyboardFocus();
    ASSERT_TRUE(pumpUntil([&] { return field.hasKeyboardFocus(false); }));

    // Opens the menu and waits until the overlay has the keyboard. Without the wait, Escape could
    // reach the text field and the test would prove nothing about the return of the focus.
    const auto open = [&] {
        overlay.showMenu(anchor, rows(3), [this](int id) { calls.add("select " + juce::String(id)); });
        return pumpUntil([&] { return overlay.hasKeyboardFocus(false); });
    };
    ASSERT_TRUE(open());
    EXPECT_TRUE(input->key(juce::KeyPress(juce::KeyPress::escapeKey)));
    // Checked without running the message loop, so the focus has to be back by the time the key
    // call returns.
    EXPECT_TRUE(field.hasKeyboardFocus(false)) << "after Escape";

    ASSERT_TRUE(open());
    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 0)));
    EXPECT_EQ(calls, juce::StringArray({ "select 1" }));
    EXPECT_TRUE(field.hasKeyboardFocus(false)) << "after a choice";

    // A choice that hands the keyboard to something else keeps it there.
    juce::TextEditor other;
    window->addAndMakeVisible(other);
    other.setBounds(20, 60, 120, 24);
    // The select callback moves the focus itself. The overlay must not hand it back to the first
    // field afterwards, or a choice that opens an editor would lose the keyboard.
    overlay.showMenu(anchor, rows(2), [&](int) { other.grabKeyboardFocus(); });
    ASSERT_TRUE(pumpUntil([&] { return overlay.hasKeyboardFocus(false); }));
    input->click(centreOf(rowOf(overlay.activeMenuComponent(), 1)));
    EXPECT_TRUE(other.hasKeyboardFocus(false));
    window->removeChildComponent(&field);
    window->removeChildComponent(&other);
}

TEST_F(DropdownMenuOverlayTest, ResizingTheOverlayPlacesTheMenuAgain)
{
    anchor.setBounds(300, 500, 80, 30);
    overlay.showMenu(anchor, rows(3), {}, placement(0));
    // Below would end at 536 + 128 = 664, past 600, so the panel sits above, by its height of 128
    // and the gap of 6.
    EXPECT_EQ(overlay.activeMenuComponent()->getY(), 500 - 134);
    overlay.setBounds(0, 0, 800, 700);
    // With 700 pixels of height, 664 fits and the panel goes below. The clock has not moved, so
    // the resize itself caused this and not the anchor watch.
    EXPECT_EQ(overlay.activeMenuComponent()->getY(), 536);
}

TEST_F(DropdownMenuOverlayTest, DestroyingAnOpenOverlayCallsNothing)
{
    int dismissals = 0;
    // Declared outside the block so that it outlives the overlay that borrows it.
    juce::Component content;
    {
        nolk::ui::DropdownMenuOverlay local(theme, clock.timers());
        window->addAndMakeVisible(local);
        local.setBounds(window->getLocalBounds());
        local.showCustomMenu(anchor, content, 100, 100, {}, [&] { ++dismissals; });
        // Taken out of the window while its menu is still open, so the destructor at the end of
        // the block is what has to clean up.
        window->removeChildComponent(&local);
    }
    // Destruction is not a dismissal: the callback stays silent, because its owner may be going
    // away too. The borrowed component is still released and the watch timer stopped.
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(content.getParentComponent(), nullptr);
    EXPECT_EQ(clock.runningTimers(), 0);
}

} // namespace
