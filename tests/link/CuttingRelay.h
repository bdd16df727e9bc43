#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace nolk::link::test
{

// Stands between a phone and a desktop on 127.0.0.1 and passes every byte on, one
// connection at a time. The first connection is cut, both ways, as the phone starts its
// chunk frame number `cutAtChunk` (counting from 1): a dropped network in the middle of a
// transfer. Later connections pass whole.
class CuttingRelay
{
public:
    CuttingRelay(int desktopPort, int cutAtChunk);
    ~CuttingRelay();

    int port() const { return listener.getBoundPort(); }
    bool hasCut() const { return cut.load(); }

private:
    void serve();
    void pump(juce::StreamingSocket& phone, juce::StreamingSocket& desktop, bool cutting);

    int desktopPort;
    int cutAtChunk;
    juce::StreamingSocket listener;
    std::atomic<bool> stop { false };
    std::atomic<bool> cut { false };
    std::thread thread;
};

} // namespace nolk::link::test
