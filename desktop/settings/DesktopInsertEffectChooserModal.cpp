/*
 * Lists built-in effects and plug-ins in two folding sections and reports the picked row through a
 * callback. Painting does more than draw: it lays out the panel, filters both lists by the search
 * text and records the visible rows with their rectangles. The mouse handlers and the choose
 * methods then work on those records, so a row number means a row of the last paint. An empty
 * replaceId means adding and a filled one means replacing; it decides the title, the limit check
 * and the callback. Theme and session are held by reference and must outlive the chooser.
 */
#include "desktop/settings/DesktopInsertEffectChooserModal.h"

#include "desktop/settings/SettingsAreaCuts.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
using Rect = juce::Rectangle<int>;

bool containsPoint(const Rect& r, juce::Point<int> p) { return r.contains(p); }
} // namespace

DesktopInsertEffectChooserModal::DesktopInsertEffectChooserModal(ui::ThemeSettings& themeSettings,
                                                                 runtime::ProjectSession& projectSession)
    : theme(themeSettings), session(projectSession)
{
    theme.addListener(*this);
    setVisible(false);
    setWantsKeyboardFocus(true);
    configureChooserSearchField(searchField);
    // A new search starts both lists at their first match instead of at an offset scrolled for the
    // old results. The repaint is what filters again.
    searchField.onTextChange = [this] {
        internalSection.offset = 0;
        vstSection.offset = 0;
        repaint();
    };
    // The focus normally sits in the search field, whose editor handles Escape itself; keyPressed
    // below covers the case where the chooser has the focus.
    searchField.onEscapeKey = [this] { close(); };
    addAndMakeVisible(searchField);
    applyChooserSearchFieldTheme(searchField, theme);
}

DesktopInsertEffectChooserModal::~DesktopInsertEffectChooserModal()
{
    theme.removeListener(*this);
}

// The empty id selects add mode and also overwrites an id left from an earlier replacement.
void DesktopInsertEffectChooserModal::open(runtime::MixerInsertTarget target, juce::String title)
{
    open(std::move(target), std::move(title), {});
}

void DesktopInsertEffectChooserModal::open(runtime::MixerInsertTarget target, juce::String title,
                                           std::string replaceEffectId)
{
    chooserTarget = std::move(target);
    chooserTitle = std::move(title);
    replaceId = std::move(replaceEffectId);
    searchField.clear();
    // Both sections start folded, so no row can be picked until a header is pressed. Typing a
    // search does not unfold them.
    internalSection.expanded = false;
    vstSection.expanded = false;
    internalSection.offset = 0;
    vstSection.offset = 0;
    setVisible(true);
    toFront(true);
    // The search field gets its bounds before it takes the focus, without waiting for the first
    // paint.
    updateLayout();
    searchField.grabKeyboardFocus();
    repaint();
}

// The target and title are kept, but the id is lost here, so callers that still need it must copy
// it first.
void DesktopInsertEffectChooserModal::close()
{
    searchField.clear();
    replaceId.clear();
    setVisible(false);
}

juce::String DesktopInsertEffectChooserModal::modeTitle() const
{
    return replaceId.empty() ? "ADD INSERT" : "CHANGE INSERT";
}

// Looks the insert up in the session at each call, so the answer follows changes made while the
// chooser is open. It is false when adding, when the chain or the insert no longer exists, and
// when the insert is inactive, since its replacement could then raise the active count.
bool DesktopInsertEffectChooserModal::replacementKeepsActiveInsertSlot() const
{
    if (replaceId.empty())
        return false;
    const auto* chain = session.insertChainFor(chooserTarget);
    if (chain == nullptr)
        return false;
    const auto found = std::find_if(chain->effects.begin(), chain->effects.end(),
                                    [this](const auto& effect) { return effect.id == replaceId; });
    return found != chain->effects.end() && found->isActive();
}

bool DesktopInsertEffectChooserModal::rowsEnabled() const
{
    // With 31 active inserts any row may be chosen. With 32, rows stay enabled only when the
    // insert being replaced is itself active, because the total then remains 32.
    return domain::activeInsertEffectCount(session.getProject()) < activeInsertLimit
           || replacementKeepsActiveInsertSlot();
}

bool DesktopInsertEffectChooserModal::effectMatchesSearch(domain::InsertEffectType type, const juce::String& q) const
{
    // Only the name is lowered here, so q must already be lower case: a capital letter in it could
    // never match. An empty q matches every type.
    return q.isEmpty() || juce::String(std::string(domain::insertEffectDisplayName(type))).toLowerCase().contains(q);
}

bool DesktopInsertEffectChooserModal::externalPluginMatchesSearch(const domain::ExternalPluginInsertState& plugin,
                                                                  const juce::String& q) const
{
    return pluginChoiceMatchesSearch(plugin, q);
}

std::vector<domain::InsertEffectType> DesktopInsertEffectChooserModal::matchingEffects() const
{
    const auto q = query();
    std::vector<domain::InsertEffectType> types;
    for (const auto type : domain::assignableInsertEffectTypes())
        if (effectMatchesSearch(type, q))
            types.push_back(type);
    return types;
}

std::vector<ExternalPluginChoice> DesktopInsertEffectChooserModal::matchingPlugins() const
{
    std::vector<ExternalPluginChoice> plugins;
    if (!pluginChoicesProvider)
        return plugins;
    const auto q = query();
    // The provider returns its list by value, so the matching entries can be moved out of it.
    auto offered = pluginChoicesProvider();
    for (auto& choice : offered)
        if (externalPluginMatchesSearch(choice.state, q))
            plugins.push_back(std::move(choice));
    return plugins;
}

// The row counts visible rows, not matches: if the list is scrolled so that the match with index 5
// is drawn first, row 0 picks that match. The limit is tested again here because the project may
// have changed since the rows were painted.
void DesktopInsertEffectChooserModal::chooseEffect(int row)
{
    if (!rowsEnabled() || row < 0 || row >= static_cast<int>(effectRowTypes.size()))
        return;
    const auto type = effectRowTypes[static_cast<std::size_t>(row)];
    // The copies are taken before close, which clears replaceId; without them a replacement would
    // be reported as an addition. They also stay valid if the callback opens the chooser again or
    // a repaint rebuilds the row lists.
    const auto id = replaceId;
    const auto target = chooserTarget;
    close();
    if (id.empty())
    {
        if (onInsertEffectChosen)
            onInsertEffectChosen(target, type);
    }
    else if (onInsertEffectReplacementChosen)
        onInsertEffectReplacementChosen(target, id, type);
}

void DesktopInsertEffectChooserModal::chooseExternalPlugin(int row)
{
    if (!rowsEnabled() || row < 0 || row >= static_cast<int>(pluginRowChoices.size()))
        return;
    // Same order as in chooseEffect: copy the choice, id and target, close, then call back.
    const auto state = pluginRowChoices[static_cast<std::size_t>(row)].state;
    const auto id = replaceId;
    const auto target = chooserTarget;
    close();
    if (id.empty())
    {
        if (onExternalPluginChosen)
            onExternalPluginChosen(target, state);
    }
    else if (onExternalPluginReplacementChosen)
        onExternalPluginReplacementChosen(target, id, state);
}

// Cuts the list area from top to bottom: INTERNAL header, its list if unfolded, VST header, its
// list. A folded section keeps an empty rectangle, which contains no point. There is no resized
// handler, so paint and the mouse handlers call this before they use the layout.
void DesktopInsertEffectChooserModal::updateLayout()
{
    Layout l;
    l.frame = chooserFrameLayout(getLocalBounds());
    searchField.setBounds(l.frame.searchField);
    auto area = l.frame.listArea;
    l.internalHeader = detail::takeTop(area, chooserSectionHeaderHeight);
    if (internalSection.expanded)
    {
        detail::takeTop(area, chooserSectionGap);
        // With 450 pixels remaining, INTERNAL gets (450 - 50) / 2 = 200 when both sections are
        // open and 450 - 42 = 408 when it is open alone. With 30 remaining the maximum gives 0
        // instead of a negative height.
        const int remaining = area.getHeight();
        // Both open: the two lists share what is left after the gap, the VST header and its gap.
        const int height = vstSection.expanded ? std::max(0, remaining - 50) / 2 : std::max(0, remaining - 42);
        l.internalList = detail::takeTop(area, height);
    }
    detail::takeTop(area, chooserSectionGap);
    l.vstHeader = detail::takeTop(area, chooserSectionHeaderHeight);
    if (vstSection.expanded)
    {
        detail::takeTop(area, chooserSectionGap);
        // VST takes whatever is left, including the odd pixel that the halving above drops.
        l.vstList = area;
    }
    lastLayout = l;
}

void DesktopInsertEffectChooserModal::drawEffectChoices(juce::Graphics& g)
{
    // Areas and choices are filled in pairs, so index i must mean the same row in both. Clearing
    // all four first means a folded section leaves no rows behind that a press could hit.
    effectRowAreas.clear();
    effectRowTypes.clear();
    pluginRowAreas.clear();
    pluginRowChoices.clear();

    const auto types = matchingEffects();
    const auto plugins = matchingPlugins();
    internalSection.contentHeight = chooserContentHeight(static_cast<int>(types.size()));
    vstSection.contentHeight = chooserContentHeight(static_cast<int>(plugins.size()));
    const bool enabled = rowsEnabled();

    const auto& l = lastLayout;
    paintChooserSectionHeader(g, theme, l.internalHeader, "INTERNAL", internalSection.expanded ? ChooserChevron::expanded : ChooserChevron::collapsed);
    if (internalSection.expanded)
    {
        // The matches or the list height may have shrunk since the offset was set, so it is
        // clamped before the rows are placed.
        internalSection.offset = clampChooserOffset(internalSection.offset, internalSection.contentHeight,
                                                    l.internalList.getHeight());
        const auto rows = paintChooserList(
            g, theme, l.internalList, static_cast<int>(types.size()), internalSection.offset,
            [&types](int i) { return juce::String(std::string(domain::insertEffectDisplayName(types[static_cast<std::size_t>(i)]))); },
            enabled, "NO INTERNAL EFFECTS");
        for (const auto& row : rows)
        {
            effectRowAreas.push_back(row.hitArea);
            // row.index counts in the full match list, while the position in effectRowTypes counts
            // visible rows.
            effectRowTypes.push_back(types[static_cast<std::size_t>(row.index)]);
        }
    }
    paintChooserSectionHeader(g, theme, l.vstHeader, "VST", vstSection.expanded ? ChooserChevron::expanded : ChooserChevron::collapsed);
    if (vstSection.expanded)
    {
        vstSection.offset = clampChooserOffset(vstSection.offset, vstSection.contentHeight, l.vstList.getHeight());
        const auto rows = paintChooserList(
            g, theme, l.vstList, static_cast<int>(plugins.size()), vstSection.offset,
            [&plugins](int i) { return pluginChoiceDisplayName(plugins[static_cast<std::size_t>(i)].state); }, enabled,
            "NO VST EFFECTS");
        for (const auto& row : rows)
        {
            pluginRowAreas.push_back(row.hitArea);
            pluginRowChoices.push_back(plugins[static_cast<std::size_t>(row.index)]);
        }
    }
}

void DesktopInsertEffectChooserModal::paint(juce::Graphics& g)
{
    // The layout must come first, as the frame and both lists are drawn from lastLayout.
    updateLayout();
    paintChooserFrame(g, theme, lastLayout.frame, getLocalBounds(), modeTitle(), chooserTitle);
    drawEffectChoices(g);
}

void DesktopInsertEffectChooserModal::mouseDown(const juce::MouseEvent& event)
{
    updateLayout();
    const auto p = event.getPosition();
    const auto& l = lastLayout;
    // A press outside the panel closes the chooser just as the close button does, and it is tested
    // before headers and rows.
    if (!containsPoint(l.frame.panel, p) || containsPoint(l.frame.closeButton, p))
    {
        close();
        return;
    }
    if (containsPoint(l.internalHeader, p))
    {
        internalSection.expanded = !internalSection.expanded;
        repaint();
        return;
    }
    if (containsPoint(l.vstHeader, p))
    {
        vstSection.expanded = !vstSection.expanded;
        repaint();
        return;
    }
    for (std::size_t i = 0; i < effectRowAreas.size(); ++i)
        if (containsPoint(effectRowAreas[i], p))
        {
            chooseEffect(static_cast<int>(i));
            return;
        }
    for (std::size_t i = 0; i < pluginRowAreas.size(); ++i)
        if (containsPoint(pluginRowAreas[i], p))
        {
            chooseExternalPlugin(static_cast<int>(i));
            return;
        }
}

void DesktopInsertEffectChooserModal::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    updateLayout();
    const auto p = event.getPosition();
    const auto& l = lastLayout;
    if (internalSection.expanded && containsPoint(l.internalList, p))
    {
        // The content height is the one measured by the last paint, which matches the rows the
        // user sees.
        internalSection.offset = chooserWheelOffset(internalSection.offset, wheel, internalSection.contentHeight,
                                                    l.internalList.getHeight());
        repaint();
        return;
    }
    if (vstSection.expanded && containsPoint(l.vstList, p))
    {
        vstSection.offset = chooserWheelOffset(vstSection.offset, wheel, vstSection.contentHeight,
                                               l.vstList.getHeight());
        repaint();
        return;
    }
    // Elsewhere the base class passes the wheel event on to the parent.
    juce::Component::mouseWheelMove(event, wheel);
}

bool DesktopInsertEffectChooserModal::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    return false;
}

void DesktopInsertEffectChooserModal::themeChanged()
{
    // The search field holds its own colours, so they must be set again; the rest is read from the
    // theme when painting.
    applyChooserSearchFieldTheme(searchField, theme);
    repaint();
}

} // namespace nolk::desktop
