#pragma once

#include <juce_core/juce_core.h>

namespace nolk::test
{

// A new empty folder under the system's temporary folder, deleted with all its content
// when this goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const juce::File& folder() const noexcept { return root; }
    juce::File file(const juce::String& relativePath) const { return root.getChildFile(relativePath); }

    // The files directly in the folder (or in a subfolder of it), sorted by name.
    juce::Array<juce::File> files(const juce::String& relativeFolder = {}) const;

private:
    juce::File root;
};

} // namespace nolk::test
