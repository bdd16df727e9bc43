/*
 * Asks before a project is deleted and leaves the deletion itself to the callback given at
 * construction. open stores the folder and shows the card; cancel and confirmDelete both end with
 * the overlay hidden and nothing pending. The stored name serves only the message, while the
 * folder is what the callback receives. resized and paint both start from panelBounds, which keeps
 * the buttons on the card.
 */
#include "desktop/settings/ProjectDeleteConfirmOverlay.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

ProjectDeleteConfirmOverlay::ProjectDeleteConfirmOverlay(ui::ThemeSettings& themeSettings,
                                                         std::function<void(juce::File)> deleteAction)
    : juce::Component("projectDeleteConfirm"), theme(themeSettings), cancelButton(themeSettings, "CANCEL"),
      deleteButton(themeSettings, "DELETE"), onDelete(std::move(deleteAction))
{
    theme.addListener(*this);
    cancelButton.setTextTracking(1.0f);
    deleteButton.setTextTracking(1.0f);
    deleteButton.setSelected(true);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(deleteButton);
    cancelButton.onClick = [this] { cancel(); };
    deleteButton.onClick = [this] { confirmDelete(); };
    setVisible(false);
}

ProjectDeleteConfirmOverlay::~ProjectDeleteConfirmOverlay()
{
    // The theme is held by reference and keeps its listeners, so the overlay has to leave before
    // it is gone.
    theme.removeListener(*this);
}

void ProjectDeleteConfirmOverlay::open(juce::File folder)
{
    if (folder == juce::File())
        return;
    pending = folder;
    // Only the last extension is dropped, so a folder "Take.2.abc" is shown as "Take.2".
    name = folder.getFileNameWithoutExtension();
    setVisible(true);
    // False brings the overlay to the front without taking the keyboard focus.
    toFront(false);
    repaint();
}

void ProjectDeleteConfirmOverlay::cancel()
{
    setVisible(false);
    pending = juce::File();
    name.clear();
}

void ProjectDeleteConfirmOverlay::confirmDelete()
{
    // The copy lets the overlay be hidden and cleared before the callback runs, so a callback that
    // opens it again is not undone afterwards. A second call finds an empty file and hands over
    // nothing.
    const auto folder = pending;
    setVisible(false);
    pending = juce::File();
    name.clear();
    if (onDelete && folder != juce::File())
        onDelete(folder);
}

juce::Rectangle<int> ProjectDeleteConfirmOverlay::panelBounds() const
{
    const int width = getWidth();
    // Leaves 18 px at each side up to a panel of 420: a width of 400 gives 364, a width of 800
    // gives 420 at x 190. Below 36 the result is negative, which is why resized and paint hold
    // their inner widths at 0.
    const int panelWidth = std::min(width, 456) - 36;
    return { (width - panelWidth) / 2, (getHeight() - 178) / 2, panelWidth, 178 };
}

void ProjectDeleteConfirmOverlay::resized()
{
    const auto panel = panelBounds();
    const int inner = std::max(0, panel.getWidth() - 32);
    // The row ends at 124 + 38 = 162, 16 px above the panel's bottom edge. A 420 px panel has 388
    // px inside, split into 189, a gap of 10 and 189.
    juce::Rectangle<int> row(panel.getX() + 16, panel.getY() + 124, inner, 38);
    cancelButton.setBounds(row.removeFromLeft((inner - 10) / 2));
    row.removeFromLeft(std::min(10, row.getWidth()));
    deleteButton.setBounds(row);
}

void ProjectDeleteConfirmOverlay::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    const auto panel = panelBounds();
    paintModalBackdropAndCard(g, theme, getLocalBounds(), panel, 0.86f);
    const int textWidth = std::max(0, panel.getWidth() - 36);
    g.setColour(theme.colour(R::primaryText));
    drawCentredSpacedText(g, "DELETE PROJECT?", { panel.getX() + 18, panel.getY() + 14, textWidth, 30 },
                          monoFont(14.0f, juce::Font::bold), 1.0f);
    // One line, cut at the panel's edge: a long name is clipped, never wrapped.
    g.setColour(theme.colour(R::secondaryText));
    drawCentredSpacedText(g, deleteMessage(name), { panel.getX() + 18, panel.getY() + 44, textWidth, 72 },
                          monoFont(11.0f, juce::Font::plain), 1.0f);
}

juce::String ProjectDeleteConfirmOverlay::deleteMessage(const juce::String& projectName)
{
    return "Delete " + projectName + " from the project library?";
}

} // namespace nolk::desktop
