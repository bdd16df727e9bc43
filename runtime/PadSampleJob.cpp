/*
 * Runs one destructive edit as three stages over a shared work object: render to a temporary file,
 * store it as an asset, hand the result back. Each stage reads what the earlier ones left, so
 * their order is fixed. Standard exceptions from the body become failed results, so the requester
 * still gets an answer. The work object owns the files until the stored one is handed over.
 */
#include "runtime/PadSampleJob.h"

#include "runtime/FileRemoval.h"
#include "runtime/StagedSessionJob.h"

#include <exception>
#include <utility>
#include <vector>

namespace nolk::runtime
{

namespace
{
// The state the three stages share. Whatever files it still holds when the job goes (a
// stop between stages, or a failed store) are deleted with it.
struct PadSampleJobWork
{
    PadSampleJobInput input;
    std::shared_ptr<PadSampleJobBody> body;
    PadSampleJobHandBack handBack;
    std::function<void(PadSampleJobHandBack)> post;
    PadSampleRenderOutcome rendered;
    PadSampleStoreOutcome stored;
    bool storedFileHandedOver { false };

    ~PadSampleJobWork()
    {
        deleteFileIfPresent(rendered.renderedFile);
        if (! storedFileHandedOver)
            deleteFileIfPresent(stored.storedFile);
    }

    bool needsStore() const
    {
        // A normalize that changed nothing needs no new asset; the other kinds are stored whenever
        // their render succeeded.
        return rendered.ok && (input.kind != PadSampleJobKind::normalize || rendered.changed);
    }

    void render()
    {
        try
        {
            rendered = body->render(input);
        }
        catch (const std::exception& e)
        {
            // Drops anything half set, so that only the exception's text is reported.
            rendered = {};
            rendered.message = e.what();
        }
    }

    void store()
    {
        if (! needsStore())
            return;

        try
        {
            stored = body->store(input, rendered);
        }
        catch (const std::exception& e)
        {
            stored = {};
            stored.message = e.what();
        }

        deleteFileIfPresent(rendered.renderedFile);
        // Cleared so that the destructor does not try to delete the same path again.
        rendered.renderedFile = juce::File();
    }

    void handBackResult()
    {
        if (! rendered.ok)
        {
            handBack.ok = false;
            handBack.message = rendered.message;
        }
        else if (! needsStore())
        {
            // Nothing was stored, yet this counts as success: the pad simply keeps its sample.
            handBack.ok = true;
            handBack.changed = false;
        }
        else if (! stored.ok)
        {
            handBack.ok = false;
            handBack.message = stored.message;
        }
        else
        {
            handBack.ok = true;
            handBack.changed = true;
            handBack.editedSource = stored.editedSource;
            // From here the project's source refers to the file, so the destructor must leave it
            // alone. On the other branches the flag stays false and a stored file is deleted.
            storedFileHandedOver = true;
        }

        // The hand-back is moved out, so this stage can run only once per job.
        if (post)
            post(std::move(handBack));
    }
};
} // namespace

juce::String padSampleJobName(PadSampleJobKind kind)
{
    switch (kind)
    {
        case PadSampleJobKind::truncate: return "Sample truncate";
        case PadSampleJobKind::normalize: return "Sample normalize";
        case PadSampleJobKind::remove: return "Sample remove";
        case PadSampleJobKind::resample: return "Sample resample";
        case PadSampleJobKind::stretch: return "Sample stretch";
    }
    return "Sample edit";
}

std::unique_ptr<juce::ThreadPoolJob> makePadSampleJob(PadSampleJobInput input, std::shared_ptr<PadSampleJobBody> body,
                                                      PadSampleJobHandBack handBack,
                                                      std::function<void(PadSampleJobHandBack)> post)
{
    // Read before input is moved into the work object.
    const auto name = padSampleJobName(input.kind);
    auto work = std::make_shared<PadSampleJobWork>();
    work->input = std::move(input);
    work->body = std::move(body);
    work->handBack = std::move(handBack);
    work->post = std::move(post);

    return makeStagedSessionJob(name, std::move(work),
                                { &PadSampleJobWork::render, &PadSampleJobWork::store, &PadSampleJobWork::handBackResult });
}

} // namespace nolk::runtime
