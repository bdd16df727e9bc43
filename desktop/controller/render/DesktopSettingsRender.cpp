/*
 * Runs one dialog render from request to final message. The message thread plans the jobs and
 * prepares each file's render, then a background worker renders and writes them, and its progress
 * and result are posted back as completions. An atomic flag admits one render at a time and is
 * cleared on each way out: a refused plan, a worker that won't start, or the finish step. Stopping
 * goes through a separate shared flag, which the worker polls.
 */
#include "desktop/controller/render/DesktopSettingsRender.h"

#include "audio/engine/OfflineRenderStop.h"
#include "desktop/controller/render/SettingsRenderedFileWriter.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// Lets a port be left empty: calling an empty std::function would throw.
template <typename Function, typename... Arguments>
void callIfSet(const Function& function, Arguments&&... arguments)
{
    if (function)
        function(std::forward<Arguments>(arguments)...);
}
} // namespace

DesktopSettingsRender::DesktopSettingsRender(DesktopBackgroundWorkers& workersToUse, Ports portsToUse)
    : workers(workersToUse), ports(std::move(portsToUse))
{
}

DesktopSettingsRender::~DesktopSettingsRender()
{
    cancelSettingsRender();
}

void DesktopSettingsRender::cancelSettingsRender()
{
    // Only sets a flag and returns at once; the job ends later, when it next polls. With no render
    // running this has no lasting effect, since each render installs a flag of its own.
    stopRequest->store(true);
}

void DesktopSettingsRender::showRenderError(const juce::String& message)
{
    callIfSet(ports.showError, message.isNotEmpty() ? message : juce::String("Render failed."));
}

void DesktopSettingsRender::renderSettingsProject(ui::SettingsRenderRequest request)
{
    // Test and set in one atomic step, so two requests can't both get past this point.
    if (renderInProgress.exchange(true))
        return;

    auto plan = ports.preparePlan ? ports.preparePlan(request) : SettingsRenderPlan {};
    if (! plan.ok)
    {
        // Without this reset every later request would return at the check above.
        renderInProgress.store(false);
        callIfSet(ports.runningChanged, false);
        showRenderError(plan.message);
        return;
    }

    std::vector<PreparedSettingsRenderFile> files;
    files.reserve(plan.jobs.size());
    // The renders are prepared here, before the worker starts, because prepareExport belongs to
    // the message thread.
    for (auto& job : plan.jobs)
        files.push_back({ .render = ports.prepareExport ? ports.prepareExport(job.request) : nullptr,
                          .fileStem = job.fileStem,
                          .label = job.label });

    // A fresh flag for each render; reusing one that an earlier cancel had set would stop this
    // render before its first file.
    stopRequest = std::make_shared<std::atomic<bool>>(false);
    callIfSet(ports.showProgress, std::max(1, static_cast<int>(files.size())), juce::String("Preparing render"));
    callIfSet(ports.runningChanged, true);

    // The job owns copies of all it needs, including the encoder factory, and uses "this" only
    // inside posted completions. It is mutable so that the file list can be moved out.
    auto work = [this, stop = stopRequest, request = std::move(request), reveal = plan.revealFolder,
                 output = plan.outputFolder, files = std::move(files),
                 makeEncoder = ports.makeEncoder](const DesktopWorkerToken& token) mutable {
        const auto stopRequested = [&token, stop] { return stop->load() || token.isCancelled(); };
        // The prepared renders take no arguments, so the stop test reaches them through this
        // scoped object, which has to live until all files are done.
        const audio::ScopedOfflineRenderStop offlineStop(stopRequested);
        const auto write = [&](const juce::File& rendered, const juce::File& target, juce::String& message) {
            return writeRenderedFile(rendered, target, request, message, stopRequested, makeEncoder);
        };
        // The posted calls run only while the controller, and so this object, lives.
        const auto progress = [this, &token](int done, int total, const juce::String& text) {
            // The text is captured by value because the caller's string may be gone when the
            // completion runs.
            token.postCompletion([this, done, total, text] { callIfSet(ports.updateProgress, done, total, text); });
        };
        auto result = renderSettingsProjectFiles(request, reveal, output, std::move(files), progress, stopRequested,
                                                 write);
        token.postCompletion([this, result = std::move(result)] { finishRenderSettingsProject(result); });
    };
    // If the worker refuses the job, no completion will come, so the finish step is called
    // directly to clear the flag and hide the card.
    if (! workers.start(DesktopBackgroundWorkers::Slot::renderExport, std::move(work)))
        finishRenderSettingsProject({ false, plan.revealFolder, "Render failed.", {}, {} });
}

// The running flag is cleared before any port is called, so a callback already sees the render as
// over. A stopped render takes the failure path too, which leaves the settings open.
void DesktopSettingsRender::finishRenderSettingsProject(const SettingsRenderExportResult& result)
{
    renderInProgress.store(false);
    callIfSet(ports.hideProgress);
    callIfSet(ports.runningChanged, false);
    if (! result.ok)
    {
        showRenderError(result.message);
        return;
    }
    callIfSet(ports.closeSettings);
    callIfSet(ports.showFinished, juce::String("Render finished"), renderFinishedText(result));
    if (result.folder.isDirectory())
        callIfSet(ports.revealFolder, result.folder);
}

// One file gives its full path, "Saved to /out/Song.wav"; three give "3 files saved in /out". A
// notice follows on a line of its own.
juce::String DesktopSettingsRender::renderFinishedText(const SettingsRenderExportResult& result)
{
    // A limited master is said on the same card, after where the files went.
    const auto notice = result.notice.isNotEmpty() ? "\n" + result.notice : juce::String();
    if (result.written.size() == 1)
        return "Saved to " + result.written.front().getFullPathName() + notice;
    return juce::String(static_cast<int>(result.written.size())) + " files saved in " + result.folder.getFullPathName()
           + notice;
}

} // namespace nolk::desktop
