#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "ui/menu/DropdownMenuItem.h"
#include "ui/pages/DesktopPages.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

// The strip at the bottom of the main window: KEYBOARD, METRONOME, HISTORY and MIDI, one
// button per lower-workspace page and the toggle that hides or shows the lower workspace
// (a secondary click offers TOGGLE and DETACH or ATTACH). It keeps only view state; every
// effect goes through the owner's callbacks.
class DesktopWorkspaceModeBar final : public juce::Component, private ui::ThemeListener
{
public:
    enum class FooterUtilityIcon : int
    {
        keyboard = 0,
        metronome = 1,
        history = 2,
        midi = 3,
    };

    class FooterNavButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        FooterNavButton(ui::ThemeSettings& theme, Page page);
        ~FooterNavButton() override;
        Page page() const noexcept { return buttonPage; }
        void setSelected(bool selected);
        bool isSelected() const noexcept { return selected; }
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        void themeChanged() override { repaint(); }
        ui::ThemeSettings& theme;
        Page buttonPage;
        bool selected = false;
    };

    class FooterUtilityButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        FooterUtilityButton(ui::ThemeSettings& theme, FooterUtilityIcon icon, const juce::String& label);
        ~FooterUtilityButton() override;
        void setActive(bool active);
        bool isActive() const noexcept { return active; }
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
        static void drawIcon(juce::Graphics& g, FooterUtilityIcon icon, juce::Rectangle<float> area,
                             juce::Colour colour);

    private:
        void themeChanged() override { repaint(); }
        ui::ThemeSettings& theme;
        FooterUtilityIcon icon;
        bool active = false;
    };

    class LowerWorkspaceToggleButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        explicit LowerWorkspaceToggleButton(ui::ThemeSettings& theme);
        ~LowerWorkspaceToggleButton() override;
        std::function<void(const juce::MouseEvent&)> onSecondaryClick;
        void setWorkspaceHidden(bool hidden);
        bool isWorkspaceHidden() const noexcept { return workspaceHidden; }
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;

    private:
        void themeChanged() override { repaint(); }
        ui::ThemeSettings& theme;
        bool workspaceHidden = false;
    };

    DesktopWorkspaceModeBar(ui::ThemeSettings& theme, std::function<void(Page)> pageSelected,
                            std::function<void()> toggleLowerWorkspace, std::function<void(bool)> keyboardToggled,
                            std::function<void(bool)> metronomeToggled, std::function<void()> history,
                            std::function<void(bool)> midiToggled);
    ~DesktopWorkspaceModeBar() override;

    // Set by the owner after construction; each may stay empty.
    std::function<void()> onToggleFromMenu;
    std::function<void()> onDetach;
    std::function<void()> onAttach;
    void setMenuOverlay(ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }

    // What a click on a page button does: selects it and reports it.
    void choosePage(Page page);
    // The owner's write: selects without reporting.
    void setSelectedPage(Page page);
    Page selectedPage() const noexcept { return static_cast<Page>(selected); }

    // What a click on KEYBOARD, METRONOME or MIDI does: flips the state and reports it.
    void toggleKeyboard();
    void toggleMetronome();
    void toggleMidi();
    // The owner's writes: set a state and its button without reporting.
    void setKeyboardState(bool on);
    void setMetronomeState(bool on);
    void setMidiState(bool on);
    bool keyboardState() const noexcept { return keyboardOn; }
    bool metronomeState() const noexcept { return metronomeOn; }
    bool midiState() const noexcept { return midiOn; }

    void setPageButtonsVisible(bool visible);
    void setWorkspaceDetached(bool detached) noexcept { workspaceDetached = detached; }
    bool isWorkspaceDetached() const noexcept { return workspaceDetached; }
    void setLowerWorkspaceHidden(bool hidden) { toggleButton.setWorkspaceHidden(hidden); }

    // Rectangles from the owner, relative to the bar; used only when all eight page
    // rectangles are non-empty.
    void setLayoutRectangles(const std::array<juce::Rectangle<int>, 8>& pages,
                             const std::array<juce::Rectangle<int>, 4>& utilities, juce::Rectangle<int> toggle);
    void layoutButtons();

    std::vector<ui::DropdownMenuItem> toggleMenuItems() const;
    void showToggleContextMenu();
    void selectToggleMenuItem(int id);

    FooterUtilityButton& utilityButton(FooterUtilityIcon icon) noexcept
    {
        return *utilityButtons[static_cast<std::size_t>(icon)];
    }
    FooterNavButton& pageButton(Page page) noexcept { return *pageButtons[static_cast<std::size_t>(page)]; }
    LowerWorkspaceToggleButton& lowerWorkspaceToggle() noexcept { return toggleButton; }

    void paint(juce::Graphics& g) override;
    void resized() override { layoutButtons(); }

private:
    void themeChanged() override { repaint(); }
    void markSelectedPage();

    ui::ThemeSettings& theme;
    std::function<void(Page)> pageSelected;
    std::array<std::unique_ptr<FooterUtilityButton>, 4> utilityButtons;
    std::array<std::unique_ptr<FooterNavButton>, pages.size()> pageButtons;
    std::array<juce::Rectangle<int>, 8> pageRects {};
    std::array<juce::Rectangle<int>, 4> utilityRects {};
    LowerWorkspaceToggleButton toggleButton;
    juce::Rectangle<int> toggleRect;
    std::function<void()> toggleLowerWorkspace;
    std::function<void(bool)> keyboardToggled;
    std::function<void(bool)> metronomeToggled;
    std::function<void()> history;
    std::function<void(bool)> midiToggled;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    int selected = static_cast<int>(Page::PADS);
    bool keyboardOn = false;
    bool metronomeOn = false;
    bool midiOn = false;
    bool pageButtonsVisible = true;
    bool workspaceDetached = false;
};

} // namespace nolk::desktop
