/*
 * Presents the report of a crashed session with a row of actions and takes the keyboard while it
 * is open. The owner hands the texts and four callbacks to open; close hides the card and drops
 * the callbacks, so each showing needs a new open. Focus may not be available at once, so a
 * pending flag and a timer repeat the request until it succeeds, the card closes or the attempts
 * run out. Painting and button placement both use rows, which keeps the texts, rule and buttons in
 * step.
 */
#include "desktop/settings/DesktopCrashRecoveryOverlay.h"

#include "desktop/settings/SettingsAreaCuts.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <iterator>

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
// Widest the button row gets: four gaps of 10 and 696 for the buttons. The inner area can reach
// 752, and the rest stays free on the right.
constexpr int fullRowWidth = 736;
} // namespace

DesktopCrashRecoveryOverlay::DesktopCrashRecoveryOverlay(ui::ThemeSettings& themeSettings)
    : exportSupportBundleButton(themeSettings, "EXPORT SUPPORT BUNDLE"),
      openLogsButton(themeSettings, "OPEN LOGS"),
      copyReportIdButton(themeSettings, "COPY REPORT ID"),
      startSafeModeButton(themeSettings, "START SAFE MODE"),
      continueButton(themeSettings, "CONTINUE"),
      theme(themeSettings)
{
    setName("crashRecoveryOverlay");
    setWantsKeyboardFocus(true);
    theme.addListener(*this);
    for (auto* button : { &exportSupportBundleButton, &openLogsButton, &copyReportIdButton, &startSafeModeButton,
                          &continueButton })
    {
        addAndMakeVisible(*button);
        button->setTextTracking(1.0f);
        // A button with the focus would take Return as its own click; the card keeps the keys so
        // Return and Escape always close it without an action.
        button->setWantsKeyboardFocus(false);
    }
    // Each action leaves the card open so its status line can be read. An action may close the
    // card (START SAFE MODE does), which drops the stored actions: the one running is a copy.
    const auto call = [](const std::function<void()>& action) {
        if (auto running = action)
            running();
    };
    exportSupportBundleButton.onClick = [this, call]() mutable { call(onExportSupportBundle); };
    openLogsButton.onClick = [this, call]() mutable { call(onOpenLogs); };
    copyReportIdButton.onClick = [this, call]() mutable { call(onCopyReportId); };
    startSafeModeButton.onClick = [this, call]() mutable { call(onStartSafeMode); };
    continueButton.onClick = [this] { close(); };
    setVisible(false);
}

DesktopCrashRecoveryOverlay::~DesktopCrashRecoveryOverlay()
{
    theme.removeListener(*this);
    onExportSupportBundle = nullptr;
    onOpenLogs = nullptr;
    onCopyReportId = nullptr;
    onStartSafeMode = nullptr;
}

// Stores everything before showing the card, so a button can't run an action from an earlier
// opening. The old status line is cleared for the same reason.
void DesktopCrashRecoveryOverlay::open(juce::String id, juce::String marker, std::function<void()> exportBundle,
                                       std::function<void()> openLogs, std::function<void()> copyId,
                                       std::function<void()> safeMode)
{
    reportId = std::move(id);
    sessionMarker = std::move(marker);
    statusText.clear();
    onExportSupportBundle = std::move(exportBundle);
    onOpenLogs = std::move(openLogs);
    onCopyReportId = std::move(copyId);
    onStartSafeMode = std::move(safeMode);
    setVisible(true);
    toFront(false);
    grabFocusNowOrLater();
    layoutActionButtons(rows().buttons);
    repaint();
}

// Clearing the pending flag ends the focus retries: a timer still running finds it unset, leaves
// the focus alone and isn't started again. Emptying the callbacks releases whatever they captured.
void DesktopCrashRecoveryOverlay::close()
{
    keyboardFocusPending = false;
    setVisible(false);
    onExportSupportBundle = nullptr;
    onOpenLogs = nullptr;
    onCopyReportId = nullptr;
    onStartSafeMode = nullptr;
}

// Takes the focus at once when the card is on screen, otherwise starts the retries. A visible card
// can still be off screen because a parent is hidden or has no window yet, and JUCE expects a
// showing component for grabKeyboardFocus.
void DesktopCrashRecoveryOverlay::grabFocusNowOrLater()
{
    keyboardFocusPending = true;
    if (!isVisible())
    {
        keyboardFocusPending = false;
        return;
    }
    if (isShowing() || isOnDesktop())
    {
        grabKeyboardFocus();
        keyboardFocusPending = false;
        return;
    }
    focusRetryTimer.start();
}

void DesktopCrashRecoveryOverlay::FocusRetryTimer::start()
{
    attempt = 0;
    startTimer(attemptTimesMs[0]);
}

// Works as a one-shot timer that is started again for each attempt, since a JUCE timer would
// otherwise repeat at the same interval. The table holds times counted from the start, so the wait
// is the difference of two neighbours: entries of 50 and 150 would mean waiting 50, then 100.
void DesktopCrashRecoveryOverlay::FocusRetryTimer::timerCallback()
{
    stopTimer();
    overlay.attemptKeyboardFocus();
    // The index is raised before the test, so the table is read only inside its range, and the
    // last entry ends the retries even if the focus was not obtained.
    if (++attempt < std::size(attemptTimesMs) && overlay.keyboardFocusPending)
        startTimer(attemptTimesMs[attempt] - attemptTimesMs[attempt - 1]);
}

// Also drops the request when the card has been hidden since, so a late tick can't pull the focus
// away from another component.
void DesktopCrashRecoveryOverlay::attemptKeyboardFocus()
{
    if (!keyboardFocusPending)
        return;
    if (!isVisible())
    {
        keyboardFocusPending = false;
        return;
    }
    if (isShowing() || isOnDesktop())
    {
        grabKeyboardFocus();
        keyboardFocusPending = false;
    }
}

juce::Rectangle<int> DesktopCrashRecoveryOverlay::cardBounds() const
{
    // An overlay of 1000 by 600 gives a card of 820 by 336 at 90, 132. An overlay smaller than the
    // margins would make the sizes negative, hence the clamp in the result.
    const int width = std::min(getWidth(), 856) - 36;
    const int height = std::min(getHeight(), 368) - 32;
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, std::max(0, width), std::max(0, height) };
}

juce::Rectangle<int> DesktopCrashRecoveryOverlay::innerBounds() const
{
    const auto card = cardBounds();
    return { card.getX() + 34, card.getY() + 24, std::max(0, card.getWidth() - 68),
             std::max(0, card.getHeight() - 48) };
}

juce::Rectangle<int> DesktopCrashRecoveryOverlay::buttonRowBounds() const
{
    return rows().buttons;
}

// Cuts the inner area from top to bottom, so the order of the calls is the order on the card. The
// heights and gaps add up to 268, and a full card has 288 inside. The status row is reserved even
// without a text, so the buttons don't move when one appears.
DesktopCrashRecoveryOverlay::Rows DesktopCrashRecoveryOverlay::rows() const
{
    auto rest = innerBounds();
    Rows parts;
    parts.heading = detail::takeTop(rest, 36);
    parts.message = detail::takeTop(rest, 44);
    parts.reportBox = detail::takeTop(rest, 96);
    detail::takeTop(rest, 10);
    parts.status = detail::takeTop(rest, 24);
    detail::takeTop(rest, 10);
    detail::takeTop(rest, 14);
    parts.buttons = detail::takeTop(rest, 34);
    return parts;
}

void DesktopCrashRecoveryOverlay::layoutActionButtons(juce::Rectangle<int> row)
{
    const int used = std::min(row.getWidth(), fullRowWidth);
    // The gaps keep their width and only the buttons scale. A row of 736 gives a scale of 1 and
    // leaves CONTINUE 736 - 40 - 584 = 112. A row of 388 gives 0.5: widths of 94, 52, 71 and 75,
    // and 56 for CONTINUE.
    const double scale = (std::max(used, 40) - 40) / 696.0;
    auto rest = row.withWidth(std::max(0, used));
    const int baseWidths[4] = { 188, 104, 142, 150 };
    SettingsUnderlineButton* scaled[4] = { &exportSupportBundleButton, &openLogsButton, &copyReportIdButton,
                                           &startSafeModeButton };
    for (int i = 0; i < 4; ++i)
    {
        const int width = std::max(0, juce::roundToInt(baseWidths[i] * scale));
        // Limited to what is left, so rounding or a very narrow row can't push a button past the
        // end; CONTINUE takes the remainder and absorbs the rounding.
        scaled[i]->setBounds(rest.removeFromLeft(std::min(width, rest.getWidth())));
        rest.removeFromLeft(std::min(10, rest.getWidth()));
    }
    continueButton.setBounds(rest);
}

void DesktopCrashRecoveryOverlay::resized()
{
    layoutActionButtons(rows().buttons);
}

// Returning false for other keys lets JUCE offer them to the parent components; true marks the key
// as used.
bool DesktopCrashRecoveryOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey && key != juce::KeyPress::returnKey)
        return false;
    close();
    return true;
}

void DesktopCrashRecoveryOverlay::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ThemeColourRole::appBackground).withAlpha(0.86f));
    const auto card = cardBounds().toFloat();
    g.setColour(theme.colour(ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(card, 8.0f);
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(card, 8.0f, 1.0f);

    const auto parts = rows();
    const auto accent = theme.colour(ThemeColourRole::accent);
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    drawLeftSpacedText(g, "Nolk Studio closed unexpectedly", parts.heading, monoFont(22.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(ThemeColourRole::secondaryText));
    drawTopLeftSpacedText(g,
                          "Nolk Studio closed unexpectedly during the previous session. Diagnostics were saved and "
                          "can be sent to support.",
                          parts.message, monoFont(13.2f, juce::Font::bold), 1.0f, 1.18f);

    const auto box = parts.reportBox;
    if (!box.isEmpty())
    {
        g.setColour(theme.colour(ThemeColourRole::appBackground).withAlpha(0.34f));
        g.fillRoundedRectangle(box.toFloat(), 4.0f);
        g.setColour(theme.colour(ThemeColourRole::panelBorder).withAlpha(0.72f));
        g.drawRoundedRectangle(box.toFloat().translated(0.5f, 0.5f).withSizeKeepingCentre(
                                   static_cast<float>(box.getWidth()) - 1.0f, static_cast<float>(box.getHeight()) - 1.0f),
                               4.0f, 0.8f);
        // A full box of 96 leaves 74 for text: the two labels, the id and the gap use 54, and the
        // session marker gets the last 20.
        juce::Rectangle<int> text(box.getX() + 18, box.getY() + 11, std::max(0, box.getWidth() - 36),
                                  std::max(0, box.getHeight() - 22));
        g.setColour(accent);
        drawLeftSpacedText(g, "REPORT ID", detail::takeTop(text, 16), monoFont(10.8f, juce::Font::bold), 1.0f);
        g.setColour(theme.colour(ThemeColourRole::primaryText).withAlpha(0.96f));
        drawLeftSpacedText(g, reportId, detail::takeTop(text, 21), monoFont(14.2f, juce::Font::bold), 1.0f);
        detail::takeTop(text, 3);
        g.setColour(accent.withAlpha(0.82f));
        drawLeftSpacedText(g, "SESSION MARKER", detail::takeTop(text, 14), monoFont(10.2f, juce::Font::bold), 1.0f);
        g.setColour(theme.colour(ThemeColourRole::secondaryText));
        drawTopLeftSpacedText(g, sessionMarker, text, monoFont(10.5f, juce::Font::plain), 1.0f, 1.18f);
    }

    if (statusText.isNotEmpty() && !parts.status.isEmpty())
    {
        g.setColour(accent.withAlpha(0.10f));
        g.fillRoundedRectangle(parts.status.toFloat(), 3.0f);
        g.setColour(accent);
        drawLeftSpacedText(g, statusText,
                           { parts.status.getX() + 12, parts.status.getY(), std::max(0, parts.status.getWidth() - 24),
                             parts.status.getHeight() },
                           monoFont(12.0f, juce::Font::bold), 1.0f);
    }
    g.setColour(theme.colour(ThemeColourRole::panelBorder).withAlpha(0.58f));
    // The rule sits after the first gap of 10 below the status row, which leaves the 14 gap
    // between it and the buttons. Change it together with the cuts in rows.
    g.fillRect(parts.status.getX(), parts.status.getBottom() + 10, parts.status.getWidth(), 1);
}

} // namespace nolk::desktop
