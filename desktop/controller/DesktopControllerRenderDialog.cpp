// The controller's side of the render dialog: the source model of the live project and the
// opening from the menu and the shortcut.
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/controller/DesktopRenderSourceModel.h"

#include "project/ProjectLibraryPaths.h"

namespace nolk::desktop
{

ui::SettingsRenderSourceModel DesktopPlayerComponent::Impl::buildSettingsRenderSourceModel() const
{
    const auto& engine = *core->engine;
    return buildRenderSourceModel(core->session.getProject(), engine.getSequencerArrangement(),
                                  engine.getSequencerSongLoopEnabled(),
                                  juce::String(core->session.getCurrentProjectDisplayName()),
                                  project::ProjectLibraryPaths::projectLibraryDirectory());
}

void DesktopPlayerComponent::Impl::openRenderModal()
{
    if (core->session.isProjectOperationInProgress() || renderExportRunning)
        return;
    if (ui == nullptr || ui->settingsModal == nullptr)
        return;
    openSettingsModal();
    ui->settingsModal->openRender(buildSettingsRenderSourceModel());
}

} // namespace nolk::desktop
