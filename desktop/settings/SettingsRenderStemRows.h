#pragma once

#include "desktop/settings/SettingsRenderModal.h"

namespace nolk::desktop
{

// One toggle of the render dialog's stem list: a check box, a title and a short detail on the
// right. Its click (set by the dialog) flips the matching item of the request.
class SettingsRenderModal::StemToggleRow final : public juce::Button, private ui::ThemeListener
{
public:
    StemToggleRow(ui::ThemeSettings& theme, juce::String title, juce::String detail, int indent);
    ~StemToggleRow() override;

    // Where the check box, the title and the detail go in a row of these bounds.
    struct Geometry
    {
        juce::Rectangle<int> box, title, detail;
    };
    static Geometry geometryFor(juce::Rectangle<int> bounds, int indent, bool hasDetail);

    juce::String title;
    juce::String detail;
    int indent = 0;
    bool selected = true;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
};

// The list's body: a faint rounded field under the rows, "NO STEM SOURCES" while it has none.
class SettingsRenderModal::StemListContent final : public juce::Component
{
public:
    explicit StemListContent(ui::ThemeSettings& theme);

    bool empty = false;

    void paint(juce::Graphics& g) override;

private:
    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
