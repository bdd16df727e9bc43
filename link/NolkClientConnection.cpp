/*
 * Carries a client's frames over one socket: plain ones, and encrypted ones once a session has
 * been started. The send methods ask mayWrite() first and report to wrote() afterwards, so one
 * failed write blocks the later ones. Reads follow the cancel flag but do not consult that write
 * state. The cancel message goes round mayWrite(), because it has to be sent while the cancel flag
 * is set.
 */
#include "link/NolkClientConnection.h"

#include "link/NolkFrameTransfer.h"
#include "link/NolkLinkErrorCodes.h"
#include "project/json/JsonValueWriters.h"

namespace nolk::link
{

NolkClientConnection::NolkClientConnection(const std::atomic<bool>& cancelFlag) : cancel(cancelFlag) {}

NolkClientConnection::~NolkClientConnection()
{
    close();
}

bool NolkClientConnection::connect(const std::string& host, int port, int timeoutMs)
{
    // Evaluated left to right, so a set cancel flag or a port outside 1..65535 leaves the socket
    // untouched.
    connected = ! cancel.load() && port > 0 && port < 65536 && socket.connect(juce::String(host), port, timeoutMs);
    return connected;
}

NolkSecureSession& NolkClientConnection::startSecureSession()
{
    // Replaces any earlier session, so references and pointers to that one become invalid.
    session = std::make_unique<NolkSecureSession>(NolkSecureRole::client);
    return *session;
}

bool NolkClientConnection::mayWrite(std::string* error)
{
    if (streamIntact && ! cancel.load())
        return true;

    // A cancel and a broken stream are reported with the same code.
    if (error != nullptr)
        *error = errorCodes::socketWriteFailed;

    return false;
}

bool NolkClientConnection::wrote(bool written)
{
    // Once false, the flag stays false whatever is passed in later.
    streamIntact = streamIntact && written;
    return written;
}

bool NolkClientConnection::sendPlain(NolkTransferFrameType type, const juce::var& message)
{
    return mayWrite(nullptr) && wrote(sendJson(socket, type, message, cancel));
}

bool NolkClientConnection::readPlain(NolkTransferFrameType type, juce::var& message, int timeoutMs, std::string& error)
{
    return readJson(socket, type, message, timeoutMs, cancel, error);
}

bool NolkClientConnection::sendSecure(NolkTransferFrameType type, const juce::var& message, std::string& error)
{
    // wrote() is reached just when a write was attempted, so a refusal by mayWrite() does not mark
    // the stream as broken. With no session, the error text is left as it was.
    return session != nullptr && mayWrite(&error) && wrote(session->sendJson(socket, type, message, cancel, error));
}

bool NolkClientConnection::sendSecureBytes(NolkTransferFrameType type, std::span<const std::uint8_t> payload, std::string& error)
{
    return session != nullptr && mayWrite(&error) && wrote(session->writeFrame(socket, type, payload, cancel, error));
}

bool NolkClientConnection::readSecure(NolkTransferFrameType type, juce::var& message, int timeoutMs, std::string& error)
{
    return session != nullptr && session->readJson(socket, type, message, timeoutMs, cancel, error);
}

void NolkClientConnection::sendCancel(const std::string& transferId, const std::atomic<bool>& abandon)
{
    if (! connected || ! streamIntact)
        return;

    auto message = project::makeJsonObject();
    std::string error;

    if (session != nullptr && session->isReady())
    {
        project::setJsonProperty(message, "transferId", project::jsonText(transferId));
        project::setJsonProperty(message, "deletePartial", project::jsonFlag(true));
        project::setJsonProperty(message, "reason", project::jsonText("user_cancelled"));
        // Takes `abandon` in place of the cancel flag, which would end this write at once when
        // set.
        streamIntact = session->sendJson(socket, NolkTransferFrameType::cancelTransfer, message, abandon, error);
    }
    else
    {
        project::setJsonProperty(message, "reason", project::jsonText("user_cancelled"));
        streamIntact = sendJson(socket, NolkTransferFrameType::cancel, message, abandon);
    }
}

void NolkClientConnection::close()
{
    if (connected)
        socket.close();

    // Secure sends and reads fail after this until a new session is started, and a pointer from
    // secureSession() is no longer valid.
    connected = false;
    session.reset();
}

} // namespace nolk::link
