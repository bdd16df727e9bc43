#pragma once

// The JACK server registry in shared memory has room for eight servers, and the server frees its
// entry only when it stops cleanly. A test run that was killed leaves its servers' entries behind
// (their children die by SIGKILL), and since every test server has a name of its own, JACK never
// reclaims them: after a few killed runs no test server could start on that machine again.
#include <optional>
#include <string>
#include <vector>

namespace nolk::test
{

// Frees the entries of this user's test servers (names starting with `namePrefix`) whose process
// is gone, under the registry's own lock; leaves every other entry alone. Returns how many it
// freed; does nothing when there is no registry or its layout is not the one this JACK writes.
int releaseDeadJackTestServers(const std::string& namePrefix);

// The names of the servers the registry holds, live or dead, as "jack-<uid>:<name>:"; none when it
// cannot be read.
std::optional<std::vector<std::string>> registeredJackServers();

} // namespace nolk::test
