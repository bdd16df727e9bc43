/*
 * Runs a tag analysis of a folder on a pool thread and delivers the result on the message thread.
 * The walk polls shouldExit, so a stop request from the pool can end it early. A finished result
 * is moved into an asynchronous call, which checks that the page still exists before applying it.
 */
#include "desktop/browser/AnalyzeTagsJob.h"

#include "desktop/browser/BrowserTagAnalysisWalk.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include <utility>

namespace nolk::desktop
{

AnalyzeTagsJob::AnalyzeTagsJob(DesktopBrowserWorkspace& target, juce::File folderToWalk,
                               std::vector<juce::String> labelsToFind, std::weak_ptr<std::atomic<bool>> aliveFlag,
                               int budget)
    : juce::ThreadPoolJob("Browser analyze tags"),
      page(&target),
      folder(std::move(folderToWalk)),
      labels(std::move(labelsToFind)),
      alive(std::move(aliveFlag)),
      fileBudget(budget)
{
}

juce::ThreadPoolJob::JobStatus AnalyzeTagsJob::runJob()
{
    auto results = BrowserTagAnalysisWalk::analyseFolder(folder, labels, [this] { return shouldExit(); }, fileBudget);
    if (!results.has_value())
        return jobHasFinished;
    // The lambda owns copies of the page pointer and the flag, because the job may be deleted
    // before the call runs. Page and flag are checked inside it, on the message thread, since the
    // page can go away while the call is queued.
    juce::MessageManager::callAsync([target = page, aliveFlag = alive, found = std::move(*results)]() mutable {
        const auto flag = aliveFlag.lock();
        if (flag == nullptr || !flag->load() || target == nullptr)
            return;
        target->applyAnalyzedTags(std::move(found));
    });
    return jobHasFinished;
}

} // namespace nolk::desktop
