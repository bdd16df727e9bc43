#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopBrowserWorkspace;

// One row of the BROWSER page's list. A click runs the page's openEntry; a drag of 5 px or more
// starts, by kind, an instrument drag, a folder drag or the operating system's drag of the audio
// file; a secondary click (right button or Ctrl) opens the row's menu and never opens or plays.
// The later clicks of a double click that the row did not get the first one of click nothing.
class BrowserRowButton final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr int dragThreshold = 5;

    BrowserRowButton(DesktopBrowserWorkspace& page, ui::ThemeSettings& theme, juce::File file, juce::String caption,
                     bool isFolder, bool isParent, bool isInstrument, int entryIndex);
    ~BrowserRowButton() override;

    const juce::File& file() const noexcept { return rowFile; }
    int entryIndex() const noexcept { return index; }
    bool isFolderRow() const noexcept { return folder; }
    bool isParentRow() const noexcept { return parent; }
    bool isInstrumentRow() const noexcept { return instrument; }
    bool isAudioRow() const noexcept { return !folder && !parent && !instrument; }
    bool dragHasStarted() const noexcept { return dragStarted; }

    // The file's tags as chips at the right of `area`, the last tag rightmost.
    void drawAssignedTagChips(juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& tags);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }
    void startDragByKind(const juce::MouseEvent& event);
    void clearDragFlags() { dragStarted = dragged = false; }

    DesktopBrowserWorkspace& page;
    ui::ThemeSettings& theme;
    juce::File rowFile;
    bool folder;
    bool parent;
    bool instrument;
    int index;
    bool dragStarted = false;
    bool dragged = false;
    bool secondaryPress = false;
    bool pressedBefore = false;
    // This row's first press came as the second (or later) of a multiple click.
    bool joinedClicksLate = false;
};

} // namespace nolk::desktop
