#pragma once

#include <string>

namespace nolk::link::errorCodes
{

// Machine codes of the frame layer.
inline constexpr const char* socketReadFailed = "socket-read-failed";
inline constexpr const char* socketWriteFailed = "socket-write-failed";
inline constexpr const char* invalidFrameHeader = "invalid-frame-header";
inline constexpr const char* payloadReadFailed = "payload-read-failed";
inline constexpr const char* unexpectedFrame = "unexpected-frame";
inline constexpr const char* invalidJson = "invalid-json";

// Machine codes of the secure session; every one begins with "secure_".
inline constexpr const char* secureInvalidKey = "secure_invalid_key";
inline constexpr const char* secureUnsupportedCrypto = "secure_unsupported_crypto";
inline constexpr const char* secureInvalidNonce = "secure_invalid_nonce";
inline constexpr const char* secureInvalidServerProof = "secure_invalid_server_proof";
inline constexpr const char* secureInvalidClientProof = "secure_invalid_client_proof";
inline constexpr const char* secureHandshakeFailed = "secure_handshake_failed";
inline constexpr const char* secureNotReady = "secure_not_ready";
inline constexpr const char* secureFrameTooLarge = "secure_frame_too_large";
inline constexpr const char* secureEncryptFailed = "secure_encrypt_failed";
inline constexpr const char* secureDecryptFailed = "secure_decrypt_failed";
inline constexpr const char* secureSequenceMismatch = "secure_sequence_mismatch";
inline constexpr const char* securePlaintextAfterReady = "secure_plaintext_after_ready";
// The import session pairs no more: three failed pairings, or the code was withdrawn.
inline constexpr const char* securePairingAttemptsExceeded = "secure_pairing_attempts_exceeded";

// Whether a code is one of the secure session's: such a failure ends the session.
inline bool isSecureFailure(const std::string& code)
{
    return code.rfind("secure_", 0) == 0;
}

// Stores the code in `error` and gives false, the failure result of every link operation.
inline bool failWith(std::string& error, const char* code)
{
    error = code;
    return false;
}

} // namespace nolk::link::errorCodes
