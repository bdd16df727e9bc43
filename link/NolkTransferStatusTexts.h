#pragma once

// Status texts of the import session that more than one part of the server shows.
namespace nolk::link::statusTexts
{

inline constexpr const char* importFailed = "Import failed";
inline constexpr const char* importRejected = "Import rejected";
inline constexpr const char* secureHandshakeFailed = "Secure handshake failed";
inline constexpr const char* secureServerReady = "Secure server ready";
inline constexpr const char* waitingForApp = "Waiting for app";

} // namespace nolk::link::statusTexts
