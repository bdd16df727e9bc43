#pragma once

#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "desktop/settings/DesktopChooserModalKit.h"
#include "domain/InsertEffectType.h"
#include "runtime/MixerInsertTarget.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The full-window chooser that adds an insert effect to one insert chain, or swaps one insert
// of it for another: INTERNAL lists the built-in types, VST the enabled effect plug-ins, and
// SEARCH filters both. It never edits the project: a choice leaves through one of four
// callbacks. The project-wide limit of active inserts is checked here, before any callback,
// except when the choice replaces an active insert (the count stays the same).
class DesktopInsertEffectChooserModal final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int activeInsertLimit = 32;

    DesktopInsertEffectChooserModal(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopInsertEffectChooserModal() override;

    std::function<void(runtime::MixerInsertTarget, domain::InsertEffectType)> onInsertEffectChosen;
    std::function<void(runtime::MixerInsertTarget, std::string, domain::InsertEffectType)>
        onInsertEffectReplacementChosen;
    // Asked on every paint.
    std::function<std::vector<ExternalPluginChoice>()> pluginChoicesProvider;
    std::function<void(runtime::MixerInsertTarget, domain::ExternalPluginInsertState)> onExternalPluginChosen;
    std::function<void(runtime::MixerInsertTarget, std::string, domain::ExternalPluginInsertState)>
        onExternalPluginReplacementChosen;

    // ADD: a choice appends a new insert. The caller first sizes the chooser to its whole area.
    void open(runtime::MixerInsertTarget target, juce::String title);
    // CHANGE (a non-empty id): a choice replaces that insert.
    void open(runtime::MixerInsertTarget target, juce::String title, std::string replaceEffectId);
    // Clears the search and the insert id and hides; no callback.
    void close();

    // Row i of the visible rows of the last paint; ignored when out of range or over the limit.
    void chooseEffect(int row);
    void chooseExternalPlugin(int row);
    // Replacing an existing active insert keeps the number of active inserts.
    bool replacementKeepsActiveInsertSlot() const;
    // Whether rows may be chosen now (below the limit, or replacing an active insert).
    bool rowsEnabled() const;
    bool effectMatchesSearch(domain::InsertEffectType type, const juce::String& query) const;
    bool externalPluginMatchesSearch(const domain::ExternalPluginInsertState& plugin, const juce::String& query) const;
    // What the sections list for the current search, in order (the provider is asked).
    std::vector<domain::InsertEffectType> matchingEffects() const;
    std::vector<ExternalPluginChoice> matchingPlugins() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;

    const runtime::MixerInsertTarget& target() const noexcept { return chooserTarget; }
    const juce::String& title() const noexcept { return chooserTitle; }
    const std::string& replaceEffectId() const noexcept { return replaceId; }
    // "ADD INSERT" or "CHANGE INSERT".
    juce::String modeTitle() const;

    // The layout of the last paint, press or wheel event.
    struct Layout
    {
        ChooserFrameLayout frame;
        juce::Rectangle<int> internalHeader, vstHeader, internalList, vstList;
    };
    const Layout& layout() const noexcept { return lastLayout; }

    // Per section: whether it shows its list, its offset and its content height.
    struct Section
    {
        int offset = 0;
        int contentHeight = chooserContentHeight(0);
        bool expanded = false;
    };
    Section internalSection, vstSection;

    // What the last paint showed: visible rows' rectangles with the type or plug-in in each.
    std::vector<juce::Rectangle<int>> effectRowAreas;
    std::vector<domain::InsertEffectType> effectRowTypes;
    std::vector<juce::Rectangle<int>> pluginRowAreas;
    std::vector<ExternalPluginChoice> pluginRowChoices;

    juce::TextEditor searchField;

private:
    void themeChanged() override;
    void updateLayout();
    void drawEffectChoices(juce::Graphics& g);
    juce::String query() const { return chooserSearchQuery(searchField); }

    ui::ThemeSettings& theme;
    const runtime::ProjectSession& session;
    runtime::MixerInsertTarget chooserTarget = runtime::MixerInsertTarget::master();
    juce::String chooserTitle;
    std::string replaceId;
    Layout lastLayout;
};

} // namespace nolk::desktop
