/*
 * Shows how far a render has come. open resets the counts and the clock, setProgress takes in
 * reports, and finish hides the card. The timer only repaints: elapsed and remaining time are
 * computed from the clock during each paint, so they move on between reports. fraction feeds the
 * bar, the percentage and the estimate alike, which keeps them in step. The card and its text
 * column depend on nothing but the bounds.
 */
#include "desktop/settings/RenderProgressOverlay.h"

#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "platform/UnicodeText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{
namespace
{
constexpr int cardHeight = 188;
// Caps the width before the margins come off, so the card is at most 430 px wide and its text
// column 386.
constexpr int widest = 466;
constexpr float minimumScale = 0.82f;

// std::round takes halves away from zero, so 12.5 becomes 13.
int roundHalfAway(double value)
{
    return static_cast<int>(std::round(value));
}
} // namespace

RenderProgressOverlay::RenderProgressOverlay(ui::ThemeSettings& themeSettings) : theme(themeSettings)
{
    setName("renderProgress");
    theme.addListener(*this);
    setVisible(false);
}

RenderProgressOverlay::~RenderProgressOverlay()
{
    stopTimer();
    theme.removeListener(*this);
}

void RenderProgressOverlay::open(int files, juce::String text)
{
    completedFiles = 0;
    // A render announced with 0 files counts as one, so it starts at 0 % and nothing divides by
    // zero.
    totalFiles = std::max(1, files);
    statusText = text.isEmpty() ? juce::String("Preparing render") : std::move(text);
    // Elapsed time is measured against this reading, so the clock must not be swapched for one
    // with another origin while the card is open. It must also hold a function, since calling an
    // empty std::function throws.
    startTimeMs = millisecondClock();
    setVisible(true);
    toFront(false);
    startTimerHz(4);
    repaint();
}

void RenderProgressOverlay::setProgress(int completed, int total, juce::String text)
{
    // The total is settled first because it is the upper limit for completed: a report of 5 of 3
    // is stored as 3 of 3.
    totalFiles = std::max(1, total);
    completedFiles = juce::jlimit(0, totalFiles, completed);
    if (text.isNotEmpty())
        statusText = std::move(text);
    repaint();
}

void RenderProgressOverlay::finish()
{
    // The counts and the text stay as they were; the next open resets them.
    stopTimer();
    setVisible(false);
}

float RenderProgressOverlay::fraction() const noexcept
{
    // The count fields are public and can be written without setProgress, so the total is checked
    // again here.
    if (totalFiles <= 0)
        return 0.0f;
    return juce::jlimit(0.0f, 1.0f, static_cast<float>(completedFiles) / static_cast<float>(totalFiles));
}

juce::String RenderProgressOverlay::percentText() const
{
    // One file of eight is 12.5 %, shown as "13%".
    return juce::String(roundHalfAway(fraction() * 100.0)) + "%";
}

juce::String RenderProgressOverlay::formatDuration(double seconds)
{
    // Rounding to whole seconds comes before the split, so 59.6 gives "01:00" and not "00:60".
    // 3725 seconds give "62:05".
    const auto n = roundHalfAway(std::max(0.0, seconds));
    return juce::String(n / 60).paddedLeft('0', 2) + ":" + juce::String(n % 60).paddedLeft('0', 2);
}

juce::String RenderProgressOverlay::timeStatusText() const
{
    const auto elapsed = (millisecondClock() - startTimeMs) / 1000.0;
    const auto done = static_cast<double>(fraction());
    auto text = "Elapsed " + formatDuration(elapsed);
    // The estimate assumes the average pace so far: 30 s for a quarter done gives 30 / 0.25 - 30 =
    // 90 s, shown as "01:30". The limits also keep a fraction of 0 out of the division.
    if (done > 0.02 && done < 0.98)
        text << "   ETA " << formatDuration(elapsed / done - elapsed);
    return text;
}

juce::Rectangle<int> RenderProgressOverlay::cardBounds(juce::Rectangle<int> bounds)
{
    const auto width = std::min(bounds.getWidth(), widest) - 36;
    // Bounds 800 wide give a 430 px card at x 185. The height is fixed, so in bounds lower than
    // 188 the card sticks out equally above and below.
    return { bounds.getX() + (bounds.getWidth() - width) / 2, bounds.getY() + (bounds.getHeight() - cardHeight) / 2,
             width, cardHeight };
}

juce::Rectangle<int> RenderProgressOverlay::textColumn(juce::Rectangle<int> bounds)
{
    const auto card = cardBounds(bounds);
    // The 80 is the card's 36 px of margin plus 22 px of padding on both sides. For a width of 800
    // the column runs from 207 to 593, inside a card that ends at 615.
    return { card.getX() + 22, card.getY(), std::max(0, std::min(bounds.getWidth(), widest) - 80), cardHeight };
}

void RenderProgressOverlay::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto bounds = getLocalBounds();
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.86f));

    const auto card = cardBounds(bounds);
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(card.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    // Half a pixel inwards, so that the 1 px stroke lies wholly within the card's edge.
    g.drawRoundedRectangle(card.toFloat().reduced(0.5f), 8.0f, 1.0f);

    const auto column = textColumn(bounds);
    const auto tx = column.getX();
    const auto tw = column.getWidth();
    const auto cy = card.getY();

    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, "RENDERING", { tx, cy + 18, tw, 28 },
                       fittedSettingsSpacedFont(monoFont(16.0f, 1), "RENDERING", tw, minimumScale), 1.0f);
    // Upper-cased before the font is fitted, so the text that is measured is the one drawn.
    const auto status = platform::upperCaseText(statusText);
    g.setColour(theme.colour(Role::secondaryText));
    drawLeftSpacedText(g, status, { tx, cy + 46, tw, 22 },
                       fittedSettingsSpacedFont(monoFont(11.0f, 1), status, tw, minimumScale), 1.0f);

    const juce::Rectangle<float> track(static_cast<float>(tx), static_cast<float>(cy + 82), static_cast<float>(tw),
                                       16.0f);
    g.setColour(theme.colour(Role::inactiveControlBackground));
    g.fillRoundedRectangle(track, 5.0f);
    g.setColour(theme.colour(Role::inactiveControlBorder));
    g.drawRoundedRectangle(track, 5.0f, 1.0f);
    // The fill sits 2 px inside the track on all sides: a 386 px column leaves 382, so half done
    // draws 191 px.
    const auto fillWidth = static_cast<float>(std::max(0, tw - 4)) * fraction();
    if (fillWidth > 0.0f)
    {
        g.setColour(theme.colour(Role::accent).withAlpha(0.86f));
        g.fillRoundedRectangle({ static_cast<float>(tx + 2), static_cast<float>(cy + 84), fillWidth, 12.0f }, 4.0f);
    }

    // The percentage takes the right 70 px and the time line the rest, 316 of 386. A column under
    // 70 px goes to the percentage entirely and leaves the time no width.
    const auto pw = std::min(tw, 70);
    const auto percent = percentText();
    g.setColour(theme.colour(Role::primaryText));
    drawRightSpacedText(g, percent, { tx + tw - pw, cy + 110, pw, 22 },
                        fittedSettingsSpacedFont(monoFont(12.0f, 1), percent, pw, minimumScale), 1.0f);
    const auto time = platform::upperCaseText(timeStatusText());
    g.setColour(theme.colour(Role::secondaryText));
    drawLeftSpacedText(g, time, { tx, cy + 110, tw - pw, 22 },
                       fittedSettingsSpacedFont(monoFont(10.5f, 0), time, tw - pw, minimumScale), 1.0f);
}

} // namespace nolk::desktop
