#pragma once

#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "desktop/settings/DesktopChooserModalKit.h"
#include "domain/PadTrackId.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

enum class InstrumentChooserTarget : std::int32_t
{
    pad = 0,
    instrumentTrack = 1,
};

// The full-window "INSTRUMENT BROWSER": the enabled instrument plug-ins under "VST INSTRUMENTS"
// with a SEARCH field, for a pad or an instrument track. It never edits the project: the chosen
// plug-in goes to the callback of the target's kind. Geometry, search rule, rows and scroll bar
// are the insert chooser's.
class DesktopInstrumentPluginChooserModal final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopInstrumentPluginChooserModal(ui::ThemeSettings& theme);
    ~DesktopInstrumentPluginChooserModal() override;

    // Asked on every paint.
    std::function<std::vector<ExternalPluginChoice>()> pluginChoicesProvider;
    std::function<void(domain::PadTrackId, domain::ExternalPluginInsertState)> onPadInstrumentChosen;
    std::function<void(std::uint64_t, domain::ExternalPluginInsertState)> onInstrumentTrackInstrumentChosen;

    // The target: the owner sets these before opening for a pad; they persist between openings.
    InstrumentChooserTarget targetKind = InstrumentChooserTarget::pad;
    domain::PadTrackId padTrackId;
    std::uint64_t instrumentTrackId = 0;

    // Keeps the target; empty search, list at the top.
    void openWithTitle(juce::String title);
    void openForInstrumentTrack(std::uint64_t trackId, juce::String title);
    // Clears the search and hides; the target and title stay.
    void close();

    // Row i of the visible rows of the last paint; ignored when out of range.
    void chooseInstrument(int row);
    bool instrumentMatchesSearch(const domain::ExternalPluginInsertState& plugin, const juce::String& query) const;
    // What the list shows for the current search, in order (the provider is asked).
    std::vector<ExternalPluginChoice> matchingPlugins() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;

    const juce::String& title() const noexcept { return chooserTitle; }

    struct Layout
    {
        ChooserFrameLayout frame;
        juce::Rectangle<int> sectionHeader, list;
    };
    const Layout& layout() const noexcept { return lastLayout; }

    int offset = 0;
    int contentHeight = chooserContentHeight(0);

    // What the last paint showed.
    std::vector<juce::Rectangle<int>> rowAreas;
    std::vector<ExternalPluginChoice> rowChoices;

    juce::TextEditor searchField;

private:
    void themeChanged() override;
    void updateLayout();
    void drawChoices(juce::Graphics& g);

    ui::ThemeSettings& theme;
    juce::String chooserTitle;
    Layout lastLayout;
};

} // namespace nolk::desktop
