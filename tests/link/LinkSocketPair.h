#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace nolk::link::test
{

// How long a read over the pair may wait before the test calls it hung.
inline constexpr int guardTimeoutMs = 10'000;

// Two connected sockets on 127.0.0.1: the phone's end and the desktop's end.
struct LinkSocketPair
{
    LinkSocketPair();

    // Shrinks both ends' kernel buffers so that a writer blocks after a few hundred KiB
    // that the other end does not read.
    void useSmallBuffers();

    juce::StreamingSocket phone;
    std::unique_ptr<juce::StreamingSocket> desktop;
};

} // namespace nolk::link::test
