#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

// The unsaved-changes question: CANCEL, a discard button and a save button. Each choice hides
// the overlay and drops both callbacks before running the chosen one, so that one may open
// the overlay again.
class DesktopProjectDecisionOverlay final : public juce::Component
{
public:
    DesktopProjectDecisionOverlay();

    void open(juce::String title, juce::String message, juce::String discardText, juce::String saveText,
              std::function<void()> onDiscard, std::function<void()> onSave);

    // What the buttons and Escape do.
    void cancel();
    void chooseDiscard();
    void chooseSave();

    const juce::String& title() const noexcept { return shownTitle; }
    const juce::String& message() const noexcept { return shownMessage; }

    juce::TextButton cancelButton { "CANCEL" };
    juce::TextButton discardButton;
    juce::TextButton saveButton;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    std::function<void()> takeAndClose(std::function<void()>& chosen);

    juce::String shownTitle;
    juce::String shownMessage;
    std::function<void()> discardAction;
    std::function<void()> saveAction;
};

} // namespace nolk::desktop
