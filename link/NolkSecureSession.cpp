/*
 * Runs the pairing handshake for either end of a connection and then carries frames over the
 * encrypted channel it yields. Each handshake step first checks role and stage, then reads the
 * peer's message, updates the shared state in Impl and moves the stage on; a failure goes through
 * refuse, which ends the session. The phone makes its hello, checks the desktop's proof and waits
 * for an ok, while the desktop answers the hello and checks the phone's proof. Both derive their
 * keys from the same nonces, shares and session id, so these must be in place before deriveKeys
 * runs.
 */
#include "link/NolkSecureSession.h"

#include "link/NolkFrameTransfer.h"
#include "link/NolkLinkErrorCodes.h"
#include "link/NolkRandomSource.h"
#include "link/NolkSecureChannel.h"
#include "link/NolkSecureKeySchedule.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkSpake2.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "project/json/JsonValueWriters.h"

#include <juce_core/juce_core.h>

namespace nolk::link
{
namespace
{
constexpr int handshakeProtocol = 2;
const char* const clientRole = "ios";
// The desktop's session identifier is a UUID; it enters the AAD of every frame, so a longer
// one from a peer is refused rather than carried.
constexpr std::size_t maximumSessionIdBytes = 256;

juce::var text(std::string_view value)
{
    return project::jsonText(std::string(value));
}

// Compares by numeric value, so 2 and 2.0 both pass, while a missing property or 2.5 does not.
bool isHandshakeProtocol(const juce::var& message)
{
    const auto* value = findJsonProperty(message, "protocol");
    return value != nullptr && static_cast<double>(*value) == handshakeProtocol;
}

// One matching string is enough. Other entries, including those that are not strings, are skipped,
// so a peer may list further suites.
bool offersSuite(const juce::var& message)
{
    const auto* value = findJsonProperty(message, "supportedCrypto");

    if (value == nullptr || ! value->isArray())
        return false;

    for (const auto& entry : *value->getArray())
        if (entry.isString() && entry.toString().toStdString() == secureLabels::cryptoSuite)
            return true;

    return false;
}

// A missing field, a value that is not a string and a failed decoding all give the same false. The
// destination is a member of Impl in each use here, so n is its fixed size.
bool readBase64Field(const juce::var& message, const char* name, std::uint8_t* destination, std::size_t n)
{
    const auto* value = findJsonProperty(message, name);
    return value != nullptr && value->isString() && bytesFromBase64Exactly(value->toString().toStdString(), destination, n);
}

} // namespace

// Keeps what has to survive from one handshake message to the next. The steps of NolkSecureSession
// drive it, and the secrets in it live only as long as a later step needs them.
class NolkSecureSession::Impl
{
public:
    // The phone goes fresh, helloMade, serverProven, ready; the desktop goes fresh, keysDerived,
    // ready. No step expects failed, so nothing leads out of it.
    enum class Stage
    {
        fresh,
        helloMade,     // phone: hello sent, own secret held
        keysDerived,   // desktop: answer sent, waiting for the phone's proof
        serverProven,  // phone: desktop's proof checked, auth sent
        ready,
        failed
    };

    Impl(NolkSecureRole roleToUse, NolkRandomSource& source) : role(roleToUse), random(source) {}

    // The one way for a handshake step to fail: it closes the session and erases scalars and keys
    // before it reports the code. Its result is passed straight on, so a step can return it
    // directly.
    bool refuse(std::string& error, const char* code)
    {
        stage = Stage::failed;
        ownScalar.wipe();
        passwordScalar.wipe();
        keys.wipe();
        return errorCodes::failWith(error, code);
    }

    // Guards the order of the calls. A step called twice, out of turn or for the wrong role is
    // itself a failure: a second beginClient ends the session even if it was already ready.
    bool expect(NolkSecureRole expectedRole, Stage expectedStage, std::string& error)
    {
        if (role == expectedRole && stage == expectedStage)
            return true;

        return refuse(error, errorCodes::secureHandshakeFailed);
    }

    // K from this side's secret and the peer's share; then every key, with the secrets gone.
    bool deriveKeys(std::string& error)
    {
        const bool phone = role == NolkSecureRole::client;
        // Each side has to take off the blinding that the other put on. The phone gets y*G from S
        // - w*N and multiplies by x; the desktop gets x*G from T - w*M and multiplies by y. Both
        // arrive at x*y*G, provided both used the same code.
        const auto& peerBlinding = phone ? secureLabels::pointN : secureLabels::pointM;
        const auto* peerShare = phone ? serverShare.data() : clientShare.data();
        NolkSecretBytes<spake2ElementBytes> sharedElement;

        if (! spake2SharedElement(ownScalar.data(), passwordScalar.data(), peerBlinding.data(), peerShare, sharedElement.data()))
            return refuse(error, errorCodes::secureInvalidKey);

        // The order is client before server on both ends, whatever the own role, because the
        // values are hashed in this order. The struct only points into this object and the local
        // shared element, so it must not outlive this call.
        const NolkSecureKeyInputs inputs { clientShare.data(), serverShare.data(), sharedElement.data(), passwordScalar.data(),
                                           clientNonce.data(),  serverNonce.data(), sessionIdText };
        deriveSecureKeys(inputs, keys);
        // The scalars have done their work once the keys exist. Erasing them also means that
        // deriveKeys cannot be repeated without a new share.
        ownScalar.wipe();
        passwordScalar.wipe();
        return true;
    }

    // x*G + w*M for the phone, y*G + w*N for the desktop, from a fresh scalar.
    bool makeOwnShare(const std::string& code, std::string& error)
    {
        // Both conditions come before the random scalar, so a refused code or an unusable source
        // never leads to a share.
        if (! random.isUsable() || ! spake2PasswordScalar(code, passwordScalar.data()))
            return refuse(error, errorCodes::secureInvalidKey);

        const bool phone = role == NolkSecureRole::client;
        random.randomScalar(ownScalar.data());

        // The blinding point must mirror the choice in deriveKeys: the phone blinds with M, which
        // the desktop removes, and the desktop with N. The result goes into the share field of the
        // own role; the other field is for the peer's share.
        if (! spake2PublicShare(ownScalar.data(), passwordScalar.data(), phone ? secureLabels::pointM.data() : secureLabels::pointN.data(),
                                phone ? clientShare.data() : serverShare.data()))
            return refuse(error, errorCodes::secureInvalidKey);

        return true;
    }

    // The channel must be built before the wipe, or it would be given erased keys. The stage
    // changes last, so a ready session has a channel.
    void becomeReady()
    {
        channel = std::make_unique<NolkSecureChannel>(role, keys, sessionIdText);
        keys.wipe();
        stage = Stage::ready;
    }

    NolkSecureRole role;
    NolkRandomSource& random;
    Stage stage { Stage::fresh };
    // Empty until the handshake supplies it: the desktop takes it from its caller, the phone from
    // the desktop's hello.
    std::string sessionIdText;
    // Nonces and shares are named by role, not by own and peer: on the phone clientNonce and
    // clientShare are its own, on the desktop they were received. They are sent in the clear and
    // are not wiped.
    std::array<std::uint8_t, secureHandshakeNonceBytes> clientNonce {};
    std::array<std::uint8_t, secureHandshakeNonceBytes> serverNonce {};
    std::array<std::uint8_t, spake2ElementBytes> clientShare {};
    std::array<std::uint8_t, spake2ElementBytes> serverShare {};
    // Both scalars are set by makeOwnShare and erased by deriveKeys or refuse. On the phone they
    // have to last from the hello until the desktop's answer arrives.
    NolkSecretBytes<spake2ScalarBytes> ownScalar;
    NolkSecretBytes<spake2ScalarBytes> passwordScalar;
    // Filled by deriveKeys and kept for the proofs, then erased by becomeReady or refuse.
    NolkSecureKeys keys;
    // Null until becomeReady, so it may be used only after isReady has been checked.
    std::unique_ptr<NolkSecureChannel> channel;
};

NolkSecureSession::NolkSecureSession(NolkSecureRole role) : NolkSecureSession(role, systemRandomSource()) {}

NolkSecureSession::NolkSecureSession(NolkSecureRole role, NolkRandomSource& randomSource)
    : impl(std::make_unique<Impl>(role, randomSource))
{
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that class.
NolkSecureSession::~NolkSecureSession() = default;

bool NolkSecureSession::isReady() const noexcept
{
    return impl->stage == Impl::Stage::ready;
}

std::string NolkSecureSession::sessionId() const
{
    return impl->sessionIdText;
}

bool NolkSecureSession::beginClient(const std::string& deviceName, const std::string& appVersion, const std::string& discoveredVia,
                                    const std::string& code, juce::var& hello, std::string& error)
{
    // The order matters: makeOwnShare would overwrite the scalars and share of a handshake in
    // progress, so the stage is checked first.
    if (! impl->expect(NolkSecureRole::client, Impl::Stage::fresh, error) || ! impl->makeOwnShare(code, error))
        return false;

    impl->random.fillBytes(impl->clientNonce.data(), impl->clientNonce.size());

    auto message = project::makeJsonObject();
    auto* object = message.getDynamicObject();
    object->setProperty("protocol", handshakeProtocol);
    object->setProperty("role", clientRole);
    object->setProperty("deviceName", text(deviceName));
    object->setProperty("appVersion", text(appVersion));
    object->setProperty("clientNonce", text(base64FromBytes(impl->clientNonce.data(), impl->clientNonce.size())));
    // What travels under this name is the blinded share T, not a bare public key.
    object->setProperty("clientEphemeralPublicKey", text(base64FromBytes(impl->clientShare.data(), impl->clientShare.size())));
    object->setProperty("discoveredVia", text(discoveredVia));
    juce::Array<juce::var> suites;
    suites.add(text(secureLabels::cryptoSuite));
    object->setProperty("supportedCrypto", suites);

    // The caller's variable is written only here, so a failed call leaves it as it was.
    hello = message;
    impl->stage = Impl::Stage::helloMade;
    return true;
}

// The desktop proves itself first. The phone's own proof is made only after the desktop's has been
// checked, so a peer without the right code does not receive it.
bool NolkSecureSession::finishClientChallenge(const juce::var& serverHello, juce::var& clientAuth, std::string& error)
{
    if (! impl->expect(NolkSecureRole::client, Impl::Stage::helloMade, error))
        return false;

    if (! isHandshakeProtocol(serverHello) || jsonStringProperty(serverHello, "selectedCrypto", {}) != secureLabels::cryptoSuite)
        return impl->refuse(error, errorCodes::secureUnsupportedCrypto);

    // Nonce and share are reported under the same code, whichever of them is bad.
    if (! readBase64Field(serverHello, "serverNonce", impl->serverNonce.data(), impl->serverNonce.size())
        || ! readBase64Field(serverHello, "serverEphemeralPublicKey", impl->serverShare.data(), impl->serverShare.size()))
        return impl->refuse(error, errorCodes::secureInvalidNonce);

    auto sessionId = jsonStringProperty(serverHello, "sessionId", {});

    if (sessionId.size() > maximumSessionIdBytes)
        return impl->refuse(error, errorCodes::secureHandshakeFailed);

    // Must be stored before deriveKeys, since the id enters the salt, the info and the transcript
    // hash.
    impl->sessionIdText = std::move(sessionId);

    if (! impl->deriveKeys(error))
        return false;

    // This is where a wrong pairing code shows. Deriving keys still succeeds with it, but the two
    // ends get different values and the proof does not match.
    if (! secureProofMatches(jsonStringProperty(serverHello, "serverProof", {}), secureLabels::serverProofLabel, impl->keys.serverProofKey,
                             impl->keys.transcriptHash))
        return impl->refuse(error, errorCodes::secureInvalidServerProof);

    auto auth = project::makeJsonObject();
    auth.getDynamicObject()->setProperty(
        "clientProof", text(secureProofHex(secureLabels::clientProofLabel, impl->keys.clientProofKey, impl->keys.transcriptHash)));
    clientAuth = auth;
    // The keys stay in place, as the channel is not built until the desktop confirms.
    impl->stage = Impl::Stage::serverProven;
    return true;
}

bool NolkSecureSession::finishClientReady(const juce::var& serverAuth, std::string& error)
{
    if (! impl->expect(NolkSecureRole::client, Impl::Stage::serverProven, error))
        return false;

    const auto* ok = findJsonProperty(serverAuth, "ok");

    // Only a JSON boolean true counts; the number 1 or the string "true" is refused.
    if (ok == nullptr || ! ok->isBool() || ! static_cast<bool>(*ok))
        return impl->refuse(error, errorCodes::secureHandshakeFailed);

    impl->becomeReady();
    return true;
}

// Does in one call what takes the phone two: it reads the peer's share, makes its own and derives
// the keys. The reply can therefore already carry a proof.
bool NolkSecureSession::acceptClientHello(const juce::var& clientHello, const std::string& sessionId, const std::string& serverName,
                                          const std::string& code, juce::var& serverHello, std::string& error)
{
    if (! impl->expect(NolkSecureRole::server, Impl::Stage::fresh, error))
        return false;

    // makeOwnShare checks this again, but here an unusable source is reported before anything in
    // the peer's message is looked at.
    if (! impl->random.isUsable())
        return impl->refuse(error, errorCodes::secureInvalidKey);

    if (! isHandshakeProtocol(clientHello) || jsonStringProperty(clientHello, "role", {}) != clientRole || ! offersSuite(clientHello))
        return impl->refuse(error, errorCodes::secureUnsupportedCrypto);

    if (! readBase64Field(clientHello, "clientNonce", impl->clientNonce.data(), impl->clientNonce.size())
        || ! readBase64Field(clientHello, "clientEphemeralPublicKey", impl->clientShare.data(), impl->clientShare.size()))
        return impl->refuse(error, errorCodes::secureInvalidNonce);

    impl->sessionIdText = sessionId;

    if (! impl->makeOwnShare(code, error))
        return false;

    // Has to come before deriveKeys, which hashes both nonces. Drawn later, the nonce sent would
    // not be the one behind the keys.
    impl->random.fillBytes(impl->serverNonce.data(), impl->serverNonce.size());

    if (! impl->deriveKeys(error))
        return false;

    auto message = project::makeJsonObject();
    auto* object = message.getDynamicObject();
    object->setProperty("protocol", handshakeProtocol);
    object->setProperty("sessionId", text(sessionId));
    object->setProperty("serverName", text(serverName));
    object->setProperty("serverNonce", text(base64FromBytes(impl->serverNonce.data(), impl->serverNonce.size())));
    object->setProperty("serverEphemeralPublicKey", text(base64FromBytes(impl->serverShare.data(), impl->serverShare.size())));
    object->setProperty("selectedCrypto", text(secureLabels::cryptoSuite));
    object->setProperty("serverProof",
                        text(secureProofHex(secureLabels::serverProofLabel, impl->keys.serverProofKey, impl->keys.transcriptHash)));

    serverHello = message;
    // The keys are still needed to check the phone's proof, so they are not wiped yet.
    impl->stage = Impl::Stage::keysDerived;
    return true;
}

// The desktop becomes ready only once the phone has shown that it holds the same keys. A wrong
// proof ends the session, so the same handshake gives no second try at the code.
bool NolkSecureSession::finishServerAuth(const juce::var& clientAuth, juce::var& reply, std::string& error)
{
    if (! impl->expect(NolkSecureRole::server, Impl::Stage::keysDerived, error))
        return false;

    if (! secureProofMatches(jsonStringProperty(clientAuth, "clientProof", {}), secureLabels::clientProofLabel, impl->keys.clientProofKey,
                             impl->keys.transcriptHash))
        return impl->refuse(error, errorCodes::secureInvalidClientProof);

    auto answer = project::makeJsonObject();
    answer.getDynamicObject()->setProperty("ok", true);
    reply = answer;
    // The desktop is ready before its reply has reached the phone. The phone is not ready until it
    // has handled that reply, so it cannot receive it through readFrame.
    impl->becomeReady();
    return true;
}

bool NolkSecureSession::writeFrame(juce::StreamingSocket& socket, NolkTransferFrameType innerType, std::span<const std::uint8_t> payload,
                                   const std::atomic<bool>& cancel, std::string& error)
{
    // Unlike a handshake step called out of turn, this refusal leaves the stage alone, so an early
    // write does not spoil a handshake in progress.
    if (! isReady())
        return errorCodes::failWith(error, errorCodes::secureNotReady);

    return impl->channel->writeFrame(socket, static_cast<std::uint32_t>(innerType), payload, cancel, error);
}

bool NolkSecureSession::readFrame(juce::StreamingSocket& socket, NolkTransferFrame& frame, int timeoutMs, const std::atomic<bool>& cancel,
                                  std::string& error)
{
    if (! isReady())
        return errorCodes::failWith(error, errorCodes::secureNotReady);

    return impl->channel->readFrame(socket, frame, timeoutMs, cancel, error);
}

bool NolkSecureSession::sendJson(juce::StreamingSocket& socket, NolkTransferFrameType type, const juce::var& object,
                                 const std::atomic<bool>& cancel, std::string& error)
{
    // Goes through writeFrame and so shares its check for readiness.
    return writeFrame(socket, type, jsonPayload(object), cancel, error);
}

bool NolkSecureSession::readJson(juce::StreamingSocket& socket, NolkTransferFrameType type, juce::var& object, int timeoutMs,
                                 const std::atomic<bool>& cancel, std::string& error)
{
    NolkTransferFrame frame;
    // The frame is parsed only if reading it succeeded; otherwise the error from readFrame stands.
    return readFrame(socket, frame, timeoutMs, cancel, error) && jsonFromFrame(frame, type, object, error);
}

// Needs no session and no keys, so it can report a failure at any stage, even after refuse has
// erased everything.
bool sendSecureError(juce::StreamingSocket& socket, const std::string& code, const std::string& message, const std::atomic<bool>& cancel)
{
    auto report = project::makeJsonObject();
    auto* object = report.getDynamicObject();
    object->setProperty("ok", false);
    object->setProperty("code", text(code));
    object->setProperty("message", text(message));
    return sendJson(socket, NolkTransferFrameType::secureError, report, cancel);
}

} // namespace nolk::link
