#pragma once

#include "ui/drawing/FittedLine.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::ui
{

class ThemeSettings;

// How much text a cell shows for its width.
enum class PadCellDisplayDensity : int
{
    full = 0,
    reduced = 1,
    minimal = 2,
};

// full from 64 px, minimal below 50, reduced between.
PadCellDisplayDensity padCellDisplayDensityForSize(int cellWidth) noexcept;

// One pad button of the 4x4 grid: slot number, name and every highlight the grid sets on it.
// It takes no decisions: the grid hands it the pad and the states and gets its mouse events.
class PadCellComponent : public juce::Button, private ThemeListener
{
public:
    explicit PadCellComponent(ThemeSettings& theme);
    ~PadCellComponent() override;

    // Called after the button's own handling of the event.
    std::function<void(const juce::MouseEvent&)> onMouseDown;
    std::function<void(const juce::MouseEvent&)> onMouseDrag;
    std::function<void(const juce::MouseEvent&)> onMouseUp;

    // The pad lives in the session's model: the owner sets it again after every change that may
    // move it. Always repaints; a null pad keeps the last accessibility title.
    void setPad(const domain::PadTrackModel* pad);
    // Each of these repaints only when the value changes.
    void setSelected(bool selected);
    void setCopyDragSource(bool source);
    void setCopyDragHoveredTarget(bool hovered);
    void setFileDropTarget(bool target);
    void setPlaybackActive(bool active);
    void setPrimaryLabelDimmed(bool dimmed);
    void setDisplayDensity(PadCellDisplayDensity density);
    // The pad's sample file is missing from the project: the cell says so instead of reading like
    // a loaded pad that plays silence.
    void setSampleMissing(bool missing);
    // Replaces both labels while not empty (a note, chord, velocity or slice label).
    void setPrimaryLabelOverride(juce::String label);

    const domain::PadTrackModel* getPad() const noexcept { return pad; }
    bool isSelected() const noexcept { return selected; }
    bool isCopyDragSource() const noexcept { return copyDragSource; }
    bool isCopyDragHoveredTarget() const noexcept { return copyDragHoveredTarget; }
    bool isFileDropTarget() const noexcept { return fileDropTarget; }
    bool isPlaybackActive() const noexcept { return playbackActive; }
    bool isPrimaryLabelDimmed() const noexcept { return primaryLabelDimmed; }
    PadCellDisplayDensity getDisplayDensity() const noexcept { return displayDensity; }
    const juce::String& getPrimaryLabelOverride() const noexcept { return primaryLabelOverride; }
    bool isSampleMissing() const noexcept { return sampleMissing; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override;
    juce::Colour fillColour(bool highlighted, bool down) const;
    void updateTitle();
    // The name fitted to the cell, measured again only when the name, font or width changed: the
    // grid repaints its cells many times a second while it plays.
    const FittedLine& fittedName(const juce::String& name, const juce::Font& font, int width) const;

    ThemeSettings& theme;
    const domain::PadTrackModel* pad = nullptr;
    bool selected = false;
    bool copyDragSource = false;
    bool copyDragHoveredTarget = false;
    bool fileDropTarget = false;
    bool playbackActive = false;
    juce::String primaryLabelOverride;
    bool primaryLabelDimmed = false;
    bool sampleMissing = false;
    PadCellDisplayDensity displayDensity = PadCellDisplayDensity::full;
    struct FittedNameCache
    {
        juce::String name;
        float fontHeight = 0.0f;
        int width = -1;
        FittedLine line;
    };
    mutable FittedNameCache fittedNameCache;
};

} // namespace nolk::ui
