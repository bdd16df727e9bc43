/*
 * Points two environment variables at test values on construction and puts the earlier state back
 * on destruction. The environment belongs to the whole process, so overlapping instances must end
 * in the reverse of the order they began.
 */
#include "tests/link/IsolatedDiscovery.h"

#include <cstdlib>

namespace nolk::link::test
{
namespace
{
const char* const busVariable = "DBUS_SYSTEM_BUS_ADDRESS";
const char* const noWarnVariable = "AVAHI_COMPAT_NOWARN";

std::optional<std::string> replaceVariable(const char* name, const char* value)
{
    // Copied into a string before setenv, which may invalidate what getenv returned. An empty
    // optional means the variable was unset, which differs from set but empty.
    std::optional<std::string> previous;

    if (const auto* current = std::getenv(name))
        previous = current;

    ::setenv(name, value, 1);
    return previous;
}

void restoreVariable(const char* name, const std::optional<std::string>& previous)
{
    if (previous)
        ::setenv(name, previous->c_str(), 1);
    else
        ::unsetenv(name);
}
} // namespace

IsolatedDiscovery::IsolatedDiscovery()
    : previousBusAddress(replaceVariable(busVariable, "unix:path=/nonexistent/nolk-link-tests/system_bus_socket")),
      previousNoWarn(replaceVariable(noWarnVariable, "1"))
{
}

IsolatedDiscovery::~IsolatedDiscovery()
{
    restoreVariable(noWarnVariable, previousNoWarn);
    restoreVariable(busVariable, previousBusAddress);
}

} // namespace nolk::link::test
