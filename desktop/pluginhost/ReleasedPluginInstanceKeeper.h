#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace nolk::desktop
{

// Holds the last released VST3 instance until the next one is released or the host goes.
// The toolkit shares one VST3 run loop among its VST3 instances and editors and destroys it
// with the last of them; when that happens inside a round of the event loop in which one of the
// run loop's descriptor callbacks is still due (a device change that releases every plug-in while
// a plug-in editor is busy), the event loop calls into the freed run loop. Keeping one released
// instance keeps the run loop alive until the host itself is destroyed. Message thread only, but
// for take() by an offline host going on its run's worker.
class ReleasedPluginInstanceKeeper
{
public:
    // A VST3 instance replaces the one held, which is destroyed only after, so that the run loop
    // always has a user; any other instance is destroyed at once.
    void keep(std::unique_ptr<juce::AudioPluginInstance> released);
    // The held instance, for a host that goes off the message thread and leaves it to another.
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> take();

private:
    std::unique_ptr<juce::AudioPluginInstance> kept;
};

} // namespace nolk::desktop
