/*
 * Refuses prepare, resume and receive requests alike through one shared function, without reading
 * the request or the manifest.
 */
#include "link/NolkUnavailableTransferReceiver.h"

#include "link/NolkTransferExchange.h"

namespace nolk::link
{
namespace
{
const char* const receiveUnavailable = "Project receive is not available.";
} // namespace

bool NolkUnavailableTransferReceiver::handleTransferPrepare(NolkTransferExchange& exchange, const juce::var&)
{
    return refuse(exchange);
}

bool NolkUnavailableTransferReceiver::handleResumeRequest(NolkTransferExchange& exchange, const juce::var&)
{
    return refuse(exchange);
}

bool NolkUnavailableTransferReceiver::receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest&, bool, std::uint64_t)
{
    return refuse(exchange);
}

// Both sides hear of the refusal: the phone through the exchange, the user through the published
// state. The false result tells the caller that no project was imported.
bool NolkUnavailableTransferReceiver::refuse(NolkTransferExchange& exchange)
{
    sendTransferError(exchange, "import_failed", receiveUnavailable);
    publishImportFailure(exchange.publisher, receiveUnavailable);
    return false;
}

} // namespace nolk::link
