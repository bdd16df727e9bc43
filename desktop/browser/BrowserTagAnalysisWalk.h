#pragma once

#include "desktop/browser/DesktopBrowserConfiguration.h"

#include <functional>
#include <optional>
#include <vector>

namespace nolk::desktop
{

// The tag analysis's walk over a folder tree: every audio file below the folder, its tags
// inferred from its name. Symbolic links are followed but never into a folder the walk is
// already inside, the stop request is looked at before every entry, and the walk ends after a
// budget of files, so a link cycle or a huge tree cannot keep a closing page waiting.
struct BrowserTagAnalysisWalk
{
    static constexpr int defaultFileBudget = 50000;

    // The files with at least one inferred tag, in listing order; nothing when stopped.
    static std::optional<std::vector<DesktopBrowserAudioTagAssignment>>
    analyseFolder(const juce::File& folder, const std::vector<juce::String>& labels,
                  const std::function<bool()>& shouldStop, int fileBudget = defaultFileBudget);
};

} // namespace nolk::desktop
