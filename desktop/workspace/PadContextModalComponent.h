#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

// The small modal a pad's context click opens over the window. Until its actions are built it
// shows what it was opened with (the pad's number, its group and whether it holds anything)
// and closes on a click or Escape, handing the focus back.
class PadContextModalComponent final : public juce::Component
{
public:
    PadContextModalComponent();

    // Called after it closed.
    std::function<void()> onClosed;

    void open(const juce::String& padNumber, const juce::String& groupName, const juce::String& state);
    void close();

    const juce::String& padNumberText() const noexcept { return padNumber; }
    const juce::String& groupNameText() const noexcept { return groupName; }
    const juce::String& stateText() const noexcept { return state; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override { close(); }
    bool keyPressed(const juce::KeyPress& key) override;

private:
    juce::String padNumber;
    juce::String groupName;
    juce::String state;
};

} // namespace nolk::desktop
