/*
 * Turns failure codes into sentences for the user through a fixed table in which several codes
 * share a sentence. Exceeded pairing attempts are tested before the table, and a code found
 * nowhere gets a general sentence. The message for a mismatched code is built from the number of
 * attempts left.
 */
#include "link/NolkTransferUserMessages.h"

#include "link/NolkLinkErrorCodes.h"

#include <array>
#include <utility>

namespace nolk::link
{
namespace
{
constexpr const char* interrupted = "The connection was interrupted.";
constexpr const char* unreadableMessage = "The app sent a message this desktop cannot read.";
constexpr const char* notSetUp = "The secure connection could not be set up.";
// After pairing the code goes with a broken secure layer, so the user needs a new session.
constexpr const char* broken = "The secure connection was broken. Open a new import session.";

using namespace errorCodes;

// The row count is part of the type, so a new row needs a higher number. Too many rows do not
// compile; too few leave pairs with an empty code and a null sentence, which an empty code would
// match.
constexpr std::array<std::pair<std::string_view, const char*>, 18> sentences { {
    { socketReadFailed, interrupted },
    { payloadReadFailed, interrupted },
    { socketWriteFailed, interrupted },
    { invalidFrameHeader, unreadableMessage },
    { unexpectedFrame, unreadableMessage },
    { invalidJson, unreadableMessage },
    { secureUnsupportedCrypto, "The app and this desktop do not speak the same secure protocol. Update the app." },
    { secureInvalidNonce, "The app's connection request was invalid." },
    { secureInvalidKey, notSetUp },
    { secureHandshakeFailed, notSetUp },
    { secureNotReady, notSetUp },
    { secureInvalidClientProof, "The code did not match." },
    { secureInvalidServerProof, "The code did not match." },
    { secureFrameTooLarge, broken },
    { secureEncryptFailed, broken },
    { secureDecryptFailed, broken },
    { secureSequenceMismatch, broken },
    { securePlaintextAfterReady, broken },
} };
} // namespace

std::string userMessageForCode(std::string_view code)
{
    if (code == securePairingAttemptsExceeded)
        return "Pairing attempts exceeded. Open a new import session.";

    for (const auto& [known, sentence] : sentences)
        if (code == known)
            return sentence;

    return "The connection failed.";
}

std::string codeMismatchMessage(int attemptsLeft)
{
    // 1 gives "1 attempt left."; 0 and 2 take the plural.
    return "The code did not match. " + std::to_string(attemptsLeft) + (attemptsLeft == 1 ? " attempt left." : " attempts left.");
}

} // namespace nolk::link
