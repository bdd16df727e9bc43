#include "tests/link/TestPhone.h"

#include "link/NolkFrameTransfer.h"
#include "tests/link/ServerStateRecorder.h"

namespace nolk::link::test
{

TestPhone::TestPhone(int port)
{
    connected = port > 0 && socket.connect("127.0.0.1", port, serverGuardMs);
}

bool TestPhone::isConnected() const
{
    return connected;
}

bool TestPhone::sendHello(const std::string& code, const std::string& deviceName)
{
    juce::var hello;
    std::string error;
    return session.beginClient(deviceName, "1.0", "bonjour", code, hello, error) && sendPlain(NolkTransferFrameType::clientHello, hello);
}

bool TestPhone::sendPlain(NolkTransferFrameType type, const juce::var& message)
{
    return sendJson(socket, type, message, cancel);
}

bool TestPhone::readPlain(NolkTransferFrameType type, juce::var& message, std::string* error)
{
    std::string failure;
    const auto read = readJson(socket, type, message, serverGuardMs, cancel, failure);

    if (error != nullptr)
        *error = failure;

    return read;
}

bool TestPhone::answerServerHello(juce::var& clientAuth, std::string& error)
{
    juce::var serverHello;
    return readPlain(NolkTransferFrameType::serverHello, serverHello, &error) && session.finishClientChallenge(serverHello, clientAuth, error);
}

std::string TestPhone::pair(const std::string& code, const std::string& deviceName)
{
    if (! sendHello(code, deviceName))
        return "hello not sent";

    std::string error;
    juce::var clientAuth, serverAuth;

    if (! answerServerHello(clientAuth, error) || ! sendPlain(NolkTransferFrameType::clientAuth, clientAuth)
        || ! readPlain(NolkTransferFrameType::serverAuth, serverAuth, &error) || ! session.finishClientReady(serverAuth, error))
        return error.empty() ? "handshake failed" : error;

    return {};
}

bool TestPhone::sendRequest(NolkTransferFrameType type, const juce::var& message)
{
    std::string error;
    return session.sendJson(socket, type, message, cancel, error);
}

bool TestPhone::sendRequestBytes(NolkTransferFrameType type, const std::vector<std::uint8_t>& payload)
{
    std::string error;
    return session.writeFrame(socket, type, payload, cancel, error);
}

bool TestPhone::readSecure(NolkTransferFrameType type, juce::var& message, std::string* error)
{
    std::string failure;
    const auto read = session.readJson(socket, type, message, serverGuardMs, cancel, failure);

    if (error != nullptr)
        *error = failure;

    return read;
}

bool TestPhone::seesConnectionClosed()
{
    std::uint8_t byte = 0;

    // A closed connection reads as ready with nothing to read.
    return socket.waitUntilReady(true, serverGuardMs) != 0 && socket.read(&byte, 1, false) <= 0;
}

void TestPhone::close()
{
    socket.close();
}

} // namespace nolk::link::test
