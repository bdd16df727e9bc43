#pragma once

#include "link/NolkProjectPackageBuilder.h"

#include <string>

namespace nolk::link
{

// Where and what the phone sends; copied into the client by startTransfer.
struct NolkProjectTransferClientConfig
{
    std::string host;
    int port { 0 };
    std::string pairingCode;
    // Sent in the hello and the manifest.
    std::string deviceName;
    std::string appVersion;
    // Sent in the hello.
    std::string discoveredVia { "manual" };
    // The project and its folders, as the package builder takes them.
    NolkProjectPackageBuildRequest package;
};

} // namespace nolk::link
