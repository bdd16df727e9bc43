#pragma once

// The rows of the VST page's two lists: a custom scan location with REMOVE, and a scanned
// plug-in with the check box that enables it for the choosers (a cross, and the reason in the
// detail line, for a quarantined one).
#include "desktop/settings/SettingsModal.h"

namespace nolk::desktop
{

class SettingsModal::VstScanPathRow final : public juce::Component, private ui::ThemeListener
{
public:
    VstScanPathRow(ui::ThemeSettings& theme, juce::File folder);
    ~VstScanPathRow() override;

    std::function<void(juce::File)> onRemove;

    const juce::File& folder() const noexcept { return location; }
    // The first line: the folder's name, or its full path when it has none (the root), upper-cased.
    juce::String nameText() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::File location;

public:
    SettingsUnderlineButton removeButton;
};

class SettingsModal::VstScannedPluginRow final : public juce::Button, private ui::ThemeListener
{
public:
    VstScannedPluginRow(ui::ThemeSettings& theme, SettingsVstPluginListItem item);
    ~VstScannedPluginRow() override;

    std::function<void(juce::String, bool)> onEnabledChanged;

    const juce::String& identifier() const noexcept { return item.identifier; }
    bool isPluginEnabled() const noexcept { return item.enabled; }
    bool isQuarantined() const noexcept { return item.quarantined; }
    const juce::String& detailText() const noexcept { return item.detail; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    SettingsVstPluginListItem item;
};

} // namespace nolk::desktop
