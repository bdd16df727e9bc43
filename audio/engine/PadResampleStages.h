#pragma once

#include "audio/engine/MixerInsertChainSnapshot.h"
#include "audio/engine/PadResampleLiveEffects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace nolk::audio
{

class PadAuditionEngine;

// The insert effects a pad resample prints, run on the render's own thread.
class PadResampleInsertStage
{
public:
    virtual ~PadResampleInsertStage() = default;
    // False, with a message or an empty text, when the chain cannot be printed.
    virtual bool prepare(const MixerInsertChainSnapshot& chain, double sampleRate, int blockSize, int channels,
                         double tempoBpm, std::string& error) = 0;
    virtual void process(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                         int numSamples, double tempoBpm) = 0;
};

// The musical time the live effects see for one block of a resample.
struct PadResampleTransport
{
    double tempoBpm { 120.0 };
    double positionQuarterNotes { 0.0 };
    bool playing { false };
    bool musicalTime { false };
};

// The private live effects rack of a pad resample.
class PadResampleLiveRack
{
public:
    virtual ~PadResampleLiveRack() = default;
    virtual void prepare(double sampleRate, int blockSize, int channels) = 0;
    // Values already clamped: types 0..16, X, Y and dry/wet 0..1.
    virtual void setControls(const PadResampleLiveEffects& controls) = 0;
    virtual void process(juce::AudioBuffer<float>& buffer, int numSamples, const PadResampleTransport& transport) = 0;
};

// Where a resample's private processors come from; every one lives only for its render.
struct PadResampleStages
{
    std::function<std::unique_ptr<PadResampleInsertStage>()> makeInsertStage;
    std::function<std::unique_ptr<PadResampleLiveRack>()> makeLiveRack;

    // The engine's offline insert bank and a private master live effects rack.
    static PadResampleStages standard(const PadAuditionEngine& engine);
};

} // namespace nolk::audio
