#include "audio/engine/LiveEffectsResampleRack.h"

namespace nolk::audio
{

LiveEffectsResampleRack::LiveEffectsResampleRack() : rack(std::make_unique<live::LiveFxProcessor>()) {}

void LiveEffectsResampleRack::prepare(double sampleRate, int blockSize, int numChannels)
{
    rack->prepare(sampleRate, blockSize, numChannels);
    channels = numChannels;
}

void LiveEffectsResampleRack::setControls(const PadResampleLiveEffects& controls)
{
    rack->applyControls(toSnapshot(controls));
}

void LiveEffectsResampleRack::process(juce::AudioBuffer<float>& buffer, int numSamples,
                                      const PadResampleTransport& transport)
{
    if (rack->isIdle())
        return;
    live::LiveTransportInfo info;
    info.bpm = transport.tempoBpm > 0.0 ? transport.tempoBpm : 120.0;
    info.beatPosition = transport.positionQuarterNotes;
    info.playing = transport.playing;
    info.synced = transport.playing && transport.musicalTime;
    rack->process(buffer, numSamples, channels, info);
}

live::LiveEffectsSnapshot LiveEffectsResampleRack::toSnapshot(const PadResampleLiveEffects& controls) noexcept
{
    live::LiveEffectsSnapshot snapshot;
    for (std::size_t slot = 0; slot < snapshot.slots.size(); ++slot)
    {
        const auto& source = controls.slots[slot];
        auto& target = snapshot.slots[slot];
        target.type = live::liveEffectTypeFromValue(source.type);
        target.x = source.x;
        target.y = source.y;
        target.active = source.on;
    }
    snapshot.dryWet = controls.dryWet;
    return snapshot;
}

} // namespace nolk::audio
