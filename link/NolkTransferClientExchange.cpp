/*
 * Runs the sending side of one project transfer from start to end on a single connection. A new
 * run builds a package and stores it in the shared outgoing transfer; a resuming run takes what is
 * stored there. Pairing must succeed before the secure messages, and the desktop's answer to
 * prepare or resume gives the offset from which sending starts. The commit follows only a complete
 * send. Steps report their own failures and hand back an empty or false result, so callers just
 * stop, and the run ends in the cleanup that closes the connection and decides whether the package
 * is kept.
 */
#include "link/NolkTransferClientExchange.h"

#include "link/NolkOutgoingTransfer.h"
#include "link/NolkPackageSender.h"
#include "link/NolkTransferClientPublisher.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "project/json/JsonValueWriters.h"

#include <cstdio>

namespace nolk::link
{
namespace
{
using State = NolkProjectTransferClientState;

std::string firstOf(const std::string& text, const std::string& otherwise)
{
    return text.empty() ? otherwise : text;
}

// A share of the package with one decimal place.
std::string percentText(std::uint64_t part, std::uint64_t whole)
{
    // 1,048,576 of 4,194,304 bytes gives "25.0"; an empty package gives "0.0" instead of a
    // division by zero.
    const auto percent = whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole) * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", percent);
    return text;
}

NolkTransferManifest manifestFor(const NolkProjectPackageBuildResult& package, const std::string& transferId,
                                 const NolkProjectTransferClientConfig& config)
{
    NolkTransferManifest manifest;
    // The resume request carries the same two protocol numbers, so a change here has to be made
    // there too.
    manifest.protocol = 2;
    manifest.transferProtocol = 4;
    manifest.transferId = transferId;
    manifest.projectId = package.projectId;
    manifest.projectName = package.projectName;
    manifest.packageBytes = package.packageBytes;
    manifest.packageSha256 = package.packageSha256;
    manifest.fileCount = package.fileCount;
    manifest.deviceName = config.deviceName;
    manifest.appVersion = config.appVersion;
    manifest.chunkSize = clientChunkBytes;
    manifest.createdAt = juce::Time::getCurrentTime().toISO8601(true).toStdString();
    return manifest;
}
} // namespace

// The parts are copied, but nearly all their members are references, so this object sees the
// owner's live flags and state. The connection shares the same cancel flag.
NolkTransferClientExchange::NolkTransferClientExchange(const NolkTransferClientParts& clientParts)
    : parts(clientParts), connection(clientParts.cancelRequested)
{
}

void NolkTransferClientExchange::run()
{
    auto& publisher = parts.publisher;

    if (! parts.resuming)
    {
        auto built = parts.buildPackage(parts.config.package);

        // Nothing has been stored or connected yet, so the cleanup runs with an empty transfer id.
        if (! built.ok)
        {
            publisher.reportEnd("PACKAGE FAILED", built.message);
            return finish({});
        }

        // 32 lowercase hexadecimal digits.
        parts.outgoing.start(std::move(built), juce::Uuid().toString().toStdString());
    }

    // A copy, taken on purpose before the network work: the package details used below stay
    // readable after commit clears the outgoing transfer.
    const auto transfer = parts.outgoing.snapshot();

    // Reached by a resuming run whose package has been cleared in the meantime.
    if (! transfer.package.has_value())
    {
        publisher.reportEnd("TRANSFER FAILED", "No package is available.");
        return finish({});
    }

    const auto& package = *transfer.package;
    const auto start = connectAndNegotiate(package, transfer.transferId);

    // An offset of 0 is a normal start for a new transfer, so the test is for a value being
    // present, not for a number above zero.
    if (start.has_value() && NolkPackageSender(connection, parts.outgoing, publisher, parts.cancelRequested)
                                 .sendPackage(package, transfer.transferId, *start))
        commit(package, transfer.transferId);

    finish(transfer.transferId);
}

std::optional<std::uint64_t> NolkTransferClientExchange::connectAndNegotiate(const NolkProjectPackageBuildResult& package,
                                                                             const std::string& transferId)
{
    // The committed offset and token come from the same snapshot, so the figures shown and the
    // token sent on a resume belong together.
    const auto transfer = parts.outgoing.snapshot();
    parts.publisher.report([&](State& state) {
        state.statusText = parts.resuming ? "RECONNECTING" : "CONNECTING";
        state.totalBytes = package.packageBytes;
        // A resumed run shows its earlier progress at once; the desktop's answer may still correct
        // it.
        state.bytesSent = state.resumeOffset = transfer.committedOffset;
        state.packageText = package.message;
        state.resumeAvailable = ! transfer.resumeToken.empty();
    });

    if (! connection.connect(parts.config.host, parts.config.port, limits.connectMs))
    {
        parts.publisher.reportEnd("CONNECTION FAILED", "Could not connect to desktop.");
        return std::nullopt;
    }

    // pair has already reported why it failed, so nothing more is published here.
    if (! pair())
        return std::nullopt;

    parts.publisher.report([](State& state) { state.statusText = "SECURE CONNECTION ESTABLISHED"; });
    return parts.resuming ? resume(package, transferId, transfer.resumeToken) : prepare(package, transferId);
}

// Prefers the specific error the session or connection gave; the fallback covers a failed send,
// which yields no text of its own.
void NolkTransferClientExchange::handshakeFailed(const std::string& error, const char* fallback)
{
    parts.publisher.reportEnd("SECURE HANDSHAKE FAILED", firstOf(error, fallback));
}

// Four messages in fixed order: client hello, server hello, client auth, server auth. They travel
// as plain frames because the secure session is ready only after the last one is checked. Each
// step feeds on the previous answer, so none can be skipped or reordered.
bool NolkTransferClientExchange::pair()
{
    auto& session = connection.startSecureSession();
    parts.publisher.report([](State& state) { state.statusText = "SECURE HANDSHAKE STARTED"; });

    const auto& config = parts.config;
    std::string error;
    juce::var hello, serverHello, clientAuth, serverAuth;

    // The code is checked here, before anything is sent.
    if (! session.beginClient(config.deviceName, config.appVersion, config.discoveredVia, config.pairingCode, hello, error)
        || ! connection.sendPlain(NolkTransferFrameType::clientHello, hello))
        return handshakeFailed(error, "Could not send secure hello."), false;

    if (! connection.readPlain(NolkTransferFrameType::serverHello, serverHello, limits.serverHelloMs, error))
        return handshakeFailed(error, ""), false;

    if (! session.finishClientChallenge(serverHello, clientAuth, error) || ! connection.sendPlain(NolkTransferFrameType::clientAuth, clientAuth))
        return handshakeFailed(error, "Could not send secure auth."), false;

    // A missing answer and one that fails the check both end here; the pairing code is blamed only
    // when no more exact error was given.
    if (! connection.readPlain(NolkTransferFrameType::serverAuth, serverAuth, limits.serverAuthMs, error)
        || ! session.finishClientReady(serverAuth, error))
        return handshakeFailed(error, "Desktop rejected the pairing code."), false;

    return true;
}

// Offers a new package to the desktop and waits for its user to decide. On acceptance it stores
// the token and offset a later run needs to resume, then returns that offset.
std::optional<std::uint64_t> NolkTransferClientExchange::prepare(const NolkProjectPackageBuildResult& package, const std::string& transferId)
{
    std::string error;

    if (! connection.sendSecure(NolkTransferFrameType::transferPrepare, manifestToJson(manifestFor(package, transferId, parts.config)), error))
    {
        parts.publisher.reportEnd("SEND FAILED", firstOf(error, "Could not prepare transfer."));
        return std::nullopt;
    }

    parts.publisher.report([](State& state) { state.statusText = "WAITING FOR DESKTOP APPROVAL"; });
    juce::var answer;
    const auto read = connection.readSecure(NolkTransferFrameType::transferPrepareResult, answer, limits.prepareResultMs, error);

    // An answer without the accepted field counts as a refusal, as does a failed read.
    if (read && jsonBoolProperty(answer, "accepted", false))
    {
        const auto offset = jsonUint64Property(answer, "committedOffset", 0);
        // Stored before any package data is sent, so a connection lost during the first chunk
        // already finds the token in place.
        parts.outgoing.setResumeToken(jsonStringProperty(answer, "resumeToken", {}));
        parts.outgoing.setCommittedOffset(offset);
        return offset;
    }

    // The desktop's own reason comes first, then the local read error. With neither, the text ends
    // in "user_rejected".
    const auto reason = firstOf(jsonStringProperty(answer, "reason", {}), firstOf(error, "user_rejected"));
    parts.publisher.reportEnd("REJECTED", "Desktop rejected the import: " + reason);
    return std::nullopt;
}

// Asks the desktop to continue a package it has partly received. The token proves the earlier
// acceptance, so this takes the place of prepare and sends no manifest.
std::optional<std::uint64_t> NolkTransferClientExchange::resume(const NolkProjectPackageBuildResult& package, const std::string& transferId,
                                                                const std::string& resumeToken)
{
    // Checked before sending, since a request without a token cannot name an accepted transfer.
    if (resumeToken.empty())
    {
        parts.publisher.reportEnd("RESUME REJECTED", "Resume token is no longer available. Start over.");
        return std::nullopt;
    }

    parts.publisher.report([](State& state) { state.statusText = "RESUME REQUESTED"; });

    auto request = project::makeJsonObject();
    project::setJsonProperty(request, "protocol", 2);
    project::setJsonProperty(request, "transferProtocol", 4);
    project::setJsonProperty(request, "transferId", project::jsonText(transferId));
    project::setJsonProperty(request, "projectId", project::jsonText(package.projectId));
    // Size and hash are those of the stored package, which is not rebuilt on a resume; a rebuilt
    // one could differ from the bytes the desktop already holds.
    project::setJsonProperty(request, "packageBytes", jsonCount(package.packageBytes));
    project::setJsonProperty(request, "packageSha256", project::jsonText(package.packageSha256));
    project::setJsonProperty(request, "chunkSize", jsonCount(clientChunkBytes));
    project::setJsonProperty(request, "resumeToken", project::jsonText(resumeToken));
    std::string error;

    if (! connection.sendSecure(NolkTransferFrameType::resumeRequest, request, error))
    {
        parts.publisher.reportEnd("RESUME FAILED", error);
        return std::nullopt;
    }

    juce::var answer;
    const auto read = connection.readSecure(NolkTransferFrameType::resumeResult, answer, limits.resumeResultMs, error);

    if (read && jsonBoolProperty(answer, "accepted", false))
    {
        const auto offset = jsonUint64Property(answer, "committedOffset", 0);
        // The desktop's count replaces the local one. If the phone had noted 3,000,000 bytes but
        // the desktop answers 2,000,000, sending starts again at 2,000,000.
        parts.outgoing.setCommittedOffset(offset);
        parts.publisher.report([&](State& state) {
            state.statusText = "RESUME ACCEPTED";
            state.bytesSent = state.resumeOffset = offset;
            state.resumeText = "Resuming from " + percentText(offset, package.packageBytes) + "%";
            state.resumeAvailable = true;
        });
        return offset;
    }

    const auto reason = firstOf(jsonStringProperty(answer, "reason", {}), firstOf(error, "resume_rejected"));
    // Unlike the other endings, this one fills the resume text and leaves resuming on offer. The
    // outgoing transfer is not cleared here; that is left to finish.
    parts.publisher.report([&](State& state) {
        state.running = false;
        state.statusText = "RESUME REJECTED";
        state.detailText = "Resume rejected: " + reason;
        state.resumeText = reason;
        state.resumeAvailable = true;
    });
    return std::nullopt;
}

// Asks the desktop to verify and import the package, then publishes the outcome. A lost connection
// and a reported failure are handled differently: the first leaves the outgoing transfer in place,
// the second clears it.
void NolkTransferClientExchange::commit(const NolkProjectPackageBuildResult& package, const std::string& transferId)
{
    // Read up front, because both connection-loss reports below need to know whether a resume
    // token exists.
    const auto hasToken = ! parts.outgoing.snapshot().resumeToken.empty();
    auto request = project::makeJsonObject();
    project::setJsonProperty(request, "projectId", project::jsonText(package.projectId));
    project::setJsonProperty(request, "transferId", project::jsonText(transferId));
    project::setJsonProperty(request, "packageBytes", jsonCount(package.packageBytes));
    // The same hash goes out under two names, here and in the next property.
    project::setJsonProperty(request, "sha256", project::jsonText(package.packageSha256));
    project::setJsonProperty(request, "packageSha256", project::jsonText(package.packageSha256));
    std::string error;

    if (! connection.sendSecure(NolkTransferFrameType::commit, request, error))
        return parts.publisher.reportLost(hasToken, "TRANSFER FAILED", "Connection lost before commit was confirmed.", true);

    parts.publisher.report([](State& state) { state.statusText = "VERIFYING ON DESKTOP"; });
    juce::var result;

    // Without an answer it is unknown whether the import took place, so the package is not cleared
    // at this point.
    if (! connection.readSecure(NolkTransferFrameType::commitResult, result, limits.commitResultMs, error))
        return parts.publisher.reportLost(hasToken, "TRANSFER FAILED", "Connection lost while waiting for desktop result.", true);

    // Any answer, good or bad, settles the transfer. The package parameter stays valid because it
    // refers to the copy held by run.
    parts.outgoing.clear();

    if (! jsonBoolProperty(result, "ok", false))
        return parts.publisher.reportEnd("TRANSFER FAILED",
                                         "Desktop reported transfer failure: " + firstOf(jsonStringProperty(result, "reason", {}), "transfer_failed"));

    // The desktop has imported the project: this is shown even after a late cancel.
    parts.publisher.publish([](State& state) {
        // The completed flag also steers finish: once it is set, a late cancel no longer sends a
        // cancel message to a desktop that has finished importing.
        state.running = false;
        state.completed = true;
        state.statusText = "TRANSFER COMPLETE";
        state.resumeAvailable = false;
    });
}

// Closes every run, whatever its outcome. The transfer id is empty when no package was available.
void NolkTransferClientExchange::finish(const std::string& transferId)
{
    if (parts.cancelRequested.load() && ! parts.publisher.state().completed)
    {
        // Must come before the close, as the message needs the open connection. The second flag
        // lets the owner cut this last send short.
        connection.sendCancel(transferId, parts.cancelMessageAbandoned);
        parts.outgoing.clear();
    }

    connection.close();

    // A package that no resume can continue is of no further use.
    if (! parts.outgoing.isResumable())
        parts.outgoing.clear();
}

} // namespace nolk::link
