#include "link/NolkTransferExchange.h"

#include "link/NolkSecureSession.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferStatusTexts.h"
#include "project/json/JsonValueWriters.h"

namespace nolk::link
{

bool sendTransferError(NolkTransferExchange& exchange, const std::string& code, const std::string& message)
{
    auto report = project::makeJsonObject();
    project::setJsonProperty(report, "code", project::jsonText(code));
    project::setJsonProperty(report, "message", project::jsonText(message));

    std::string error;
    return exchange.session.sendJson(exchange.socket, NolkTransferFrameType::error, report, exchange.cancel, error);
}

void publishImportFailure(NolkTransferStatePublisher& publisher, const std::string& message)
{
    publisher.publish([&message](auto& state) {
        state.connectionText = statusTexts::importFailed;
        state.lastMessage = message;
    });
}

} // namespace nolk::link
