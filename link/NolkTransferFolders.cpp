/*
 * Computes the folder and file names of resumable transfers; it only builds names and creates
 * nothing on disk.
 */
#include "link/NolkTransferFolders.h"

#include "link/NolkTransferManifest.h"

namespace nolk::link
{
namespace
{
constexpr int maximumFolderNameLength = 96;

juce::String keepFolderNameCharacters(const juce::String& text)
{
    // The list has no '.' or path separator, so the result stays a single folder name: "../a"
    // becomes "a".
    return text.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
}
} // namespace

juce::File transferTempRoot(const juce::File& operationsFolder)
{
    return operationsFolder.getChildFile("Nolk Studio Transfers");
}

juce::String transferFolderName(const std::string& transferId)
{
    auto name = keepFolderNameCharacters(juce::String::fromUTF8(transferId.c_str(), static_cast<int>(transferId.size())));

    // This fallback differs on each call, so a caller has to keep the name rather than compute it
    // again.
    if (name.isEmpty())
        name = keepFolderNameCharacters(juce::Uuid().toDashedString());

    return name.substring(0, maximumFolderNameLength);
}

juce::String packageExtensionFor(const std::string& sourceFormat)
{
    return isPalloSourceFormat(sourceFormat) ? ".pallo" : ".nolkstudioprojpkg";
}

juce::String resumablePackageFileName(const std::string& sourceFormat)
{
    // A Pallo project gives "package.pallo.partial".
    return "package" + packageExtensionFor(sourceFormat) + ".partial";
}

} // namespace nolk::link
