// The BROWSER page's instrument list and the drag of an instrument onto a pad.
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/browser/BrowserIcons.h"
#include "desktop/browser/BrowserInstrumentEntries.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;
// Lists the instruments offered by instrumentPluginChoicesProvider_ and starts the drags that
// leave the browser. refreshInstrumentEntries appends the plugins that pass the search, finds the
// earlier selection again by its key and rebuilds the rows. An instrument drag looks its row up in
// entries_, then hands a payload and a drawn image to the enclosing drag container; an audio file
// drag is passed to audioFileDragStarter_ instead.
constexpr int dragImageWidth = 196;
constexpr int dragImageHeight = 42;
} // namespace

// Expects entries_ to be empty, as refreshEntries leaves it. previousKey has to be taken before
// that clearing.
void DesktopBrowserWorkspace::refreshInstrumentEntries(const juce::String& previousKey)
{
    const auto query = searchEditor_.getText().trim().toLowerCase();
    if (instrumentPluginChoicesProvider_)
        for (const auto& plugin : instrumentPluginChoicesProvider_())
            if (instrumentPassesSearch(plugin, query))
                entries_.push_back({ {}, plugin, false, true });

    // Stays at -1 when the earlier plugin is gone or filtered out. An empty key skips the search,
    // so it cannot match a plugin whose own key is empty.
    selectedEntryIndex_ = -1;
    if (previousKey.isNotEmpty())
        for (std::size_t index = 0; index < entries_.size(); ++index)
            if (instrumentKey(entries_[index].plugin) == previousKey)
            {
                // The first match wins if several plugins share a key.
                selectedEntryIndex_ = static_cast<int>(index);
                break;
            }
    fileListContent_.rebuildRows();
    resized();
    repaint();
}

juce::String DesktopBrowserWorkspace::instrumentKey(const domain::ExternalPluginInsertState& plugin)
{
    return BrowserInstrumentEntries::instrumentKey(plugin);
}

bool DesktopBrowserWorkspace::instrumentPassesSearch(const domain::ExternalPluginInsertState& plugin,
                                                     const juce::String& query) const
{
    return BrowserInstrumentEntries::instrumentPassesSearch(plugin, query);
}

juce::var DesktopBrowserWorkspace::browserInstrumentDragPayload(const domain::ExternalPluginInsertState& plugin) const
{
    return BrowserInstrumentEntries::browserInstrumentDragPayload(plugin);
}

juce::var DesktopBrowserWorkspace::browserMcpPluginVar(const domain::ExternalPluginInsertState& plugin) const
{
    return BrowserInstrumentEntries::browserMcpPluginVar(plugin);
}

juce::var DesktopBrowserWorkspace::browserMcpObject(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    return BrowserInstrumentEntries::browserMcpObject(properties);
}

juce::Image DesktopBrowserWorkspace::instrumentDragImage(const domain::ExternalPluginInsertState& plugin) const
{
    // The last argument clears the image, so the corners outside the rounded shape stay
    // transparent.
    juce::Image image(juce::Image::ARGB, dragImageWidth, dragImageHeight, true);
    juce::Graphics g(image);
    const auto b = image.getBounds().toFloat();
    const auto accent = theme_.colour(Role::accent);
    g.setColour(accent.withAlpha(0.2f));
    g.fillRoundedRectangle(b.getX() + 1.0f, b.getY() + 1.0f, b.getWidth() - 2.0f, b.getHeight() - 2.0f, 3.0f);
    g.setColour(accent.withAlpha(0.92f));
    g.drawRoundedRectangle(b.getX() + 1.5f, b.getY() + 1.5f, b.getWidth() - 3.0f, b.getHeight() - 3.0f, 3.0f, 1.2f);
    const auto text = theme_.colour(Role::primaryText);
    // At the present size the icon is 16 wide (34 - 18) and 20 high (42 - 22). The name starts at
    // 40 and is 150 wide, which leaves 6 free on the right.
    BrowserIcons::drawKeyboardIcon(g, { b.getX() + 9.0f, b.getY() + 11.0f, std::max(std::min(b.getWidth(), 34.0f) - 18.0f, 0.0f),
                                        std::max(b.getHeight() - 22.0f, 0.0f) },
                                   text);
    g.setColour(text);
    ui::drawFittedLine(g, BrowserInstrumentEntries::displayName(plugin),
                       { 40, 0, std::max(dragImageWidth - 46, 0), dragImageHeight }, monoFont(10.5f, 1), 1.0f,
                       juce::Justification::centredLeft);
    return image;
}

void DesktopBrowserWorkspace::startAudioFileDrag(const juce::File& file, juce::Component& source)
{
    // A file removed since the list was built is not offered to anyone.
    if (file.existsAsFile() && audioFileDragStarter_)
        audioFileDragStarter_(file, source);
}

void DesktopBrowserWorkspace::startInstrumentPluginDrag(int entryIndex, juce::Component& source,
                                                        const juce::MouseEvent& event)
{
    if (entryIndex < 0 || entryIndex >= static_cast<int>(entries_.size()))
        return;
    const auto& entry = entries_[static_cast<std::size_t>(entryIndex)];
    if (!entry.isInstrument || !entry.plugin.isValid())
        return;
    // The drag needs a DragAndDropContainer among the row's parents; without one nothing starts.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&source);
    if (container == nullptr)
        return;
    // Moves the image up and left, so the pointer sits 12 pixels inside its top left corner.
    const juce::Point<int> offset(-12, -12);
    // The false keeps the drag within this window, and event.source ties it to the mouse or touch
    // that began it.
    container->startDragging(browserInstrumentDragPayload(entry.plugin), &source,
                             juce::ScaledImage(instrumentDragImage(entry.plugin), 1.0), false, &offset, &event.source);
}

} // namespace nolk::desktop
