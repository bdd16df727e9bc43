#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The controller's one error report: a small kicker line, a title and a wrapped message over
// OK. A report never goes out blank: an empty message reads "The operation could not be
// completed.", and the painting shows "NOLK STUDIO" for an empty kicker and "Operation failed"
// for an empty title.
class DesktopExternalPluginProblemOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopExternalPluginProblemOverlay(ui::ThemeSettings& theme);
    ~DesktopExternalPluginProblemOverlay() override;

    void open(juce::String kickerText, juce::String titleText, juce::String messageText);
    // A hosted plug-in's problem under the kicker "EXTERNAL PLUGIN": a blank title reads
    // "Plugin load problem", a blank message "The plugin could not be loaded.".
    void open(juce::String titleText, juce::String messageText);
    void dismiss();

    // The texts as painted, with their fall-backs.
    juce::String shownKicker() const;
    juce::String shownTitle() const;

    // The card, its text column and OK for a size.
    static juce::Rectangle<int> cardBounds(juce::Rectangle<int> bounds);
    static juce::Rectangle<int> okBounds(juce::Rectangle<int> bounds);

    juce::String kicker;
    juce::String title;
    juce::String message;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

public:
    SettingsUnderlineButton okButton;
};

} // namespace nolk::desktop
