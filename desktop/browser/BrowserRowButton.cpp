/*
 * Turns the mouse and key input of one list row into clicks, drags and menus, and paints the row.
 * mouseDown sorts the press into secondaryPress and joinedClicksLate, and mouseDrag and mouseUp
 * consult those flags before doing anything else. A drag past the threshold sets the drag flags,
 * and its release then ends the drag without reaching juce::Button::mouseUp, so it makes no click.
 * The page carries out the drags and menus and supplies the selection and tags that paintButton
 * reads on each repaint.
 */
#include "desktop/browser/BrowserRowButton.h"

#include "desktop/browser/BrowserPageLayout.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <utility>

namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;

// The right button, or any button with Ctrl held, on every platform.
bool isSecondaryClick(const juce::MouseEvent& event)
{
    return event.mods.isRightButtonDown() || event.mods.isCtrlDown();
}
} // namespace

// The kind flags are fixed for the row's life; a row with all three false counts as an audio row.
// Page and theme are held by reference, so both must outlive the row.
BrowserRowButton::BrowserRowButton(DesktopBrowserWorkspace& pageToUse, ui::ThemeSettings& themeToUse, juce::File file,
                                   juce::String caption, bool isFolder, bool isParent, bool isInstrument, int entryIndex)
    : juce::Button(caption),
      page(pageToUse),
      theme(themeToUse),
      rowFile(std::move(file)),
      folder(isFolder),
      parent(isParent),
      instrument(isInstrument),
      index(entryIndex)
{
    setTitle(caption);
    setWantsKeyboardFocus(true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Pairs with removeListener in the destructor; without that the theme would go on notifying a
    // destroyed row.
    theme.addListener(*this);
}

BrowserRowButton::~BrowserRowButton()
{
    theme.removeListener(*this);
}

void BrowserRowButton::mouseDown(const juce::MouseEvent& event)
{
    clearDragFlags();
    // A click that opened a folder put this row under the pointer: the rest of that double (or
    // triple) click belongs to the row it opened, and clicks nothing here.
    const bool continuesClicks = event.getNumberOfClicks() > 1;
    // A single press always starts afresh. If the row's first press arrives with a click count of
    // 2, joinedClicksLate is set, and it stays set for the third click because pressedBefore is
    // true by then.
    if (!continuesClicks)
        joinedClicksLate = false;
    else if (!pressedBefore)
        joinedClicksLate = true;
    pressedBefore = true;
    if (joinedClicksLate)
        return;
    secondaryPress = isSecondaryClick(event);
    if (secondaryPress)
        return;
    // With the focus on this row, the arrow keys that follow arrive at its keyPressed.
    grabKeyboardFocus();
    juce::Button::mouseDown(event);
}

void BrowserRowButton::mouseDrag(const juce::MouseEvent& event)
{
    if (secondaryPress || joinedClicksLate)
        return;
    // The base class runs first so that the button's own pressed and hover state follows the
    // pointer.
    juce::Button::mouseDrag(event);
    // Once a drag has begun, further movement only moves the folder preview; startDragByKind must
    // not run twice in one gesture.
    if (dragStarted)
    {
        if (folder && !parent)
            page.updateFolderDragPreview(event.getScreenPosition());
        return;
    }
    // The parent row cannot be dragged. Movement of 4 px still counts as a click, 5 px starts the
    // drag.
    if (parent || event.getDistanceFromDragStart() < dragThreshold)
        return;
    // Both flags are set before the page is called, so dragHasStarted() is already true while the
    // drag is being started.
    dragStarted = dragged = true;
    startDragByKind(event);
}

// Called once per gesture, from mouseDrag, which has already ruled out the parent row. What is
// neither instrument nor folder is dragged as an audio file.
void BrowserRowButton::startDragByKind(const juce::MouseEvent& event)
{
    if (instrument)
        return page.startInstrumentPluginDrag(index, *this, event);
    if (folder)
    {
        // The name is handed over before the first preview update, so the preview has it from the
        // start.
        page.setDraggedFolderName(getButtonText());
        return page.updateFolderDragPreview(event.getScreenPosition());
    }
    page.startAudioFileDrag(rowFile, *this);
}

void BrowserRowButton::mouseUp(const juce::MouseEvent& event)
{
    if (joinedClicksLate)
        return;
    // The press decides: Ctrl let go before the button still makes a secondary click. The focus
    // the press gave the row may have lit it as pressed; it must not click.
    if (std::exchange(secondaryPress, false) || isSecondaryClick(event))
    {
        setState(juce::Button::buttonNormal);
        // The disk is asked at the release, so a folder or file that has gone since the list was
        // built opens no menu. Parent and instrument rows have no menu, but their secondary click
        // is still swallowed here.
        if (folder && !parent && rowFile.isDirectory())
            page.showFolderEntryOptionsMenu(*this, rowFile);
        else if (isAudioRow() && rowFile.existsAsFile())
            page.showAudioTagMenu(*this, rowFile);
        clearDragFlags();
        return;
    }
    if (dragged)
    {
        // The folder goes to whichever slot the page finds under the release point. Instrument and
        // audio drags were handed over when they started and need nothing more here.
        if (folder && !parent)
            page.assignFolderToSlotAtScreenPosition(rowFile, event.getScreenPosition());
        // juce::Button::mouseUp is skipped on this path, so the pressed look has to be reset by
        // hand.
        setState(juce::Button::buttonNormal);
        repaint();
        clearDragFlags();
        return;
    }
    // A click that opens a folder rebuilds the list: this row leaves it during the release.
    clearDragFlags();
    juce::Button::mouseUp(event);
}

bool BrowserRowButton::keyPressed(const juce::KeyPress& key)
{
    // The result tells JUCE whether the key was used; a key the page declines travels on to the
    // parent components.
    return page.handleListArrowKey(key);
}

void BrowserRowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds();
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    auto background = theme.colour(Role::groupSelectorBackground);
    if (highlighted || page.isRowDrawnSelected(index))
        background = background.interpolatedWith(selectedText, 0.08f);
    // Applied on top of the highlight: a row both highlighted and pressed moves 1 - 0.92 * 0.86,
    // about 21 percent, towards the selected text colour.
    if (down)
        background = background.interpolatedWith(selectedText, 0.14f);
    g.fillAll(background);
    g.setColour(selectedText.withAlpha(0.16f));
    g.fillRect(bounds.getX(), bounds.getBottom() - 1, bounds.getWidth(), 1);

    // The icon is at most 16 px wide: in a row 200 px wide, min(200, 34) - 18 = 16. The outer max
    // keeps a very small row from giving a negative size.
    const juce::Rectangle<float> icon(static_cast<float>(bounds.getX() + 9), static_cast<float>(bounds.getY() + 8),
                                      static_cast<float>(std::max(std::min(bounds.getWidth(), 34) - 18, 0)),
                                      static_cast<float>(std::max(bounds.getHeight() - 16, 0)));
    if (folder || parent)
        DesktopBrowserWorkspace::drawFolderIcon(g, icon, selectedText);
    else if (instrument)
        DesktopBrowserWorkspace::drawKeyboardIcon(g, icon, selectedText);
    else
        DesktopBrowserWorkspace::drawAudioIcon(g, icon, selectedText);

    juce::Rectangle<int> text(bounds.getX() + 40, bounds.getY(), std::max(bounds.getWidth() - 44, 0),
                              bounds.getHeight());
    if (isAudioRow())
    {
        const auto tags = page.audioTagsOf(rowFile);
        if (!tags.empty())
        {
            // The chips take their width from the caption. With 156 px of text and 60 px of chips,
            // 96 px remain, and the 8 px gap leaves 88 for the caption; if only 5 px remain, the
            // gap shrinks to 5 and the width becomes 0.
            const auto chipsWidth = BrowserRowTagChips::reservedWidth(tags, text.getWidth());
            juce::StringArray tagArray;
            for (const auto& tag : tags)
                tagArray.add(tag);
            drawAssignedTagChips(g, { text.getRight() - chipsWidth, bounds.getY(), chipsWidth, bounds.getHeight() },
                                 tagArray);
            const auto remaining = text.getWidth() - chipsWidth;
            text.setWidth(remaining - std::min(remaining, 8));
        }
    }
    g.setColour(theme.colour(Role::groupSelectorText));
    drawLeftSpacedText(g, getButtonText(), text, monoFont(11.0f, 1), 1.0f);
}

void BrowserRowButton::drawAssignedTagChips(juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& tags)
{
    const std::vector<juce::String> list(tags.begin(), tags.end());
    const auto outline = theme.colour(Role::selectedControlBackground).withAlpha(0.78f);
    const auto fill = theme.colour(Role::selectedControlBackground).withAlpha(0.16f);
    const auto rects = BrowserRowTagChips::chipRects(area, list);
    for (std::size_t i = 0; i < rects.size(); ++i)
    {
        const auto& chip = rects[i];
        // Rectangles are paired with tags from the back: for KICK, BASS the first rectangle gets
        // BASS. There must be no more rectangles than tags, or the index would wrap below zero;
        // with fewer, the earliest tags go undrawn.
        const auto& tag = list[list.size() - 1 - i];
        g.setColour(fill);
        g.fillRoundedRectangle(chip, 4.0f);
        g.setColour(outline);
        g.drawRoundedRectangle(chip, 4.0f, 1.0f);
        drawCentredSpacedText(g, tag,
                              juce::Rectangle<float>(chip.getX() + 5.0f, chip.getY(), chip.getWidth() - 10.0f, 19.0f)
                                  .toNearestInt(),
                              monoFont(9.0f, 1), 1.0f);
    }
}

} // namespace nolk::desktop
