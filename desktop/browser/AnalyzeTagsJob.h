#pragma once

#include "desktop/browser/DesktopBrowserConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace nolk::desktop
{

class DesktopBrowserWorkspace;

// "Browser analyze tags": walks a folder tree on the page's pool thread and hands the tags it
// inferred to the page on the message thread, once. Nothing reaches a page that is gone or
// closing (its alive flag cleared); a stop request ends the walk without a result.
class AnalyzeTagsJob final : public juce::ThreadPoolJob
{
public:
    AnalyzeTagsJob(DesktopBrowserWorkspace& page, juce::File folder, std::vector<juce::String> labels,
                   std::weak_ptr<std::atomic<bool>> alive, int fileBudget);

    JobStatus runJob() override;

private:
    juce::Component::SafePointer<DesktopBrowserWorkspace> page;
    juce::File folder;
    std::vector<juce::String> labels;
    std::weak_ptr<std::atomic<bool>> alive;
    int fileBudget;
};

} // namespace nolk::desktop
