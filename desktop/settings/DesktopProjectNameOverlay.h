#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

// The project name prompt of save and save as. Accepting (the button or Return) hands over
// the field's text as a clean package name, never an empty one; CANCEL and Escape drop the
// callback without calling it.
class DesktopProjectNameOverlay final : public juce::Component, private juce::FocusChangeListener
{
public:
    DesktopProjectNameOverlay();
    ~DesktopProjectNameOverlay() override;

    void open(juce::String title, juce::String acceptText, juce::String initialName,
              std::function<void(juce::String)> onAccept);

    void accept();
    void cancel();

    const juce::String& title() const noexcept { return shownTitle; }

    juce::TextEditor nameField;
    juce::TextButton cancelButton { "CANCEL" };
    juce::TextButton acceptButton;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    // While the prompt shows, the keyboard stays in it: a window that gets the keyboard back
    // (after a menu, from the window manager) hands it to its first component otherwise.
    void globalFocusChanged(juce::Component* focused) override;

    juce::String shownTitle;
    std::function<void(juce::String)> acceptAction;
};

} // namespace nolk::desktop
