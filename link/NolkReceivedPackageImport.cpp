#include "link/NolkReceivedPackageImport.h"

#include "link/NolkCurrentTransfer.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferAdvertising.h"
#include "link/NolkTransferExchange.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferStatusTexts.h"
#include "link/NolkTransferUtilities.h"
#include "project/ProjectLibraryService.h"
#include "project/json/JsonValueWriters.h"
#include "project/library/FolderEntries.h"

namespace nolk::link
{
namespace
{
void sendCommitResult(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, const char* reason,
                      const std::string& importedPath = {})
{
    auto answer = project::makeJsonObject();
    project::setJsonProperty(answer, "ok", project::jsonFlag(reason == nullptr));
    project::setJsonProperty(answer, "transferId", project::jsonText(manifest.transferId));

    if (reason != nullptr)
        project::setJsonProperty(answer, "reason", project::jsonText(reason));
    else
        project::setJsonProperty(answer, "importedPath", project::jsonText(importedPath));

    // After a stop the write fails at once; the outcome stands all the same.
    std::string error;
    exchange.session.sendJson(exchange.socket, NolkTransferFrameType::commitResult, answer, exchange.cancel, error);
}

// A Pallo project is imported from a file named after it, since the importer names the new
// package after the file.
juce::String palloFileNameFor(const std::string& projectName)
{
    auto name = juce::String::fromUTF8(projectName.c_str(), static_cast<int>(projectName.size())).trim();

    if (name.isEmpty())
        name = "PALLO Project";

    return project::ProjectLibraryService::sanitisePackageName(name) + ".pallo";
}
} // namespace

NolkReceivedPackageImport::NolkReceivedPackageImport(NolkCurrentTransfer& transferToUse, const project::ProjectLibraryService& libraryToUse)
    : transfer(transferToUse), library(libraryToUse)
{
}

NolkReceivedPackageImport::Outcome NolkReceivedPackageImport::verifyAndImport(NolkTransferExchange& exchange,
                                                                              const NolkTransferManifest& manifest,
                                                                              std::uint64_t receivedBytes)
{
    auto& publisher = exchange.publisher;

    // Once the session is being stopped nothing more is checked or imported.
    if (exchange.cancel.load())
        return Outcome::stopped;

    transfer.writer.close();
    publisher.publish([](auto& state) {
        state.connectionText = "Verifying package";
        state.statusText = "Verifying package";
    });

    // Committed too early: the phone may still send the package whole on a new connection.
    if (receivedBytes != manifest.packageBytes)
    {
        sendCommitResult(exchange, manifest, "size_mismatch");
        transfer.cleanupTemporary(true);
        return Outcome::failed;
    }

    // The phone sent other bytes than it announced: it is not served again.
    const auto failAndEndSession = [&](const char* reason, const char* message) {
        publisher.invalidateCode();
        sendCommitResult(exchange, manifest, reason);
        publishImportFailure(publisher, message, reason);
        transfer.cleanupTemporary(true);
        exchange.advertising.stopAdvertising();
        return Outcome::failed;
    };

    if (sha256FileHex(transfer.packageFile) != manifest.packageSha256)
        return failAndEndSession("hash_mismatch", "Received package hash did not match.");

    auto fileToImport = transfer.packageFile;

    if (isPalloSourceFormat(manifest.sourceFormat))
    {
        fileToImport = project::childOf(transfer.packageFile.getParentDirectory(), palloFileNameFor(manifest.projectName));

        if (! library.fileSystem().copyFile(transfer.packageFile, fileToImport))
            return failAndEndSession("write_failed", "Could not prepare .pallo import file.");
    }

    if (exchange.cancel.load())
        return Outcome::stopped;

    // An import that has begun runs to its end, also when the session is stopped meanwhile.
    const auto result = library.importProject(fileToImport);
    transfer.cleanupTemporary(true);

    // The session ends after this package, whatever became of it.
    publisher.invalidateCode();

    if (result.ok)
    {
        const auto importedPath = result.packageLocation.getFullPathName().toStdString();
        sendCommitResult(exchange, manifest, nullptr, importedPath);
        publisher.publish([&importedPath](auto& state) {
            state.importComplete = true;
            state.connectionText = "Import complete";
            state.importedPath = importedPath;
        });
    }
    else
    {
        sendCommitResult(exchange, manifest, "import_failed");
        // The library's sentence names what went wrong (a damaged archive names the entry);
        // its code goes to the log.
        publishImportFailure(publisher, ! result.message.empty() ? result.message : "Project import failed.", result.code);
    }

    exchange.advertising.stopAdvertising();
    return result.ok ? Outcome::imported : Outcome::failed;
}

} // namespace nolk::link
