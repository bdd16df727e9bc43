/*
 * Shows a job's progress on a card over a dimmed page, from opening through an optional cancel
 * request to a result that stays until dismissed. The running, failed and cancelRequested flags,
 * together with the fraction, decide what is drawn and what the single button does. The overlay
 * does not stop a job itself: it calls onCancel and stays up until finish or hideOverlay is
 * called. Layout is derived from the overlay's size alone, so painting and button placement agree.
 */
#include "desktop/shell/ProgressCardOverlay.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
// Integer division gives 33 ms, roughly 30 frames a second.
constexpr int frameIntervalMs = 1000 / 30;
constexpr double sweepPeriodMs = 1100.0;
} // namespace

ProgressCardOverlay::ProgressCardOverlay(ui::ThemeSettings& themeToUse, ui::UiTimerFactory timers,
                                                             ui::UiClock clockToUse)
    : theme(themeToUse), clock(std::move(clockToUse)), actionButton(themeToUse, "CANCEL")
{
    // An empty clock or timer factory is replaced by the message thread's own, which has to happen
    // before the factory is called below.
    if (!clock)
        clock = ui::messageThreadUiClock();
    if (!timers)
        timers = ui::messageThreadUiTimers();
    actionButton.setTextTracking(1.0f);
    actionButton.onClick = [this] { buttonClicked(); };
    addAndMakeVisible(actionButton);
    // A tick only repaints. The sweep's position is read from the clock while painting, so late
    // ticks make it jump ahead rather than slow down.
    frameTimer = timers([this] { repaint(); });
    setVisible(false);
    setInterceptsMouseClicks(true, true);
    theme.addListener(*this);
}

ProgressCardOverlay::~ProgressCardOverlay()
{
    // The timer's callback captures this overlay, so it is stopped before the members go.
    frameTimer->stop();
    theme.removeListener(*this);
}

void ProgressCardOverlay::open(const juce::String& titleToShow, const juce::String& messageToShow,
                               const juce::String& cancellingMessage)
{
    title = titleToShow;
    message = messageToShow;
    cancellingText = cancellingMessage;
    // A negative fraction means unknown progress, which makes the bar sweep.
    fraction = -1.0;
    running = true;
    failed = false;
    cancelRequested = false;
    actionButton.setButtonText("CANCEL");
    actionButton.setEnabled(true);
    setVisible(true);
    toFront(false);
    frameTimer->start(frameIntervalMs);
    resized();
    repaint();
}

void ProgressCardOverlay::setProgress(double fractionDone, const juce::String& messageToShow)
{
    // A late report from the worker must not overwrite the cancelling message or the final result.
    if (!running || cancelRequested)
        return;
    // Negative values collapse to -1 and values above 1 are capped: -0.2 becomes -1.0 and 1.7
    // becomes 1.0.
    fraction = fractionDone < 0.0 ? -1.0 : std::min(fractionDone, 1.0);
    if (messageToShow.isNotEmpty())
        message = messageToShow;
    repaint();
}

void ProgressCardOverlay::finish(const juce::String& text, bool hasFailed)
{
    message = text;
    running = false;
    failed = hasFailed;
    actionButton.setButtonText("CLOSE");
    actionButton.setEnabled(true);
    frameTimer->stop();
    // A batch whose first clip cannot be prepared ends before the card was opened; it shows
    // the reason all the same.
    if (!isVisible())
    {
        // Cleared so that the title of an earlier job does not appear above this message.
        title = {};
        setVisible(true);
        toFront(false);
        resized();
    }
    repaint();
}

void ProgressCardOverlay::hideOverlay()
{
    // onCancel is not called here. Later progress is ignored because running is false, but a later
    // finish brings the card back.
    setVisible(false);
    running = false;
    failed = false;
    cancelRequested = false;
    frameTimer->stop();
}

void ProgressCardOverlay::buttonClicked()
{
    if (!running)
    {
        hideOverlay();
        return;
    }
    // Disabling the button allows one request per job. All state is set before onCancel runs, so a
    // callback that calls finish at once has its message and enabled button kept.
    actionButton.setEnabled(false);
    message = cancellingText;
    cancelRequested = true;
    repaint();
    if (onCancel)
        onCancel();
}

void ProgressCardOverlay::mouseDown(const juce::MouseEvent& event)
{
    // A running job is only stopped by its button; a finished card closes on a click beside it.
    if (running)
        return;
    if (!panelBounds().contains(event.getPosition()))
        hideOverlay();
}

juce::Rectangle<int> ProgressCardOverlay::panelBounds() const
{
    // Leaves 18 pixels on either side, up to a width of 520: an overlay 400 wide gets a 364 panel,
    // one 800 wide gets 520. The lower bound of 37 keeps the panel at least 1 wide.
    const int panelWidth = std::clamp(getWidth(), 37, 556) - 36;
    const int panelHeight = std::clamp(getHeight(), 1, 176);
    return juce::Rectangle<int>(panelWidth, panelHeight).withCentre(getLocalBounds().getCentre());
}

juce::Rectangle<int> ProgressCardOverlay::buttonBounds() const
{
    // The button sits at the bottom right, inset 18 from the side and 14 from the bottom. In an
    // 800 by 600 overlay the panel is 520 by 176 at (140, 212), which puts a 118 by 34 button at
    // (524, 340). In tiny overlays its size shrinks to zero instead of going negative.
    const auto panel = panelBounds();
    const int p = std::clamp(getWidth(), 37, 556);
    const int innerWidth = std::max(p, 72) - 72;
    const int innerRight = panel.getX() + 18 + innerWidth;
    const int width = std::min(innerWidth, 118);
    const int height = std::min(std::max(panel.getHeight(), 28) - 28, 34);
    return { innerRight - width, panel.getBottom() - 14 - height, width, height };
}

void ProgressCardOverlay::resized()
{
    actionButton.setBounds(buttonBounds());
}

void ProgressCardOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.26f));
    const auto panel = panelBounds();
    const auto panelF = panel.toFloat();
    g.setColour(theme.colour(ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(panelF, 8.0f);
    g.setColour(theme.colour(failed ? ui::ThemeColourRole::accent : ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(panelF.reduced(0.5f), 8.0f, 1.0f);

    const int p = std::clamp(getWidth(), 37, 556);
    const int innerWidth = std::max(p, 72) - 72;
    // The 76 pixels held back are the 14 pixel top and bottom margins, the 34 pixel button and a
    // 14 pixel gap above it. A full panel leaves 100 for title, message and track; a short one
    // loses the track first, and at a height of 120 none remains.
    auto content = juce::Rectangle<int>(panel.getX() + 18, panel.getY() + 14, innerWidth,
                                        std::max(panel.getHeight() - 76, 0));
    const auto titleArea = content.removeFromTop(std::min(content.getHeight(), 24));
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawLeftSpacedText(g, title, titleArea, monoFont(14.0f, juce::Font::bold), 1.0f);
    content.removeFromTop(std::min(content.getHeight(), 8));
    const auto messageArea = content.removeFromTop(std::min(content.getHeight(), 42));
    g.setColour(theme.colour(failed ? ui::ThemeColourRole::accent : ui::ThemeColourRole::secondaryText));
    drawLeftSpacedText(g, message, messageArea, monoFont(11.0f, juce::Font::plain), 1.0f);

    const auto track = content.removeFromTop(std::min(content.getHeight(), 10));
    if (!track.isEmpty())
    {
        g.setColour(theme.colour(ui::ThemeColourRole::inactiveControlBackground));
        g.fillRoundedRectangle(track.toFloat(), 4.0f);
        auto inner = track.toFloat().reduced(1.0f);
        // After the job has ended neither branch applies, so the bar is drawn full, in the accent
        // colour on failure.
        if (running && fraction >= 0.0)
        {
            inner = inner.withWidth(inner.getWidth() * static_cast<float>(fraction));
        }
        else if (running)
        {
            // The sweeping bar takes 34% of the track and travels the other 66% once per period,
            // then restarts at the left. A clock reading of 1650 gives phase 0.5, placing its left
            // edge 33% along.
            const float barWidth = inner.getWidth() * 0.34f;
            const float freeWidth = inner.getWidth() - barWidth;
            const double phase = std::fmod(clock(), sweepPeriodMs) / sweepPeriodMs;
            inner = inner.withX(inner.getX() + freeWidth * static_cast<float>(phase)).withWidth(barWidth);
        }
        g.setColour(theme.colour(failed ? ui::ThemeColourRole::accent : ui::ThemeColourRole::groupSelectorSelectedText));
        g.fillRoundedRectangle(inner, 3.0f);
    }

    if (cancelRequested)
    {
        // The note shares the button's row, starts at the text's left margin and gets at most 180
        // pixels (252 minus 72).
        const auto buttonArea = buttonBounds();
        const juce::Rectangle<int> box(panel.getX() + 18, buttonArea.getY(), std::min(std::max(p, 72), 252) - 72,
                                       buttonArea.getHeight());
        g.setColour(theme.colour(ui::ThemeColourRole::secondaryText));
        drawLeftSpacedText(g, "CANCEL REQUESTED", box, monoFont(10.0f, juce::Font::bold), 1.0f);
    }
}

} // namespace nolk::desktop
