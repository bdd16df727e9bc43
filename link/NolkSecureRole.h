#pragma once

namespace nolk::link
{

// The phone connects (client), the desktop serves (server).
enum class NolkSecureRole
{
    client = 0,
    server = 1
};

} // namespace nolk::link
