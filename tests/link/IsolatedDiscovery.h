#pragma once

#include <optional>
#include <string>

namespace nolk::link::test
{

// While it lives, the platform's discovery library reaches no daemon, whatever runs on this
// machine: its system bus address names a socket that does not exist. Nothing is registered
// and nothing is sent on the network; the library's compatibility warning is off.
class IsolatedDiscovery
{
public:
    IsolatedDiscovery();
    ~IsolatedDiscovery();

    IsolatedDiscovery(const IsolatedDiscovery&) = delete;
    IsolatedDiscovery& operator=(const IsolatedDiscovery&) = delete;

private:
    std::optional<std::string> previousBusAddress;
    std::optional<std::string> previousNoWarn;
};

} // namespace nolk::link::test
