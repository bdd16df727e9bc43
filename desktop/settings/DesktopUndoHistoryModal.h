#pragma once

#include "desktop/settings/SettingsCloseButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// Where the HISTORY modal puts its parts inside a modal of the given size. Every part is cut
// from what is left, so none is ever negative.
struct DesktopUndoHistoryModalLayout
{
    juce::Rectangle<int> card;
    juce::Rectangle<int> content;
    juce::Rectangle<int> headerRow;
    juce::Rectangle<int> closeButton;
    juce::Rectangle<int> goToStepButton;
    juce::Rectangle<int> listRegion;
    juce::Rectangle<int> scrollbarTrack;
    juce::Rectangle<int> listArea;
};

DesktopUndoHistoryModalLayout undoHistoryModalLayout(int width, int height);

// The HISTORY modal: the visible undo steps, newest on top, numbered from "01". A click selects
// a row, GO TO STEP hands its index to onGoToStep (0 = the newest step); the wheel and the
// scrollbar scroll a list taller than its area; Escape and the close button hide the modal, a
// click on the dimmed backdrop does not.
class DesktopUndoHistoryModal final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int rowHeight = 34;
    static constexpr int wheelStep = 92;

    explicit DesktopUndoHistoryModal(ui::ThemeSettings& theme);
    ~DesktopUndoHistoryModal() override;

    std::function<void(int row)> onGoToStep;

    // Takes the entries over, clears the selection, scrolls to the top and shows the modal.
    void open(std::vector<juce::String> entries);
    // While shown, the history changed: the new entries; the selection stays only while its
    // row still exists, the scroll offset is held inside the new content.
    void setEntries(std::vector<juce::String> entries);

    const std::vector<juce::String>& entries() const noexcept { return rows; }
    std::optional<int> selectedRow() const noexcept { return selected; }
    int scrollOffset() const noexcept { return scroll; }
    const DesktopUndoHistoryModalLayout& layout() const noexcept { return parts; }
    void selectRow(int row);
    void chooseSelectedStep();

    // The scrollbar's thumb (empty while the list needs none) and its track.
    juce::Rectangle<int> scrollbarThumb() const;
    juce::Rectangle<int> scrollbarTrackArea() const;

    SettingsCloseButton closeButton;
    SettingsUnderlineButton goToStepButton;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }
    int contentHeight() const;
    int maximumScroll() const;
    bool hasScrollbar() const;
    int thumbLength() const;
    int thumbTop() const;
    void dragScrollbarTo(int y);
    void paintRow(juce::Graphics& g, int row, juce::Rectangle<int> bounds) const;

    ui::ThemeSettings& theme;
    std::vector<juce::String> rows;
    std::optional<int> selected;
    int scroll = 0;
    bool draggingScrollbar = false;
    int grabOffset = 0;
    DesktopUndoHistoryModalLayout parts;
};

} // namespace nolk::desktop
