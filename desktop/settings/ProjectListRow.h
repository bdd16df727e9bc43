#pragma once

#include "desktop/settings/SettingsProjectListItem.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// One project of the PROJECT page's list: its name, its last change (date and 24-hour time)
// and LOAD and REMOVE, which hand the package folder to the owner. A package that cannot be
// loaded says so before its date.
class ProjectListRow final : public juce::Component, private ui::ThemeListener
{
public:
    ProjectListRow(ui::ThemeSettings& theme, SettingsProjectListItem item);
    ~ProjectListRow() override;

    std::function<void(juce::File)> onLoad;
    std::function<void(juce::File)> onRemove;

    const juce::String& name() const noexcept { return projectName; }
    const juce::File& file() const noexcept { return packageFolder; }
    // The second line: the date and time without seconds, on the 24-hour clock.
    juce::String dateText() const;

    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }
    void mouseDown(const juce::MouseEvent&) override { repaint(); }
    void mouseUp(const juce::MouseEvent&) override { repaint(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String projectName;
    juce::Time lastModified;
    juce::File packageFolder;
    bool loadable;

public:
    SettingsUnderlineButton loadButton;
    SettingsUnderlineButton removeButton;
};

} // namespace nolk::desktop
