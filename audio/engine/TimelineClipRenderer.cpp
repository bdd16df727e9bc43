#include "audio/engine/TimelineClipRenderer.h"

#include "audio/engine/SampleRoundingSlack.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nolk::audio
{

namespace
{
// More passes than any block can span at a loop of 6 ticks; bounds the work of a block
// whatever the snapshot claims.
constexpr std::int64_t mostPassesPerBlock = 1024;
// Samples a clip in a fade plays the general way before whole frames are tried again.
constexpr int wholeFrameRetrySamples = 64;

bool isPlayable(const PreparedTimelineAudioClip& clip) noexcept
{
    return clip.audioClipId != 0 && clip.audio != nullptr && clip.sourceSampleRate > 0.0
           && std::isfinite(clip.sourceSampleRate) && clip.sourceLengthSamples > 0;
}

// Only routes that have a track bus can take a clip.
int trackRouteIndex(const MixerRoutingSnapshot& routing, std::uint64_t trackId) noexcept
{
    const int index = routing.audioTrackRouteIndex(trackId);
    return index < MixerBuses::trackBusCount ? index : -1;
}

// Whether the snapshot still holds the state's clip, looking first where it was last.
bool holdsClip(const TimelineAudioClipSnapshot& clips, const TimelineAudioClipState& state) noexcept
{
    const int entry = state.entry;
    if (entry >= 0 && entry < clips.readableClipCount()
        && clips.clips[static_cast<std::size_t>(entry)].audioClipId == state.audioClipId)
        return true;
    return clips.contains(state.audioClipId);
}

// Where a forward source position lies in the clip, in ticks from its start: what its fades
// are measured in. Rises with the position, as every step of it is rounded monotonically.
double clipTickAt(const PreparedTimelineAudioClip& clip, double position) noexcept
{
    const double sourceLength = static_cast<double>(clip.sourceLengthSamples);
    const double length = static_cast<double>(clip.lengthTicks);
    return std::clamp(position - static_cast<double>(clip.sourceStartSample), 0.0, sourceLength) * length / sourceLength;
}

// No fade applies anywhere from one position to a later one: past the fade-in at the first and
// before the fade-out at the last (the tick rises in between), so the fade gain is exactly 1.
bool outsideFades(const PreparedTimelineAudioClip& clip, double first, double last) noexcept
{
    if (clip.lengthTicks <= 0 || clip.sourceLengthSamples <= 0)
        return true;
    const double length = static_cast<double>(clip.lengthTicks);
    return (clip.fadeInTicks <= 0 || ! (clipTickAt(clip, first) < static_cast<double>(clip.fadeInTicks)))
           && (clip.fadeOutTicks <= 0 || ! (clipTickAt(clip, last) > length - static_cast<double>(clip.fadeOutTicks)));
}

// How many samples from a whole, forward position at rate 1 read whole frames before the
// source's last frame, the pass's end and the block's end, with no fade: up to `available`.
int wholeFrameStretch(const PreparedTimelineAudioClip& clip, int sourceFrames, double position, double end,
                      int available) noexcept
{
    if (! (position >= 0.0) || position != std::floor(position))
        return 0;
    const double room = std::min({ static_cast<double>(available), std::ceil(end - position),
                                   static_cast<double>(sourceFrames - 1) - position });
    const int count = room >= 1.0 ? static_cast<int>(room) : 0;
    return count > 0 && outsideFades(clip, position, position + (count - 1)) ? count : 0;
}

// The source channel a bus channel reads (a mono source feeds every channel) and the gain a
// panned clip gives that bus channel.
int sourceChannelFor(int channel, int sourceChannels) noexcept
{
    return sourceChannels < 2 ? 0 : std::min(channel, sourceChannels - 1);
}

float pannedGain(float gain, int channel, bool panned, float leftFactor, float rightFactor) noexcept
{
    if (panned && channel == 0)
        return gain * leftFactor;
    if (panned && channel == 1)
        return gain * rightFactor;
    return gain;
}

// Adds `count` whole source frames from `frame` on to the bus from `sample`, as the general
// loop would: each value is first + (next - first) x 0, scaled by the channel's gain, four at
// a time (the bus and the source are different memory).
void addWholeFrames(const juce::AudioBuffer<float>& audio, int frame, float gain, float leftFactor, float rightFactor,
                    bool panned, float* const* outputs, int busChannels, int sample, int count) noexcept
{
    const int sourceChannels = audio.getNumChannels();
    for (int channel = 0; channel < busChannels; ++channel)
    {
        const float channelGain = pannedGain(gain, channel, panned, leftFactor, rightFactor);
        const float* source = audio.getReadPointer(sourceChannelFor(channel, sourceChannels), frame);
        float* out = outputs[channel] + sample;
        constexpr float fraction = 0.0f;
        int i = 0;
#if defined(__SSE2__)
        const __m128 gains = _mm_set1_ps(channelGain), fractions = _mm_set1_ps(fraction);
        for (; i + 4 <= count; i += 4)
        {
            const __m128 first = _mm_loadu_ps(source + i), next = _mm_loadu_ps(source + i + 1);
            const __m128 read = _mm_add_ps(first, _mm_mul_ps(_mm_sub_ps(next, first), fractions));
            _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_mul_ps(read, gains)));
        }
#endif
        for (; i < count; ++i)
            out[i] += (source[i] + (source[i + 1] - source[i]) * fraction) * channelGain;
    }
}

bool stateMatches(const TimelineAudioClipState& state, const PreparedTimelineAudioClip& clip, double endPosition) noexcept
{
    return state.audioTrackId == clip.audioTrackId && state.startTick == clip.startTick
           && state.lengthTicks == clip.lengthTicks && state.sourceStartSample == clip.sourceStartSample
           && state.sourceLengthSamples == clip.sourceLengthSamples && state.endPosition == endPosition
           && state.reverse == clip.reverse;
}
} // namespace

void TimelineClipRenderer::render(const TimelineAudioClipSnapshot* clips, bool playbackEnabled,
                                  const sequencer::TransportBlockInfo& block, const Target& target) noexcept
{
    const bool renderable = clips != nullptr && target.routing != nullptr && target.buses != nullptr
                            && playbackEnabled && block.playing && block.numSamples > 0
                            && block.ticksPerSample > 0.0 && std::isfinite(block.ticksPerSample)
                            && target.sampleRate > 0.0 && std::isfinite(target.sampleRate)
                            && target.buses->channels() >= 1;
    if (! renderable)
    {
        clear();
        return;
    }

    const auto window = passWindow(*clips, block);
    dropStaleStates(*clips, window.firstPass);

    auto& buses = *target.buses;
    const int count = findEntriesOfBlock(*clips, window, block);
    for (int place = 0; place < count; ++place)
    {
        const int index = blockEntries[static_cast<std::size_t>(place)];
        const auto& clip = clips->clips[static_cast<std::size_t>(index)];
        if (! isPlayable(clip))
            continue;
        const int track = trackRouteIndex(*target.routing, clip.audioTrackId);
        if (track < 0)
        {
            dropStatesOfClip(clip.audioClipId);
            continue;
        }

        auto& bus = buses.trackBus(track);
        const int busChannels = std::min(bus.getNumChannels(), buses.channels());
        bool wroteBus = false;
        for (std::int64_t pass = window.firstPass; pass <= window.lastPass; ++pass)
            renderPass(clip, index, pass, window, block, target.sampleRate, bus, busChannels, wroteBus);
        if (wroteBus)
        {
            buses.trackBusHasSignal[static_cast<std::size_t>(track)] = 1;
            buses.trackBusDirty[static_cast<std::size_t>(track)] = 1;
        }
    }
}

TimelineClipRenderer::PassWindow TimelineClipRenderer::passWindow(const TimelineAudioClipSnapshot& clips,
                                                                  const sequencer::TransportBlockInfo& block) noexcept
{
    PassWindow window;
    if (! clips.loopEnabled || clips.loopLengthTicks <= 0)
        return window;

    window.looped = true;
    window.loopStart = clips.loopStartTick;
    window.loopLength = clips.loopLengthTicks;
    const double start = static_cast<double>(window.loopStart);
    const double length = static_cast<double>(window.loopLength);
    const double first = std::floor((block.startTickExact - start - length) / length) - 1.0;
    const double last = std::floor((block.endTickExact - start + length) / length) + 1.0;
    window.firstPass = first > 0.0 ? static_cast<std::int64_t>(first) : 0;
    const double lastLimit = static_cast<double>(window.firstPass + mostPassesPerBlock);
    window.lastPass = std::max(window.firstPass, static_cast<std::int64_t>(std::clamp(last, 0.0, lastLimit)));
    return window;
}

int TimelineClipRenderer::findEntriesOfBlock(const TimelineAudioClipSnapshot& clips, const PassWindow& window,
                                             const sequencer::TransportBlockInfo& block) noexcept
{
    const int readable = clips.readableClipCount();
    if (! clips.isIndexedByTime())
    {
        for (int index = 0; index < readable; ++index)
            blockEntries[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(index);
        return readable;
    }

    int count = 0;
    const auto take = [this, &count](int entry) {
        auto& taken = entryTaken[static_cast<std::size_t>(entry)];
        if (taken == 0)
        {
            taken = 1;
            blockEntries[static_cast<std::size_t>(count++)] = static_cast<std::int16_t>(entry);
        }
    };
    // A tick of margin on each side covers the block's rounding; every pass of the window
    // looks at the clips under the block's ticks moved back by its loop lengths.
    const auto from = static_cast<std::int64_t>(std::floor(block.startTickExact)) - 1;
    const auto to = static_cast<std::int64_t>(std::ceil(block.endTickExact)) + 1;
    for (std::int64_t pass = window.firstPass; pass <= window.lastPass; ++pass)
    {
        const std::int64_t shift = window.looped ? pass * window.loopLength : 0;
        clips.visitEntriesTouching(from - shift, to - shift, take);
        if (! window.looped)
            break;
    }
    // A clip still being played continues until its source runs out, whatever the ticks say.
    for (auto& state : states)
        if (state.active)
        {
            const int entry = state.entry;
            if (entry >= 0 && entry < readable && clips.clips[static_cast<std::size_t>(entry)].audioClipId == state.audioClipId)
                take(entry);
            else
                for (int index = 0; index < readable; ++index)
                    if (clips.clips[static_cast<std::size_t>(index)].audioClipId == state.audioClipId)
                        take(index);
        }

    // Entry order, as a scan of every entry would render them, so the buses sum identically.
    std::sort(blockEntries.begin(), blockEntries.begin() + count);
    for (int place = 0; place < count; ++place)
        entryTaken[static_cast<std::size_t>(blockEntries[static_cast<std::size_t>(place)])] = 0;
    return count;
}

void TimelineClipRenderer::dropStaleStates(const TimelineAudioClipSnapshot& clips, std::int64_t firstPass) noexcept
{
    for (auto& state : states)
        if (state.active && (state.pass < firstPass || ! holdsClip(clips, state)))
            state = {};
}

void TimelineClipRenderer::dropStatesOfClip(std::uint64_t audioClipId) noexcept
{
    for (auto& state : states)
        if (state.active && state.audioClipId == audioClipId)
            state = {};
}

TimelineAudioClipState* TimelineClipRenderer::activeState(std::uint64_t audioClipId, std::int64_t pass) noexcept
{
    for (auto& state : states)
        if (state.active && state.audioClipId == audioClipId && state.pass == pass)
            return &state;
    return nullptr;
}

TimelineAudioClipState* TimelineClipRenderer::freeState() noexcept
{
    for (auto& state : states)
        if (! state.active)
            return &state;
    return nullptr;
}

void TimelineClipRenderer::renderPass(const PreparedTimelineAudioClip& clip, int entry, std::int64_t pass,
                                      const PassWindow& window, const sequencer::TransportBlockInfo& block,
                                      double sampleRate, juce::AudioBuffer<float>& bus, int busChannels,
                                      bool& wroteBus) noexcept
{
    const std::int64_t clipEnd = clip.startTick + clip.lengthTicks;
    std::int64_t segmentStart = clip.startTick;
    std::int64_t segmentEnd = clipEnd;
    if (window.looped)
    {
        if (pass > 0)
            segmentStart = std::max(clip.startTick, window.loopStart);
        segmentEnd = std::min(window.loopStart + window.loopLength, clipEnd);
    }
    if (segmentEnd <= segmentStart)
        return;

    const double ticksPerSample = block.ticksPerSample;
    const double ratio = clip.sourceSampleRate / sampleRate;
    const double sourceStart = static_cast<double>(clip.sourceStartSample);
    const double sourceEnd = sourceStart + static_cast<double>(clip.sourceLengthSamples);
    const double segmentSource =
        segmentStart == clip.startTick
            ? sourceStart
            : sourceStart + static_cast<double>(segmentStart - clip.startTick) / ticksPerSample * ratio;
    double end = sourceEnd;
    if (window.looped)
    {
        const double loopedEnd = sourceStart + static_cast<double>(segmentEnd - clip.startTick) / ticksPerSample * ratio;
        end = std::max(std::min(loopedEnd, sourceEnd), segmentSource);
    }

    const int numSamples = std::min(block.numSamples, bus.getNumSamples());
    int firstSample = 0;
    double position = 0.0;
    auto* state = activeState(clip.audioClipId, pass);
    if (state != nullptr && stateMatches(*state, clip, end))
    {
        position = state->position;
        state->entry = entry;
    }
    else
    {
        if (state != nullptr)
            *state = {};
        const double segmentTick = static_cast<double>(segmentStart + (window.looped ? pass * window.loopLength : 0));
        const double intoSegment = block.startTickExact - segmentTick;
        if (intoSegment >= 0.0 && intoSegment <= static_cast<double>(segmentEnd - segmentStart))
        {
            position = segmentSource + intoSegment / ticksPerSample * ratio;
        }
        else if (block.startTickExact <= segmentTick && segmentTick < block.endTickExact)
        {
            firstSample = static_cast<int>(
                std::clamp(std::ceil((segmentTick - block.startTickExact) / ticksPerSample - sampleRoundingSlack), 0.0,
                           static_cast<double>(numSamples)));
            position = segmentSource;
        }
        else
        {
            return;
        }
        // A clip that ended with the previous block is met again at its end, where the ticks'
        // drift can leave it a sliver short: that sliver is not a sample to play.
        if (position + sampleRoundingSlack >= end)
            return;

        state = freeState();
        if (state == nullptr)
            return; // every state in use: this pass waits for a later block
        state->audioClipId = clip.audioClipId;
        state->entry = entry;
        state->audioTrackId = clip.audioTrackId;
        state->pass = pass;
        state->startTick = clip.startTick;
        state->lengthTicks = clip.lengthTicks;
        state->sourceStartSample = clip.sourceStartSample;
        state->sourceLengthSamples = clip.sourceLengthSamples;
        state->endPosition = end;
        state->reverse = clip.reverse;
        state->active = true;
    }

    const auto& audio = *clip.audio;
    const int sourceChannels = audio.getNumChannels();
    float* const* outputs = bus.getArrayOfWritePointers();
    const bool panned = busChannels >= 2;
    const float leftFactor = clip.pan <= 0.0f ? 1.0f : 1.0f - clip.pan;
    const float rightFactor = clip.pan >= 0.0f ? 1.0f : 1.0f + clip.pan;

    // Forward at the source's own rate from a whole position, stretches without a fade read
    // whole frames: the same sums and products as below with a fraction of 0, a vector at a time.
    const bool wholeFrames = ! clip.reverse && ratio == 1.0;
    int nextWholeFrameTry = firstSample;
    for (int sample = firstSample; sample < numSamples && position < end;)
    {
        if (wholeFrames && sample >= nextWholeFrameTry)
        {
            const int count = wholeFrameStretch(clip, audio.getNumSamples(), position, end, numSamples - sample);
            if (count > 0)
            {
                addWholeFrames(audio, static_cast<int>(position), clip.gain * 1.0f, leftFactor, rightFactor, panned,
                               outputs, busChannels, sample, count);
                sample += count;
                position += count;
                continue;
            }
            nextWholeFrameTry = sample + wholeFrameRetrySamples; // in a fade: sample by sample for a while
        }

        const float gain = clip.gain * timelineAudioClipFadeGain(clip, position);
        const double readPosition = clip.reverse ? end - (position - segmentSource) - 1.0 : position;
        for (int channel = 0; channel < busChannels; ++channel)
        {
            outputs[channel][sample] += readTimelineAudioSample(audio, sourceChannelFor(channel, sourceChannels), readPosition)
                                        * pannedGain(gain, channel, panned, leftFactor, rightFactor);
        }
        position += ratio;
        ++sample;
    }

    state->position = position;
    if (position >= end)
        *state = {};
    wroteBus = true;
}

float TimelineClipRenderer::timelineAudioClipFadeGain(const PreparedTimelineAudioClip& clip, double position) noexcept
{
    if (clip.lengthTicks <= 0 || clip.sourceLengthSamples <= 0)
        return 1.0f;
    const double length = static_cast<double>(clip.lengthTicks);
    const double tick = clipTickAt(clip, position);

    double gain = 1.0;
    if (clip.fadeInTicks > 0 && tick < static_cast<double>(clip.fadeInTicks))
        gain = std::clamp(tick / static_cast<double>(clip.fadeInTicks), 0.0, 1.0);
    if (clip.fadeOutTicks > 0 && tick > length - static_cast<double>(clip.fadeOutTicks))
        gain *= std::clamp((length - tick) / static_cast<double>(clip.fadeOutTicks), 0.0, 1.0);
    return static_cast<float>(gain);
}

float TimelineClipRenderer::readTimelineAudioSample(const juce::AudioBuffer<float>& audio, int channel, double position) noexcept
{
    const int length = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    if (length <= 0 || channels <= 0)
        return 0.0f;
    const float* data = audio.getReadPointer(std::clamp(channel, 0, channels - 1));
    const double clamped = std::isfinite(position) ? std::clamp(position, 0.0, static_cast<double>(length - 1)) : 0.0;
    const int first = static_cast<int>(std::floor(clamped));
    const int second = std::min(first + 1, length - 1);
    const float fraction = static_cast<float>(clamped - first);
    return data[first] + (data[second] - data[first]) * fraction;
}

void TimelineClipRenderer::clear() noexcept
{
    for (auto& state : states)
        if (state.active)
            state = {};
}

int TimelineClipRenderer::activeStateCount() const noexcept
{
    return static_cast<int>(
        std::count_if(states.begin(), states.end(), [](const TimelineAudioClipState& state) { return state.active; }));
}

} // namespace nolk::audio
