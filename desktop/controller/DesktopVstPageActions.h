#pragma once

#include "desktop/pluginhost/ExternalPluginScanStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::desktop
{

class DesktopExternalPluginHost;
class DesktopFileChooserSlot;
class SettingsModal;

// What the settings dialog's VST page asks of the controller: a plug-in scan whose reports fill
// the page, the scan format, the scan locations (one added through a folder chooser) and the
// enabled state of each scanned plug-in. The host does the work; each action ends with the page
// refreshed from what the host then holds. Message thread only.
class DesktopVstPageActions
{
public:
    // Every entry must be set; host and dialog may return null.
    struct Ports
    {
        std::function<DesktopExternalPluginHost*()> host;
        std::function<SettingsModal*()> dialog;
        std::function<void()> refreshSettingsVstPlugins;
        std::function<void()> refreshSettingsVstScanPaths;
    };

    DesktopVstPageActions(DesktopFileChooserSlot& chooser, Ports ports);
    ~DesktopVstPageActions();

    DesktopVstPageActions(const DesktopVstPageActions&) = delete;
    DesktopVstPageActions& operator=(const DesktopVstPageActions&) = delete;

    // Installs the page's callbacks on the dialog.
    void wire(SettingsModal& dialog);

    void startPluginScan();
    void chooseScanFormat(const juce::String& modeId);
    void beginChooseVstScanPath();
    void removeScanLocation(const juce::File& folder);
    void setScannedPluginEnabled(const juce::String& identifier, bool enabled);

    // The page while a scan is being started: running, nothing found yet, SCAN disabled, the
    // list empty.
    static void showScanStarting(SettingsModal& dialog);
    // One report of the host: progress within 0..1, "READY" for an empty message, SCAN enabled
    // again once the scan is no longer active.
    static void showScanStatus(SettingsModal& dialog, const ExternalPluginScanStatus& status);

private:
    DesktopFileChooserSlot& chooser;
    Ports ports;
    // Reports and chooser results may arrive after the controller is gone; they hold this weakly.
    std::shared_ptr<DesktopVstPageActions*> self;
};

} // namespace nolk::desktop
