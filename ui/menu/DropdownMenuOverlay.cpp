/*
 * Shows one menu at a time above its sibling components: a list of rows with one level of submenu,
 * or a component the caller supplies. Each show call stores the anchor, options and callbacks,
 * places the panel and ends in openPanel, which takes the keyboard and starts a timer. The timer
 * keeps the panel beside a moving anchor and closes it once the anchor is no longer showing. A
 * selection, an outside click and Escape also end in closeMenu, which clears the shared state
 * before calling the dismiss function. The overlay's own visibility serves as the open flag.
 */
#include "ui/menu/DropdownMenuOverlay.h"

#include "ui/menu/DropdownMenuPlacement.h"

namespace nolk::ui
{
namespace
{
constexpr int anchorWatchIntervalMilliseconds = 120;
} // namespace

DropdownMenuOverlay::DropdownMenuOverlay(ThemeSettings& theme, UiTimerFactory timers)
    : menu(theme), submenu(theme), anchorWatch(timers([this] { anchorWatchTick(); }))
{
    // Stands in for an anchor when a menu opens at a point. It lets clicks through, so a click on
    // its pixel still reaches the overlay and closes the menu.
    pointAnchor.setInterceptsMouseClicks(false, false);
    addChildComponent(pointAnchor);
    addChildComponent(menu);
    // Added last, so the submenu lies above the menu where the two overlap.
    addChildComponent(submenu);
    setWantsKeyboardFocus(true);
    setVisible(false);
}

DropdownMenuOverlay::~DropdownMenuOverlay()
{
    // Stopped first, so that no tick runs against a partly dismantled overlay.
    anchorWatch->stop();
    // The callbacks go without being called.
    onSelect = nullptr;
    onHighlight = nullptr;
    submenuItems = nullptr;
    onDismiss = nullptr;
    removeCustomContent();
}

void DropdownMenuOverlay::showMenu(juce::Component& anchorComponent, std::vector<DropdownMenuItem> items,
                                   std::function<void(int)> select, DropdownPlacementOptions placement,
                                   std::function<void()> dismiss, std::function<void(int)> highlight)
{
    // With an empty provider, clicking a row marked as opening a submenu neither selects nor
    // closes.
    showMenu(anchorComponent, std::move(items), SubmenuProvider {}, std::move(select), placement, std::move(dismiss),
             std::move(highlight));
}

void DropdownMenuOverlay::showMenu(juce::Component& anchorComponent, std::vector<DropdownMenuItem> items,
                                   SubmenuProvider submenuProvider, std::function<void(int)> select,
                                   DropdownPlacementOptions placement, std::function<void()> dismiss,
                                   std::function<void(int)> highlight)
{
    // showMenuAt passes pointAnchor itself and has just made it visible; for another anchor, one
    // left from an earlier menu is hidden.
    if (&anchorComponent != &pointAnchor)
        pointAnchor.setVisible(false);
    removeCustomContent();
    showingCustom = false;

    anchor = &anchorComponent;
    options = placement;
    // A menu that replaces an open one drops its callbacks without calling them.
    onSelect = std::move(select);
    onHighlight = std::move(highlight);
    submenuItems = std::move(submenuProvider);
    onDismiss = std::move(dismiss);

    submenuOpen = false;
    for (auto* panel : { &menu, &submenu })
    {
        panel->setCornerRadius(options.cornerRadius);
        panel->setDensity(options.density);
    }
    submenu.setVisible(false);

    menu.setItems(
        std::move(items), [this](int id) { handleRowSelected(id); }, [this](int id) { handleRowHighlighted(id); });
    // Placed here because resized() ignores a closed overlay, so the panel may still have the
    // bounds of an earlier menu.
    repositionMenu();
    menu.setVisible(true);
    openPanel();
}

void DropdownMenuOverlay::showMenuAt(juce::Component& reference, juce::Point<int> point,
                                     std::vector<DropdownMenuItem> items, std::function<void(int)> select,
                                     DropdownPlacementOptions placement, std::function<void()> dismiss)
{
    // The point arrives in the reference's coordinates, while pointAnchor is a child of the
    // overlay.
    const auto local = getLocalPoint(&reference, point);
    pointAnchor.setBounds(local.x, local.y, 1, 1);
    pointAnchor.setVisible(true);
    showMenu(pointAnchor, std::move(items), std::move(select), placement, std::move(dismiss), {});
}

void DropdownMenuOverlay::showCustomMenu(juce::Component& anchorComponent, juce::Component& content, int width,
                                         int height, DropdownPlacementOptions placement,
                                         std::function<void()> dismiss)
{
    menu.setVisible(false);
    submenu.setVisible(false);
    submenuOpen = false;
    // Custom content reports its own choices, so the row callbacks of a menu it replaces are
    // dropped uncalled.
    onSelect = nullptr;
    onHighlight = nullptr;
    submenuItems = nullptr;

    if (&anchorComponent != &pointAnchor)
        pointAnchor.setVisible(false);
    // Showing the same content again leaves it attached; different content is hidden and detached
    // first.
    if (customContent != nullptr && customContent.getComponent() != &content)
        removeCustomContent();

    showingCustom = true;
    customContent = &content;
    customWidth = width;
    customHeight = height;
    anchor = &anchorComponent;
    options = placement;
    onDismiss = std::move(dismiss);

    addAndMakeVisible(content);
    repositionMenu();
    openPanel();
}

void DropdownMenuOverlay::openPanel()
{
    // Asked before setVisible below, which would make it true. A menu that replaces an open one
    // keeps the focus remembered by the first, and focus inside the overlay is not remembered, as
    // it would vanish with the menu.
    if (!isMenuOpen())
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focusBeforeOpening = focused != this && !isParentOf(focused) ? focused : nullptr;
    }
    setVisible(true);
    toFront(false);
    // Needs the overlay visible: a component that isn't showing can't take the keyboard.
    grabKeyboardFocus();
    anchorWatch->start(anchorWatchIntervalMilliseconds);
}

void DropdownMenuOverlay::closeMenu()
{
    // Keeps the dismiss function to one call per menu, even if closing is requested again while it
    // runs.
    if (!isMenuOpen())
        return;

    anchorWatch->stop();
    // Only while the menu still holds the keyboard: a selection may have given it elsewhere.
    const bool heldTheKeyboard = hasKeyboardFocus(true);
    // The keyboard question had to be settled above, since hiding the focused component takes its
    // focus away.
    menu.setVisible(false);
    submenu.setVisible(false);
    removeCustomContent();
    setVisible(false);
    auto restoreFocus = focusBeforeOpening;
    focusBeforeOpening = nullptr;
    if (heldTheKeyboard && restoreFocus != nullptr && restoreFocus->isShowing())
        restoreFocus->grabKeyboardFocus();
    pointAnchor.setVisible(false);
    customContent = nullptr;
    anchor = nullptr;
    submenuOpen = false;
    onSelect = nullptr;
    onHighlight = nullptr;
    submenuItems = nullptr;

    // Taken out first: the dismiss function may open the next menu.
    auto dismiss = std::move(onDismiss);
    // A moved-from std::function may still hold something, so it is emptied explicitly before the
    // call.
    onDismiss = nullptr;
    if (dismiss)
        dismiss();
}

bool DropdownMenuOverlay::isMenuOpen() const
{
    return isVisible();
}

juce::Component* DropdownMenuOverlay::activeMenuComponent()
{
    // The result may be null: the content may have been deleted, and closeMenu clears it while
    // showingCustom stays set until the next list of rows.
    if (showingCustom)
        return customContent.getComponent();
    return &menu;
}

int DropdownMenuOverlay::activeMenuWidth() const
{
    if (showingCustom)
        return clampDropdownWidth(customWidth, options);
    // A fixed width of 1 or more replaces the measured one, but still passes through the clamp.
    if (options.fixedWidth >= 1)
        return clampDropdownWidth(options.fixedWidth, options);
    return menu.preferredWidth(options.minWidth, options.maxWidth);
}

int DropdownMenuOverlay::activeMenuHeight() const
{
    return showingCustom ? customHeight : menu.preferredHeight();
}

void DropdownMenuOverlay::hideSubmenu()
{
    submenuOpen = false;
    submenu.setVisible(false);
}

void DropdownMenuOverlay::resized()
{
    if (!isMenuOpen())
        return;
    repositionMenu();
    repositionSubmenu();
}

void DropdownMenuOverlay::mouseDown(const juce::MouseEvent&)
{
    // Only clicks outside the panel reach the overlay; they close the menu and
    // go no further.
    closeMenu();
}

bool DropdownMenuOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    closeMenu();
    return true;
}

void DropdownMenuOverlay::anchorWatchTick()
{
    // isShowing also covers hidden parents, so closing a page that contains the anchor closes the
    // menu at the next tick.
    if (anchor != nullptr && anchor->isShowing())
    {
        repositionMenu();
        repositionSubmenu();
    }
    else
    {
        closeMenu();
    }
}

void DropdownMenuOverlay::repositionMenu()
{
    juce::Component* panel = showingCustom ? customContent.getComponent() : &menu;
    if (anchor == nullptr || panel == nullptr)
        return;

    // The anchor may sit under another parent; its area is converted to the overlay's coordinates
    // before placing.
    const auto anchorBounds = getLocalArea(anchor, anchor->getLocalBounds());
    panel->setBounds(
        placeDropdownPanel(anchorBounds, getLocalBounds(), activeMenuWidth(), activeMenuHeight(), options));
}

void DropdownMenuOverlay::repositionSubmenu()
{
    if (!submenu.isVisible() || !submenuOpen)
        return;
    // Looked up afresh each time, as the parent row moves with the menu; without such a row the
    // submenu has nothing to attach to.
    const auto parentRow = menu.itemBounds(submenuParentId);
    if (!parentRow)
    {
        hideSubmenu();
        return;
    }
    // The parent row is in the menu's coordinates, the menu's bounds and the limits in the
    // overlay's.
    submenu.setBounds(placeDropdownSubmenu(menu.getBounds(), *parentRow, getLocalBounds(),
                                           submenu.preferredWidth(options.minWidth, options.maxWidth),
                                           submenu.preferredHeight(), options.gap));
}

void DropdownMenuOverlay::handleRowSelected(int id)
{
    if (menu.itemOpensSubmenu(id))
    {
        maybeShowSubmenu(id);
        return;
    }
    selectAndClose(id);
}

void DropdownMenuOverlay::handleRowHighlighted(int id)
{
    if (auto highlight = onHighlight)
        highlight(id);
    // If the highlight callback has closed the menu, submenuItems is empty by now and this merely
    // hides the submenu.
    maybeShowSubmenu(id);
}

void DropdownMenuOverlay::maybeShowSubmenu(int id)
{
    if (!menu.itemOpensSubmenu(id) || !submenuItems)
    {
        hideSubmenu();
        return;
    }
    // Hovering or clicking the parent row again keeps the open submenu, without asking the
    // provider for rows again.
    if (submenuOpen && submenuParentId == id && submenu.isVisible())
        return;

    auto rows = submenuItems(id);
    if (rows.empty())
    {
        hideSubmenu();
        return;
    }
    submenuParentId = id;
    submenuOpen = true;
    // Submenu rows go straight to selectAndClose without checking opensSubmenu, so nesting ends at
    // this level.
    submenu.setItems(
        std::move(rows), [this](int rowId) { selectAndClose(rowId); },
        [this](int rowId) {
            if (auto highlight = onHighlight)
                highlight(rowId);
        });
    // Must precede repositionSubmenu, which returns early for a hidden submenu.
    submenu.setVisible(true);
    repositionSubmenu();
}

void DropdownMenuOverlay::selectAndClose(int id)
{
    // The dismiss function runs first, and may replace this menu's callbacks.
    auto select = onSelect;
    // This clears onSelect, which is why the copy is called below. By then the menu is gone, so
    // the selection may open another.
    closeMenu();
    if (select)
        select(id);
}

void DropdownMenuOverlay::removeCustomContent()
{
    // Null when there is no content or it has been deleted meanwhile. The component is only hidden
    // and detached here, never deleted.
    if (auto* content = customContent.getComponent())
    {
        content->setVisible(false);
        removeChildComponent(content);
    }
    customContent = nullptr;
}

} // namespace nolk::ui
