#pragma once

#include "audio/effects/character/PalloCharacterProcessor.h"
#include "audio/effects/character/TessikCharacterProcessor.h"
#include "audio/engine/MixerChannelRoute.h"
#include "audio/engine/MixerStereoPeak.h"
#include "audio/engine/PadPlayheadSnapshot.h"
#include "audio/engine/PadTriggerSource.h"
#include "audio/engine/PadVoiceStart.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "audio/engine/ResampledAddWithPeak.h"
#include "domain/CharacterEngineState.h"
#include "domain/LoopSettings.h"
#include "domain/PadTrackId.h"
#include "domain/SampleRegion.h"
#include "domain/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace nolk::audio
{

// One sounding hit of a sample pad. It reads a region of a shared, immutable sample at a
// pitch-dependent rate with linear interpolation, shapes it with a sample-counted envelope,
// edge and chop-slice fades, an optional crossfaded sustain loop and the stop and force-kill
// fades, passes it through its character engine, pans it and adds it into a bus. Wherever
// the gain holds still (a plain one-shot, a sustained loop between its points) it renders
// block-wise, eight frames at a time where the processor allows, with the same output as
// frame by frame; a plain one-shot at rate 1 adds its samples straight.
//
// Used by one thread only: the audio thread for the engine's pool, an offline render's thread
// for its own voice. Nothing here allocates, frees, locks or waits, with one proviso: the
// voice keeps room for a pad id of up to padTrackIdCapacity characters, reserved when it is
// default-constructed, and refuses to start with a longer id rather than allocate.
class PadAuditionVoice
{
public:
    static constexpr std::size_t padTrackIdCapacity = 64;

    PadAuditionVoice();

    // Starts the voice. False, leaving the voice as it was, when there is no audio, the audio
    // has no samples, a rate is not a positive finite number or the pad id is too long.
    bool prepare(const domain::PadTrackId& padTrackId, const SharedSampleBuffer& audio, const PadVoiceStart& start);

    // Adds the next numSamples output samples into buffer from startSample, through the
    // route's gain and pan (muted, or silenced by another strip's solo, it adds silence but
    // still advances); raises the peak. May end the voice.
    void render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const MixerChannelRoute& route,
                bool anySoloActive, MixerStereoPeak& peak) noexcept;
    // The same without measuring a peak, for callers that meter the bus instead.
    void render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const MixerChannelRoute& route,
                bool anySoloActive) noexcept;
    // A plain one-shot at its sustain level: no loop, release, stop, fade, envelope segment,
    // chop slice or character engine.
    bool canUseFastOneShotRenderPath() const noexcept;
    // The paths render takes, each raising the peak unless it is null.
    // The common drum hit, block-wise: false (nothing done) unless it reads whole frames at rate 1.
    bool renderWholeFrameOneShot(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                 const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak* peak) noexcept;
    void renderFastOneShot(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                           const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak* peak) noexcept;
    // The path for every voice; render takes the fast path instead whenever it can.
    void renderGeneralPath(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                           const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak* peak) noexcept;
    // The general path one frame at a time, without its block-wise runs: the output those runs
    // must give, sample for sample.
    void renderFrameByFrame(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                            const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak* peak) noexcept;

    // The sample through the character engine of output channel `channel` (0 left, 1 and up
    // right); the clean engine returns it unchanged.
    float processCharacterSample(int channel, float sample) noexcept;

    // Ends the voice musically: its release fade, its loop release, or else the force-kill fade.
    void stop() noexcept;
    // A 2 ms fade of the output rate, after which the voice ends; a second call changes nothing.
    void beginForceKill() noexcept;

    // Changes of a sounding voice.
    void applyLoopSettings(const domain::LoopSettings& loopSettings) noexcept;
    void applyCharacterEngineState(const domain::CharacterEngineState& state) noexcept;
    void applyVelocityGain(float gain) noexcept;

    bool isActive() const noexcept { return active; }
    bool isForceKilling() const noexcept { return forceKill; }
    bool isStopping() const noexcept { return stopping; }
    bool isReleased() const noexcept { return released; }
    bool isLooping() const noexcept { return loopEnabled; }
    const domain::PadTrackId& padTrackId() const noexcept { return padId; }
    bool belongsToPad(const domain::PadTrackId& pad) const noexcept { return active && padId == pad; }
    int triggerKey() const noexcept { return trigger; }
    std::uint32_t triggerSequence() const noexcept { return sequence; }
    int muteGroup() const noexcept { return group; }
    bool isChopSlice() const noexcept { return chopSliceVoice; }
    bool isSequencerVoice() const noexcept { return active && source == PadTriggerSource::sequencer; }
    bool matchesSequencerOccurrence(std::uint64_t occurrenceEventId, std::int64_t occurrenceTick) const noexcept;
    // Stops the voice when it is that occurrence's and a release of the occurrence ends it.
    void releaseSequencerOccurrence(std::uint64_t occurrenceEventId, std::int64_t occurrenceTick) noexcept;

    // Read position in samples of the region, and how far it moves per output sample.
    double readPosition() const noexcept { return readAt(0); }
    double sampleIncrement() const noexcept { return increment; }
    // The read position as a fraction of the whole sample (the region's start before it plays).
    double normalizedSourcePosition() const noexcept;
    PadPlayheadSnapshot playheadSnapshot(double referenceTime, double horizon) const noexcept;

private:
    struct LoopGeometry
    {
        bool enabled { false };
        double start { 0.0 };
        double end { 0.0 };
        double crossfade { 0.0 };
        double releasePosition { 0.0 };
    };

    LoopGeometry loopGeometryFor(const domain::LoopSettings& loopSettings) const noexcept;
    int playableLength() const noexcept;
    float envelopeLevel() const noexcept;
    // Whether the envelope has reached its sustain level (it stays there).
    bool envelopeIsSteady() const noexcept;
    double wrappedLoopPosition(double readAt) const noexcept;
    // Whether the read head wraps between the loop points (a loop of more than one sample
    // inside the region).
    bool wrapsInLoop(int length) const noexcept;
    // The read position `ahead` output frames from now: the read head's origin plus the frames
    // read since times the step, in fixed point, so the same however the frames are split.
    std::uint64_t phaseAt(int ahead) const noexcept;
    double readAt(int ahead) const noexcept;
    void moveReadHeadTo(double regionPosition) noexcept;
    void advanceReadHead(int frames) noexcept;
    // Frames from now, up to maxFrames, that read before `limit`.
    int framesReadingBefore(double limit, int maxFrames) const noexcept;
    // The envelope's clock in region samples: never wrapped by the loop.
    double elapsedSamples() const noexcept { return static_cast<double>(elapsedFrames) * increment; }
    // Frames from now, up to maxFrames, through which a general-path voice plays at one gain
    // with one read head and no character engine: 0 at a fade, ramp, blend or end.
    int steadyFrames(int maxFrames, int length, int endPosition, int releasePointFade, int exitLength) const noexcept;
    void renderGeneral(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const MixerChannelRoute& route,
                       bool anySoloActive, MixerStereoPeak* peak, bool steadyRunsBlockWise) noexcept;
    void renderWith(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const MixerChannelRoute& route,
                    bool anySoloActive, MixerStereoPeak* peak) noexcept;
    void setUpEnvelope(const domain::AdsrEnvelope& adsr) noexcept;
    void setUpChopSliceFades() noexcept;

    domain::PadTrackId padId;
    std::int32_t trigger { 0 };
    std::int32_t key { 60 };
    std::int32_t velocity { 127 };
    std::int32_t chopSlice { 0 };
    float velocityGain { 1.0f };
    std::int32_t pan { 0 };
    SharedSampleBuffer audio;
    std::int32_t regionStartSample { 0 };
    std::uint64_t readOrigin { 0 }; // region samples x 2^32 where the head started or last wrapped to
    std::uint64_t readFrames { 0 }; // output frames read since
    ResampledStep readStep;         // the increment in fixed point
    double increment { 1.0 };
    double sourceSampleRate { 0.0 };
    double hostSampleRate { 0.0 };
    double pitchRatio { 1.0 };
    std::int32_t pitchKey { 60 };
    std::int32_t regionLength { 0 };
    std::int32_t attackSamples { 0 };
    std::int32_t decaySamples { 0 };
    std::int32_t releaseSamples { 0 };
    float attackLevel { 1.0f };
    float sustainLevel { 1.0f };
    std::int32_t fadeInSamples { 0 };
    std::int32_t fadeOutSamples { 0 };
    std::int64_t elapsedFrames { 0 }; // output frames since the start: the envelope's clock
    std::int32_t stopFadeProgress { 0 };
    std::int32_t stopFadeLength { 0 };
    float stopFadeStartGain { 0.0f };
    bool active { false };
    bool stopping { false };
    domain::SampleRegion region;
    std::uint32_t sequence { 0 };
    bool loopEnabled { false };
    double loopStart { 0.0 };
    double loopEnd { 0.0 };
    double loopCrossfade { 0.0 };
    double releasePosition { 0.0 };
    bool released { false };
    bool loopExitFading { false };
    double loopExitStart { 0.0 };
    float loopExitLevel { 0.0f };
    bool forceKill { false };
    std::int32_t forceKillProgress { 0 };
    std::int32_t group { 0 };
    domain::AudioChannelMode channelMode { domain::AudioChannelMode::stereo };
    bool reverse { false };
    bool chopSliceVoice { false };
    PadTriggerSource source { PadTriggerSource::manual };
    std::uint64_t eventId { 0 };
    std::int64_t tick { 0 };
    bool gateRelease { true };
    std::int32_t sliceFadeOutSamples { 0 };
    std::int32_t sliceFadeInSamples { 0 };
    domain::CharacterEngineState characterEngineState;
    std::array<PalloCharacterProcessor, 2> palloProcessors;
    std::array<TessikCharacterProcessor, 2> tessikProcessors;
};

} // namespace nolk::audio
