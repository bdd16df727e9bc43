/*
 * Builds a background job out of three stages that work on one shared object: render a temporary
 * file, import it into the staging root's store, then hand the outcome back. No stage returns a
 * status. A failure is left in that stage's result, where the next stage finds it, so a job that
 * isn't stopped still reaches the last stage and reports the error. Exceptions derived from
 * std::exception are turned into such failed results.
 */
#include "runtime/TimelineAudioStretchJob.h"

#include "audio/samples/AudioAssetImporter.h"
#include "audio/samples/edit/AudioSampleCropRenderer.h"
#include "project/ProjectAssetStore.h"
#include "runtime/FileRemoval.h"
#include "runtime/StagedSessionJob.h"

#include <exception>
#include <utility>
#include <vector>

namespace nolk::runtime
{

namespace
{
// The state the three stages share; whatever files it still holds when the job goes (a stop
// between stages, or a failed import) are deleted with it.
struct TimelineAudioStretchWork
{
    TimelineAudioStretchJobInput input;
    std::shared_ptr<TimelineAudioStretchJobBody> body;
    TimelineAudioStretchHandBack handBack;
    std::function<void(TimelineAudioStretchHandBack)> post;
    audio::AudioSampleCropRenderResult rendered;
    audio::AudioAssetImportResult imported;
    // Set only by the last stage on success. From then on the stored file belongs to the receiver
    // of the hand-back, and the destructor must leave it alone.
    bool importedFileHandedOver { false };

    ~TimelineAudioStretchWork()
    {
        deleteFileIfPresent(rendered.file);
        if (! importedFileHandedOver)
            deleteFileIfPresent(imported.storedFile);
    }

    void render()
    {
        try
        {
            rendered = body->render(input);
        }
        catch (const std::exception& e)
        {
            // The text has to travel inside the result, because handBackResult() reads nothing but
            // the two results.
            rendered = {};
            rendered.errorMessage = e.what();
        }
    }

    void import()
    {
        // After a failed render imported keeps its initial state; handBackResult() tests the
        // render first, so the render's message is the one reported.
        if (! rendered.succeeded)
            return;

        try
        {
            imported = body->import(rendered.file, project::ProjectAssetStore(input.stagingRoot, juce::File()));
        }
        catch (const std::exception& e)
        {
            imported = {};
            imported.errorMessage = e.what();
        }

        // The temporary file has served its purpose whether the import worked or not. Clearing the
        // path keeps the destructor from deleting at that path again.
        deleteFileIfPresent(rendered.file);
        rendered.file = juce::File();
    }

    void handBackResult()
    {
        if (! rendered.succeeded)
        {
            handBack.error = rendered.errorMessage;
        }
        else if (! imported.succeeded)
        {
            // An import may fail without a text; the sentence for the job's kind then keeps the
            // error from being empty.
            handBack.error = imported.errorMessage.isNotEmpty() ? imported.errorMessage
                                                                : timelineAudioStretchStoreFailure(input.kind);
        }
        else
        {
            handBack.succeeded = true;
            handBack.newSource = imported.sampleSource;
            handBack.newSource.asset.displayName = input.displayName;
            // Has to be set before the post: the receiver may already be using the file when this
            // object is destroyed.
            importedFileHandedOver = true;
        }

        if (post)
            post(std::move(handBack));
    }
};
} // namespace

audio::AudioSampleCropRenderResult RenderingTimelineAudioStretchJobBody::render(const TimelineAudioStretchJobInput& input)
{
    const audio::AudioSampleCropRenderer renderer;
    // For a bend targetSamples is the new length of the head alone. With start 0, bend 1000, end
    // 4000 and target 1500, the 1000 head samples become 1500 and the 3000 behind them stay, 4500
    // in all; a stretch would bring all 4000 to 1500.
    if (input.kind == TimelineAudioStretchKind::bend)
        return renderer.renderTimelineBendCopy(input.sourceFile, input.sourceStartSample, input.bendSample,
                                               input.sourceEndSample, input.targetSamples);
    return renderer.renderTimeStretchedCopy(input.sourceFile, input.sourceStartSample, input.sourceEndSample,
                                            input.targetSamples);
}

audio::AudioAssetImportResult RenderingTimelineAudioStretchJobBody::import(const juce::File& rendered,
                                                                           const project::ProjectAssetStore& store)
{
    // The render is already in its final form: stored as it is.
    return audio::AudioAssetImporter().import(rendered, store, audio::AudioAssetImportOptions {});
}

juce::String timelineAudioStretchJobName(TimelineAudioStretchKind kind)
{
    return kind == TimelineAudioStretchKind::bend ? "Timeline audio bend" : "Timeline audio stretch";
}

juce::String timelineAudioStretchStoreFailure(TimelineAudioStretchKind kind)
{
    return kind == TimelineAudioStretchKind::bend ? "Could not store the bent sample."
                                                  : "Could not store the stretched sample.";
}

std::unique_ptr<juce::ThreadPoolJob> makeTimelineAudioStretchJob(TimelineAudioStretchJobInput input,
                                                                 std::shared_ptr<TimelineAudioStretchJobBody> body,
                                                                 TimelineAudioStretchHandBack handBack,
                                                                 std::function<void(TimelineAudioStretchHandBack)> post)
{
    const auto name = timelineAudioStretchJobName(input.kind);
    auto work = std::make_shared<TimelineAudioStretchWork>();
    work->input = std::move(input);
    work->body = std::move(body);
    work->handBack = std::move(handBack);
    work->post = std::move(post);

    // The stages run in the order listed. The job receives the only reference to the work, so
    // leftover files are deleted when the job lets go of it.
    return makeStagedSessionJob(name, std::move(work),
                                { &TimelineAudioStretchWork::render, &TimelineAudioStretchWork::import,
                                  &TimelineAudioStretchWork::handBackResult });
}

} // namespace nolk::runtime
