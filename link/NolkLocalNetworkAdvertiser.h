#pragma once

#include "link/NolkTransferDiscovery.h"

#include <string>

namespace nolk::link
{

// Makes one service findable on the local network while it runs. Not thread-safe: its
// owner serialises every call.
class NolkLocalNetworkAdvertiser
{
public:
    virtual ~NolkLocalNetworkAdvertiser() = default;

    // Ends any earlier registration first; false with lastError() set when the platform
    // refuses the new one.
    virtual bool start(const std::string& name, const std::string& serviceType, int port, const NolkTransferTxtRecords& txt) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual std::string lastError() const = 0;
};

} // namespace nolk::link
