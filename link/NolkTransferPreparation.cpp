/*
 * Answers a phone's offer of a new package or its request to resume one, and on success hands the
 * exchange to the package receiver. A new offer passes the manifest check, the test for another
 * waiting transfer, the user's decision, the disk space test and the creation of the resume state,
 * in that order. A resume request is compared with the stored record instead, without asking the
 * user. Both paths share the record in parts.transfer, so the token given out with a new transfer
 * can be checked when the phone resumes. A path that stops early returns false; otherwise the
 * result is receivePackage's.
 */
#include "link/NolkTransferPreparation.h"

#include "link/NolkCurrentTransfer.h"
#include "link/NolkPackageReceive.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferDecisionGate.h"
#include "link/NolkTransferExchange.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferUtilities.h"
#include "project/PrivateFolder.h"
#include "project/json/JsonValueWriters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace nolk::link
{
namespace
{
// Room left on the disk beyond the package itself.
constexpr std::uint64_t spaceHeadroomBytes = 67'108'864;

bool sendAnswer(NolkTransferExchange& exchange, NolkTransferFrameType type, const juce::var& answer)
{
    std::string error;
    // The session's error text is dropped here; callers learn only whether the answer went out.
    return exchange.session.sendJson(exchange.socket, type, answer, exchange.cancel, error);
}

juce::var refusal(const char* reason)
{
    auto answer = project::makeJsonObject();
    project::setJsonProperty(answer, "accepted", project::jsonFlag(false));
    project::setJsonProperty(answer, "reason", project::jsonText(reason));
    return answer;
}

// Tells the phone first, then the user. The result of the send is ignored, so the user sees the
// reason even when the phone is gone. It returns false so that callers can return the call itself.
bool refusePrepare(NolkTransferExchange& exchange, const char* reason, const char* connectionText, const char* message)
{
    sendAnswer(exchange, NolkTransferFrameType::transferPrepareResult, refusal(reason));
    exchange.publisher.publish([reason, connectionText, message](auto& state) {
        state.connectionText = connectionText;
        setLastMessage(state, message, reason);
    });
    return false;
}

// A volume that reports no figure (0 or less) is taken to have room.
bool hasRoomFor(std::int64_t freeBytes, std::uint64_t packageBytes)
{
    if (freeBytes <= 0)
        return true;

    const auto free = static_cast<std::uint64_t>(freeBytes);
    // The first comparison keeps the unsigned subtraction from wrapping when the package is larger
    // than the free space. A package of 100,000,000 bytes needs more than 167,108,864 bytes free.
    return free > packageBytes && free - packageBytes > spaceHeadroomBytes;
}

// "Resuming from 37.5%".
std::string resumingText(std::uint64_t committedOffset, std::uint64_t packageBytes)
{
    // 3,145,728 of 8,388,608 bytes gives 37.5. The test for 0 avoids a division by zero.
    const auto percent = packageBytes == 0 ? 0.0 : static_cast<double>(committedOffset) / static_cast<double>(packageBytes) * 100.0;
    char text[64] {};
    std::snprintf(text, sizeof(text), "Resuming from %.1f%%", percent);
    return text;
}
} // namespace

NolkTransferPreparation::NolkTransferPreparation(Parts partsToUse) : parts(partsToUse) {}

bool NolkTransferPreparation::handleTransferPrepare(NolkTransferExchange& exchange, const juce::var& request)
{
    auto& publisher = exchange.publisher;
    auto& transfer = parts.transfer;
    auto manifest = manifestFromJson(request);

    // An offer without an id gets a fresh one before the checks below, so it counts as a different
    // transfer from one that is already waiting.
    if (manifest.transferId.empty())
        manifest.transferId = juce::Uuid().toDashedString().toStdString();

    if (! isAcceptableForResumableTransfer(manifest))
        return refusePrepare(exchange, "invalid_manifest", "Import failed", "Invalid transfer manifest.");

    // Only one resumable transfer waits at a time; the same one may start over.
    const auto& waiting = transfer.record.transferId;

    // A resume file alone does not block the offer: the record must also name a transfer, and a
    // different one.
    if (transfer.resumeFileExists() && ! waiting.empty() && waiting != manifest.transferId)
        return refusePrepare(exchange, "busy", "Desktop is busy", "A resumable transfer is waiting. Resume or cancel it first.");

    // The gate is cleared before the question is published. Cleared afterwards, it could lose a
    // decision made as soon as the question appeared.
    exchange.decisions.reset();
    publisher.publish([&manifest](auto& state) {
        state.manifest = manifest;
        state.transferId = manifest.transferId;
        state.totalBytes = manifest.packageBytes;
        state.bytesReceived = 0;
        state.resumeOffset = 0;
        state.resumeChunkIndex = -1;
        state.awaitingDecision = true;
        state.connectionText = "Waiting for import confirmation";
        state.statusText = "Preparing transfer";
        state.resumeText.clear();
    });

    // Blocks this thread until there is a decision, the time limit passes or cancel is set. The
    // branches below handle cancelled and rejected; any other outcome goes on as an acceptance.
    const auto outcome = exchange.decisions.waitForDecision(parts.limits.decisionMs, exchange.cancel);

    if (outcome == NolkTransferDecisionGate::Outcome::cancelled)
    {
        // Nobody accepted the transfer in time: for the phone, it was not accepted.
        sendAnswer(exchange, NolkTransferFrameType::transferPrepareResult, refusal("user_rejected"));
        publisher.publish([](auto& state) {
            state.awaitingDecision = false;
            state.connectionText = "Import failed";
            setLastMessage(state, "Import confirmation timed out.");
        });
        return false;
    }

    publisher.publish([](auto& state) { state.awaitingDecision = false; });

    if (outcome == NolkTransferDecisionGate::Outcome::rejected)
    {
        // A refused offer ends the session.
        publisher.invalidateCode();
        // The code is already invalid when the phone hears of the refusal, so a quick reconnect
        // cannot pair with it again. The timeout above leaves the code alone.
        sendAnswer(exchange, NolkTransferFrameType::transferPrepareResult, refusal("user_rejected"));
        publishRejection(publisher);
        return false;
    }

    const auto root = transfer.transferRoot();
    // The folder is prepared before its free space is asked for and before the resume state is
    // created.
    project::PrivateFolder::prepare(root);

    if (! hasRoomFor(parts.freeSpace(root), manifest.packageBytes))
        return refusePrepare(exchange, "not_enough_space", "Import failed", "Not enough disk space.");

    std::string token;

    if (! transfer.createResumeState(manifest, token))
    {
        // The phone gets no token, so nothing of this transfer can be resumed.
        transfer.cleanupTemporary(true);
        return refusePrepare(exchange, "write_failed", "Import failed", "File write failed.");
    }

    auto answer = project::makeJsonObject();
    project::setJsonProperty(answer, "accepted", project::jsonFlag(true));
    project::setJsonProperty(answer, "mode", project::jsonText("new"));
    project::setJsonProperty(answer, "committedOffset", jsonCount(0));
    // The phone gets the token itself, while a later resume request is checked against the
    // record's resumeTokenHash. A phone that loses the token cannot resume.
    project::setJsonProperty(answer, "resumeToken", project::jsonText(token));
    project::setJsonProperty(answer, "resumeExpiresAt", project::jsonText(isoTimeText(transfer.record.expiresAt)));

    // A failed send returns without cleanup, so the resume state created above stays in place.
    if (! sendAnswer(exchange, NolkTransferFrameType::transferPrepareResult, answer))
        return false;

    // Reception starts at offset 0 and uses the manifest kept by the transfer, not the one parsed
    // from the request.
    return parts.receive.receivePackage(exchange, transfer.resumableManifest(), true, 0);
}

bool NolkTransferPreparation::handleResumeRequest(NolkTransferExchange& exchange, const juce::var& request)
{
    auto& publisher = exchange.publisher;
    auto& transfer = parts.transfer;
    publisher.publish([](auto& state) {
        state.connectionText = "Resume requested";
        state.statusText = "Resume requested";
    });

    // Missing keys read as fallbacks and then face the same comparisons as sent values: a request
    // without "chunkSize" is compared as 1,048,576, and one without "packageBytes" as 0.
    const auto transferId = jsonStringProperty(request, "transferId", {});
    const auto packageBytes = jsonUint64Property(request, "packageBytes", 0);
    const auto packageSha256 = jsonStringProperty(request, "packageSha256", jsonStringProperty(request, "sha256", {}));
    const auto chunkSize = jsonUint64Property(request, "chunkSize", defaultTransferChunkBytes);
    const auto token = jsonStringProperty(request, "resumeToken", {});

    const char* reason = nullptr;
    // A reference rather than a copy, because the record is loaded after this line and the
    // comparisons need the loaded values.
    const auto& record = transfer.record;

    // The state must load first, since the later tests read the record. The first test that fails
    // gives the reason, so a wrong token is reported only when everything else matches. A transfer
    // counts as expired from the exact moment of expiresAt, and expiry is the one refusal here
    // that deletes the temporary data.
    if (transferId.empty() || ! transfer.loadResumeState(transferId))
        reason = "unknown_transfer";
    else if (transfer.now() >= record.expiresAt)
    {
        transfer.cleanupTemporary(true);
        reason = "expired";
    }
    else if (! transfer.packageFileExists())
        reason = "temp_file_missing";
    else if (packageSha256 != record.packageSha256)
        reason = "hash_mismatch";
    else if (packageBytes != record.packageBytes)
        reason = "size_mismatch";
    else if (chunkSize != record.chunkSize)
        reason = "protocol_error";
    else if (! sha256HexMatches(record.resumeTokenHash, token))
        reason = "token_invalid";

    if (reason != nullptr)
    {
        // Built here rather than with refusal(), because a resume answer also carries a
        // committedOffset, 0 when refused.
        auto answer = project::makeJsonObject();
        project::setJsonProperty(answer, "accepted", project::jsonFlag(false));
        project::setJsonProperty(answer, "committedOffset", jsonCount(0));
        project::setJsonProperty(answer, "reason", project::jsonText(reason));
        sendAnswer(exchange, NolkTransferFrameType::resumeResult, answer);
        publisher.publish([reason](auto& state) {
            state.connectionText = "Resume rejected";
            state.resumeText = reason;
        });
        return false;
    }

    const auto manifest = transfer.resumableManifest();
    // Taken once as a value, so that the answer, the published state and the receiver start from
    // the same offset.
    const auto committed = record.committedOffset;

    auto answer = project::makeJsonObject();
    project::setJsonProperty(answer, "accepted", project::jsonFlag(true));
    project::setJsonProperty(answer, "committedOffset", jsonCount(committed));
    // With chunks of 1,048,576 bytes and 3,145,728 bytes committed, the next index is 3, as chunks
    // 0 to 2 are complete. The division rounds down.
    project::setJsonProperty(answer, "nextChunkIndex", jsonCount(committed / record.chunkSize));
    project::setJsonProperty(answer, "reason", project::jsonText("resume_ready"));

    if (! sendAnswer(exchange, NolkTransferFrameType::resumeResult, answer))
        return false;

    const auto lastIndex = publishedChunkIndex(record.lastChunkIndex);
    // Published after the answer has gone out, so the user is not told of an accepted resume that
    // the phone never received. bytesReceived starts at the committed offset, so progress
    // continues from there instead of from 0.
    publisher.publish([&](auto& state) {
        state.manifest = manifest;
        state.transferId = manifest.transferId;
        state.totalBytes = manifest.packageBytes;
        state.bytesReceived = committed;
        state.resumeOffset = committed;
        state.resumeChunkIndex = lastIndex;
        state.resumeAvailable = true;
        state.resumeText = "Resume accepted";
        state.connectionText = "Resume accepted";
        state.statusText = resumingText(committed, manifest.packageBytes);
    });

    return parts.receive.receivePackage(exchange, manifest, true, committed);
}

} // namespace nolk::link
