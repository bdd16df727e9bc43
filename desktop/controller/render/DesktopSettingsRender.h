#pragma once

// RENDER of the render dialog: the plan on the message thread, the files on the controller's
// render worker, its progress on the dialog's card, then the folder shown or the reason. One
// render at a time; a second RENDER while one runs changes nothing.
#include "audio/samples/Mp3FileWriter.h"
#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/render/SettingsRenderFiles.h"
#include "desktop/controller/render/SettingsRenderPlan.h"

#include <atomic>
#include <functional>
#include <memory>

namespace nolk::desktop
{

class DesktopSettingsRender
{
public:
    struct Ports
    {
        std::function<SettingsRenderPlan(const ui::SettingsRenderRequest&)> preparePlan;
        // Message thread: a job's offline render made ready with copies of what it reads.
        std::function<std::function<runtime::TimelineExportRenderResult()>(const runtime::TimelineExportRenderRequest&)>
            prepareExport;
        // The dialog's progress card: opened, updated, hidden.
        std::function<void(int total, const juce::String& text)> showProgress;
        std::function<void(int done, int total, const juce::String& text)> updateProgress;
        std::function<void()> hideProgress;
        // The controller's flag, the dialog's project actions and the diagnostics state.
        std::function<void(bool running)> runningChanged;
        std::function<void()> closeSettings;
        std::function<void(const juce::File& folder)> revealFolder;
        // Under "Render failed".
        std::function<void(const juce::String& message)> showError;
        // After a render that succeeded: the notice of its result, such as a limited master.
        std::function<void(const juce::String& notice)> showNotice;
        audio::Mp3EncoderFactory makeEncoder = audio::makeLameMp3Encoder;
    };

    DesktopSettingsRender(DesktopBackgroundWorkers& workers, Ports ports);
    // Asks a running render to stop; the workers wait for it (bounded) when they stop.
    ~DesktopSettingsRender();

    DesktopSettingsRender(const DesktopSettingsRender&) = delete;
    DesktopSettingsRender& operator=(const DesktopSettingsRender&) = delete;

    void renderSettingsProject(ui::SettingsRenderRequest request);
    // The running render stops between files, blocks of the offline render and encoder blocks;
    // the file being written is deleted and the stop is reported as a failure.
    void cancelSettingsRender();
    bool isRendering() const noexcept { return renderInProgress.load(); }

private:
    void finishRenderSettingsProject(const SettingsRenderExportResult& result);
    void showRenderError(const juce::String& message);

    DesktopBackgroundWorkers& workers;
    Ports ports;
    std::atomic<bool> renderInProgress { false };
    // Shared with the running job, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> stopRequest = std::make_shared<std::atomic<bool>>(false);
};

} // namespace nolk::desktop
