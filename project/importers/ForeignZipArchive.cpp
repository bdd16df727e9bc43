#include "project/importers/ForeignZipArchive.h"

#include "project/ForeignProjectImporter.h"
#include "project/PortableArchiveLimits.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/library/CheckedZipArchive.h"
#include "sequencer/BoundedJsonParser.h"

#include <limits>
#include <stdexcept>

namespace nolk::project
{
namespace
{
std::string entryText(const juce::String& entryPath)
{
    return entryPath.toStdString();
}

std::string unreadable(const juce::String& entryPath, const std::string& sourceLabel)
{
    return "Could not read " + entryText(entryPath) + " from the " + sourceLabel + ".";
}

std::string damaged(const juce::String& entryPath, const std::string& sourceLabel)
{
    return sourceLabel + " is damaged: " + entryText(entryPath) + " does not match the archive's record of it.";
}

bool isCleanUtf8(const std::string& text)
{
    return text.find('\0') == std::string::npos
           && text.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())
           && juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()));
}
} // namespace

ForeignZipArchive::ForeignZipArchive(const ForeignImportContext& context, const std::string& unreadableMessage)
    : ForeignZipArchive(context.source, context.limits, context.archiveLimits.maximumCentralDirectoryBytes,
                        context.budget, unreadableMessage)
{
}

ForeignZipArchive::ForeignZipArchive(const juce::File& archive, const ForeignImportLimits& limits,
                                     std::int64_t maximumDirectoryBytes, ForeignImportBudget& importBudget,
                                     const std::string& unreadableMessage)
    : importLimits(limits), budget(importBudget)
{
    auto opening = ZipArchiveOpening::notAnArchive;
    zip = CheckedZipArchive::open(archive, { limits.maximumArchiveEntryCount, maximumDirectoryBytes }, opening);

    if (zip == nullptr)
        throw std::runtime_error(unreadableMessage);
}

ForeignZipArchive::~ForeignZipArchive() = default;

bool ForeignZipArchive::contains(const juce::String& entryPath) const
{
    return zip->findEntry(entryPath) >= 0;
}

std::vector<juce::String> ForeignZipArchive::entryNames() const
{
    std::vector<juce::String> names;

    for (int index = 0; index < zip->entryCount(); ++index)
        if (! zip->isSymbolicLink(index))
            names.push_back(zip->entryName(index));

    return names;
}

std::string ForeignZipArchive::read(const juce::String& entryPath, const std::string& sourceLabel,
                                    std::int64_t maximumBytes)
{
    const int index = zip->findEntry(entryPath);

    if (index < 0)
        throw std::runtime_error(sourceLabel + " is missing " + entryText(entryPath));

    const auto declared = zip->declaredSize(index);

    if (declared <= 0 || declared > maximumBytes || ! budget.charge(declared))
        throw std::runtime_error(unreadable(entryPath, sourceLabel));

    std::string bytes;
    const auto outcome = zip->readEntry(index, bytes);

    if (outcome == ZipEntryRead::damaged)
        throw std::runtime_error(damaged(entryPath, sourceLabel));

    if (outcome != ZipEntryRead::complete || bytes.empty())
        throw std::runtime_error(unreadable(entryPath, sourceLabel));

    return bytes;
}

std::string readZipEntry(ForeignZipArchive& zip, const juce::String& entryPath, const std::string& sourceLabel)
{
    return zip.read(entryPath, sourceLabel, zip.limits().maximumSampleBytes);
}

juce::var readJsonEntry(ForeignZipArchive& zip, const juce::String& entryPath, const std::string& sourceLabel)
{
    const auto text = zip.read(entryPath, sourceLabel, zip.limits().maximumJsonDocumentBytes);
    sequencer::JsonParseLimits parseLimits;
    parseLimits.maximumBytes = text.size();
    juce::var value;

    if (! isCleanUtf8(text)
        || sequencer::parseBoundedJson(text, value, parseLimits, sequencer::JsonRoot::anyValue)
               != sequencer::JsonTextRefusal::none)
        throw std::runtime_error("Could not parse " + entryText(entryPath) + " from the " + sourceLabel + ".");

    return value;
}

} // namespace nolk::project
