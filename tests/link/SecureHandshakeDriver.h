#pragma once

#include "link/NolkSecureSession.h"
#include "tests/link/LinkSocketPair.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

namespace nolk::link::test
{

// What each step of one handshake produced; errors stay empty for the steps that passed.
struct HandshakeRecord
{
    juce::var hello;
    juce::var serverHello;
    juce::var clientAuth;
    juce::var serverAuth;
    std::string phoneError;
    std::string desktopError;
};

// Runs the plain-frame handshake on one thread over the pair (every message fits in the
// kernel buffers) and stops at the first failing step.
HandshakeRecord runHandshake(LinkSocketPair& pair, NolkSecureSession& phone, NolkSecureSession& desktop, const std::string& phoneCode,
                             const std::string& desktopCode, const std::string& sessionId = "session-1");

} // namespace nolk::link::test
