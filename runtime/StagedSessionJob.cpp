#include "runtime/StagedSessionJob.h"

#include <utility>

namespace nolk::runtime
{

StagedSessionJob::StagedSessionJob(const juce::String& name, std::vector<Stage> stagesToRun)
    : juce::ThreadPoolJob(name), stages(std::move(stagesToRun))
{
}

juce::ThreadPoolJob::JobStatus StagedSessionJob::runJob()
{
    for (auto& stage : stages)
    {
        if (shouldExit())
            break;

        if (stage)
            stage();

        ++completedStages;
    }

    // What the stages hold (and clean up when they go) is released here, on this thread, before
    // the pool counts the job as finished: the pool deletes a finished job only after a drain
    // waiting for it may already have returned.
    stages.clear();
    return jobHasFinished;
}

} // namespace nolk::runtime
