#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <memory>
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

// A staged job whose stages are member functions of one shared piece of work. The work, and
// what it holds, goes when the job lets go of its stages.
template <typename Work>
std::unique_ptr<StagedSessionJob> makeStagedSessionJob(const juce::String& name, std::shared_ptr<Work> work,
                                                       std::initializer_list<void (Work::*)()> stages)
{
    std::vector<StagedSessionJob::Stage> bound;
    for (const auto stage : stages)
        bound.push_back([work, stage] { ((*work).*stage)(); });
    return std::make_unique<StagedSessionJob>(name, std::move(bound));
}

} // namespace nolk::runtime
