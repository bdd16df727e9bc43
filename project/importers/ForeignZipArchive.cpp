/*
 * Reads named entries of a zip archive into memory for one import and turns JSON entries into
 * values, reporting refusals as std::runtime_error with a finished sentence. The constructor opens
 * the archive; readZipEntry and readJsonEntry then both go through ForeignZipArchive::read, each
 * with its own size cap, and each read draws on the byte budget shared by the import. JSON text
 * must pass the zero byte check, the UTF-8 check and the parser, in that order. The limits and the
 * budget are held by reference, so both must outlive the archive object.
 */
#include "project/importers/ForeignZipArchive.h"

#include "project/ForeignProjectImporter.h"
#include "project/PortableArchiveLimits.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/library/CheckedZipArchive.h"
#include "sequencer/BoundedJsonParser.h"

#include <algorithm>
#include <limits>
#include <string_view>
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

bool isUtf8(const std::string& text)
{
    // JUCE takes the length as an int, so a longer text is refused before the cast could wrap.
    return text.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())
           && juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()));
}

// "line 3, column 14" of the byte at `offset`, counting from 1.
std::string linePosition(const std::string& text, std::size_t offset)
{
    const auto before = std::string_view(text).substr(0, offset);
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const auto lineStart = before.rfind('\n');
    const auto column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What keeps a document from being read, or empty when it reads.
std::string whyNotReadable(const std::string& text, const sequencer::BoundedJsonDocument& document,
                           const sequencer::JsonParseLimits& limits)
{
    // Tested ahead of the parser's verdict, so that blank text gets its own reason whatever the
    // parser made of it.
    if (text.find_first_not_of(" \t\n\v\f\r") == std::string::npos)
        return "it holds no value";

    switch (document.refusal)
    {
        case sequencer::JsonTextRefusal::none:
            return document.value.isVoid() ? "it holds only null" : std::string();
        case sequencer::JsonTextRefusal::nestedTooDeeply:
            return "it nests deeper than " + std::to_string(limits.maximumNesting) + " levels";
        case sequencer::JsonTextRefusal::malformed:
            return "it is not valid JSON at " + linePosition(text, document.malformedAt);
        // readJsonEntry sets the byte limit to the text's own size and has large numbers read as
        // doubles, so neither case is expected from it; both get the general sentence.
        case sequencer::JsonTextRefusal::tooLarge:
        case sequencer::JsonTextRefusal::numberOutOfRange:
            break;
    }
    return "it is not valid JSON";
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

    // The reason left in `opening` is not told apart: each failure to open ends in the caller's
    // one sentence.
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

    // The order matters: the budget is charged only for a size that passed the other tests, and
    // before any byte is unpacked. A declared size of 0 is refused here too.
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
    // Throws on each call, so the code after a refusal can rely on the condition having been met.
    const auto refuse = [&](const std::string& why) {
        throw std::runtime_error("Could not parse " + entryText(entryPath) + " from the " + sourceLabel + ": " + why + ".");
    };

    // Must come before the UTF-8 check, which stops at a zero byte and would leave the rest of the
    // text unexamined.
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        refuse("it holds a zero byte at " + linePosition(text, zero));

    if (! isUtf8(text))
        refuse("it is not UTF-8 text");

    // Another application's numbers may lie beyond what a double holds, also in keys nobody
    // reads: they are read as the nearest double, and the readers' bounds judge them.
    sequencer::JsonParseLimits parseLimits;
    // The document cap was already enforced by read, so the parser gets no tighter one.
    parseLimits.maximumBytes = text.size();
    parseLimits.outOfRangeNumbers = sequencer::JsonOutOfRangeNumbers::readAsNearestDouble;
    auto document = sequencer::parseBoundedJsonKeepingShape(text, parseLimits, sequencer::JsonRoot::anyValue);

    if (const auto why = whyNotReadable(text, document, parseLimits); ! why.empty())
        refuse(why);

    // A member is not moved implicitly on return; without std::move the value would be copied.
    return std::move(document.value);
}

} // namespace nolk::project
