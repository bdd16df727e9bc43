// The controller's render and export commands: RENDER and DESTINATION of the render dialog and
// the PROJECT page's EXPORT, wired to their collaborators.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "platform/DetachedProcessLauncher.h"
#include "project/ProjectLibraryPaths.h"

namespace nolk::desktop
{

// Fills in the ports one by one for the settings render. They capture this, so the controller must
// outlive the render object, and those that touch the dialog test for it, since it may be missing
// while a render runs.
DesktopSettingsRender::Ports DesktopPlayerComponent::Impl::settingsRenderPorts()
{
    DesktopSettingsRender::Ports ports;
    ports.preparePlan = [this](const ui::SettingsRenderRequest& request) {
        // Reads arrangement, loop range and sequencer state from the engine when a plan is asked
        // for, so the plan reflects the project at that moment. The values are matched to the
        // plan's fields by position.
        const auto& engine = *core->engine;
        return prepareSettingsRenderPlan(request, { engine.getSequencerArrangement(),
                                                    engine.getSequencerSongLoopStartTick(),
                                                    engine.getSequencerSongLoopLengthTicks(),
                                                    engine.saveSequencerStateJson(),
                                                    engine.externalPluginInsertProcessor(),
                                                    project::ProjectLibraryPaths::projectLibraryDirectory() });
    };
    ports.prepareExport = [this](const runtime::TimelineExportRenderRequest& request) {
        // The session is used here, during preparation. The returned function holds only the
        // finished job and can run without the controller. The job sits in a shared pointer
        // because a std::function must be copyable, and its copies then share one job.
        auto job = std::make_shared<runtime::TimelineExportRenderJob>(core->session.prepareTimelineExportRender(request));
        return std::function<runtime::TimelineExportRenderResult()>([job] { return job->render(); });
    };
    ports.showProgress = [this](int total, const juce::String& text) {
        if (ui != nullptr && ui->settingsModal != nullptr)
            ui->settingsModal->showRenderProgress(total, text);
    };
    ports.updateProgress = [this](int done, int total, const juce::String& text) {
        if (ui != nullptr && ui->settingsModal != nullptr)
            ui->settingsModal->renderProgress.setProgress(done, total, text);
    };
    ports.hideProgress = [this] {
        if (ui != nullptr && ui->settingsModal != nullptr)
            ui->settingsModal->renderProgress.finish();
    };
    ports.runningChanged = [this](bool running) {
        // The flag is stored before diagnostics and menu are notified, so both can see the new
        // state. Project actions come back only when no render runs and no project operation is in
        // progress: a render that ends during a save leaves them disabled.
        renderExportRunning = running;
        settingsRefreshers.setProjectActionsEnabled(!running && !core->session.isProjectOperationInProgress());
        publishDiagnosticsSessionState();
        if (onMenuStateChanged)
            onMenuStateChanged();
    };
    ports.closeSettings = [this] { settingsRefreshers.close(); };
    ports.revealFolder = [this](const juce::File& folder) {
        // A supplied revealFolder service takes precedence; the platform's file manager is used
        // only when there is none.
        if (services.revealFolder)
            services.revealFolder(folder);
        else
            platform::revealFolderInFileManager(folder.getFullPathName().toStdString());
    };
    ports.showError = [this](const juce::String& message) {
        showProblemOverlay("NOLK STUDIO", "Render failed", message);
    };
    // The file manager may show nothing (none runs, or it opens elsewhere): the card names the file.
    ports.showFinished = [this](const juce::String& heading, const juce::String& message) {
        showProblemOverlay("NOLK STUDIO", heading, message);
    };
    return ports;
}

// Creates the two collaborators before the callbacks that use them. The callbacks reach them
// through the members at call time, so running this again would make them use the new objects.
void DesktopPlayerComponent::Impl::wireRenderAndExportCommands()
{
    settingsRender = std::make_unique<DesktopSettingsRender>(workers, settingsRenderPorts());
    // Both folders are looked up once, here, and not again for each export.
    projectExport = std::make_unique<DesktopProjectExport>(
        core->session, fileChooserSlot,
        DesktopProjectExport::Ports {
            .beginSaveProject =
                [this](std::function<void()> onSaved) { projectLifecycle->beginSaveProject(std::move(onSaved)); },
            .finishProjectResult =
                [this](const project::ProjectOperationResult& result) { finishProjectResult(result); },
            .exportFolder = project::ProjectLibraryPaths::exportDirectory(),
            .libraryFolder = project::ProjectLibraryPaths::projectLibraryDirectory() });

    // The request is taken by value and moved on, so the caller's copy plays no further part.
    renderSettingsProject = [this](ui::SettingsRenderRequest request) {
        settingsRender->renderSettingsProject(std::move(request));
    };
    chooseRenderDestination = [this](std::function<void(juce::File, juce::String, juce::String)> chosen) {
        projectExport->chooseRenderDestination(std::move(chosen));
    };
    // With no dialog the PROJECT page's export stays unconnected, while the two callbacks above
    // are set regardless.
    if (ui != nullptr && ui->settingsModal != nullptr)
        ui->settingsModal->onExportProject = [this] { projectExport->beginExportProject(); };
}

} // namespace nolk::desktop
