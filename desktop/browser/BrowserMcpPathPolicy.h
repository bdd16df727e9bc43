#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// Which files and folders an agent may name to the BROWSER page. An agent's path is outside
// input: with links resolved, it must lie inside the user's home folder or one of the folders
// the user assigned to a slot, and no component below that folder may be hidden. Everything
// else on the machine (system folders, dot folders with keys, a link out of the home folder)
// is answered as if it did not exist.
class BrowserMcpPathPolicy
{
public:
    BrowserMcpPathPolicy(juce::File homeFolder, std::vector<juce::File> slotFolders);

    bool allows(const juce::File& file) const;

private:
    std::vector<juce::String> resolvedRoots;
};

} // namespace nolk::desktop
