/*
 * Turns the page's entry list into a column of clickable rows and passes input back to the page.
 * rebuildRows sets aside the old rows, then reads the entries and the current bounds afresh, so
 * each row's index fits the list only as it stood at that moment. Clicks and arrow keys go to the
 * page, which may call for another rebuild. With no entries, paint draws the page's own text
 * instead.
 */
#include "desktop/browser/BrowserFileListContent.h"

#include "desktop/browser/BrowserInstrumentEntries.h"
#include "desktop/browser/BrowserPageLayout.h"
#include "desktop/browser/BrowserRowButton.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

BrowserFileListContent::BrowserFileListContent(DesktopBrowserWorkspace& pageToUse) : page(pageToUse)
{
    setWantsKeyboardFocus(true);
}

BrowserFileListContent::~BrowserFileListContent() = default;

void BrowserFileListContent::rebuildRows()
{
    replacedRows.release(rows_);
    auto area = getLocalBounds().reduced(BrowserPageLayout::rowInset);
    const auto& entries = page.entries();
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        const auto& entry = entries[index];
        // isDirectory asks the disk, so it runs only for entries that are neither the parent row
        // nor an instrument.
        const auto isFolder = entry.isParent || (!entry.isInstrument && entry.file.isDirectory());
        auto row = std::make_unique<BrowserRowButton>(page, page.theme(), entry.file,
                                                      BrowserInstrumentEntries::entryDisplayName(entry), isFolder,
                                                      entry.isParent, entry.isInstrument, static_cast<int>(index));
        // Holds the page and the index, not the row, because opening a folder can replace this row
        // during its own click.
        row->onClick = [pagePointer = &page, index] { pagePointer->openEntry(index); };
        // The first slot spans y 4 to 46 and its button 8 to 42; the next button starts at 50. In
        // content too short for all entries the last slots shrink to nothing.
        const auto slot = area.removeFromTop(std::min(BrowserPageLayout::rowPitch, area.getHeight()));
        row->setBounds(slot.reduced(0, BrowserPageLayout::rowInset));
        addAndMakeVisible(*row);
        rows_.push_back(std::move(row));
    }
}

void BrowserFileListContent::mouseDown(const juce::MouseEvent& event)
{
    // A click beside the rows also brings the focus here, so that arrow keys reach keyPressed.
    grabKeyboardFocus();
    juce::Component::mouseDown(event);
}

void BrowserFileListContent::paint(juce::Graphics& g)
{
    if (!page.entries().empty())
        return;
    const auto bounds = getLocalBounds();
    const juce::Rectangle<int> area(bounds.getX() + 8, bounds.getY() + 8, std::max(bounds.getWidth() - 16, 0),
                                    std::min(std::max(bounds.getHeight() - 16, 0), 30));
    g.setColour(page.theme().colour(ui::ThemeColourRole::desktopWorkspaceSecondaryText));
    drawLeftSpacedText(g, page.emptyListText(), area, monoFont(12.0f, 1), 1.0f);
}

bool BrowserFileListContent::keyPressed(const juce::KeyPress& key)
{
    return page.handleListArrowKey(key);
}

void BrowserFileListContent::resized()
{
    rebuildRows();
}

} // namespace nolk::desktop
