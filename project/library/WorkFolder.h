#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace nolk::project
{

// A private folder under the project operations folder, named by makeTemporaryChild, in
// which one import or inspection builds its package. The package folder inside it is made
// with the usual mode so that it can move into the library as it is, while the private
// folder around it keeps other users out during the work. Everything goes when this does.
class WorkFolder
{
public:
    // Null when the operations folder or the work folder cannot be made private.
    static std::unique_ptr<WorkFolder> create(const juce::File& operationsFolder, const juce::String& prefix);

    ~WorkFolder();

    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const juce::File& folder() const noexcept { return root; }
    juce::File packageFolder() const { return root.getChildFile("package"); }

private:
    explicit WorkFolder(juce::File rootFolder);

    juce::File root;
};

} // namespace nolk::project
