#pragma once

#include "audio/engine/MixerBuses.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/TimelineAudioClipSnapshot.h"
#include "audio/engine/TimelineAudioClipState.h"
#include "sequencer/realtime/TransportBlockInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace nolk::audio
{

// Plays the song timeline's audio clips into the buses of their tracks, block by block, from
// the transport's ticks: linear-interpolated resampling to the device rate, linear fades,
// gain, balance pan, reverse, and the song loop as passes (pass 0 runs from the song's start
// to the loop end, pass p >= 1 replays the loop range p loop lengths later).
//
// A snapshot indexed by time hands each block only the clips under its ticks and those still
// playing, so a block costs the same however long the song is.
//
// Each clip pass keeps its read position in one of 512 states, so a clip continues seamlessly
// across blocks; a state restarts from the ticks whenever the clip's values change, and every
// state is dropped when nothing can be rendered, so after a seek clips start mid-way.
//
// Audio thread only; nothing allocates, locks or waits.
class TimelineClipRenderer
{
public:
    static constexpr int stateCount = 512;

    // What the renderer needs besides the clips for one block.
    struct Target
    {
        const MixerRoutingSnapshot* routing { nullptr }; // the block's routing; null: nothing plays
        MixerBuses* buses { nullptr };
        double sampleRate { 0.0 };
    };

    // Renders every clip that sounds in the block into its track bus and marks that bus as
    // carrying signal. With no clips, no routing, playback not enabled, a block that does not
    // play or advance, no sample rate or buses without channels, every state is dropped.
    void render(const TimelineAudioClipSnapshot* clips, bool playbackEnabled, const sequencer::TransportBlockInfo& block,
                const Target& target) noexcept;

    // Drops every clip state.
    void clear() noexcept;
    int activeStateCount() const noexcept;
    const TimelineAudioClipState& state(int index) const noexcept { return states[static_cast<std::size_t>(index)]; }

    // The fade gain at the forward source position: ramps of the clip's fades, in ticks inside
    // the clip, 1 outside them.
    static float timelineAudioClipFadeGain(const PreparedTimelineAudioClip& clip, double position) noexcept;
    // The channel's sample at a fractional position, linearly interpolated; channel and
    // position clamped into the buffer; 0 for an empty buffer.
    static float readTimelineAudioSample(const juce::AudioBuffer<float>& audio, int channel, double position) noexcept;

private:
    struct PassWindow
    {
        bool looped { false };
        std::int64_t loopStart { 0 };
        std::int64_t loopLength { 0 };
        std::int64_t firstPass { 0 };
        std::int64_t lastPass { 0 };
    };

    PassWindow passWindow(const TimelineAudioClipSnapshot& clips, const sequencer::TransportBlockInfo& block) noexcept;
    void dropStaleStates(const TimelineAudioClipSnapshot& clips, std::int64_t firstPass) noexcept;
    void dropStatesOfClip(std::uint64_t audioClipId) noexcept;
    TimelineAudioClipState* activeState(std::uint64_t audioClipId, std::int64_t pass) noexcept;
    TimelineAudioClipState* freeState() noexcept;
    // Fills blockEntries with the entries the block may sound, in entry order; their count.
    int findEntriesOfBlock(const TimelineAudioClipSnapshot& clips, const PassWindow& window,
                           const sequencer::TransportBlockInfo& block) noexcept;
    void renderPass(const PreparedTimelineAudioClip& clip, int entry, std::int64_t pass, const PassWindow& window,
                    const sequencer::TransportBlockInfo& block, double sampleRate, juce::AudioBuffer<float>& bus,
                    int busChannels, bool& wroteBus) noexcept;

    std::array<TimelineAudioClipState, stateCount> states {};
    std::array<std::int16_t, TimelineAudioClipSnapshot::capacity> blockEntries {};
    std::array<std::uint8_t, TimelineAudioClipSnapshot::capacity> entryTaken {};
};

} // namespace nolk::audio
