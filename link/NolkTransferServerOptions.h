#pragma once

#include "link/NolkTransferAdvertising.h"
#include "link/NolkTransferReceiver.h"
#include "link/NolkTransferServerTimeLimits.h"
#include "project/ProjectLibraryOptions.h"

namespace nolk::link
{

class NolkRandomSource;

// What an import server works with. Every member left empty takes the application's own:
// Bonjour discovery, the library's folders, the usual time limits, the system's randomness
// and the application's receiver.
struct NolkTransferServerOptions
{
    NolkAdvertiserFactory advertiserFactory;
    project::ProjectLibraryOptions libraryOptions;
    NolkTransferServerTimeLimits timeLimits;
    // Must outlive the server.
    NolkRandomSource* randomSource { nullptr };
    NolkTransferReceiverFactory receiverFactory;
};

} // namespace nolk::link
