#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::ui
{

class ThemeSettings;

// The small card a Shift-click on a pad opens over the window: the pad's number, its group
// and whether it holds a source, with one CLOSE button. It dims what lies under it and closes
// on Escape, on a click outside the card or on its button, telling its owner through onClose.
class PadContextModalComponent : public juce::Component, private ThemeListener
{
public:
    // Called after every close by the user (not after close()), once the modal is hidden.
    std::function<void()> onClose;

    explicit PadContextModalComponent(ThemeSettings& theme);
    ~PadContextModalComponent() override;

    void open(juce::String padNumber, juce::String group, juce::String state);
    // Hides the modal without calling onClose.
    void close();
    // The close path of the button, Escape and a click outside the card.
    void requestClose();

    juce::Rectangle<int> panelBounds() const;
    const juce::String& getPadNumberText() const noexcept { return padNumberText; }
    const juce::String& getGroupText() const noexcept { return groupText; }
    const juce::String& getStateText() const noexcept { return stateText; }
    juce::Button& getCloseButton() noexcept;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    class CloseButton;

    void themeChanged() override;

    ThemeSettings& theme;
    juce::String padNumberText;
    juce::String groupText;
    juce::String stateText;
    std::unique_ptr<CloseButton> closeButton;
};

} // namespace nolk::ui
