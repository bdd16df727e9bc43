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

    return jobHasFinished;
}

} // namespace nolk::runtime
