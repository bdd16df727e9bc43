/*
 * Receives a package frame by frame: opens the file at the start offset, stores chunks strictly in
 * order, and hands the file to the import once a commit is accepted. Each frame handler returns a
 * step; one that returns "ended" has already published the outcome and closed or removed the
 * files. The expected offset counts the stored bytes and is copied to the transfer's record, and
 * for a resumable transfer to resume.json, so that a lost connection can be continued.
 */
#include "link/NolkPackageReceive.h"

#include "link/NolkCurrentTransfer.h"
#include "link/NolkLinkErrorCodes.h"
#include "link/NolkReceivedPackageImport.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferExchange.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferStatusTexts.h"
#include "link/NolkTransferUserMessages.h"
#include "project/json/JsonValueWriters.h"

#include <algorithm>
#include <limits>

namespace nolk::link
{
namespace
{
const char* const invalidChunk = "Invalid transfer chunk.";
const char* const receivingProject = "Receiving project";
} // namespace

// What the frame handlers share during one receivePackage call. It holds references, so it must
// not outlive the exchange or the manifest.
struct NolkPackageReceive::Progress
{
    NolkTransferExchange& exchange;
    const NolkTransferManifest& manifest;
    bool resumable;
    // Where the next chunk must start: every byte before it is in the package file.
    std::uint64_t expectedOffset;
};

NolkPackageReceive::NolkPackageReceive(NolkCurrentTransfer& transferToUse, const project::ProjectLibraryService& libraryToUse,
                                       const NolkTransferServerTimeLimits& timeLimits)
    : transfer(transferToUse), library(libraryToUse), limits(timeLimits)
{
}

bool NolkPackageReceive::receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, bool resumable,
                                        std::uint64_t startOffset)
{
    // A resumable transfer may already have bytes from an earlier connection, so its file is
    // continued. Without resume the folder is new and the file must not exist yet.
    const auto opening = resumable ? NolkPackageFileWriter::Opening::createOrContinue : NolkPackageFileWriter::Opening::createNew;
    // The order matters: beginReceiveWithoutResume sets up the package file that the writer then
    // opens, and a position can only be set on an open writer.
    const bool opened = (resumable || transfer.beginReceiveWithoutResume(manifest.sourceFormat))
                        && transfer.writer.open(transfer.packageFile, opening) && transfer.writer.setPosition(startOffset);

    if (! opened)
    {
        const char* const message = "Could not create temporary package file.";
        sendTransferError(exchange, "write_failed", message);
        publishImportFailure(exchange.publisher, message, "write_failed");
        transfer.cleanupTemporary(true);
        return false;
    }

    Progress progress { exchange, manifest, resumable, startOffset };
    transfer.record.committedOffset = startOffset;

    // An ended step returns from inside the loop, so the code after the loop runs only for an
    // accepted commit.
    for (auto step = Step::goOn; step != Step::commit;)
    {
        // A stop between two frames ends the transfer as a lost connection would.
        if (exchange.cancel.load())
            return interrupt(progress, errorCodes::socketReadFailed);

        NolkTransferFrame frame;
        std::string error;

        // The time limit is passed anew for each frame, so it does not limit the package as a
        // whole.
        if (! exchange.session.readFrame(exchange.socket, frame, limits.packageFrameMs, exchange.cancel, error))
            return interrupt(progress, error);

        switch (frame.type)
        {
            case NolkTransferFrameType::chunk:
                step = storeChunk(progress, frame.payload);
                break;
            case NolkTransferFrameType::commit:
                step = acceptCommit(progress, frame.payload);
                break;
            case NolkTransferFrameType::cancel:
                step = cancelByPhone(progress, true);
                break;
            case NolkTransferFrameType::cancelTransfer:
                // The fallback is true: a request that does not say otherwise deletes the files,
                // just as the plain cancel does.
                step = cancelByPhone(progress, jsonBoolProperty(parseJsonPayload(frame.payload), "deletePartial", true));
                break;
            default:
                fail(progress, "protocol_error", "Expected CHUNK or COMMIT.");
                return false;
        }

        if (step == Step::ended)
            return false;
    }

    // The commit was compared with the manifest, not with the bytes that arrived, so the stored
    // count is handed on here.
    const auto outcome = NolkReceivedPackageImport(transfer, library).verifyAndImport(exchange, manifest, progress.expectedOffset);

    // A stop during the import is handled like a lost connection, which keeps a resumable transfer
    // available.
    if (outcome == NolkReceivedPackageImport::Outcome::stopped)
        return interrupt(progress, errorCodes::socketReadFailed);

    return outcome == NolkReceivedPackageImport::Outcome::imported;
}

NolkPackageReceive::Step NolkPackageReceive::storeChunk(Progress& progress, const std::vector<std::uint8_t>& payload)
{
    std::uint64_t offset = 0;
    std::uint32_t chunkIndex = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Only the resumable form carries a chunk index; otherwise it stays 0.
    const bool parsed = progress.resumable ? parseChunkPayload(payload, offset, chunkIndex, data, size)
                                           : parseChunkPayload(payload, offset, data, size);

    // The package is as long as the manifest says, and no longer: past it the phone would be
    // filling the disk the user agreed to spend on this package.
    const auto packageBytes = progress.manifest.packageBytes;
    // The minimum keeps the unsigned subtraction from wrapping if the offset lies past the end.
    // With 900,000 of 1,000,000 bytes stored, 100,000 are left, and a chunk of 131,072 is refused.
    const auto roomLeft = packageBytes - std::min(progress.expectedOffset, packageBytes);

    // The offset must match exactly, so a gap, an overlap and a repeated chunk all end the
    // transfer. With 262,144 bytes stored, a chunk at 131,072 is refused although its bytes are
    // already there.
    if (! parsed || offset != progress.expectedOffset || size > effectiveChunkSize(progress.manifest) || size > roomLeft)
    {
        fail(progress, "protocol_error", invalidChunk);
        return Step::ended;
    }

    auto& writer = transfer.writer;

    // Normally the writer already stands here, since its position and the expected offset advance
    // by the same size.
    if (writer.position() != offset && ! writer.setPosition(offset))
    {
        fail(progress, "write_failed", "File write failed.");
        return Step::ended;
    }

    // In resumable mode a chunk counts as stored once it is on the disk.
    if (! writer.write(data, size) || (progress.resumable && ! writer.flush()))
    {
        fail(progress, "write_failed", "Could not write project package.");
        return Step::ended;
    }

    // Advances only after the write, and in resumable mode the flush, has succeeded, so the record
    // does not count bytes that failed to be stored.
    progress.expectedOffset += size;
    auto& record = transfer.record;
    record.committedOffset = progress.expectedOffset;
    record.lastChunkIndex = progress.resumable ? static_cast<std::int64_t>(chunkIndex) : 0;

    if (progress.resumable)
    {
        // The order is package data, resume.json, acknowledgement. If it breaks off in between,
        // the file holds at least the bytes that the state names.
        record.updatedAt = transfer.now();
        // When the state cannot be rewritten, a resume starts from the last state written.
        transfer.writeResumeState();

        // The acknowledgement names both the chunk and the new total: 131,072 bytes at offset
        // 262,144 give a committedOffset of 393,216.
        auto ack = project::makeJsonObject();
        project::setJsonProperty(ack, "transferId", project::jsonText(progress.manifest.transferId));
        project::setJsonProperty(ack, "chunkIndex", jsonCount(chunkIndex));
        project::setJsonProperty(ack, "offset", jsonCount(offset));
        project::setJsonProperty(ack, "bytesReceived", jsonCount(size));
        project::setJsonProperty(ack, "committedOffset", jsonCount(record.committedOffset));
        project::setJsonProperty(ack, "packageBytes", jsonCount(packageBytes));

        std::string error;
        auto& exchange = progress.exchange;

        if (! exchange.session.sendJson(exchange.socket, NolkTransferFrameType::chunkAck, ack, exchange.cancel, error))
        {
            // The chunk is stored and recorded; the phone resends it after a resume.
            transfer.writer.close();
            // There is no cleanup here: the folder and resume.json must stay for the resume.
            exchange.publisher.publish([&error](auto& state) {
                state.connectionText = "Connection lost";
                setLastMessage(state, userMessageForCode(error), error);
            });
            return Step::ended;
        }
    }

    const bool resumable = progress.resumable;
    const auto received = progress.expectedOffset;
    const auto lastIndex = publishedChunkIndex(record.lastChunkIndex);
    // The offsets are published in both modes; resumeAvailable tells whether a resume can use
    // them.
    progress.exchange.publisher.publish([&](auto& state) {
        state.bytesReceived = received;
        state.resumeOffset = received;
        state.resumeChunkIndex = lastIndex;
        state.resumeAvailable = resumable;
        state.resumeText = resumable ? "Resume available" : "";
        state.connectionText = receivingProject;
        state.statusText = receivingProject;
    });
    return Step::goOn;
}

NolkPackageReceive::Step NolkPackageReceive::acceptCommit(Progress& progress, const std::vector<std::uint8_t>& payload)
{
    // Without resume the commit only says that the phone is done.
    if (! progress.resumable)
        return Step::commit;

    const auto& manifest = progress.manifest;
    const auto commit = parseJsonPayload(payload);
    // Unlike the manifest and the resume request, a commit's "sha256" comes first.
    const auto hash = jsonStringProperty(commit, "sha256", jsonStringProperty(commit, "packageSha256", manifest.packageSha256));
    // A missing size or hash falls back to the manifest's value and so matches. The transfer id
    // falls back to an empty text instead, and a payload that does not parse is refused outright.
    const bool matches = ! commit.isVoid() && jsonStringProperty(commit, "transferId", {}) == manifest.transferId
                         && jsonUint64Property(commit, "packageBytes", manifest.packageBytes) == manifest.packageBytes
                         && hash == manifest.packageSha256;

    if (matches)
        return Step::commit;

    auto& exchange = progress.exchange;
    auto answer = project::makeJsonObject();
    project::setJsonProperty(answer, "ok", project::jsonFlag(false));
    project::setJsonProperty(answer, "transferId", project::jsonText(manifest.transferId));
    project::setJsonProperty(answer, "reason", project::jsonText("protocol_error"));
    std::string error;
    // The refusal goes out as a commit result, not as the transfer error that fail() sends. The
    // result of sending is ignored, because the transfer ends either way.
    exchange.session.sendJson(exchange.socket, NolkTransferFrameType::commitResult, answer, exchange.cancel, error);
    publishImportFailure(exchange.publisher, "Invalid transfer commit.", "protocol_error");
    transfer.cleanupTemporary(true);
    return Step::ended;
}

// Serves both kinds of cancel frame. The phone gets no answer; only the published state and the
// files change.
NolkPackageReceive::Step NolkPackageReceive::cancelByPhone(Progress& progress, bool deletePartial)
{
    progress.exchange.publisher.publish([](auto& state) {
        state.connectionText = "Cancelled";
        state.statusText = "Partial transfer deleted";
    });
    transfer.cleanupTemporary(deletePartial);
    return Step::ended;
}

// Ends the transfer for good: with the files removed, no resume can follow. Lost connections go
// through interrupt() instead, which can keep them.
void NolkPackageReceive::fail(Progress& progress, const char* code, const char* message)
{
    publishImportFailure(progress.exchange.publisher, message, code);
    sendTransferError(progress.exchange, code, message);
    transfer.cleanupTemporary(true);
}

// Handles a stop, a failed read and a secure failure. The result is false in every case, so
// receivePackage can return it directly.
bool NolkPackageReceive::interrupt(Progress& progress, const std::string& code)
{
    auto& publisher = progress.exchange.publisher;
    // Closing comes first because it flushes what is buffered before resume.json is rewritten
    // below.
    transfer.writer.close();

    // A phone that failed the secure layer is not served again.
    if (errorCodes::isSecureFailure(code))
        publisher.invalidateCode();

    // Without resume.json there is nothing to continue from, so a resume is offered only while
    // that file exists. A secure failure takes this path too: the code is withdrawn, but the
    // stored transfer stays.
    if (progress.resumable && transfer.resumeFileExists())
    {
        auto& record = transfer.record;
        record.committedOffset = progress.expectedOffset;
        record.updatedAt = transfer.now();
        transfer.writeResumeState();

        const auto committed = record.committedOffset;
        publisher.publish([committed](auto& state) {
            state.bytesReceived = committed;
            state.resumeOffset = committed;
            state.resumeAvailable = true;
            state.resumeText = "Resume available";
            state.connectionText = "Resumable transfer available";
            state.statusText = "Waiting for reconnect";
            setLastMessage(state, "Connection lost. Resume available.");
        });
        return false;
    }

    // Reached without resume, or when resume.json is gone. The received bytes cannot be continued,
    // so they are removed.
    publishFailureCode(publisher, code);
    transfer.cleanupTemporary(true);
    return false;
}

} // namespace nolk::link
