/*
 * Themed push buttons for the pads page, painted through the shared group tab painter. Appearance
 * depends on the label, the selected flag and the copy-drag flag, and the setters skip the repaint
 * when nothing changes. Press and release hooks run ahead of JUCE's own click handling, and a
 * subclass ties a button to one pad mode.
 */
#pragma once

// The page's own buttons (mode row, mode controls, selector and SHIFT), shared by its source files.
#include "ui/pads/GroupTabPainting.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::ui
{

// A flat button of the mode rows: a bottom bar marks the selected one.
class PadsWorkspaceComponent::SelectorButton : public juce::Button, private ThemeListener
{
public:
    SelectorButton(ThemeSettings& themeToUse, const juce::String& label) : juce::Button(label), theme(themeToUse)
    {
        setButtonText(label);
        setTitle(label);
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        theme.addListener(*this);
    }

    // The theme is held by reference and must outlive the button; unregistering here keeps it from
    // calling a destroyed listener.
    ~SelectorButton() override { theme.removeListener(*this); }

    void setLabel(const juce::String& label)
    {
        if (getButtonText() == label)
            return;
        setButtonText(label);
        setTitle(label);
        repaint();
    }

    void setSelectedFlag(bool value)
    {
        if (selected == value)
            return;
        selected = value;
        setDescription(selected ? "Selected" : "");
        repaint();
    }

    bool isSelectedFlag() const noexcept { return selected; }

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (onPress)
            onPress();
        juce::Button::mouseDown(event);
    }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (onRelease)
            onRelease();
        juce::Button::mouseUp(event);
    }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto text = getButtonText();
        // Text shrinks to fit: "KEY+" gets 9.5 at 70 pixels wide, 10 at 80 and 11 at 100, while a
        // label of eight or more characters gets 9.5 at any width.
        const auto height = getWidth() < 72 || text.length() >= 8 ? 9.5f : getWidth() < 88 ? 10.0f : 11.0f;
        paintGroupTab(g, theme, getLocalBounds(), text, { highlighted, down, isEnabled(), selected, copyDragHovered },
                      height);
    }

    std::function<void()> onPress;
    std::function<void()> onRelease;
    // A plain field with no setter, so code that changes it must also call repaint().
    bool copyDragHovered = false;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    bool selected = false;
};

class PadsWorkspaceComponent::PadModeButton : public SelectorButton
{
public:
    PadModeButton(ThemeSettings& themeToUse, PadMode modeToSelect)
        : SelectorButton(themeToUse, padModeLabel(modeToSelect)), mode(modeToSelect)
    {
    }

    PadMode mode;
};

} // namespace nolk::ui
