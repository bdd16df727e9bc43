/*
 * Keeps the state of one incoming transfer, in memory and on disk: its folder, package file,
 * resume file and record. A resumable transfer begins with createResumeState() or comes back
 * through loadResumeState(), and writeResumeState() saves its record. A transfer without resume
 * receives into a temporary work folder instead. Empty paths and an empty transfer id mean that
 * nothing is held, which is the state cleanupTemporary() restores. Creating and discarding a
 * resumable transfer are also announced through the publisher.
 */
#include "link/NolkCurrentTransfer.h"

#include "link/NolkTransferFolders.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferUtilities.h"
#include "project/PackageFileSystem.h"
#include "project/PrivateFolder.h"
#include "project/library/FolderEntries.h"
#include "project/library/TemporaryNames.h"
#include "project/library/WorkFolder.h"

namespace nolk::link
{
namespace
{
// In milliseconds: 30 minutes.
constexpr std::int64_t resumeLifetimeMs = 1'800'000;
constexpr std::size_t resumeTokenBytes = 32;

using project::EntryKind;
using project::entryKindOf;

// Sizes no transfer of ours can have; such a file was not written by us.
bool holdsUsableSizes(const NolkTransferRecord& record)
{
    // An offset equal to the package size passes, since all bytes may have been committed before
    // the transfer was finished.
    return record.packageBytes != 0 && record.packageBytes <= maximumPackageBytes && record.chunkSize != 0
           && record.chunkSize <= maximumChunkDataBytes && record.committedOffset <= record.packageBytes;
}
} // namespace

NolkCurrentTransfer::NolkCurrentTransfer(Parts partsToUse) : parts(std::move(partsToUse)) {}

NolkCurrentTransfer::~NolkCurrentTransfer() = default;

juce::File NolkCurrentTransfer::transferRoot() const
{
    return transferTempRoot(parts.operationsFolder);
}

juce::File NolkCurrentTransfer::transferDirectoryFor(const std::string& transferId) const
{
    return project::childOf(transferRoot(), transferFolderName(transferId));
}

std::int64_t NolkCurrentTransfer::now() const
{
    return parts.clock();
}

bool NolkCurrentTransfer::createResumeState(const NolkTransferManifest& manifest, std::string& token)
{
    // Drops the transfer held so far together with its files, so two are not mixed.
    cleanupTemporary(true);

    const auto target = transferDirectoryFor(manifest.transferId);

    if (entryKindOf(target) != EntryKind::missing)
        parts.fileSystem.removeTree(target);

    // Looking at the target again catches a removal that failed, so a new transfer does not start
    // among old files. The root is prepared before the folder inside it.
    if (! project::PrivateFolder::prepare(transferRoot()) || entryKindOf(target) != EntryKind::missing
        || ! project::PrivateFolder::prepare(target))
        return false;

    // A failure above leaves the object empty; a failure below leaves the folder and record held
    // until cleanupTemporary() is called.
    folder = target;
    packageFile = project::childOf(folder, resumablePackageFileName(manifest.sourceFormat));
    resumeFile = project::childOf(folder, resumeFileName);

    // One clock reading serves all three times, so the expiry lies exactly one lifetime after the
    // creation.
    const auto createdAt = now();
    record = {};
    record.transferId = manifest.transferId;
    record.projectId = manifest.projectId;
    record.projectName = manifest.projectName;
    record.sourceFormat = manifest.sourceFormat.empty() ? "nolkstudio" : manifest.sourceFormat;
    record.packageSha256 = manifest.packageSha256;
    record.packageBytes = manifest.packageBytes;
    record.chunkSize = effectiveChunkSize(manifest);
    record.createdAt = createdAt;
    record.updatedAt = createdAt;
    record.expiresAt = createdAt + resumeLifetimeMs;

    // The caller receives the token itself; the record, from which the resume file is written,
    // keeps only its SHA-256 hash.
    token = randomNonceBase64(resumeTokenBytes, parts.random);

    if (token.empty())
        return false;

    record.resumeTokenHash = sha256Hex(token);

    // The package file exists from the start, so that no purge takes the folder for an
    // abandoned one before the first chunk arrives.
    if (! writer.open(packageFile, NolkPackageFileWriter::Opening::createNew) || ! writer.close())
        return false;

    parts.publisher.publish([this](auto& state) {
        state.resumeAvailable = true;
        state.resumeText = "Resume available";
        state.resumeExpiresAt = isoTimeText(record.expiresAt);
        state.transferId = record.transferId;
        state.resumeOffset = record.committedOffset;
        state.resumeChunkIndex = publishedChunkIndex(record.lastChunkIndex);
    });

    return writeResumeState();
}

bool NolkCurrentTransfer::loadResumeState(const std::string& transferId)
{
    // Everything is checked in local variables first, so a refused candidate leaves the current
    // transfer as it was.
    const auto candidate = transferDirectoryFor(transferId);

    if (entryKindOf(candidate) != EntryKind::folder)
        return false;

    const auto candidateResumeFile = project::childOf(candidate, resumeFileName);
    const auto text = readResumeFile(candidateResumeFile);

    if (! text)
        return false;

    auto loaded = resumeStateFromText(*text);

    // The folder is found by the requested id, but the id stored in the file must match it too.
    if (! loaded || loaded->transferId != transferId || loaded->packageSha256.empty() || ! holdsUsableSizes(*loaded))
        return false;

    // Nothing can be refused from here on. The old writer is closed before the paths change; the
    // former folder stays on disk.
    writer.close();
    receiveFolder.reset();
    folder = candidate;
    resumeFile = candidateResumeFile;
    // Whether this file is there is not checked here; packageFileExists() tells.
    packageFile = project::childOf(folder, resumablePackageFileName(loaded->sourceFormat));
    record = std::move(*loaded);
    return true;
}

bool NolkCurrentTransfer::writeResumeState()
{
    if (resumeFile == juce::File() || record.transferId.empty())
        return false;

    const auto kind = entryKindOf(folder);

    // A missing folder is made again, while anything else in its place, such as a file, is
    // refused.
    if (kind == EntryKind::missing ? ! project::PrivateFolder::prepare(folder) : kind != EntryKind::folder)
        return false;

    return replaceResumeFile(resumeFile, resumeStateText(record, packageFile), parts.fileSystem);
}

void NolkCurrentTransfer::cleanupTemporary(bool deleteFiles)
{
    // Closed before the folder is removed, since some platforms refuse to delete an open file.
    writer.close();

    // Worked out before the members are cleared, because the publishing at the end depends on it.
    const bool held = ! record.transferId.empty() || folder != juce::File() || receiveFolder != nullptr;

    // Without `deleteFiles` the folder stays on disk, where loadResumeState() can find it again by
    // its id.
    if (deleteFiles && folder != juce::File() && entryKindOf(folder) != EntryKind::missing)
        parts.fileSystem.removeTree(folder);

    receiveFolder.reset();
    record = {};
    folder = juce::File();
    packageFile = juce::File();
    resumeFile = juce::File();

    // Cleaning up when nothing is held publishes nothing, and neither does letting go of a
    // transfer whose files are kept.
    if (deleteFiles && held)
        parts.publisher.publish([](auto& state) {
            state.resumeAvailable = false;
            state.resumeText.clear();
            state.resumeExpiresAt.clear();
            state.resumeOffset = 0;
            state.resumeChunkIndex = -1;
        });
}

bool NolkCurrentTransfer::beginReceiveWithoutResume(const std::string& sourceFormat)
{
    // Sets neither a record nor a resume file, so with none held before, writeResumeState()
    // returns false for such a transfer.
    receiveFolder = project::WorkFolder::create(parts.operationsFolder, "phone-receive");

    if (receiveFolder == nullptr)
        return false;

    // Only the name of the temporary child is used; the extension for the format is added to it.
    const auto name = project::makeTemporaryChild(receiveFolder->folder(), "phone-receive").getFileName();
    packageFile = project::childOf(receiveFolder->folder(), name + packageExtensionFor(sourceFormat));
    return true;
}

bool NolkCurrentTransfer::resumeFileExists() const
{
    // A folder at this path does not count as the resume file.
    return resumeFile != juce::File() && entryKindOf(resumeFile) == EntryKind::regularFile;
}

bool NolkCurrentTransfer::packageFileExists() const
{
    return packageFile != juce::File() && entryKindOf(packageFile) == EntryKind::regularFile;
}

NolkTransferManifest NolkCurrentTransfer::resumableManifest() const
{
    // Rebuilds a manifest from the record alone, so it also works after loadResumeState(). Fields
    // that are not set here keep their defaults.
    NolkTransferManifest manifest;
    manifest.protocol = 2;
    manifest.transferProtocol = 4;
    manifest.transferId = record.transferId;
    manifest.projectId = record.projectId;
    manifest.projectName = record.projectName;
    manifest.sourceFormat = record.sourceFormat;
    manifest.packageBytes = record.packageBytes;
    manifest.chunkSize = record.chunkSize;
    manifest.packageSha256 = record.packageSha256;
    return manifest;
}

} // namespace nolk::link
