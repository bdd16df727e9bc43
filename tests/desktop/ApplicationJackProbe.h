#pragma once

// Connects the application's two outputs to a test's JACK probe.
#include "tests/desktop/JackTestServer.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nolk::test
{

// "Nolk Studio:out_1" and "out_2" to the probe's two inputs. jack_connect has failed once in a
// dozen runs right after the application's client started, so each is connected again until the
// server lists it.
inline ::testing::AssertionResult connectApplicationToProbe(const JackTestServer& jack, const JackProbeClient& probe)
{
    using namespace std::chrono_literals;
    for (int channel = 0; channel < 2; ++channel)
    {
        const juce::String output = "Nolk Studio:out_" + juce::String(channel + 1);
        const auto input = probe.inputPorts()[channel];
        if (!waitUntil([&] { return jack.isConnected(output, input) || jack.connect(output, input); }, 30s))
            return ::testing::AssertionFailure() << output << " -> " << input << "\n"
                                                 << jack.portsWithConnections().joinIntoString("\n");
    }
    return ::testing::AssertionSuccess();
}

} // namespace nolk::test
