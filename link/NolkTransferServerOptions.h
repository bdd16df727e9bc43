#pragma once

#include "link/NolkTransferAdvertising.h"
#include "link/NolkTransferReceiver.h"
#include "link/NolkTransferServerTimeLimits.h"
#include "link/NolkTransferSystemQueries.h"
#include "project/ProjectLibraryOptions.h"

namespace nolk::link
{

class NolkRandomSource;

// What an import server works with. Every member left empty takes the application's own:
// Bonjour discovery, the library's folders, the usual time limits, the system's randomness,
// clock and free-space figures, and the receiver that stores packages and imports them.
struct NolkTransferServerOptions
{
    NolkAdvertiserFactory advertiserFactory;
    project::ProjectLibraryOptions libraryOptions;
    NolkTransferServerTimeLimits timeLimits;
    // Must outlive the server.
    NolkRandomSource* randomSource { nullptr };
    NolkTransferClock clock;
    NolkFreeSpaceQuery freeSpace;
    NolkTransferReceiverFactory receiverFactory;
};

} // namespace nolk::link
