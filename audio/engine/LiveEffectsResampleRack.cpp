/*
 * Runs a private live effects processor over a pad resample, translating the render's transport
 * into the form that processor reads. Its process call uses the channel count kept from prepare.
 */
#include "audio/engine/LiveEffectsResampleRack.h"

namespace nolk::audio
{

LiveEffectsResampleRack::LiveEffectsResampleRack() : rack(std::make_unique<live::LiveFxProcessor>()) {}

void LiveEffectsResampleRack::prepare(double sampleRate, int blockSize, int numChannels)
{
    rack->prepare(sampleRate, blockSize, numChannels);
    channels = numChannels;
}

void LiveEffectsResampleRack::setControls(const live::LiveEffectsSnapshot& controls)
{
    // Memory comes first, so that applying the controls does not switch a slot to an effect still
    // without it.
    rack->provideMemoryFor(controls);
    rack->applyControls(controls);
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
    // Playing alone is not enough: the transport must also carry musical time.
    info.synced = transport.playing && transport.musicalTime;
    rack->process(buffer, numSamples, channels, info);
}

} // namespace nolk::audio
