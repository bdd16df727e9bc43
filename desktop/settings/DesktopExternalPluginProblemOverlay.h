#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// The controller's one error report: a caption, a heading and a message over an OK button.
// A report never goes out blank: an empty message reads "The operation could not be
// completed.", an empty heading "Operation failed".
class DesktopExternalPluginProblemOverlay final : public juce::Component
{
public:
    DesktopExternalPluginProblemOverlay();

    void open(juce::String caption, juce::String heading, juce::String message);
    // A hosted plug-in's problem under the caption "EXTERNAL PLUGIN": a blank heading reads
    // "Plugin load problem", a blank message "The plugin could not be loaded.".
    void open(juce::String heading, juce::String message);
    void dismiss();

    const juce::String& caption() const noexcept { return shownCaption; }
    const juce::String& heading() const noexcept { return shownHeading; }
    const juce::String& message() const noexcept { return shownMessage; }

    juce::TextButton okButton { "OK" };

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    juce::String shownCaption;
    juce::String shownHeading;
    juce::String shownMessage;
};

} // namespace nolk::desktop
