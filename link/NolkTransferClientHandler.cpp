/*
 * Takes one accepted connection from pairing to its outcome. The hello is paired into a secure
 * session, one encrypted request is read and parsed as JSON, and its frame type picks the path:
 * prepare and resume requests go straight to the receiver, while a bare manifest first waits at
 * the decision gate for the user. The exchange that carries all this holds references to the
 * socket and to the session on handleClient's stack, so it must not be kept beyond that call.
 */
#include "link/NolkTransferClientHandler.h"

#include "link/NolkLinkErrorCodes.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferDecisionGate.h"
#include "link/NolkTransferExchange.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferPairing.h"
#include "link/NolkTransferReceiver.h"
#include "link/NolkTransferStatePublisher.h"
#include "project/json/JsonValueWriters.h"

#include <juce_core/juce_core.h>

namespace nolk::link
{
namespace
{
// The answer to an offer: {"accepted": true}, or false with the reason.
bool sendDecision(NolkTransferExchange& exchange, bool accepted, const char* reason)
{
    auto decision = project::makeJsonObject();
    project::setJsonProperty(decision, "accepted", project::jsonFlag(accepted));

    if (reason != nullptr)
        project::setJsonProperty(decision, "reason", project::jsonText(reason));

    // The error text is dropped: callers learn only whether the write worked.
    std::string error;
    return exchange.session.sendJson(exchange.socket, NolkTransferFrameType::decision, decision, exchange.cancel, error);
}

// Tells both sides, the phone by an error frame and the user by the published state. It returns
// false so that a caller can pass the result on as "no project imported".
bool refuseRequest(NolkTransferExchange& exchange, const char* code, const char* message)
{
    // The result is ignored on purpose of order: even when the phone can no longer be reached, the
    // user's state below is still updated.
    sendTransferError(exchange, code, message);
    publishImportFailure(exchange.publisher, message, code);
    return false;
}
} // namespace

// Parts is copied, but its members are references, so the objects behind them must outlive this
// handler.
NolkTransferClientHandler::NolkTransferClientHandler(Parts partsToUse) : parts(partsToUse) {}

bool NolkTransferClientHandler::handleClient(juce::StreamingSocket& socket, const NolkTransferFrame& hello)
{
    NolkSecureSession session(NolkSecureRole::server, parts.random);

    if (! parts.pairing.pair(socket, session, hello))
        return false;

    NolkTransferFrame request;
    std::string error;

    if (! session.readFrame(socket, request, parts.limits.firstRequestMs, parts.cancel, error))
    {
        // A phone that fails the secure layer after pairing is not served again.
        if (errorCodes::isSecureFailure(error))
            parts.publisher.invalidateCode();

        publishFailureCode(parts.publisher, error);
        return false;
    }

    NolkTransferExchange exchange { socket, session, parts.cancel, parts.publisher, parts.advertising, parts.decisions };
    const auto payload = parseJsonPayload(request.payload);

    if (payload.isVoid())
        return refuseRequest(exchange, "invalid_json", "Invalid transfer request.");

    // Only these three types may open a transfer. A chunk or commit sent first, for example, ends
    // in the default branch.
    switch (request.type)
    {
        case NolkTransferFrameType::transferPrepare:
            return parts.receiver.handleTransferPrepare(exchange, payload);
        case NolkTransferFrameType::resumeRequest:
            return parts.receiver.handleResumeRequest(exchange, payload);
        case NolkTransferFrameType::manifest:
            return offerWithoutResume(exchange, payload);
        default:
            return refuseRequest(exchange, "unexpected_frame", "Expected transfer prepare.");
    }
}

bool NolkTransferClientHandler::offerWithoutResume(NolkTransferExchange& exchange, const juce::var& request)
{
    auto manifest = manifestFromJson(request);

    // An offer without an id gets a fresh one here, so the published state and the receiver work
    // with the same non-empty id.
    if (manifest.transferId.empty())
        manifest.transferId = juce::Uuid().toDashedString().toStdString();

    // Must come before the publish: once the offer is visible the user may answer at once, and a
    // later reset would wipe that answer and leave the wait to time out.
    parts.decisions.reset();
    parts.publisher.publish([&manifest](auto& state) {
        state.manifest = manifest;
        state.transferId = manifest.transferId;
        state.totalBytes = manifest.packageBytes;
        state.awaitingDecision = true;
        state.connectionText = "Waiting for import confirmation";
        state.statusText = "Receiving encrypted manifest";
    });

    const auto outcome = parts.decisions.waitForDecision(parts.limits.decisionMs, parts.cancel);
    // Cleared for every outcome, a timeout included, before the phone gets its answer.
    parts.publisher.publish([](auto& state) { state.awaitingDecision = false; });

    // After a stop the write fails at once: the phone hears nothing and is disconnected.
    if (outcome == NolkTransferDecisionGate::Outcome::cancelled)
    {
        // A timeout lands here too. The stop flag is then not set, so the phone can still receive
        // this refusal.
        sendDecision(exchange, false, "user_cancelled");
        return false;
    }

    if (outcome == NolkTransferDecisionGate::Outcome::rejected)
    {
        // A refused offer ends the session.
        parts.publisher.invalidateCode();
        sendDecision(exchange, false, "user_rejected");
        publishRejection(parts.publisher);
        return false;
    }

    if (! sendDecision(exchange, true, nullptr))
        return false;

    return parts.receiver.receivePackage(exchange, manifest, false, 0);
}

} // namespace nolk::link
