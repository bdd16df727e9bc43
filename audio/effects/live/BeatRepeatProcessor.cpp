/*
 * Records a slice of the input and plays it in a loop, faded against the live signal. For each
 * sample the processor is either armed (waiting, input passes), capturing (input is stored and
 * passes) or looping (the slice replaces the input), and the result is blended in by the smoothed
 * mix times a linear envelope. `setParameters` computes the slice length and handles the on and
 * off edges; `process` acts on them at the right sample. The two share the slot's sync state
 * through a stored pointer, so that object must outlive the `process` calls that follow.
 */
#include "audio/effects/live/BeatRepeatProcessor.h"

#include "audio/effects/live/LiveRamp.h"
#include "audio/effects/live/LiveStepGrid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nolk::audio::live
{

void BeatRepeatProcessor::prepare(double newSampleRate, int, int channels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = validLiveChannelCount(channels);
    // At 48 kHz this is 192004 samples. Two beats last longer than 4 s at tempos below 30 BPM;
    // `setParameters` then shortens the slice to fit.
    prepareLiveLine(capture, static_cast<int>(std::ceil(4.0 * sampleRate)) + 4);
    minRepeatLength = std::max(samplesIn(0.003, sampleRate), 64);
    // A one-pole coefficient with a time constant of about 10 ms, 1/480 per sample at 48 kHz. The
    // fade below is linear and takes 12 ms, 576 samples at that rate.
    mixRate = static_cast<float>(std::min(1.0 / std::max(0.01 * sampleRate, 1.0), 1.0));
    fadeSamples = static_cast<float>(std::max(0.012 * sampleRate, 1.0));
    fastReset();
}

// Uses `minRepeatLength`, so `prepare` sets that first. The old audio in the memory stays unheard
// because a `capturedLength` of 0 makes `process` pass the input until a slice has been recorded.
void BeatRepeatProcessor::fastReset() noexcept
{
    repeatLength = std::max(minRepeatLength, 1);
    pendingRepeatLength = repeatLength;
    writeIndex = 0;
    readIndex = 0;
    capturedLength = 0;
    capturing = false;
    armed = false;
    started = false;
    sync = nullptr;
    releasePending = false;
    mix = 0.0f;
    mixTarget = 0.0f;
    envelope = 0.0f;
    active = false;
    wasActive = false;
}

int BeatRepeatProcessor::limitedRepeatLength(int length) const noexcept
{
    // The lower bound is applied last and wins if the two conflict.
    return std::max(std::min(length, capture.getNumSamples() - 1), minRepeatLength);
}

void BeatRepeatProcessor::setParameters(float x, float y, bool isActive, const LiveTransportInfo& info,
                                        RhythmicSyncState& slotSync) noexcept
{
    mixTarget = std::clamp(y, 0.0f, 1.0f);
    const double tempo = liveEffectTempo(info.bpm);
    const float size = std::clamp(x, 0.0f, 1.0f);
    // The limits belong to the shorter step: exactly 0.2 gives 1 beat, and 0.5 gives half a beat.
    stepBeats = size < 0.2f ? 2.0 : size < 0.4f ? 1.0 : size < 0.6f ? 0.5 : size < 0.8f ? 0.25 : 0.125;

    // Half a beat at 120 BPM and 48 kHz is 0.5 × 0.5 × 48000 = 12000 samples. The limits are
    // applied while the value is still a double, so a huge length cannot overflow the cast to int.
    const double wanted = std::round(60.0 / tempo * stepBeats * sampleRate);
    const double longest = std::max(minRepeatLength, capture.getNumSamples() - 1);
    pendingRepeatLength = static_cast<int>(std::max(std::min(wanted, longest), static_cast<double>(minRepeatLength)));

    beatsPerSample = tempo / 60.0 / sampleRate;
    beatPosition = info.beatPosition;
    playing = info.playing;
    synced = info.synced;
    sync = &slotSync;

    // Just the change from off to on arms a capture; repeated calls while active leave the running
    // loop alone.
    if (isActive && ! wasActive)
    {
        writeIndex = 0;
        readIndex = 0;
        capturing = false;
        armed = true;
        slotSync = { true, false, false };
        releasePending = false;
    }
    else if (! isActive)
    {
        if (slotSync.armed && ! slotSync.running)
            armed = false; // the capture that was waiting is cancelled
        // Only the switch-off itself starts a release; later calls must not restart it.
        if (wasActive)
        {
            slotSync.stopping = slotSync.running;
            // Synced, the loop keeps sounding until `process` meets the next step; unsynced, this
            // stays false and the fade starts at once.
            releasePending = synced && slotSync.running;
        }
        slotSync.armed = false;
    }
    active = isActive;
    wasActive = isActive;
}

void BeatRepeatProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int length = capture.getNumSamples();
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels() });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (length < 2 || channels < 1 || samples < 1)
        return;

    repeatLength = limitedRepeatLength(repeatLength);
    float* const* data = buffer.getArrayOfWritePointers();
    float* const* memory = capture.getArrayOfWritePointers();
    const float envelopeStep = 1.0f / fadeSamples;

    for (int i = 0; i < samples; ++i)
    {
        const bool boundary = isStepBoundary(beatPosition, beatsPerSample, stepBeats, i);
        // Unsynced, the capture starts on the first sample processed. Synced, it waits for a step
        // while the transport plays, and the length is fixed at that moment, so later SIZE moves
        // wait for the loop's end.
        if (armed && (! synced || (playing && boundary)))
        {
            capturing = true;
            armed = false;
            writeIndex = 0;
            repeatLength = limitedRepeatLength(pendingRepeatLength);
            started = true;
        }

        // A transport that stops or loses sync ends the wait too, as no further step would come to
        // do it.
        if (sync != nullptr && sync->stopping && releasePending)
            if (! (synced && playing) || boundary)
                releasePending = false;

        std::array<float, 2> frame {};
        if (armed)
        {
            for (int c = 0; c < channels; ++c)
                frame[static_cast<std::size_t>(c)] = data[c][i];
        }
        else if (capturing)
        {
            for (int c = 0; c < channels; ++c)
            {
                memory[c][writeIndex] = data[c][i];
                frame[static_cast<std::size_t>(c)] = data[c][i];
            }
            capturedLength = std::max(capturedLength, writeIndex + 1);
            // A length of 12000 fills indices 0 to 11999, and the next sample already plays index
            // 0.
            if (++writeIndex >= repeatLength)
            {
                capturing = false;
                readIndex = 0;
            }
        }
        else
        {
            const bool sliceComplete = capturedLength >= repeatLength;
            for (int c = 0; c < channels; ++c)
                frame[static_cast<std::size_t>(c)] = sliceComplete ? memory[c][readIndex] : data[c][i];
            if (++readIndex >= repeatLength)
            {
                readIndex = 0;
                // Checked just at the loop's end, so a slice is never cut short. The input passes
                // again while the new slice is recorded.
                if (pendingRepeatLength != repeatLength)
                {
                    repeatLength = limitedRepeatLength(pendingRepeatLength);
                    writeIndex = 0;
                    capturing = true; // a new slice at the new length
                }
            }
        }

        mix += (mixTarget - mix) * mixRate;

        // Comes before `stopping` is read below, so a capture that starts on this sample is not
        // silenced by an earlier stop.
        if (started)
        {
            started = false;
            if (sync != nullptr)
            {
                sync->running = true;
                sync->stopping = false;
            }
        }
        const bool stopping = sync != nullptr && sync->stopping;
        // Lets the sound continue after switch-off while a release is pending, but fades it when a
        // synced transport stands still.
        const bool maySound = (! stopping || releasePending) && (! synced || playing);
        if ((active || releasePending) && maySound)
            envelope = std::min(envelope + envelopeStep, 1.0f);
        else
            envelope = std::max(envelope - envelopeStep, 0.0f);

        const float amount = mix * envelope;
        for (int c = 0; c < channels; ++c)
        {
            const float input = data[c][i];
            // While armed or capturing the frame equals the input, so the amount makes no
            // difference. With input 0.2, frame 0.6 and amount 0.5 the output is 0.4.
            data[c][i] = input + (frame[static_cast<std::size_t>(c)] - input) * amount;
        }
    }

    if (! active && envelope <= 0.0001f)
    {
        capturing = false;
        armed = false;
        writeIndex = 0;
        readIndex = 0;
    }
    // The slot counts as running until the fade has ended, not merely until switch-off.
    if (sync != nullptr && sync->stopping && envelope <= 0.0001f)
    {
        sync->running = false;
        sync->stopping = false;
        releasePending = false;
    }
}

} // namespace nolk::audio::live
