#pragma once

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

// The HISTORY modal: the visible undo steps, newest on top. A click selects a row, GO TO STEP
// hands its index to onStepChosen; Escape and the close button hide the modal.
class DesktopUndoHistoryModal final : public juce::Component
{
public:
    static constexpr int rowHeight = 30;

    explicit DesktopUndoHistoryModal(ui::ThemeSettings& theme);

    std::function<void(int row)> onStepChosen;

    // Takes the entries over, clears the selection, scrolls to the top and shows the modal.
    void open(std::vector<juce::String> entries);
    // While shown, the history changed: the new entries, the selection dropped when it is gone.
    void refresh(std::vector<juce::String> entries);

    const std::vector<juce::String>& entries() const noexcept { return rows; }
    std::optional<int> selectedRow() const noexcept { return selected; }
    int scrollOffset() const noexcept { return scroll; }
    const DesktopUndoHistoryModalLayout& layout() const noexcept { return parts; }
    void selectRow(int row);
    void chooseSelectedStep();

    juce::TextButton closeButton { "X" };
    juce::TextButton goToStepButton { "GO TO STEP" };

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    int maximumScroll() const;

    ui::ThemeSettings& theme;
    std::vector<juce::String> rows;
    std::optional<int> selected;
    int scroll = 0;
    DesktopUndoHistoryModalLayout parts;
};

} // namespace nolk::desktop
