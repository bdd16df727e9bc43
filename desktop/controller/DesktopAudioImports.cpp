/*
 * Carries one audio import from the request to the commit. start() creates the job and opens the
 * card, launch() gets it onto the import worker, work() renders if asked and prepares the files
 * there, and finish() commits or discards the result on the message thread. Both threads share the
 * job, whose atomic flag carries a cancel to the worker, and calls posted back check a weak
 * liveness token before they touch this object.
 */
#include "desktop/controller/DesktopAudioImports.h"

#include "audio/engine/OfflineRenderStop.h"
#include "runtime/ProjectSession.h"

#include <cmath>

namespace nolk::desktop
{

struct DesktopAudioImports::Running
{
    Running(std::uint64_t numberToUse, runtime::BackgroundAudioImport importToRun,
            runtime::AudioImportPreparation preparationToUse)
        : number(numberToUse), import(std::move(importToRun)), preparation(std::move(preparationToUse))
    {
    }

    // showProgress() compares it with the current import's number.
    const std::uint64_t number;
    runtime::BackgroundAudioImport import;
    // Holds the session's saves back until the job is over.
    runtime::AudioImportPreparation preparation;
    // cancel() sets it while the worker polls it, hence the atomic.
    std::atomic<bool> cancelled { false };
};

// What the worker hands to finish(). An empty message with cancelled false means success; a
// message or a cancel means that everything in prepared is dropped.
struct DesktopAudioImports::Outcome
{
    std::vector<audio::PreparedAudioAsset> prepared;
    juce::File rendered; // the render's file, deleted once the import is over
    juce::String renderedName;
    juce::String message;
    bool cancelled = false;
};

namespace
{
// Reports a fraction at most once per percent, so the message thread gets a hundred posts for
// a whole import, however long.
class ImportProgressReporter
{
public:
    explicit ImportProgressReporter(std::function<void(double, const juce::String&)> postToUse)
        : post(std::move(postToUse))
    {
    }

    void report(double fraction, const juce::String& message = {})
    {
        // A fraction of 0.237 gives 23, and 0.239 right after it gives 23 again and is dropped. A
        // call with a message gets through even at the same percent.
        const auto percent = static_cast<int>(std::floor(fraction * 100.0));
        if (percent == lastPercent && message.isEmpty())
            return;
        lastPercent = percent;
        post(fraction, message);
    }

private:
    std::function<void(double, const juce::String&)> post;
    // No fraction from 0 up gives this value, so the first report is posted.
    int lastPercent = -2;
};
} // namespace

DesktopAudioImports::DesktopAudioImports(Ports portsToUse)
    : ports(std::move(portsToUse)), progressCard(ports.theme, {}, {})
{
    progressCard.onCancel = [this] { cancel(); };
}

// Raises the flag without waiting for the worker.
DesktopAudioImports::~DesktopAudioImports()
{
    cancel();
}

// running stays set until finish(), so start() goes on refusing new imports until the cancelled
// one has been handed back. Without an import this does nothing.
void DesktopAudioImports::cancel()
{
    if (running != nullptr)
        running->cancelled.store(true);
}

bool DesktopAudioImports::start(runtime::BackgroundAudioImport import)
{
    if (running != nullptr)
    {
        if (ports.showImportError)
            ports.showImportError("Another audio import is still running. Wait for it to finish or cancel it.");
        return false;
    }
    // An import needs a commit and either files or a render that makes one; otherwise it is
    // refused without a message.
    if ((import.files.empty() && !import.render) || !import.commit)
        return false;

    running = std::make_shared<Running>(++importNumber, std::move(import), ports.session.prepareAudioImport());
    const auto label = running->import.label.isNotEmpty() ? running->import.label : juce::String("audio");
    if (ports.placeCard)
        ports.placeCard(progressCard);
    // The card must open before launch(), which calls finish() directly when the worker refuses
    // the job, and finish() hides the card.
    progressCard.open(cardTitle, (running->import.render ? "Rendering " : "Importing ") + label + "...",
                      "Cancelling import...");
    // The result is true even if the worker refuses the job: that failure reaches the user through
    // finish().
    launch(running);
    return true;
}

void DesktopAudioImports::launch(std::shared_ptr<Running> job)
{
    if (ports.workers.start(DesktopBackgroundWorkers::Slot::audioImport, work(job)))
        return;
    // The previous import has handed its result back but its thread is still ending: a moment
    // later the worker is free. Asked again a few milliseconds on, not in a loop of messages.
    if (ports.workers.isRunning(DesktopBackgroundWorkers::Slot::audioImport))
    {
        // By the time the delay ends this object may be gone or the job no longer the current one,
        // so both are checked before trying again.
        juce::Timer::callAfterDelay(5, [weakAlive = std::weak_ptr<const bool>(alive), this, job] {
            if (weakAlive.lock() != nullptr && running == job)
                launch(job);
        });
        return;
    }
    // A refusal ends like any failed import, so finish() clears running, hides the card and shows
    // the message.
    Outcome refused;
    refused.message = "The audio import could not be started.";
    finish(std::move(job), std::move(refused));
}

DesktopBackgroundWorkers::Job DesktopAudioImports::work(std::shared_ptr<Running> job)
{
    const std::weak_ptr<const bool> weakAlive = alive;
    return [job, weakAlive, this](const DesktopWorkerToken& token) mutable {
        const auto* state = job.get(); // lives on in the completion the job is moved into
        // There are two ways to stop: the workers shutting down, seen through the token, and a
        // cancel of this import, seen through the job.
        const auto stopRequested = [&token, state] { return token.isCancelled() || state->cancelled.load(); };
        const audio::ScopedOfflineRenderStop offlineStop(stopRequested);
        // Every call posted here runs on the message thread only while this object lives.
        ImportProgressReporter reporter([&token, weakAlive, this, number = job->number](double fraction,
                                                                                         const juce::String& text) {
            token.postCompletion([weakAlive, this, number, fraction, text] {
                if (weakAlive.lock() != nullptr)
                    showProgress(number, fraction, text);
            });
        });

        Outcome outcome;
        auto files = job->import.files;
        const auto name = job->import.label;
        if (job->import.render)
        {
            const auto render = job->import.render();
            outcome.rendered = render.file;
            outcome.renderedName = render.displayName;
            // A stop request during the render counts even when the render itself succeeded. The
            // message is filled in for a cancel too, but finish() looks at cancelled first and
            // does not show it.
            if (!render.ok || stopRequested())
            {
                outcome.cancelled = stopRequested();
                outcome.message = render.message.isNotEmpty() ? render.message : juce::String("Render failed.");
            }
            // The render's file replaces whatever files held. After a failed render the loop below
            // does not start, because message is set.
            files = { render.file };
            reporter.report(0.0, "Importing " + name + "...");
        }

        for (std::size_t index = 0; index < files.size() && outcome.message.isEmpty() && !outcome.cancelled; ++index)
        {
            const auto count = static_cast<double>(files.size());
            auto prepared = job->preparation.run(files[index], [&](double fraction) {
                // Each file gets an equal share of the bar: halfway through the second of four
                // files, (1 + 0.5) / 4 gives 0.375, shown as 37 percent. The false returned after
                // a stop request is how a cancel reaches the preparation.
                reporter.report((static_cast<double>(index) + fraction) / count);
                return !stopRequested();
            });
            if (!prepared.succeeded)
            {
                // Files prepared before this one stay in the outcome for finish() to discard, so
                // one failure drops the whole import. The file name is added only when there are
                // several files to tell apart.
                outcome.cancelled = prepared.cancelled || stopRequested();
                outcome.message = files.size() < 2 ? prepared.errorMessage
                                                   : prepared.errorMessage + " (" + files[index].getFileName() + ")";
                break;
            }
            outcome.prepared.push_back(std::move(prepared));
        }

        // The job travels on to the completion, so that nothing here holds the saves back.
        token.postCompletion([weakAlive, this, job = std::move(job), outcome = std::move(outcome)]() mutable {
            // With this object gone there is no commit to take the prepared files, so they are
            // discarded here.
            if (weakAlive.lock() != nullptr)
                finish(std::move(job), std::move(outcome));
            else
                for (const auto& prepared : outcome.prepared)
                    prepared.discard();
        });
    };
}

void DesktopAudioImports::showProgress(std::uint64_t number, double fraction, const juce::String& message)
{
    // A post that carries another import's number, or that arrives after finish(), changes
    // nothing.
    if (running != nullptr && running->number == number)
        progressCard.setProgress(fraction, message);
}

void DesktopAudioImports::finish(std::shared_ptr<Running> job, Outcome outcome)
{
    // Cleared first, so isImporting() is already false while the commit and the error report run.
    if (running == job)
        running.reset();
    progressCard.hideOverlay();

    const auto dropEverything = [&outcome] {
        for (const auto& prepared : outcome.prepared)
            prepared.discard();
        outcome.prepared.clear();
    };
    // The order of the cases matters. A cancel wins over any message and stays silent, and the
    // job's flag is read again because CANCEL may come after the worker was done. The project
    // check stands directly before the commit, so files prepared for one project do not enter
    // another. Text returned by the commit is shown as an error.
    juce::String problem;
    if (outcome.cancelled || job->cancelled.load())
        dropEverything();
    else if (outcome.message.isNotEmpty())
    {
        dropEverything();
        problem = outcome.message;
    }
    else if (!ports.session.isCurrentProjectFor(job->preparation))
    {
        dropEverything();
        problem = "Another project was opened during the import, so nothing was imported.";
    }
    else
        problem = job->import.commit(std::move(outcome.prepared), outcome.renderedName);

    // Deleted after the commit, whether or not anything was imported. A default File means there
    // was no render.
    if (outcome.rendered != juce::File())
        outcome.rendered.deleteFile();
    // Drops the hold on the job before the error is shown, so the saves need not wait for that
    // call to return.
    job.reset(); // the saves may go on
    if (problem.isNotEmpty() && ports.showImportError)
        ports.showImportError(problem);
}

} // namespace nolk::desktop
