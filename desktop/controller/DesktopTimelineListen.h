#pragma once

#include "desktop/timeline/TimelineTrackAreaTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
struct MixerRoutingSnapshot;
} // namespace nolk::audio

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::desktop
{

// The SONG page's LISTEN tool: while the press lasts the engine plays only the pressed item
// (pad clips, one audio clip or one MIDI clip) from the pressed tick, through a routing in which
// only that item's channels sound. Sends and master keep their routes. Message thread only.
class DesktopTimelineListen
{
public:
    struct Ports
    {
        audio::PadAuditionEngine& engine;
        // The model's routing with automation at the tick.
        std::function<void(audio::MixerRoutingSnapshot& snapshot, std::int64_t tick)> buildRoutingAtTick;
        // The engine's clip snapshot of every timeline audio clip again (or none without a store).
        std::function<void()> restoreTimelineAudioClips;
        // The normal routing, published at once.
        std::function<void()> publishNormalRouting;
        std::function<void(bool reset)> setPlayheadVisualReset;
        std::function<void()> repaintTimeline;
    };

    explicit DesktopTimelineListen(Ports ports);
    ~DesktopTimelineListen();

    void startTimelineListen(const TimelineListenRequest& request);
    // Nothing while not listening.
    void stopTimelineListen();
    bool isListening() const noexcept { return listening; }

    // The solo patches of a freshly built routing: the item's channels solo, every other pad,
    // group and track route mutes, and no track monitors its input.
    static void applyTimelineListenPadClipSoloToSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                                         const sequencer::SequencerArrangementEngine& arrangement,
                                                         const std::vector<std::uint64_t>& padClipIds);
    static void applyTimelineListenAudioClipSoloToSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                                           const sequencer::SequencerArrangementEngine& arrangement,
                                                           std::uint64_t audioClipId);
    static void applyTimelineListenMidiClipSoloToSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                                          const sequencer::SequencerArrangementEngine& arrangement,
                                                          std::uint64_t midiClipId);

private:
    bool enterListenMode(const TimelineListenRequest& request);

    Ports ports;
    // Megabytes: built on the heap once.
    std::unique_ptr<audio::MixerRoutingSnapshot> snapshot;
    bool listening = false;
};

} // namespace nolk::desktop
