#include "tests/support/TemporaryFolder.h"

namespace nolk::test
{

TemporaryFolder::TemporaryFolder()
    // A random name: test processes run side by side and must never share a folder.
    : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
               .getChildFile("nolk-test-" + juce::Uuid().toString()))
{
    root.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    root.deleteRecursively();
}

juce::Array<juce::File> TemporaryFolder::files(const juce::String& relativeFolder) const
{
    const auto where = relativeFolder.isEmpty() ? root : root.getChildFile(relativeFolder);
    auto found = where.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    found.sort();
    return found;
}

} // namespace nolk::test
