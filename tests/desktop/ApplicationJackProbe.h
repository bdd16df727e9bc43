#pragma once

// Connects the application's two outputs to a test's JACK probe.
#include "tests/desktop/JackTestServer.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nolk::test
{

// "Nolk Studio:out_1" and "out_2" to the probe's two inputs, through the probe's own client: a
// jack_connect process can take up to 30 s to get its client in on a loaded server. Each is asked
// again until the server makes it (the outputs may not exist yet).
inline ::testing::AssertionResult connectApplicationToProbe(const JackTestServer& jack, const JackProbeClient& probe)
{
    using namespace std::chrono_literals;
    for (int channel = 0; channel < 2; ++channel)
    {
        const juce::String output = "Nolk Studio:out_" + juce::String(channel + 1);
        if (!waitUntil([&] { return probe.connectFrom(output, channel); }, 30s))
            return ::testing::AssertionFailure() << output << " -> " << probe.inputPorts()[channel] << "\n"
                                                 << jack.portsWithConnections().joinIntoString("\n");
    }
    return ::testing::AssertionSuccess();
}

} // namespace nolk::test
