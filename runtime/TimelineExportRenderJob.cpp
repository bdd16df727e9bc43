/*
 * Carries one prepared offline render from its setup to its result. The job holds either a run or,
 * when refused, a null run with the reason; rendering uses the run up, so a job renders at most
 * once.
 */
#include "runtime/TimelineExportRenderJob.h"

#include "audio/engine/OfflineArrangementRun.h"
#include "audio/engine/OfflineRenderer.h"

namespace nolk::runtime
{

namespace
{
constexpr const char* renderFailed = "Could not write the render file.";
}

TimelineExportRenderJob TimelineExportRenderJob::refused(juce::String message)
{
    TimelineExportRenderJob job(nullptr);
    job.refusal = std::move(message);
    return job;
}

TimelineExportRenderJob::TimelineExportRenderJob(std::unique_ptr<audio::OfflineArrangementRun> runToRender)
    : run(std::move(runToRender))
{
}

// These are defaulted here and not in the header, where the run is only forward declared:
// unique_ptr needs the complete type to delete it.
TimelineExportRenderJob::~TimelineExportRenderJob() = default;
TimelineExportRenderJob::TimelineExportRenderJob(TimelineExportRenderJob&&) noexcept = default;
TimelineExportRenderJob& TimelineExportRenderJob::operator=(TimelineExportRenderJob&&) noexcept = default;

// Has no effect on a refused job or after render().
void TimelineExportRenderJob::setMaximumFrames(std::int64_t frames)
{
    if (run != nullptr)
        run->maximumFrames = frames;
}

TimelineExportRenderResult TimelineExportRenderJob::render()
{
    TimelineExportRenderResult result;
    if (run == nullptr)
    {
        // A second call ends here too, and having no refusal text it answers with the general
        // message.
        result.message = refusal.isNotEmpty() ? refusal : juce::String(renderFailed);
        return result;
    }

    const auto outcome = audio::OfflineRenderer().renderArrangement(*run);
    run.reset(); // its copies, routing and plug-in host go now
    result.ok = outcome.ok;
    result.file = outcome.file;
    result.message = juce::String::fromUTF8(outcome.message.c_str());
    result.peak = outcome.peak;
    result.writtenPeak = outcome.writtenPeak;
    result.limitedSamples = outcome.limitedSamples;
    return result;
}

} // namespace nolk::runtime
