#pragma once

#include "ui/menu/DropdownMenuComponent.h"
#include "ui/menu/DropdownPlacementOptions.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::ui
{

class ThemeSettings;

// The one menu mechanism of a window: a transparent layer over its owner that,
// while a menu is open, shows it next to its anchor, follows the anchor, and
// closes on a selection, a click outside, Escape or the anchor going away. It
// shows one list menu (with at most one submenu level) or one custom panel at
// a time. The owner keeps its bounds equal to its own area.
class DropdownMenuOverlay final : public juce::Component
{
public:
    using SubmenuProvider = std::function<std::vector<DropdownMenuItem>(int id)>;

    explicit DropdownMenuOverlay(ThemeSettings& theme, UiTimerFactory timers = messageThreadUiTimers());
    ~DropdownMenuOverlay() override;

    // A list menu without submenus.
    void showMenu(juce::Component& anchor, std::vector<DropdownMenuItem> items, std::function<void(int)> select,
                  DropdownPlacementOptions options = {}, std::function<void()> dismiss = {},
                  std::function<void(int)> highlight = {});
    // A list menu whose submenu rows take their rows from the provider.
    void showMenu(juce::Component& anchor, std::vector<DropdownMenuItem> items, SubmenuProvider submenu,
                  std::function<void(int)> select, DropdownPlacementOptions options = {},
                  std::function<void()> dismiss = {}, std::function<void(int)> highlight = {});
    // A list menu at a point of the reference component; it stays open when
    // that component goes away.
    void showMenuAt(juce::Component& reference, juce::Point<int> point, std::vector<DropdownMenuItem> items,
                    std::function<void(int)> select, DropdownPlacementOptions options = {},
                    std::function<void()> dismiss = {});
    // The caller's own component as the panel; it stays the caller's.
    void showCustomMenu(juce::Component& anchor, juce::Component& content, int width, int height,
                        DropdownPlacementOptions options = {}, std::function<void()> dismiss = {});

    // Closes whatever is open and calls its dismiss function once; nothing when closed.
    void closeMenu();
    bool isMenuOpen() const;
    juce::Component* activeMenuComponent();
    int activeMenuWidth() const;
    int activeMenuHeight() const;
    void hideSubmenu();

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void openPanel();
    void anchorWatchTick();
    void repositionMenu();
    void repositionSubmenu();
    void handleRowSelected(int id);
    void handleRowHighlighted(int id);
    void maybeShowSubmenu(int id);
    void selectAndClose(int id);
    void removeCustomContent();

    DropdownMenuComponent menu;
    DropdownMenuComponent submenu;
    juce::Component pointAnchor;
    juce::Component::SafePointer<juce::Component> customContent;
    juce::Component::SafePointer<juce::Component> anchor;
    // Where the keyboard was before the menu took it; it goes back there when the menu closes.
    juce::Component::SafePointer<juce::Component> focusBeforeOpening;
    DropdownPlacementOptions options;
    std::function<void(int)> onSelect;
    std::function<void(int)> onHighlight;
    SubmenuProvider submenuItems;
    std::function<void()> onDismiss;
    bool showingCustom = false;
    int submenuParentId = 0;
    bool submenuOpen = false;
    int customWidth = 0;
    int customHeight = 0;
    // Every 120 ms while open: follow the anchor, or close when it is gone.
    std::unique_ptr<UiTimer> anchorWatch;

    JUCE_DECLARE_NON_COPYABLE(DropdownMenuOverlay)
};

} // namespace nolk::ui
