/*
 * Offers the instrument plug-ins in one searchable list and hands the pick to the callback for an
 * instrument track or for a pad. The target is stored before the chooser opens and is read back
 * when a row is chosen. Painting sets the layout, asks the provider for plug-ins, filters them and
 * records the visible rows, which the mouse handler and chooseInstrument then rely on. The theme
 * is held by reference and must outlive the chooser.
 */
#include "desktop/settings/DesktopInstrumentPluginChooserModal.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopInstrumentPluginChooserModal::DesktopInstrumentPluginChooserModal(ui::ThemeSettings& themeSettings)
    : theme(themeSettings)
{
    theme.addListener(*this);
    setVisible(false);
    setWantsKeyboardFocus(true);
    configureChooserSearchField(searchField);
    // A changed search brings other matches, so the list returns to its top and is filtered again
    // by the repaint.
    searchField.onTextChange = [this] {
        offset = 0;
        repaint();
    };
    // While the field has the focus its editor handles Escape itself, so keyPressed alone would
    // not be enough to close the chooser.
    searchField.onEscapeKey = [this] { close(); };
    addAndMakeVisible(searchField);
    applyChooserSearchFieldTheme(searchField, theme);
}

DesktopInstrumentPluginChooserModal::~DesktopInstrumentPluginChooserModal()
{
    theme.removeListener(*this);
}

// Leaves the target untouched, so the caller must set it first. The layout runs before the focus
// grab so that the search field already has its bounds.
void DesktopInstrumentPluginChooserModal::openWithTitle(juce::String title)
{
    chooserTitle = std::move(title);
    searchField.clear();
    offset = 0;
    setVisible(true);
    toFront(true);
    updateLayout();
    searchField.grabKeyboardFocus();
    repaint();
}

void DesktopInstrumentPluginChooserModal::openForInstrumentTrack(std::uint64_t trackId, juce::String title)
{
    targetKind = InstrumentChooserTarget::instrumentTrack;
    // The pad target is reset so that no pad from an earlier opening stays stored beside the
    // track.
    padTrackId = {};
    instrumentTrackId = trackId;
    openWithTitle(std::move(title));
}

// Hides without a callback and keeps the target, which the next opening overwrites.
void DesktopInstrumentPluginChooserModal::close()
{
    searchField.clear();
    setVisible(false);
}

bool DesktopInstrumentPluginChooserModal::instrumentMatchesSearch(const domain::ExternalPluginInsertState& plugin,
                                                                  const juce::String& query) const
{
    return pluginChoiceMatchesSearch(plugin, query);
}

std::vector<ExternalPluginChoice> DesktopInstrumentPluginChooserModal::matchingPlugins() const
{
    std::vector<ExternalPluginChoice> matches;
    // Without a provider the list is simply empty, and painting shows its empty text.
    if (!pluginChoicesProvider)
        return matches;
    const auto query = chooserSearchQuery(searchField);
    auto offered = pluginChoicesProvider();
    for (auto& choice : offered)
        if (instrumentMatchesSearch(choice.state, query))
            matches.push_back(std::move(choice));
    return matches;
}

// Takes an index into the rows recorded by the last paint, so after scrolling row 0 is the first
// row drawn and not the first match. An index out of range is ignored and leaves the chooser open.
void DesktopInstrumentPluginChooserModal::chooseInstrument(int row)
{
    if (row < 0 || row >= static_cast<int>(rowChoices.size()))
        return;
    // Choice and target are copied before closing and calling back, so a callback that opens the
    // chooser again or causes a repaint cannot change the values being passed.
    const auto state = rowChoices[static_cast<std::size_t>(row)].state;
    const auto pad = padTrackId;
    const auto track = instrumentTrackId;
    const auto kind = targetKind;
    close();
    if (kind == InstrumentChooserTarget::instrumentTrack)
    {
        if (onInstrumentTrackInstrumentChosen)
            onInstrumentTrackInstrumentChosen(track, state);
    }
    else if (onPadInstrumentChosen)
        onPadInstrumentChosen(pad, state);
}

void DesktopInstrumentPluginChooserModal::updateLayout()
{
    Layout l;
    l.frame = chooserFrameLayout(getLocalBounds());
    searchField.setBounds(l.frame.searchField);
    auto area = l.frame.listArea;
    // Each cut is limited to the height that is left: if 5 pixels remain and the gap is larger, 5
    // are taken and the list ends up with height 0.
    l.sectionHeader = area.removeFromTop(std::min(chooserSectionHeaderHeight, area.getHeight()));
    area.removeFromTop(std::min(chooserSectionGap, area.getHeight()));
    l.list = area;
    lastLayout = l;
}

void DesktopInstrumentPluginChooserModal::drawChoices(juce::Graphics& g)
{
    rowAreas.clear();
    rowChoices.clear();
    const auto matches = matchingPlugins();
    contentHeight = chooserContentHeight(static_cast<int>(matches.size()));
    paintChooserSectionHeader(g, theme, lastLayout.sectionHeader, "VST INSTRUMENTS", ChooserChevron::none);
    // Clamping follows the new content height, because fewer matches or a lower window can leave
    // the old offset past the end. The result is stored, so the next wheel step starts from what
    // was shown.
    offset = clampChooserOffset(offset, contentHeight, lastLayout.list.getHeight());
    const auto rows = paintChooserList(
        g, theme, lastLayout.list, static_cast<int>(matches.size()), offset,
        [&matches](int i) { return pluginChoiceDisplayName(matches[static_cast<std::size_t>(i)].state); }, true,
        "NO VST INSTRUMENTS");
    for (const auto& row : rows)
    {
        // Both vectors grow together, so a hit on rowAreas[i] always belongs to rowChoices[i].
        rowAreas.push_back(row.hitArea);
        rowChoices.push_back(matches[static_cast<std::size_t>(row.index)]);
    }
}

void DesktopInstrumentPluginChooserModal::paint(juce::Graphics& g)
{
    updateLayout();
    paintChooserFrame(g, theme, lastLayout.frame, getLocalBounds(), "INSTRUMENT BROWSER", chooserTitle);
    drawChoices(g);
}

void DesktopInstrumentPluginChooserModal::mouseDown(const juce::MouseEvent& event)
{
    updateLayout();
    const auto p = event.getPosition();
    // Closing is tested first, so a press outside the panel never reaches the rows.
    if (!lastLayout.frame.panel.contains(p) || lastLayout.frame.closeButton.contains(p))
    {
        close();
        return;
    }
    for (std::size_t i = 0; i < rowAreas.size(); ++i)
        if (rowAreas[i].contains(p))
        {
            chooseInstrument(static_cast<int>(i));
            return;
        }
}

void DesktopInstrumentPluginChooserModal::mouseWheelMove(const juce::MouseEvent& event,
                                                         const juce::MouseWheelDetails& wheel)
{
    updateLayout();
    if (lastLayout.list.contains(event.getPosition()))
    {
        // Uses the content height of the last paint; the repaint then records the rows at their
        // new places.
        offset = chooserWheelOffset(offset, wheel, contentHeight, lastLayout.list.getHeight());
        repaint();
        return;
    }
    // Outside the list the event goes on to the parent through the base class.
    juce::Component::mouseWheelMove(event, wheel);
}

bool DesktopInstrumentPluginChooserModal::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    return false;
}

void DesktopInstrumentPluginChooserModal::themeChanged()
{
    // Colours set on the editor do not follow the theme by themselves, unlike those read while
    // painting.
    applyChooserSearchFieldTheme(searchField, theme);
    repaint();
}

} // namespace nolk::desktop
