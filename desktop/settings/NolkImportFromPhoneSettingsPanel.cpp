/*
 * Runs a phone import session while the panel is open and shows how it goes. open() starts the
 * server's session and close() stops it; the states the server publishes are posted to the message
 * thread, where applyState() stores them, updates the buttons, repaints and reports a received
 * project once per open(). paint() turns the stored state and the AUTO/MANUAL choice into a view
 * and stacks its texts downwards. The controls sit in gaps that paint() skips with fixed heights,
 * so resized() and paint() must be changed together.
 */
#include "desktop/settings/NolkImportFromPhoneSettingsPanel.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "desktop/settings/NolkImportFromPhoneView.h"
#include "desktop/settings/SettingsAreaCuts.h"
#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
using Rect = juce::Rectangle<int>;
using R = ui::ThemeColourRole;

// Every text: one line, tracking 1, the font narrowed to the area's width first.
void drawText(juce::Graphics& g, const juce::String& text, Rect area, float height, int style, bool centred)
{
    const auto font = fittedSettingsSpacedFont(monoFont(height, style), text, area.getWidth(), 0.82f);
    if (centred)
        drawCentredSpacedText(g, text, area, font, 1.0f);
    else
        drawLeftSpacedText(g, text, area, font, 1.0f);
}

void paintCodeCard(juce::Graphics& g, const ui::ThemeSettings& theme, Rect card, const NolkImportFromPhoneView& view)
{
    const auto outline = card.toFloat().withTrimmedLeft(0.5f).withTrimmedTop(0.5f).withTrimmedRight(0.5f)
                             .withTrimmedBottom(0.5f);
    g.setColour(theme.colour(R::inactiveControlBackground));
    g.fillRoundedRectangle(outline, 7.0f);
    g.setColour(theme.colour(R::accent).withAlpha(0.62f));
    g.drawRoundedRectangle(outline, 7.0f, 1.4f);

    // The two modes use cards of different heights: AUTO's 128 px card gets the large code,
    // MANUAL's 112 px card the smaller one. After label and code, 32 px remain for the hint in the
    // first and 26 in the second.
    const bool low = card.getHeight() < 121;
    Rect inner(card.getX() + 16, card.getY() + 10, std::max(0, card.getWidth() - 32), std::max(0, card.getHeight() - 20));
    g.setColour(theme.colour(R::secondaryText));
    drawText(g, view.codeLabel, detail::takeTop(inner, 18), 11.0f, juce::Font::bold, true);
    g.setColour(theme.colour(R::accent));
    drawText(g, view.code, detail::takeTop(inner, low ? 48 : 58), low ? 34.0f : 42.0f, juce::Font::bold, true);
    g.setColour(theme.colour(R::secondaryText));
    drawText(g, view.codeHint, inner, 10.0f, juce::Font::plain, true);
}

void paintStatusCard(juce::Graphics& g, const ui::ThemeSettings& theme, Rect card,
                     const NolkImportFromPhoneView::Line& line)
{
    // Half a pixel off each side puts the outer edge of the 1 px outline on the card's edge, so
    // the line is neither clipped nor blurred.
    const auto outline = card.toFloat().withTrimmedLeft(0.5f).withTrimmedTop(0.5f).withTrimmedRight(0.5f)
                             .withTrimmedBottom(0.5f);
    g.setColour(theme.colour(R::elevatedPanelBackground));
    g.fillRoundedRectangle(outline, 6.0f);
    g.setColour(theme.colour(R::inactiveControlBorder));
    g.drawRoundedRectangle(outline, 6.0f, 1.0f);

    Rect inner(card.getX() + 12, card.getY() + 9, std::max(0, card.getWidth() - 24), std::max(0, card.getHeight() - 18));
    g.setColour(theme.colour(R::secondaryText));
    drawText(g, line.label, detail::takeTop(inner, 18), 9.5f, juce::Font::bold, false);
    g.setColour(theme.colour(R::primaryText));
    drawText(g, line.value, inner, 13.0f, juce::Font::bold, false);
}

void paintCardRow(juce::Graphics& g, const ui::ThemeSettings& theme, Rect row, const NolkImportFromPhoneView& view)
{
    // A row 564 wide gives two cards of 277 with 10 between them; at 565 the right one gets the
    // odd pixel. In a row narrower than 10 the half turns negative, which the next line raises to
    // 0.
    const int leftWidth = std::min(row.getWidth(), (row.getWidth() - 10) / 2);
    const auto left = row.removeFromLeft(std::max(0, leftWidth));
    row.removeFromLeft(std::min(10, row.getWidth()));
    paintStatusCard(g, theme, left, view.leftCard);
    paintStatusCard(g, theme, row, view.rightCard);
}

void paintLine(juce::Graphics& g, const ui::ThemeSettings& theme, Rect row, const NolkImportFromPhoneView::Line& line)
{
    g.setColour(theme.colour(R::secondaryText));
    // The fixed label column makes the values of successive lines start at the same x.
    drawText(g, line.label, row.removeFromLeft(std::min(row.getWidth(), 104)), 10.5f, juce::Font::bold, false);
    g.setColour(theme.colour(R::primaryText));
    drawText(g, line.value, row, 12.0f, juce::Font::bold, false);
}
} // namespace

NolkImportFromPhoneSettingsPanel::NolkImportFromPhoneSettingsPanel(ui::ThemeSettings& themeSettings,
                                                                   link::NolkTransferServerOptions options)
    : juce::Component("importFromPhonePanel"), theme(themeSettings), server(std::move(options)),
      modeSelector(themeSettings, { "AUTO", "MANUAL" }), importButton(themeSettings, "IMPORT"),
      rejectButton(themeSettings, "REJECT"), closeButton(themeSettings)
{
    theme.addListener(*this);
    for (auto* child : std::initializer_list<juce::Component*> { &modeSelector, &importButton, &rejectButton,
                                                                 &closeButton })
        addAndMakeVisible(child);
    importButton.setTextTracking(1.0f);
    rejectButton.setTextTracking(1.0f);
    // Index 0 is AUTO, anything above it MANUAL. The choice only changes what is drawn; the
    // session goes on.
    modeSelector.onPageSelected = [this](int index) {
        manualView = index > 0;
        resized();
        repaint();
    };
    // Neither decision touches `state` here: the buttons change only when the server publishes a
    // new state and applyState() runs.
    importButton.onClick = [this] { server.acceptImport(); };
    rejectButton.onClick = [this] { server.rejectImport(); };
    closeButton.onClick = [this] { close(); };
    // Runs on the server thread (or the caller of start and stop): only a copy is posted.
    server.stateListener = [safe = juce::Component::SafePointer<NolkImportFromPhoneSettingsPanel>(this)](
                               link::NolkProjectTransferServerState published) {
        // Components may only be touched on the message thread, so the safe pointer is checked
        // there, not here. It is null if the panel was deleted before the message ran, and the
        // state is then dropped. The lambda is mutable so that it can move its copy on.
        juce::MessageManager::callAsync([safe, published = std::move(published)]() mutable {
            if (auto* panel = safe.getComponent())
                panel->applyState(std::move(published));
        });
    };
    setWantsKeyboardFocus(true);
    setVisible(false);
    refreshDecisionButtons();
}

NolkImportFromPhoneSettingsPanel::~NolkImportFromPhoneSettingsPanel()
{
    // The server goes with the panel: its stop waits a bounded time, and an import that has
    // begun finishes on its own thread afterwards, publishing to nobody.
    theme.removeListener(*this);
}

void NolkImportFromPhoneSettingsPanel::open()
{
    // Reset before the session starts, so each open() can report one project again.
    projectReceivedReported = false;
    // Set directly as well, so the view is right whether or not the selector calls back for the
    // index below.
    manualView = false;
    modeSelector.setSelectedIndex(0);
    setVisible(true);
    toFront(true);
    if (isShowing())
        grabKeyboardFocus();
    resized();
    // Started last, once the panel is shown and laid out. States come back through a posted
    // message, so none is applied before open() returns.
    server.startImportSession();
    repaint();
}

// Ends the session as well as hiding the panel. `state` is not cleared, so the last one stays
// until another is applied.
void NolkImportFromPhoneSettingsPanel::close()
{
    server.stopImportSession();
    setVisible(false);
}

void NolkImportFromPhoneSettingsPanel::applyState(link::NolkProjectTransferServerState newState)
{
    // The panel shows the sentence; the code behind it goes to the log and so into support
    // bundles.
    if (!newState.lastCode.empty() && (newState.lastCode != state.lastCode || newState.lastMessage != state.lastMessage))
        juce::Logger::writeToLog("Nolk Studio phone import: " + juce::String::fromUTF8(newState.lastMessage.c_str()) + " ("
                                 + juce::String::fromUTF8(newState.lastCode.c_str()) + ")");

    // Must come after the log test above, which compares the new code and message with the old
    // ones; moving first would leave nothing to compare.
    state = std::move(newState);
    refreshDecisionButtons();
    repaint();
    if (!projectReceivedReported && state.importComplete && !state.importedPath.empty())
    {
        // Set before the callback, so further completed states, even one arriving while the
        // callback runs, do not report the project twice.
        projectReceivedReported = true;
        if (onProjectReceived)
            onProjectReceived(juce::File(juce::String::fromUTF8(state.importedPath.c_str())));
    }
}

// Both buttons work only while the server waits for an answer, so a decision cannot be clicked
// before or after that.
void NolkImportFromPhoneSettingsPanel::refreshDecisionButtons()
{
    importButton.setEnabled(state.awaitingDecision);
    rejectButton.setEnabled(state.awaitingDecision);
}

bool NolkImportFromPhoneSettingsPanel::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}

// The 36 taken off leaves an 18 px margin on each side. At 800 x 700 the card is 600 x 640 at
// (100, 30); a panel smaller than the margins gives an empty card instead of a negative size.
juce::Rectangle<int> NolkImportFromPhoneSettingsPanel::cardBounds() const
{
    const int width = std::min(getWidth(), 636) - 36;
    const int height = std::min(getHeight(), 676) - 36;
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, std::max(0, width), std::max(0, height) };
}

juce::Rectangle<int> NolkImportFromPhoneSettingsPanel::contentBounds() const
{
    const auto card = cardBounds();
    return { card.getX() + 18, card.getY() + 16, std::max(0, card.getWidth() - 36),
             std::max(0, card.getHeight() - 32) };
}

void NolkImportFromPhoneSettingsPanel::resized()
{
    const auto content = contentBounds();
    const int closeWidth = std::min(40, content.getWidth());
    closeButton.setBounds(content.getRight() - closeWidth, content.getY(), closeWidth,
                          std::min(28, content.getHeight()));
    auto belowTitle = content;
    // The title's 28 px and a 6 px gap. The selector below them ends 66 px into the content, and
    // paint() starts its first block at 82, which leaves 16 between.
    detail::takeTop(belowTitle, 28 + 6);
    modeSelector.setBounds(detail::takeTop(belowTitle, 32));

    auto buttonRow = content;
    // Filled from the right: REJECT, a gap of 10, then IMPORT. In a narrow panel IMPORT shrinks
    // first, as it gets what is left.
    buttonRow = buttonRow.removeFromBottom(std::min(38, buttonRow.getHeight()));
    rejectButton.setBounds(buttonRow.removeFromRight(std::min(96, buttonRow.getWidth())));
    buttonRow.removeFromRight(std::min(10, buttonRow.getWidth()));
    importButton.setBounds(buttonRow.removeFromRight(std::min(104, buttonRow.getWidth())));
}

void NolkImportFromPhoneSettingsPanel::paint(juce::Graphics& g)
{
    const auto card = cardBounds();
    paintModalBackdropAndCard(g, theme, getLocalBounds(), card, 0.82f);

    auto work = contentBounds();
    // Keeps the texts off the button row: its 38 px plus a gap of 14.
    work.removeFromBottom(std::min(52, work.getHeight()));
    g.setColour(theme.colour(R::primaryText));
    drawText(g, "IMPORT FROM APP", detail::takeTop(work, 28), 15.0f, juce::Font::bold, false);
    // Skips the mode selector, a child component that draws itself here.
    detail::takeTop(work, 42 + 12);

    const auto view = describeImportFromPhoneView(state, manualView);
    if (manualView)
    {
        g.setColour(theme.colour(R::secondaryText));
        auto block = detail::takeTop(work, 42);
        drawText(g, "Use this option for the Android app.", detail::takeTop(block, 18), 11.0f, juce::Font::bold, false);
        drawText(g, "Also use it if automatic discovery is blocked by Wi-Fi, firewall, or VPN.",
                 detail::takeTop(block, 18), 11.0f, juce::Font::bold, false);
        detail::takeTop(work, 8);
        paintCodeCard(g, theme, detail::takeTop(work, 112), view);
        detail::takeTop(work, 12);
        paintCardRow(g, theme, detail::takeTop(work, 92), view);
    }
    else
    {
        // With the card at its full 640 px, 474 px remain at this point. This branch uses 228 and
        // leaves room for 8 lines of 27 after the next gap; the MANUAL branch uses 266 and leaves
        // room for 7. Extra 6 px gaps and the message come out of the same space.
        paintCodeCard(g, theme, detail::takeTop(work, 128), view);
        detail::takeTop(work, 12);
        paintCardRow(g, theme, detail::takeTop(work, 88), view);
    }
    detail::takeTop(work, 12);
    for (const auto& line : view.lines)
    {
        if (line.gapBefore)
            detail::takeTop(work, 6);
        paintLine(g, theme, detail::takeTop(work, 27), line);
    }

    if (view.message.isNotEmpty())
    {
        detail::takeTop(work, 8);
        // An error is set apart by colour alone; its text uses the same font and place as any
        // other message.
        g.setColour(theme.colour(view.messageIsError ? R::accent : R::secondaryText));
        drawText(g, view.message, detail::takeTop(work, 42), 11.0f, juce::Font::plain, false);
    }
}

} // namespace nolk::desktop
