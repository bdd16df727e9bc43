#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::runtime
{

// A background job of the session split into stages. Before each stage it checks whether it
// was asked to stop, so a drained pool never has to kill the thread mid-write: the job ends
// after the stage it is in.
class StagedSessionJob : public juce::ThreadPoolJob
{
public:
    using Stage = std::function<void()>;

    StagedSessionJob(const juce::String& name, std::vector<Stage> stagesToRun);

    JobStatus runJob() override;

    // Stages that ran to their end so far; read after the job has returned.
    int completedStageCount() const noexcept { return completedStages.load(); }

private:
    std::vector<Stage> stages;
    std::atomic<int> completedStages { 0 };
};

} // namespace nolk::runtime
