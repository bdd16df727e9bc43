// The sweep that frees what killed test runs left in JACK's server registry: it must free only the
// dead servers under the name prefix it is given, never a live one or another program's entry.
#include "tests/desktop/JackServerRegistry.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

bool isRegistered(const std::string& server)
{
    const auto names = nolk::test::registeredJackServers();
    const auto entry = "jack-" + std::to_string(::getuid()) + ":" + server + ":";
    return names.has_value() && std::find(names->begin(), names->end(), entry) != names->end();
}

// jackd under the name, once registered; tries again while other runs' servers fill the registry.
std::unique_ptr<nolk::test::ChildProcess> startRegistered(const std::string& server)
{
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        auto jackd = std::make_unique<nolk::test::ChildProcess>(
            std::vector<std::string> { "/usr/bin/jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256" },
            std::vector<std::string> { "JACK_DEFAULT_SERVER=" + server });
        nolk::test::waitUntil([&] { return isRegistered(server) || jackd->waitForExit(0ms).has_value(); }, 120s);
        if (isRegistered(server) && !jackd->waitForExit(0ms).has_value())
            return jackd;
        std::this_thread::sleep_for(1s);
    }
    return nullptr;
}

// Kills it the way a killed test run's children die, which leaves its entry behind.
bool leaveDeadServer(const std::string& server)
{
    auto jackd = startRegistered(server);
    if (jackd == nullptr)
        return false;
    jackd->signal(SIGKILL);
    jackd->waitForExit(60s);
    return isRegistered(server);
}

TEST(JackServerRegistryTest, OnlyDeadServersUnderThePrefixAreFreed)
{
    if (!juce::File("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    const auto prefix = "nolk-registry-check-" + std::to_string(::getpid()) + "-";
    const auto live = startRegistered(prefix + "live");
    ASSERT_NE(live, nullptr) << "jackd did not register";

    ASSERT_TRUE(leaveDeadServer(prefix + "dead")) << "jackd did not register, or freed its entry itself";
    EXPECT_EQ(nolk::test::releaseDeadJackTestServers(prefix), 1);
    EXPECT_FALSE(isRegistered(prefix + "dead"));
    EXPECT_TRUE(isRegistered(prefix + "live")) << "a live server lost its entry";

    const auto other = "nolk-registry-other-" + std::to_string(::getpid());
    ASSERT_TRUE(leaveDeadServer(other));
    EXPECT_EQ(nolk::test::releaseDeadJackTestServers(prefix), 0);
    EXPECT_TRUE(isRegistered(other)) << "another program's entry was freed";
    EXPECT_EQ(nolk::test::releaseDeadJackTestServers(other), 1);

    // A server that stops cleanly frees its own entry.
    live->signal(SIGTERM);
    live->waitForExit(60s);
    EXPECT_FALSE(isRegistered(prefix + "live"));
}

} // namespace
