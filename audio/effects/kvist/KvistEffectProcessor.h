#pragma once

#include "audio/effects/kvist/ChannelState.h"
#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistFilters.h"
#include "audio/effects/kvist/KvistReverb.h"
#include "audio/effects/kvist/ModulationParameterCache.h"
#include "audio/effects/kvist/SmoothedDynamicsParams.h"
#include "domain/InsertEffectType.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::audio::kvist
{

// The memory an insert effect type needs beyond its few state variables, as flags.
enum class KvistEffectMemory : std::uint8_t
{
    none = 0,
    reverb = 1,     // the reverb's lines
    delay = 2,      // 2.5 s delay histories (delay, tape delay)
    modulation = 4, // the framework chorus and phaser (flanger, phaser, vinyl)
    all = 7,
};

// Runs one built-in insert effect of a mixer chain, switched between the insert effect types.
// Five normalised parameters glide per block (24 ms; the derived dynamics settings another
// 90 ms). `prepare` sizes every piece of memory that `process` touches, for the types it is
// prepared for, so processing, parameter and type changes and resets never allocate; a type
// whose memory was not prepared passes buffers through untouched, as does a processor that was
// never prepared. Audio thread only; the owner serialises all calls.
//
// Every algorithm runs a block at a time with its state in locals: no per-sample divisions or
// library calls. Once a type's input has been silent long enough for its tails to decay below
// -180 dBFS, it clears them; from then on `isRungOut` holds while the input stays silent, and
// `skipSilence` advances it exactly as processing that silence would. A processor never holds
// a non-finite state after `process`, so `isRungOut` never answers for one.
class KvistEffectProcessor
{
public:
    static constexpr int paramCount = 5;
    static constexpr int minimumDelayHistorySamples = 26;
    static constexpr double delayHistorySeconds = 2.5;
    // Rates above this are no device's; the cap keeps the 2.5 s histories a sane size.
    static constexpr double maximumSampleRate = 768000.0;

    KvistEffectProcessor();
    KvistEffectProcessor(const KvistEffectProcessor&) = delete;
    KvistEffectProcessor& operator=(const KvistEffectProcessor&) = delete;

    // Below this magnitude a tail counts as rung out and is cleared.
    static constexpr float ringOutLevel = KvistReverb::ringOutLevel;

    // Sample rate at least 1 (and at most `maximumSampleRate`), block size at least 1, channels
    // 1..2. Allocates the memory of the given kinds (both delay histories, the reverb's lines,
    // the framework processors for mono and stereo blocks), frees any other, then resets.
    void prepare(double sampleRate, int maxBlockSize, int numChannels,
                 KvistEffectMemory memory = KvistEffectMemory::all);

    static KvistEffectMemory memoryNeededBy(domain::InsertEffectType effectType) noexcept;
    bool hasMemoryFor(domain::InsertEffectType effectType) const noexcept;

    // Returns the signal state to its initial values; parameters, type, tempo and the history
    // samples stay. The next block takes the parameter targets without glide.
    void reset();
    void resetState() { reset(); }

    // A different type resets the processor; the current type changes nothing.
    void setType(domain::InsertEffectType newType);
    domain::InsertEffectType getType() const noexcept { return type; }

    // Index outside 0..4 and NaN are ignored; values are clamped to 0..1.
    void setParam(int index, float value);
    void setControl(float value) { setParam(0, value); }
    float getTargetParam(int index) const noexcept;
    // The smoothed value the algorithms use for the current block.
    float getCurrentParam(int index) const noexcept;
    float getControl() const noexcept { return control; }

    void setTempo(double bpm);
    double getTempo() const noexcept { return tempoBpm; }

    double getSampleRate() const noexcept { return sampleRate; }
    bool isPrepared() const noexcept { return maxBlockSize > 0; }

    static bool usesDelayHistory(domain::InsertEffectType effectType) noexcept;
    // The history a delay type needs at this sample rate; 0 for the other types.
    int getRequiredDelayHistorySamples() const noexcept;
    // Per-channel history length: 2.5 s plus one sample, at least 26.
    int getDelayHistoryLength() const noexcept;
    int getAllocatedDelayHistorySamples(int channel) const noexcept;

    // History management for the owner's preparation step (these allocate; never call them
    // on the audio thread).
    void primeDelayHistory();
    void ensureDelayHistoryCapacity(int samples);
    void releaseDelayHistory();

    bool isSmoothingActive() const noexcept;

    // Settings the dynamics types currently use (compressor, limiter or drum compressor);
    // null for the other types.
    const SmoothedDynamicsParams* getDynamicsSettings(domain::InsertEffectType effectType) const noexcept;

    // One block in place. False when the block left the processor holding a value that is not
    // finite (a NaN or an infinity came in, or arose): it has then reset itself and silenced the
    // block, so such a fault costs that one block and never stays in a filter or a line.
    bool process(juce::AudioBuffer<float>& buffer);

    // A silent block of numSamples now would come out silent and change nothing `skipSilence`
    // does not advance: the parameters rest, and the current type's tails have rung out.
    bool isRungOut(int numSamples) const noexcept;
    // Exactly what processing numSamples of silence does while `isRungOut` holds: the
    // oscillators' phases, the delay positions and the equaliser's count of samples move on.
    void skipSilence(int numSamples) noexcept;

private:
    using StateVariablePair = std::array<StateVariableState, 2>;
    using BiquadPair = std::array<BiquadState, 2>;

    // The framework chorus and phaser must match the block's channel count, so each count has
    // its own prepared instance (index count - 1).
    struct Modulators
    {
        std::array<juce::dsp::Chorus<float>, 2> choruses;
        std::array<juce::dsp::Phaser<float>, 2> phasers;
    };

    // Frame
    void smoothParamsForBlock(int numSamples);
    void raiseDirtyFlags() noexcept;
    void resetChannelState(ChannelState& state) noexcept;
    void growHistory(ChannelState& state, int length);
    void smoothDynamicsParams(SmoothedDynamicsParams& params, float thresholdDb, float ratio, float attackMs,
                              float releaseMs, float makeupDb, int numSamples) const noexcept;
    // Frequencies handed to the framework filters stay below Nyquist, where they are stable.
    float belowNyquist(float frequencyHz) const noexcept;
    int channelStateIndex(int channel) const noexcept { return channel < 1 ? 0 : 1; }

    // Time effects
    void processReverb(juce::AudioBuffer<float>& buffer);
    void updateReverbParameters();
    void processDelay(juce::AudioBuffer<float>& buffer);
    void processTapeDelay(juce::AudioBuffer<float>& buffer);
    int targetDelaySamples(float timeParam) const noexcept;
    // Whether every channel's delayed samples of this block may be read before any is written.
    bool delayReadsGoFirst(int channels, double targetDelay, double approach, double wobble) const noexcept;
    void advanceFlutter(double flutterStep, int numSamples) noexcept;

    // Modulation effects
    void processFlanger(juce::AudioBuffer<float>& buffer);
    void processPhaser(juce::AudioBuffer<float>& buffer);
    void processRingMod(juce::AudioBuffer<float>& buffer);
    void processVinylSim(juce::AudioBuffer<float>& buffer);
    void ensureModulationProcessorChannels(int channels);
    void invalidateModulationParameterCache() noexcept;
    void updateFlangerParameters(float rate, float depth, float centreDelayMs, float feedback, float mix);
    void updatePhaserParameters(float rate, float depth, float centreFrequencyHz, float feedback, float mix);
    void runChorus(juce::AudioBuffer<float>& buffer);
    void runPhaser(juce::AudioBuffer<float>& buffer);
    juce::dsp::Chorus<float>& chorus() noexcept { return modulators->choruses[static_cast<std::size_t>(numChannels - 1)]; }
    juce::dsp::Phaser<float>& phaser() noexcept { return modulators->phasers[static_cast<std::size_t>(numChannels - 1)]; }
    void advanceRingModPhase(int numSamples) noexcept;

    // Filters and equalisers
    void processFilter(juce::AudioBuffer<float>& buffer, bool bandPass);
    void processFilterHighPass(juce::AudioBuffer<float>& buffer);
    // The low-pass with its driven body of one channel (state `index`), and of the first two
    // channels side by side.
    void processDrivenLowPass(float* samples, std::size_t index, int numSamples, float drive) noexcept;
    void processDrivenLowPassPair(float* left, float* right, int numSamples, float drive) noexcept;
    void processEq(juce::AudioBuffer<float>& buffer, domain::InsertEffectType eqType);
    // Whether the coefficients changed.
    bool updateEqParameters(domain::InsertEffectType eqType);

    // Dynamics
    void processCompressor(juce::AudioBuffer<float>& buffer);
    void processLimiter(juce::AudioBuffer<float>& buffer);
    void processDrumCompressor(juce::AudioBuffer<float>& buffer);
    void processDynamics(juce::AudioBuffer<float>& buffer, std::array<float, 2>& gains, float thresholdDb, float ratio,
                         float attackMs, float releaseMs, float makeupDb);
    bool dynamicsRungOut(int numSamples) const noexcept;

    // Whether the block left the current type finite: the few state variables of the filters,
    // equalisers and dynamics, what the reverb and the delays wrote into their lines (noted as
    // they write), and the output of the framework's modulation effects, whose lines a sample
    // reaches as it comes out on their dry path.
    bool blockLeftStateFinite(const juce::AudioBuffer<float>& buffer) const noexcept;
    // Every state back to the start (the delay histories cleared too) and the block silenced.
    void recoverFromNonFiniteBlock(juce::AudioBuffer<float>& buffer) noexcept;

    // Ring-out of the types whose state decays: on a silent block, state below the ring-out
    // level is cleared.
    void ringOutDelays(bool silentInput, bool quietWrites, int numSamples) noexcept;
    void ringOutFilters(bool silentInput) noexcept;
    bool paramsAtRest() const noexcept;

    double sampleRate { 44100.0 };
    double tempoBpm { 120.0 };
    std::int32_t maxBlockSize { 0 };
    std::int32_t numChannels { 0 }; // channel count of the active chorus and phaser, 1..2
    domain::InsertEffectType type { domain::InsertEffectType::delay };
    float control { 0.0f };
    std::array<float, paramCount> currentParams {};
    std::array<float, paramCount> targetParams {};
    bool smoothingPrimed { false };

    KvistEffectMemory preparedMemory { KvistEffectMemory::none };
    std::array<ChannelState, 2> channelStates {};

    StateVariableCoefficients lowPassCoefficients, bodyCoefficients, highPassCoefficients, vinylHighPassCoefficients,
        vinylLowPassCoefficients;
    StateVariablePair filterLowPass, filterBandPass, highPassFilter, filterBody, vinylHighPass, vinylLowPass;
    // One coefficient set per band, shared by both channels.
    BiquadCoefficients eqCoefficients;
    BiquadPair eqFilter;

    std::unique_ptr<Modulators> modulators;
    std::unique_ptr<KvistReverb> reverb;
    KvistReverb::Parameters reverbParameters;

    std::array<float, 2> compressorGain { 1.0f, 1.0f };
    SmoothedDynamicsParams compressorParams, drumCompressorParams, limiterParams;
    float drumMeanSquare { 0.0f };
    float drumGain { 1.0f };
    std::array<float, 2> limiterGain { 1.0f, 1.0f };

    double ringModPhase { 0.0 };
    double flutterPhase { 0.0 };
    dsp::NoiseGenerator noiseGenerator { static_cast<std::uint64_t>(juce::Random().nextInt64()) };

    float lastCutoff { -1.0f }, lastResonance { -1.0f };
    float smoothedCutoff { -1.0f }, smoothedResonance { -1.0f };
    float lastHighPassCutoff { -1.0f }, lastHighPassResonance { -1.0f };
    float lastBodyCutoff { -1.0f }, lastDrive { -1.0f };
    float lastVinylHighPassCutoff { -1.0f }, lastVinylLowPassCutoff { -1.0f };
    float lastEqGainDb { 1000.0f };
    domain::InsertEffectType lastEqType { domain::InsertEffectType::eqLow };
    bool lastFilterBandPass { false };
    bool filterGlideAtRest { false };       // the cutoff glide would not move any more
    std::int32_t delayQuietSamples { 0 };   // written into the histories below the ring-out level
    bool delaysRungOut { true };            // the histories and the tone smoothers are clear
    bool delayHistoryHoldsSignal { false }; // written at or above the ring-out level since last cleared
    bool delayWroteNonFinite { false };     // in the last block: a NaN or an infinity went into a history

    ModulationParameterCache chorusCache, phaserCache;

    bool lowPassFilterDirty { true };
    bool highPassFilterDirty { true };
    bool vinylFiltersDirty { true };
    bool reverbDirty { true };
    bool eqDirty { true };

    // Tests compare the delays' reads ahead of their writes with the sample-by-sample loop.
    friend class KvistEffectProcessorTestAccess;
    bool delayReadsMayGoFirst { true };
    std::int64_t delaySamplesReadFirst { 0 };
};

} // namespace nolk::audio::kvist
