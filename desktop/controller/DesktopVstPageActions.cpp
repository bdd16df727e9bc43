/*
 * Connects the settings dialog's VST controls to the plug-in host. The dialog's callbacks lead to
 * one action each, which asks the ports for the host and the dialog at the time of the call, as
 * either may be absent. Scan reports and the chosen folder arrive later, so those lambdas reach
 * this object only through a weak reference. Once the host has been changed, the page is refreshed
 * from the host or through the refresh ports, not from the values the user entered.
 */
#include "desktop/controller/DesktopVstPageActions.h"

#include "desktop/controller/DesktopFileChooserSlot.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/settings/SettingsModal.h"

namespace nolk::desktop
{

// The shared pointer owns only a pointer to this object, not the object. When the object is
// destroyed the weak references expire, so a successful lock means that it still exists.
DesktopVstPageActions::DesktopVstPageActions(DesktopFileChooserSlot& chooserSlot, Ports portsToUse)
    : chooser(chooserSlot), ports(std::move(portsToUse)), self(std::make_shared<DesktopVstPageActions*>(this))
{
}

DesktopVstPageActions::~DesktopVstPageActions() = default;

// These callbacks capture a bare this, so the dialog must not call them once this object is gone.
void DesktopVstPageActions::wire(SettingsModal& dialog)
{
    dialog.onScanRequested = [this] { startPluginScan(); };
    dialog.onScanFormatChosen = [this](juce::String modeId) { chooseScanFormat(modeId); };
    dialog.onAddScanLocationRequested = [this] { beginChooseVstScanPath(); };
    dialog.onRemoveScanLocation = [this](juce::File folder) { removeScanLocation(folder); };
    dialog.onScannedPluginEnabledChanged = [this](juce::String identifier, bool enabled) {
        setScannedPluginEnabled(identifier, enabled);
    };
}

void DesktopVstPageActions::showScanStarting(SettingsModal& dialog)
{
    dialog.vstScanRunning = true;
    dialog.vstScanProgress = 0.0f;
    dialog.vstScanFoundCount = 0;
    dialog.vstScanStatusText = "STARTING PLUGIN SCAN";
    dialog.scanButton.setEnabled(false);
    dialog.setVstScannedPlugins({});
    dialog.repaint();
}

void DesktopVstPageActions::showScanStatus(SettingsModal& dialog, const ExternalPluginScanStatus& status)
{
    dialog.vstScanRunning = status.active;
    dialog.vstScanProgress = juce::jlimit(0.0f, 1.0f, status.progress);
    dialog.vstScanFoundCount = status.knownCount;
    dialog.vstScanStatusText = status.message.isEmpty() ? juce::String("READY") : status.message;
    dialog.scanButton.setEnabled(!status.active);
    dialog.repaint();
}

void DesktopVstPageActions::startPluginScan()
{
    auto* host = ports.host();
    auto* dialog = ports.dialog();
    if (host == nullptr)
        return;
    // Shown before the host is asked to scan, so that the first report overwrites the starting
    // state and not the other way round.
    if (dialog != nullptr)
        showScanStarting(*dialog);
    // The SafePointer turns null if the dialog is deleted during the scan, and is null from the
    // start if there was none. The scan runs on either way, and its reports then skip the display.
    host->scanKnownPluginsAsync([shownOn = juce::Component::SafePointer<SettingsModal>(dialog),
                                 owner = std::weak_ptr<DesktopVstPageActions*>(self)](ExternalPluginScanStatus status) {
        if (auto* shown = shownOn.getComponent())
            showScanStatus(*shown, status);
        // Reports of a running scan only move the progress display. The list, emptied at the
        // start, is refreshed by a report that is no longer active.
        if (status.active)
            return;
        if (const auto alive = owner.lock())
            (*alive)->ports.refreshSettingsVstPlugins();
    });
}

void DesktopVstPageActions::chooseScanFormat(const juce::String& modeId)
{
    auto* host = ports.host();
    if (host == nullptr)
        return;
    host->setScanFormatModeId(modeId);
    // The mode is read back from the host, so the page shows what the host holds whatever id was
    // passed in.
    if (auto* dialog = ports.dialog())
        dialog->setVstScanFormatMode(host->scanFormatModeId());
}

void DesktopVstPageActions::beginChooseVstScanPath()
{
    auto* host = ports.host();
    if (host == nullptr)
        return;
    const auto folders = host->customScanPaths();
    DesktopFileChooserRequest request;
    request.title = "Choose VST scan location";
    // The chooser opens at the last custom folder in the host's list, or at the home directory
    // when the list is empty and back() would be undefined.
    request.initialLocation = folders.empty() ? juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                              : folders.back();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    chooser.launch(request, [owner = std::weak_ptr<DesktopVstPageActions*>(self)](juce::File chosen) {
        const auto alive = owner.lock();
        // Anything but an existing directory is dropped, and so is a choice made after this object
        // is gone.
        if (alive == nullptr || !chosen.isDirectory())
            return;
        auto& actions = **alive;
        // The host is looked up again, because the one seen before the chooser opened may no
        // longer be there.
        if (auto* currentHost = actions.ports.host())
        {
            currentHost->addCustomScanPath(chosen);
            actions.ports.refreshSettingsVstScanPaths();
        }
    });
}

void DesktopVstPageActions::removeScanLocation(const juce::File& folder)
{
    if (auto* host = ports.host())
        host->removeCustomScanPath(folder);
    // Runs without a host too, so the refresh port is also called when nothing was removed.
    ports.refreshSettingsVstScanPaths();
}

void DesktopVstPageActions::setScannedPluginEnabled(const juce::String& identifier, bool enabled)
{
    if (auto* host = ports.host())
        host->setScannedPluginEnabled(identifier, enabled);
    ports.refreshSettingsVstPlugins();
}

} // namespace nolk::desktop
