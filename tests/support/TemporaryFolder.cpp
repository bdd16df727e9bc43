#include "tests/support/TemporaryFolder.h"

namespace nolk::test
{

TemporaryFolder::TemporaryFolder()
    : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
               .getNonexistentChildFile("nolk-test-", {}, false))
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
