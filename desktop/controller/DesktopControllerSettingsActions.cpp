// The controller's side of the VST page and of the stand-alone phone import panel.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

DesktopVstPageActions::Ports DesktopPlayerComponent::Impl::vstPageActionPorts()
{
    return { .host = [this] { return externalPluginHost(); },
             .dialog = [this]() -> SettingsModal* { return ui != nullptr ? ui->settingsModal.get() : nullptr; },
             .refreshSettingsVstPlugins = [this] { refreshSettingsVstPlugins(); },
             .refreshSettingsVstScanPaths = [this] { refreshSettingsVstScanPaths(); } };
}

void DesktopPlayerComponent::Impl::beginChooseVstScanPath()
{
    vstPageActions.beginChooseVstScanPath();
}

void DesktopPlayerComponent::Impl::handleStandalonePhoneProjectImported(const juce::File& package)
{
    refreshSettingsProjectList();
    // A load that fails (or waits on the unsaved-changes question) leaves the panel open with its
    // session, so the project can still be received or opened again.
    projectLifecycle->beginLoadProjectFromLocation(package, [this] {
        if (ui != nullptr)
            ui->importFromPhonePanel.close();
    });
}

} // namespace nolk::desktop
