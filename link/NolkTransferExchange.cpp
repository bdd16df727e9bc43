/*
 * Reports how a transfer went in two separate directions: to the phone as an encrypted error
 * frame, and to the user through the published state. Neither implies the other, so a caller that
 * wants both must call both.
 */
#include "link/NolkTransferExchange.h"

#include "link/NolkSecureSession.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferStatusTexts.h"
#include "link/NolkTransferUserMessages.h"
#include "project/json/JsonValueWriters.h"

namespace nolk::link
{

bool sendTransferError(NolkTransferExchange& exchange, const std::string& code, const std::string& message)
{
    auto report = project::makeJsonObject();
    project::setJsonProperty(report, "code", project::jsonText(code));
    project::setJsonProperty(report, "message", project::jsonText(message));

    std::string error;
    // The error text is dropped; the caller sees only the result of the write.
    return exchange.session.sendJson(exchange.socket, NolkTransferFrameType::error, report, exchange.cancel, error);
}

void publishImportFailure(NolkTransferStatePublisher& publisher, const std::string& message, const std::string& code)
{
    publisher.publish([&](auto& state) {
        state.connectionText = statusTexts::importFailed;
        setLastMessage(state, message, code);
    });
}

void publishRejection(NolkTransferStatePublisher& publisher)
{
    publisher.publish([](auto& state) {
        state.connectionText = statusTexts::importRejected;
        // A rejection is the user's own choice, so it passes an empty message and no code.
        setLastMessage(state, {});
    });
}

void publishFailureCode(NolkTransferStatePublisher& publisher, const std::string& code)
{
    // The code is used twice, translated into a sentence for the user and kept raw behind it.
    publishImportFailure(publisher, userMessageForCode(code), code);
}

} // namespace nolk::link
