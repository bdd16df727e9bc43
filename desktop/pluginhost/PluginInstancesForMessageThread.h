#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>
#include <vector>

namespace nolk::desktop
{

// Instances an offline run let go of on its worker, waiting for the live host's message thread
// to destroy them: a VST3 instance destroyed elsewhere waits for the message thread, which may
// itself be waiting for that worker to end (a stop that joins its render jobs). Added to on any
// thread, taken on the message thread.
class PluginInstancesForMessageThread
{
public:
    void add(std::unique_ptr<juce::AudioPluginInstance> instance);
    [[nodiscard]] std::vector<std::unique_ptr<juce::AudioPluginInstance>> take();

private:
    std::mutex lock;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> waiting;
};

} // namespace nolk::desktop
