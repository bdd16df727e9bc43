/*
 * Lays out, paints and handles clicks for the tool, grid and zoom controls. The tools are child
 * buttons, while the steppers are plain rectangles that resized computes and both paint and
 * mouseUp read. A tool choice is written to the shared view state, copied to the buttons and then
 * announced. Zoom clicks only call out, and the label follows the view state's pixels per bar at
 * the next paint.
 */
#include "desktop/timeline/TimelineToolbarStrip.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
// Captions and widths are indexed by the numeric value of TimelineEditTool, so their order must
// follow that enum.
constexpr std::array<const char*, 6> toolCaptions { "SELECT", "CUT", "ERASE", "LISTEN", "BEND", "DRAW" };
constexpr std::array<int, 6> toolWidths { 70, 48, 64, 70, 58, 58 };
constexpr int toolGap = 6;
constexpr int buttonWidth = 38;
constexpr int zoomLabelWidth = 52;
constexpr int gridLabelWidth = 64;
constexpr int zoomGridGap = 12;
constexpr float minimumZoomPixelsPerBar = TimelineViewState::minimumPixelsPerBar;
constexpr float neutralZoomPixelsPerBar = 88.0f;
constexpr float maximumZoomPixelsPerBar = TimelineViewState::maximumPixelsPerBar;

// Takes up to `width` pixels from the left of the free span; a narrow strip gives later items less.
juce::Rectangle<int> takeLeft(juce::Rectangle<int>& free, int width)
{
    return free.removeFromLeft(std::min(width, free.getWidth()));
}

juce::Rectangle<int> takeRight(juce::Rectangle<int>& free, int width)
{
    return free.removeFromRight(std::min(width, free.getWidth()));
}
} // namespace

TimelineToolbarStrip::TimelineToolbarStrip(ui::ThemeSettings& themeToUse, TimelineViewState& viewStateToUse)
    : theme(themeToUse), viewState(viewStateToUse)
{
    for (std::size_t i = 0; i < toolButtons.size(); ++i)
        toolButtons[i] = std::make_unique<SettingsUnderlineButton>(theme, toolCaptions[i]);
    // The buttons must exist before the strip listens, because themeChanged goes through
    // syncToolButtons, which dereferences each of them.
    theme.addListener(*this);
    for (std::size_t i = 0; i < toolButtons.size(); ++i)
    {
        auto& button = *toolButtons[i];
        addAndMakeVisible(button);
        const auto tool = static_cast<TimelineEditTool>(i);
        // Capturing this is sound because the strip owns the button, so the callback goes away
        // with it.
        button.onClick = [this, tool] { chooseTool(tool); };
        button.setTrackingOverride(1.0f);
        button.repaint();
    }
    syncToolButtons();
}

TimelineToolbarStrip::~TimelineToolbarStrip()
{
    theme.removeListener(*this);
}

void TimelineToolbarStrip::chooseTool(TimelineEditTool tool)
{
    // Choosing the current tool again is silent: no repaint and no callback.
    if (viewState.tool == tool)
        return;
    // Stored before the callback runs, so a listener that reads the view state already sees the
    // new tool.
    viewState.tool = tool;
    syncToolButtons();
    repaint();
    if (onToolChanged)
        onToolChanged(tool);
}

// Copies one way, from the view state to the buttons. Code that sets the tool elsewhere must call
// this itself, as repaintIfShownStateChanged does not compare the tool.
void TimelineToolbarStrip::syncToolButtons()
{
    for (std::size_t i = 0; i < toolButtons.size(); ++i)
    {
        const bool lit = viewState.tool == static_cast<TimelineEditTool>(i);
        if (toolButtons[i]->isLit() != lit)
            toolButtons[i]->setLit(lit);
    }
}

juce::String TimelineToolbarStrip::zoomDisplayText(int pixelsPerBar)
{
    // The clamp keeps the logarithms finite: 0 px counts as the minimum and gives 0.5x.
    const float p = std::clamp(static_cast<float>(pixelsPerBar), minimumZoomPixelsPerBar, maximumZoomPixelsPerBar);
    double factor = 1.0;
    if (static_cast<float>(pixelsPerBar) < neutralZoomPixelsPerBar)
    {
        // The label is a position on a log scale, not a ratio of widths. Below neutral, 46 px lies
        // about halfway between 88 and 24, so the factor is 0.75 and shows as 0.8x.
        const double ratio = std::log(neutralZoomPixelsPerBar / p) / std::log(neutralZoomPixelsPerBar / minimumZoomPixelsPerBar);
        factor = ratio < 0.0 ? 1.0 : 1.0 - 0.5 * std::min(ratio, 1.0);
    }
    else
    {
        // Above neutral the scale runs from 1 to 20: 176 px gives a ratio of about 0.117, a factor
        // of 3.22 and the label 3.2x, although the bar is only twice as wide.
        const double ratio = std::log(p / neutralZoomPixelsPerBar) / std::log(maximumZoomPixelsPerBar / neutralZoomPixelsPerBar);
        factor = ratio < 0.0 ? 1.0 : 1.0 + 19.0 * std::min(ratio, 1.0);
    }
    const double rounded = std::round(factor * 10.0) / 10.0;
    const double whole = std::round(rounded);
    // After rounding to tenths a value is either whole or at least 0.1 away, so the tolerance only
    // absorbs floating-point error; 0.96 becomes 1x, not 1.0x.
    if (std::abs(rounded - whole) < 0.05)
        return juce::String(static_cast<int>(whole)) + "x";
    return juce::String(rounded, 1) + "x";
}

bool TimelineToolbarStrip::gridStepEnabled(int delta) const
{
    return !canStepGrid || canStepGrid(delta);
}

void TimelineToolbarStrip::clickGridStep(int delta)
{
    // The rule is asked again at the click because the painted state may be out of date;
    // repainting on a refusal refreshes the shading.
    if (!stepGrid || (canStepGrid && !canStepGrid(delta)))
    {
        repaint();
        return;
    }
    stepGrid(delta);
    repaint();
}

void TimelineToolbarStrip::mouseUp(const juce::MouseEvent& event)
{
    // Only the point of release counts, so letting go over a blank part of the strip does nothing.
    const auto point = event.getPosition();
    if (zoomOutArea.contains(point))
    {
        if (onZoomOut)
            onZoomOut();
    }
    else if (zoomInArea.contains(point))
    {
        if (onZoomIn)
            onZoomIn();
    }
    else if (gridDownArea.contains(point))
        clickGridStep(-1);
    else if (gridUpArea.contains(point))
        clickGridStep(+1);
}

void TimelineToolbarStrip::resized()
{
    // Tools take their space first, then the right side inwards from zoom to grid. Everything fits
    // from 714 px of strip width; below that the grid label shrinks first, then the grid steppers.
    auto free = getLocalBounds().reduced(12, 6);
    for (std::size_t i = 0; i < toolButtons.size(); ++i)
    {
        if (i > 0)
            takeLeft(free, toolGap);
        toolButtons[i]->setBounds(takeLeft(free, toolWidths[i]));
    }
    takeLeft(free, zoomGridGap);
    zoomInArea = takeRight(free, buttonWidth);
    zoomOutArea = takeRight(free, buttonWidth);
    zoomLabelArea = takeRight(free, zoomLabelWidth);
    takeRight(free, zoomGridGap);
    gridUpArea = takeRight(free, buttonWidth);
    gridDownArea = takeRight(free, buttonWidth);
    gridLabelArea = takeRight(free, gridLabelWidth);
}

void TimelineToolbarStrip::paintUnderlineControl(juce::Graphics& g, juce::Rectangle<int> area,
                                                 const juce::String& text, bool enabled) const
{
    if (area.isEmpty())
        return;
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorBackground));
    g.fillRect(area);
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorSelectedText).withAlpha(0.16f));
    g.fillRect(area.getX(), area.getBottom() - 1, area.getWidth(), 1);
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorText).withAlpha(enabled ? 1.0f : 0.34f));
    // Insets the text 2 px on both sides and keeps it off the underline: a 38 px button leaves 34
    // px.
    auto textArea = area.translated(2, 0).withTrimmedRight(4).withTrimmedBottom(1);
    drawCentredSpacedText(g, text, textArea, monoFont(15.0f, 1), 1.0f);
}

void TimelineToolbarStrip::repaintIfShownStateChanged()
{
    // The values follow the field order of ShownState, and swapping the two flags would still
    // compile. Song or view state newly read by paint belongs here too, or its changes would not
    // trigger a repaint.
    if (shown.differs({ gridLabelText(), gridStepEnabled(-1), gridStepEnabled(+1), viewState.pixelsPerBar }))
        repaint();
}

void TimelineToolbarStrip::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::timelineToolbarBackground));
    g.setColour(theme.colour(ui::ThemeColourRole::timelineToolbarBorder));
    g.fillRect(0, getHeight() - 1, getWidth(), 1);

    const auto labelColour = theme.colour(ui::ThemeColourRole::secondaryText).withAlpha(0.72f);
    g.setColour(labelColour);
    drawCentredSpacedText(g, gridLabelText(), gridLabelArea, monoFont(10.0f, 1), 1.0f);
    paintUnderlineControl(g, gridDownArea, "-", gridStepEnabled(-1));
    paintUnderlineControl(g, gridUpArea, "+", gridStepEnabled(+1));

    g.setColour(labelColour);
    drawCentredSpacedText(g, zoomDisplayText(viewState.pixelsPerBar), zoomLabelArea, monoFont(10.0f, 1), 1.0f);
    // The zoom steppers have no rule to ask and are drawn enabled at every zoom, including both
    // ends of the range.
    paintUnderlineControl(g, zoomOutArea, "-", true);
    paintUnderlineControl(g, zoomInArea, "+", true);
}

void TimelineToolbarStrip::themeChanged()
{
    syncToolButtons();
    // Colours are looked up during paint, so a repaint is enough to pick up the new theme.
    repaint();
}

} // namespace nolk::desktop
