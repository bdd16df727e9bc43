/*
 * Turns a transfer record into resume.json text and back, and replaces or reads the file that
 * holds it. Saving goes from resumeStateText to replaceResumeFile, loading from readResumeFile to
 * resumeStateFromText, and the caller joins the two halves. Loading is lenient about single keys
 * but strict about file kind, size and nesting. The chunk index is worked out from the offset and
 * chunk size, so these two numbers are what a resumed transfer rests on.
 */
#include "link/NolkResumeState.h"

#include "link/NolkTransferJson.h"
#include "project/PackageFileSystem.h"
#include "project/importers/CheckedXmlDocument.h"
#include "project/ForeignProjectImporter.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "project/library/FolderEntries.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace nolk::link
{
namespace
{
constexpr int resumeFileVersion = 1;
constexpr int maximumResumeFileNesting = 4;
const char* const defaultSourceFormat = "nolkstudio";

// The state is rewritten after every chunk, so it is not waited onto the disk: the chunk it
// records already is, and a state lost with the power only makes the phone start over.
bool writeWithoutSync(const juce::File& file, const std::string& text)
{
    // O_TRUNC clears what an interrupted earlier save left under this name, and O_NOFOLLOW makes
    // the open fail when the name is a symbolic link. The mode counts only when the file is
    // created.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return false;

    std::size_t done = 0;

    // One write may take less than it was given: if 300 of 500 bytes go out, the next round offers
    // the remaining 200 from position 300. An interrupted call is repeated, any other failure ends
    // the loop with done short of the size.
    while (done < text.size())
    {
        const auto written = ::write(descriptor, text.data() + done, text.size() - done);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            break;

        done += static_cast<std::size_t>(written);
    }

    // The close stands first so that it also runs after a short write; the other way round the
    // descriptor would stay open.
    return ::close(descriptor) == 0 && done == text.size();
}

// JSON integers are signed 64-bit here, so a larger value is held at the maximum instead of
// turning negative.
juce::var integerNumber(std::uint64_t value)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<juce::int64>::max());
    return static_cast<juce::int64>(value < largest ? value : largest);
}
} // namespace

std::string isoTimeText(std::int64_t milliseconds)
{
    return juce::Time(milliseconds).toISO8601(true).toStdString();
}

std::int64_t millisecondsFromIsoText(const std::string& text)
{
    if (text.empty())
        return 0;

    return juce::Time::fromISO8601(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()))).toMilliseconds();
}

// The offset is a count of bytes, so the last stored byte is at offset - 1. With chunks of
// 1,048,576 bytes, offset 1,048,576 gives chunk 0 and 1,048,577 gives chunk 1. Offset 0 must leave
// early, since the unsigned subtraction would wrap round.
std::int64_t lastChunkIndexFor(std::uint64_t committedOffset, std::uint64_t chunkSize)
{
    if (committedOffset == 0 || chunkSize == 0)
        return -1;

    return static_cast<std::int64_t>((committedOffset - 1) / chunkSize);
}

// Clamped before the cast: index 3,000,000,000 is shown as 2,147,483,647, not as a negative
// number.
int publishedChunkIndex(std::int64_t index)
{
    return static_cast<int>(std::clamp<std::int64_t>(index, -1, std::numeric_limits<int>::max()));
}

std::string resumeStateText(const NolkTransferRecord& record, const juce::File& packageFile)
{
    using project::jsonText;
    auto json = project::makeJsonObject();
    const auto set = [&json](const char* key, juce::var value) { project::setJsonProperty(json, key, std::move(value)); };
    set("version", resumeFileVersion);
    set("transferId", jsonText(record.transferId));
    set("projectId", jsonText(record.projectId));
    set("projectName", jsonText(record.projectName));
    set("sourceFormat", jsonText(record.sourceFormat.empty() ? defaultSourceFormat : record.sourceFormat));
    set("packageBytes", integerNumber(record.packageBytes));
    set("packageSha256", jsonText(record.packageSha256));
    set("chunkSize", integerNumber(record.chunkSize));
    set("committedOffset", integerNumber(record.committedOffset));
    set("lastAckedChunk", static_cast<juce::int64>(record.lastChunkIndex));
    set("tempFilePath", jsonText(packageFile.getFullPathName().toStdString()));
    set("resumeTokenHash", jsonText(record.resumeTokenHash));
    set("createdAt", jsonText(isoTimeText(record.createdAt)));
    set("updatedAt", jsonText(isoTimeText(record.updatedAt)));
    set("expiresAt", jsonText(isoTimeText(record.expiresAt)));
    return project::writeSingleLineJson(json) + "\r\n";
}

// Missing keys do not make this fail: an empty object gives a record with empty texts, offset 0,
// chunk size 1,048,576 and last chunk -1. A caller therefore has to check the fields it relies on.
std::optional<NolkTransferRecord> resumeStateFromText(const std::string& text)
{
    project::JsonParseLimits limits;
    limits.maximumBytes = static_cast<std::size_t>(maximumResumeFileBytes);
    limits.maximumNesting = maximumResumeFileNesting;
    const auto json = project::parseJsonObjectText(text, limits);

    if (! json)
        return std::nullopt;

    NolkTransferRecord record;
    record.transferId = jsonStringProperty(*json, "transferId", {});
    record.projectId = jsonStringProperty(*json, "projectId", {});
    record.projectName = jsonStringProperty(*json, "projectName", {});
    record.sourceFormat = jsonStringProperty(*json, "sourceFormat", defaultSourceFormat);
    record.packageBytes = jsonUint64Property(*json, "packageBytes", 0);
    record.packageSha256 = jsonStringProperty(*json, "packageSha256", {});
    record.chunkSize = jsonUint64Property(*json, "chunkSize", 1'048'576);
    record.committedOffset = jsonUint64Property(*json, "committedOffset", 0);
    record.resumeTokenHash = jsonStringProperty(*json, "resumeTokenHash", {});
    record.createdAt = millisecondsFromIsoText(jsonStringProperty(*json, "createdAt", {}));
    record.updatedAt = millisecondsFromIsoText(jsonStringProperty(*json, "updatedAt", {}));
    record.expiresAt = millisecondsFromIsoText(jsonStringProperty(*json, "expiresAt", {}));
    // Derived, not read: the offsets decide where the package goes on.
    record.lastChunkIndex = lastChunkIndexFor(record.committedOffset, record.chunkSize);
    return record;
}

bool replaceResumeFile(const juce::File& resumeFile, const std::string& text, const project::PackageFileSystem& fileSystem)
{
    const auto folder = resumeFile.getParentDirectory();
    // The temporary file shares the folder because a rename replaces in one step only within one
    // file system.
    const auto temporary = project::childOf(folder, resumeFile.getFileName() + ".tmp");

    // Until the move succeeds the existing resume file is untouched, so a failure on either path
    // only has to remove the temporary file.
    if (! writeWithoutSync(temporary, text))
    {
        temporary.deleteFile();
        return false;
    }

    if (fileSystem.moveReplacing(temporary, resumeFile))
        return true;

    temporary.deleteFile();
    return false;
}

std::optional<std::string> readResumeFile(const juce::File& resumeFile)
{
    if (project::entryKindOf(resumeFile) != project::EntryKind::regularFile)
        return std::nullopt;

    // The budget serves this one read and equals the file cap.
    project::ForeignImportBudget budget(maximumResumeFileBytes);
    return project::readCappedFile(resumeFile, maximumResumeFileBytes, budget);
}

} // namespace nolk::link
