#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace nolk::desktop
{

// The detailed lines of the first process calls of an insert after its editor opened. The audio
// thread cannot log: a call that took one of the countdown's turns writes its facts into the
// entry of its turn, and the message thread's housekeeping writes the "process begin" and
// "process done" lines from them, in turn order.
class ExternalPluginProcessLog
{
public:
    // The turns of one countdown, the first with budget 5, the last with budget 0.
    static constexpr int turns = 6;

    // Audio thread: the call with that budget (the countdown after its own decrement) begins
    // with a buffer of that shape, and it has finished processing.
    void began(int budget, int samples, int channels) noexcept;
    void finished(int budget) noexcept;

    // Message thread: the lines of what happened since the last take, with the effect id.
    juce::StringArray takeLines(const juce::String& effectId);
    // Message thread, before a new countdown starts or with the slot off the audio path.
    void clear() noexcept;

private:
    enum Stage : int
    {
        none,
        begun,
        done
    };

    struct Entry
    {
        std::atomic<int> stage { none };
        int samples { 0 };
        int channels { 0 };
        // The message thread's own: which lines it wrote.
        bool beginWritten { false };
        bool doneWritten { false };
    };

    Entry* entryFor(int budget) noexcept;

    std::array<Entry, turns> entries;
};

} // namespace nolk::desktop
