/*
 * Sets up one hit of a sample, changes it while it sounds and brings it to its end. prepare checks
 * its input, then works out the read step, the region, the loop, the character engines, the
 * envelope and the fades in that order, since the later steps use regionLength, pitchRatio and the
 * sample rates. The apply methods then alter the sounding voice, while stop and beginForceKill
 * only set the state of a fade or loop exit that rendering carries out. Times are counted in
 * region samples, so they follow the pitch.
 */
#include "audio/engine/PadAuditionVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace nolk::audio
{

namespace
{
// Above zero, so that the logarithm taken in prepare stays finite.
constexpr double lowestPitchRatio = 0.001;
// Far beyond any musical pitch; keeps the read step finite for any semitone count.
constexpr double highestPitchRatio = 1.0e6;

bool isPositiveFinite(double value) noexcept
{
    return std::isfinite(value) && value > 0.0;
}

// Rounds half away from zero into an int, saturating instead of overflowing.
int roundedCount(double value) noexcept
{
    // NaN is the one value not equal to itself; it has to go before the cast, which is undefined
    // for it.
    if (! (value == value))
        return 0;
    const double rounded = std::round(value);
    // The limits are tested on the double, because casting a value out of range is undefined. 3e9
    // gives 2147483647, while -2.5 simply rounds to -3.
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

double unitFraction(double value) noexcept
{
    return value > 0.0 ? std::min(value, 1.0) : 0.0; // NaN gives 0
}

float unitLevel(double value) noexcept
{
    return static_cast<float>(unitFraction(value));
}

// NaN is caught first because clamp would let it through. It plays at the sample's own pitch,
// while a ratio of 0 is raised to 0.001.
double sanePitchRatio(double ratio) noexcept
{
    if (std::isnan(ratio))
        return 1.0;
    return std::clamp(ratio, lowestPitchRatio, highestPitchRatio);
}

// The read step in fixed point. A step past the longest region ends any voice after one frame,
// so larger ones are held there, where whole blocks of steps stay far from overflowing; one of
// less than 2^-20 of a sample (a voice standing still) is raised to it, so that positions grow
// from frame to frame across the anchors, whose rounding moves them by less.
ResampledStep readStepFor(double increment) noexcept
{
    constexpr double longestStep = 2147483648.0; // 2^31 region samples
    constexpr double shortestStep = 0x1p-20;
    const double scaled = std::clamp(increment, shortestStep, longestStep) * resampledPhaseUnit;
    // The step is split in two for precision: whole counts units of 1/resampledPhaseUnit of a
    // sample, and fraction divides one such unit again. An increment of 1.5 gives a whole of 1.5
    // times resampledPhaseUnit and no fraction.
    const double whole = std::floor(scaled);
    const double fraction = std::round((scaled - whole) * resampledPhaseUnit);
    ResampledStep step;
    step.whole = static_cast<std::uint64_t>(whole);
    // Rounding can lift the fraction to a full unit, which must be carried into whole because it
    // does not belong in the fraction's range.
    if (fraction >= resampledPhaseUnit)
        step.whole += 1;
    else
        step.fraction = static_cast<std::uint32_t>(fraction);
    return step;
}

bool isTessik(domain::CharacterEngine engine) noexcept
{
    return engine == domain::CharacterEngine::tessik;
}

bool isPallo(domain::CharacterEngine engine) noexcept
{
    return engine == domain::CharacterEngine::pallo;
}
} // namespace

PadAuditionVoice::PadAuditionVoice()
{
    // Room for any pad id the audio thread may copy in, so that starting a voice never
    // allocates; assigning the empty id keeps the room.
    padId = domain::PadTrackId(std::string(padTrackIdCapacity, ' '));
    // A named constant, so that the assignment below copies from it; moving from a temporary could
    // replace the reserved storage.
    const domain::PadTrackId none;
    padId = none;
}

bool PadAuditionVoice::prepare(const domain::PadTrackId& padTrackId, const SharedSampleBuffer& newAudio,
                               const PadVoiceStart& start)
{
    // All tests come before the first member is written, which is what leaves a refused voice
    // untouched.
    if (newAudio == nullptr || newAudio->getNumSamples() <= 0 || ! isPositiveFinite(start.sourceSampleRate)
        || ! isPositiveFinite(start.hostSampleRate) || padTrackId.value().size() > padTrackIdCapacity)
        return false;

    padId = padTrackId; // within the reserved room
    trigger = start.triggerKey;
    key = std::clamp(start.key, 0, 127);
    velocity = std::clamp(start.velocity, 1, 127);
    chopSlice = std::clamp(start.chopSlice, 0, 64);
    velocityGain = unitLevel(start.velocityGain);
    pan = std::clamp(start.pan, -100, 100);
    audio = newAudio; // the previous sample's reference goes here; its owner keeps the last one

    const int bufferLength = audio->getNumSamples();
    // Stops one sample short of the end, so at least one sample is left to read.
    regionStartSample = std::clamp(start.regionStartSample, 0, bufferLength - 1);
    readOrigin = 0;
    readFrames = 0;
    elapsedFrames = 0;

    sourceSampleRate = start.sourceSampleRate;
    hostSampleRate = start.hostSampleRate;
    // A ratio of 0, below 0 or not a number would freeze the voice or read before the region.
    pitchRatio = sanePitchRatio(start.pitchRatio);
    // For example, a 44100 Hz sample on a 48000 Hz host at ratio 2 moves 1.8375 samples per output
    // frame.
    increment = sourceSampleRate / hostSampleRate * pitchRatio;
    readStep = readStepFor(increment);
    // The ratio as a key around 60: ratio 2 gives 72 and ratio 0.5 gives 48.
    pitchKey = std::clamp(roundedCount(12.0 * std::log2(pitchRatio)) + 60, 0, 127);

    // The region is cut at the end of the buffer and is at least one sample long: a start of 900
    // in 1000 samples with a length of 300 gives 100. A length of 0 or less gives 1.
    regionLength = start.regionLength > 0 ? std::min(bufferLength - regionStartSample, start.regionLength) : 1;

    region = start.region;
    sequence = start.triggerSequence;
    group = start.muteGroup;
    channelMode = start.channelMode;
    reverse = start.reverse;
    chopSliceVoice = start.chopSliceVoice;
    source = start.source;
    eventId = start.eventId;
    tick = start.tick;
    gateRelease = start.gateRelease;
    // Voices are started again after use, so the marks of the last ending are cleared; a forceKill
    // left set would make beginForceKill do nothing.
    released = false;
    loopExitFading = false;
    forceKill = false;
    forceKillProgress = 0;

    // Needs region, regionLength and sourceSampleRate, so it has to follow their assignment.
    const auto loop = loopGeometryFor(start.loopSettings);
    loopEnabled = loop.enabled;
    loopStart = loop.start;
    loopEnd = loop.end;
    loopCrossfade = loop.crossfade;
    releasePosition = loop.releasePosition;

    // applyCharacterEngineState resets processors only when the engine changes. Both sets are
    // therefore reset here, and the comparison starts from the default state and not from the last
    // hit's engine.
    characterEngineState = domain::CharacterEngineState {};
    for (auto& processor : palloProcessors)
        processor.reset(hostSampleRate);
    for (auto& processor : tessikProcessors)
        processor.reset(hostSampleRate);
    applyCharacterEngineState(start.characterEngineState);

    setUpEnvelope(start.adsr);
    // Each edge fade gets at most half the region, so the two cannot overlap: 101 samples allow 50
    // each.
    const int halfRegion = regionLength / 2;
    fadeInSamples = std::clamp(start.fadeInSamples, 0, halfRegion);
    fadeOutSamples = std::clamp(start.fadeOutSamples, 0, halfRegion);
    setUpChopSliceFades();

    stopFadeProgress = 0;
    stopFadeLength = 0;
    stopFadeStartGain = 0.0f;
    stopping = false;
    active = true;
    return true;
}

void PadAuditionVoice::setUpEnvelope(const domain::AdsrEnvelope& adsr) noexcept
{
    double attack = unitFraction(adsr.attackFraction);
    double decay = unitFraction(adsr.decayFraction);
    double release = unitFraction(adsr.releaseFraction);
    const double sum = attack + decay + release;
    // Stages that ask for more than the whole region are shrunk in proportion: 0.8, 0.4 and 0.4
    // add up to 1.6 and become 0.5, 0.25 and 0.25.
    if (sum > 1.0)
    {
        attack /= sum;
        decay /= sum;
        release /= sum;
    }
    const int length = regionLength;
    attackSamples = std::max(std::min(roundedCount(attack * length), length), 0);
    // Each stage gets only what the earlier ones left, as rounding can overshoot. With 5 samples
    // and fractions of 0.5 for attack and decay, both round to 3, so attack takes 3, decay 2 and
    // release 0.
    decaySamples = std::max(std::min(roundedCount(decay * length), length - attackSamples), 0);
    releaseSamples = std::max(std::min(roundedCount(release * length), length - attackSamples - decaySamples), 0);
    attackLevel = unitLevel(adsr.attackLevel);
    sustainLevel = unitLevel(adsr.sustainLevel);
}

void PadAuditionVoice::setUpChopSliceFades() noexcept
{
    sliceFadeOutSamples = 0;
    sliceFadeInSamples = 0;
    if (! chopSliceVoice || regionLength < 2 || ! (sourceSampleRate > 0.0))
        return;

    const int length = regionLength;
    const int shortest = roundedCount(std::ceil(0.001 * sourceSampleRate));
    // Held at or above the shortest fade, since clamp needs its bounds in order; at very low rates
    // 50 ms can round down to 0 samples.
    const int longest = std::max(shortest, roundedCount(std::floor(0.05 * sourceSampleRate)));
    // The fade-out is 2 % of the slice, kept between 1 and 50 ms and within half the slice. At
    // 48000 Hz, 24000 samples give 480, and 1000 samples give 48 instead of 20.
    sliceFadeOutSamples = std::min(std::clamp(roundedCount(0.02 * length), shortest, longest), length / 2);

    const int fadeIn = roundedCount(std::ceil(0.003 * sourceSampleRate));
    // A quarter of the slice, but no more than 3 ms: at 48000 Hz, 1000 samples give 144 and 100
    // samples give 25. The inner max keeps slices of 2 or 3 samples from getting 0.
    sliceFadeInSamples = fadeIn > 0 ? std::min(std::max(length / 4, 1), fadeIn) : 1;
}

PadAuditionVoice::LoopGeometry PadAuditionVoice::loopGeometryFor(const domain::LoopSettings& loopSettings) const noexcept
{
    LoopGeometry geometry;
    const double length = regionLength;
    const double regionStart = region.startNormalized;
    const double span = region.endNormalized - regionStart;
    geometry.releasePosition = length;
    // Written as a negated test so that a NaN span is turned away too. The result then has no loop
    // and releases at the region's end.
    if (! (span > 0.0) || ! std::isfinite(span))
        return geometry;

    // Loop points are stored relative to the whole sample and turned into region samples here. In
    // a region from 0.2 to 0.6 with 1000 samples, 0.3 becomes 250.
    const auto toRegionSamples = [&](double normalised) { return (normalised - regionStart) / span * length; };
    const double release = toRegionSamples(loopSettings.loopReleaseNormalized);
    if (! std::isnan(release))
        geometry.releasePosition = std::clamp(release, 0.0, length);

    if (! loopSettings.loopActive)
        return geometry;

    const double start = toRegionSamples(loopSettings.loopStartNormalized);
    const double end = toRegionSamples(loopSettings.loopEndNormalized);
    if (std::isnan(start) || std::isnan(end))
        return geometry; // a loop without points does not loop

    geometry.start = std::clamp(start, 0.0, length);
    // Keeps the loop at least one sample long: a start and end both at 250 give 250 to 251.
    geometry.end = end < geometry.start + 1.0 ? geometry.start + 1.0 : std::min(end, length);
    geometry.releasePosition = std::max(geometry.end, geometry.releasePosition);
    if (geometry.end <= 0.0)
        return geometry;

    // At most half the loop is blended: a loop from 250 to 750 limits 0.01 s at 48000 Hz, which is
    // 480 samples, to 250.
    const double crossfade =
        std::min((geometry.end - geometry.start) / 2.0, loopSettings.crossfadeSeconds * sourceSampleRate);
    geometry.crossfade = crossfade > 0.0 ? crossfade : 0.0; // NaN gives 0
    geometry.enabled = true;
    return geometry;
}

void PadAuditionVoice::applyLoopSettings(const domain::LoopSettings& loopSettings) noexcept
{
    if (audio == nullptr)
        return;
    const auto loop = loopGeometryFor(loopSettings);
    // Set before the test for released, because a released voice takes over the new release point
    // but must not start looping again.
    releasePosition = loop.releasePosition;
    if (released)
        return; // a released voice plays on to its (new) release point

    loopEnabled = loop.enabled;
    loopStart = loop.start;
    loopEnd = loop.end;
    loopCrossfade = loop.crossfade;
    // A head at or past the new end is not pulled back: if the end moves to 500 while the head
    // reads at 600, the loop goes off and the voice plays on.
    if (loopEnabled && readAt(0) >= loopEnd)
    {
        loopEnabled = false;
        loopCrossfade = 0.0;
    }
    else if (! loopEnabled)
    {
        loopCrossfade = 0.0;
    }
}

void PadAuditionVoice::applyCharacterEngineState(const domain::CharacterEngineState& state) noexcept
{
    // Read before the state is overwritten, as the comparisons below need the old engine.
    const auto previous = characterEngineState.activeEngine;
    const auto next = state.activeEngine;
    characterEngineState = state;

    for (auto& processor : palloProcessors)
    {
        processor.setHostSampleRate(hostSampleRate);
        processor.setMode(state.palloRateMode);
    }
    for (auto& processor : tessikProcessors)
    {
        processor.setHostSampleRate(hostSampleRate);
        processor.setPitchContext(pitchRatio, pitchKey);
        processor.setSettings(state.tessik);
    }

    // Only a change of engine resets: a settings change keeps a sounding voice's filter states.
    if (isPallo(previous) != isPallo(next))
        for (auto& processor : palloProcessors)
        {
            processor.reset(hostSampleRate);
            // Set again because the call further up came before the reset.
            if (isPallo(next))
                processor.setMode(state.palloRateMode);
        }
    if (isTessik(previous) != isTessik(next))
        for (auto& processor : tessikProcessors)
        {
            processor.reset(hostSampleRate);
            if (isTessik(next))
            {
                processor.setSettings(state.tessik);
                processor.setPitchContext(pitchRatio, pitchKey);
            }
        }
}

void PadAuditionVoice::applyVelocityGain(float gain) noexcept
{
    velocityGain = unitLevel(gain);
}

// With 100 samples of attack to level 1 and 200 of decay to 0.5, sample 50 gives 0.5, sample 200
// gives 0.75 and sample 300 onwards 0.5. Stages of length 0 are skipped, which also avoids
// dividing by them.
float PadAuditionVoice::envelopeLevel() const noexcept
{
    const double elapsed = elapsedSamples();
    if (attackSamples > 0 && elapsed < attackSamples)
        return static_cast<float>(elapsed / attackSamples) * attackLevel;
    if (decaySamples > 0 && elapsed < attackSamples + decaySamples)
        return attackLevel
               + static_cast<float>((elapsed - attackSamples) / decaySamples) * (sustainLevel - attackLevel);
    return sustainLevel;
}

// Negates the two stage tests of envelopeLevel; a change to one must be made in the other.
bool PadAuditionVoice::envelopeIsSteady() const noexcept
{
    const double elapsed = elapsedSamples();
    return ! (attackSamples > 0 && elapsed < attackSamples) && ! (decaySamples > 0 && elapsed < attackSamples + decaySamples);
}

void PadAuditionVoice::stop() noexcept
{
    if (! active)
        return;
    if (chopSliceVoice)
    {
        beginForceKill();
        return;
    }

    const bool wasLooping = loopEnabled;
    if (loopEnabled)
    {
        const double crossfadeStart = loopEnd - loopCrossfade;
        const double position = readAt(0);
        // A stop in the middle of the loop's crossfade would cut the blend short, so the position
        // and the blend reached are kept for the exit. With an end of 750 and a crossfade of 100,
        // a head at 675 gives a level of 0.25.
        loopExitFading = loopCrossfade > 0.0 && crossfadeStart <= position && position < loopEnd;
        if (loopExitFading)
        {
            loopExitStart = position;
            loopExitLevel = static_cast<float>((position - crossfadeStart) / loopCrossfade);
        }
        released = true;
        loopEnabled = false; // plays on past the loop end to the release point
    }

    // The fade starts from the gain the voice has now, not from full level: an envelope at 0.5 and
    // a velocity gain of 0.8 give 0.4.
    stopFadeStartGain = std::clamp(envelopeLevel(), 0.0f, 1.0f) * velocityGain;
    stopFadeLength = releaseSamples;
    stopFadeProgress = 0;
    stopping = stopFadeStartGain > 0.0f && releaseSamples > 0;

    // Without a loop to leave or a release to fade, the voice would otherwise sound on to the
    // region's end. A second stop of a once looping voice also comes here if it has no release.
    if (! wasLooping && ! stopping)
        beginForceKill();
}

void PadAuditionVoice::beginForceKill() noexcept
{
    // A repeated call must not set the progress back to 0, which would prolong the fade.
    if (! active || forceKill)
        return;
    forceKill = true;
    forceKillProgress = 0;
}

bool PadAuditionVoice::matchesSequencerOccurrence(std::uint64_t occurrenceEventId,
                                                  std::int64_t occurrenceTick) const noexcept
{
    // isSequencerVoice also asks for an active voice, so one that has ended no longer matches
    // although its ids are still stored.
    return isSequencerVoice() && eventId == occurrenceEventId && tick == occurrenceTick;
}

void PadAuditionVoice::releaseSequencerOccurrence(std::uint64_t occurrenceEventId, std::int64_t occurrenceTick) noexcept
{
    // Without gateRelease the voice ignores the end of its occurrence and plays on.
    if (gateRelease && matchesSequencerOccurrence(occurrenceEventId, occurrenceTick))
        stop();
}

int PadAuditionVoice::playableLength() const noexcept
{
    if (audio == nullptr)
        return 0;
    return std::min(audio->getNumSamples() - regionStartSample, regionLength);
}

} // namespace nolk::audio
