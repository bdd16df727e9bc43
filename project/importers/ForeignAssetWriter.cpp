/*
 * Stores sample bytes in the package's assets folder and hands back references to them. A caller
 * derives a stem from the source's name with baseStem and passes it to write, which looks for a
 * free file name. Names given out are not remembered: the folder itself is the record of them.
 */
#include "project/importers/ForeignAssetWriter.h"

#include "project/ForeignProjectImporter.h"
#include "project/PackageFileSystem.h"
#include "project/ProjectLibraryService.h"
#include "project/library/FolderEntries.h"

#include <stdexcept>

namespace nolk::project
{
namespace
{
constexpr const char* fallbackName = "NEW PROJECT";

juce::String withoutDotRuns(const juce::String& name)
{
    juce::String result;
    juce::juce_wchar previous = 0;

    for (auto character = name.getCharPointer(); ! character.isEmpty(); ++character)
    {
        // Drops a dot that follows another: "a..b.." becomes "a.b.", and the final trim makes it
        // "a.b".
        if (*character != '.' || previous != '.')
            result += *character;

        previous = *character;
    }

    return result.trimCharactersAtEnd(".");
}
} // namespace

ForeignAssetWriter::ForeignAssetWriter(const ForeignImportContext& context, std::string writeFailure)
    : import(context), writeFailureMessage(std::move(writeFailure))
{
}

juce::String ForeignAssetWriter::baseStem(const juce::String& sourceName, const juce::String& fallbackStem)
{
    const auto cleaned = withoutDotRuns(ProjectLibraryService::sanitisePackageName(sourceName));
    // A cleaned name equal to fallbackName counts as no name at all.
    return cleaned.isEmpty() || cleaned == fallbackName ? fallbackStem : cleaned;
}

domain::AudioAssetReference ForeignAssetWriter::write(const juce::String& stem, const std::string& bytes) const
{
    const auto assets = import.package.getChildFile("assets");

    if (! assets.createDirectory().wasOk())
        throw std::runtime_error(writeFailureMessage);

    auto finalStem = stem;

    // Anything that is not missing, a folder included, makes the name taken.
    for (int number = 2; entryKindOf(childOf(assets, finalStem + ".wav")) != EntryKind::missing; ++number)
        finalStem = stem + "-" + juce::String(number);

    if (! import.fileSystem.writeFile(childOf(assets, finalStem + ".wav"), bytes))
        throw std::runtime_error(writeFailureMessage);

    domain::AudioAssetReference reference;
    reference.assetId = finalStem.toStdString();
    reference.packageRelativeAssetPath = "assets/" + reference.assetId + ".wav";
    reference.fileExtension = "wav";
    return reference;
}

} // namespace nolk::project
