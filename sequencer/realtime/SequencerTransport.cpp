#include "sequencer/realtime/SequencerTransport.h"

#include <algorithm>
#include <cmath>

namespace nolk::sequencer
{
namespace
{
// Mailbox word: bit 63 set once the audio thread took the requests, bit 62 when they set the
// position, bits 60..61 what they do to the playing flag, bit 59 when they change the
// generation, bits 0..58 the position they set.
constexpr std::uint64_t setsPositionFlag = std::uint64_t { 1 } << 62;
constexpr int playingShift = 60;
constexpr std::uint64_t playingMask = std::uint64_t { 3 } << playingShift;
constexpr std::uint64_t startsPlaying = std::uint64_t { 1 } << playingShift;
constexpr std::uint64_t stopsPlaying = std::uint64_t { 2 } << playingShift;
constexpr std::uint64_t movesGenerationFlag = std::uint64_t { 1 } << 59;
constexpr std::uint64_t tickMask = movesGenerationFlag - 1;

std::int64_t postableTick(std::int64_t tick) noexcept
{
    return std::clamp<std::int64_t>(tick, 0, SequencerTransport::largestPostableTick);
}

std::uint64_t positionRequest(std::int64_t tick) noexcept
{
    return setsPositionFlag | static_cast<std::uint64_t>(postableTick(tick));
}

// What one command does, as a mailbox word; 0 for a code that is no command.
std::uint64_t requestFor(SequencerTransport::Command command, std::int64_t tick) noexcept
{
    using Command = SequencerTransport::Command;
    switch (command)
    {
        case Command::Play: return startsPlaying;
        case Command::PlayFromTick: return positionRequest(tick) | startsPlaying | movesGenerationFlag;
        case Command::Pause: return stopsPlaying | movesGenerationFlag;
        case Command::Stop: return positionRequest(0) | stopsPlaying | movesGenerationFlag;
        case Command::Reset: return positionRequest(0) | movesGenerationFlag;
        case Command::Seek: return positionRequest(tick) | movesGenerationFlag;
        default: return 0;
    }
}

// The word that does what `earlier` and then `later` do.
std::uint64_t folded(std::uint64_t earlier, std::uint64_t later) noexcept
{
    const auto position = (later & setsPositionFlag) != 0 ? later & (setsPositionFlag | tickMask)
                                                          : earlier & (setsPositionFlag | tickMask);
    const auto playing = (later & playingMask) != 0 ? later & playingMask : earlier & playingMask;
    return position | playing | ((earlier | later) & movesGenerationFlag);
}

std::int64_t tickOf(std::uint64_t request) noexcept
{
    return static_cast<std::int64_t>(request & tickMask);
}

std::int64_t floorOrZero(double tick) noexcept
{
    return tick > 0.0 ? static_cast<std::int64_t>(std::floor(tick)) : 0;
}

std::int64_t ceilOrZero(double tick) noexcept
{
    return tick > 0.0 ? static_cast<std::int64_t>(std::ceil(tick)) : 0;
}

double finiteOrZero(double value) noexcept
{
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

// Posting ---------------------------------------------------------------------------------

void SequencerTransport::post(std::uint64_t request) noexcept
{
    // Requests the audio thread has taken are done with: a new one starts afresh. Otherwise it
    // joins those waiting. The exchange fails only when another post or the audio thread
    // changed the word meanwhile; then look again.
    auto current = mailbox.load(std::memory_order_acquire);
    for (;;)
    {
        const auto next = (current & mailboxTakenFlag) != 0 ? request : folded(current, request);
        if (mailbox.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

std::int64_t SequencerTransport::postCommand(Command command, std::int64_t tick) noexcept
{
    const auto request = requestFor(command, tick);
    if (request != 0)
        post(request);
    return postableTick(tick);
}

void SequencerTransport::play() noexcept
{
    // Folded after a waiting seek, this plays from the seek's tick; after one the audio thread
    // already applied, it continues from where the playhead is.
    postCommand(Command::Play, 0);
}

std::int64_t SequencerTransport::playFromTick(std::int64_t tick) noexcept
{
    return postCommand(Command::PlayFromTick, tick);
}

std::int64_t SequencerTransport::seekToTick(std::int64_t tick) noexcept
{
    return postCommand(Command::Seek, tick);
}

void SequencerTransport::pause() noexcept
{
    postCommand(Command::Pause, 0);
}

void SequencerTransport::stop() noexcept
{
    postCommand(Command::Stop, 0);
}

void SequencerTransport::reset() noexcept
{
    postCommand(Command::Reset, 0);
}

void SequencerTransport::setTempoBpm(double bpm) noexcept
{
    if (std::isnan(bpm))
        return;
    tempoBpm.store(std::clamp(bpm, minimumTempoBpm, maximumTempoBpm), std::memory_order_relaxed);
}

// Reading ---------------------------------------------------------------------------------

double SequencerTransport::getTempoBpm() const noexcept
{
    return tempoBpm.load(std::memory_order_relaxed);
}

bool SequencerTransport::isPlaying() const noexcept
{
    return publishedPlaying.load(std::memory_order_relaxed);
}

std::int64_t SequencerTransport::getPlayheadTick() const noexcept
{
    return publishedPlayheadTick.load(std::memory_order_relaxed);
}

double SequencerTransport::getPlayheadTickExactForAudio() const noexcept
{
    return publishedTickExact.load(std::memory_order_relaxed);
}

TransportUiSnapshot SequencerTransport::getUiSnapshot() const noexcept
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = uiSequence.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;

        // Acquire loads: a field written by a newer publication brings that publication's odd
        // counter with it, so the second counter load below cannot still see `before`.
        TransportUiSnapshot copy;
        copy.valid = ui.valid.load(std::memory_order_acquire);
        copy.playing = ui.playing.load(std::memory_order_acquire);
        copy.tickExact = ui.tickExact.load(std::memory_order_acquire);
        copy.ticksPerSecond = ui.ticksPerSecond.load(std::memory_order_acquire);
        copy.timestampSeconds = ui.timestampSeconds.load(std::memory_order_acquire);
        copy.maxExtrapolationSeconds = ui.maxExtrapolationSeconds.load(std::memory_order_acquire);
        copy.generation = ui.generation.load(std::memory_order_acquire);
        copy.sequence = before;

        if (uiSequence.load(std::memory_order_acquire) == before)
            return copy;
    }
    return {};
}

// Audio side ------------------------------------------------------------------------------

void SequencerTransport::prepare(double newSampleRate) noexcept
{
    if (newSampleRate > 0.0 && std::isfinite(newSampleRate) && newSampleRate != sampleRate)
    {
        const double tick = tickAtFramesFromAnchor(framesFromAnchor);
        sampleRate = newSampleRate;
        moveAnchorTo(tick);
    }
    publishPosition();
}

double SequencerTransport::tickAtFramesFromAnchor(std::int64_t frames) const noexcept
{
    return (anchorTickTimesR + static_cast<double>(frames) * (anchorBpm * 96.0)) / rateTimes60();
}

void SequencerTransport::moveAnchorTo(double tick) noexcept
{
    anchorTickTimesR = tick * rateTimes60();
    framesFromAnchor = 0;
}

void SequencerTransport::publishPosition() noexcept
{
    const double tick = tickAtFramesFromAnchor(framesFromAnchor);
    publishedPlayheadTick.store(floorOrZero(tick), std::memory_order_relaxed);
    publishedTickExact.store(tick, std::memory_order_relaxed);
    publishedPlaying.store(audioPlaying, std::memory_order_relaxed);
}

void SequencerTransport::applyPendingCommand() noexcept
{
    // Reading the requests and marking them taken is one step, so a request posted meanwhile
    // stays waiting for the next block instead of being lost or applied twice.
    const auto request = mailbox.fetch_or(mailboxTakenFlag, std::memory_order_acq_rel);
    if ((request & mailboxTakenFlag) == 0)
        apply(request);
}

void SequencerTransport::apply(std::uint64_t request) noexcept
{
    if ((request & setsPositionFlag) != 0)
        moveAnchorTo(static_cast<double>(tickOf(request)));
    if ((request & playingMask) == startsPlaying)
        audioPlaying = true;
    else if ((request & playingMask) == stopsPlaying)
        audioPlaying = false;
    if ((request & movesGenerationFlag) != 0)
        ++generation;
}

TransportBlockInfo SequencerTransport::processBlock(int numSamples) noexcept
{
    applyPendingCommand();

    const bool playing = audioPlaying;
    const double bpm = tempoBpm.load(std::memory_order_relaxed);
    const bool advances = playing && numSamples > 0 && sampleRate > 0.0;
    // A new tempo counts from where the old one brought the position.
    if (advances && bpm != anchorBpm)
    {
        anchorTickTimesR += static_cast<double>(framesFromAnchor) * (anchorBpm * 96.0);
        framesFromAnchor = 0;
        anchorBpm = bpm;
    }

    TransportBlockInfo block;
    block.anchorTickTimesR = anchorTickTimesR;
    block.framesFromAnchor = framesFromAnchor;
    const double start = tickAtFramesFromAnchor(framesFromAnchor);
    double end = start;
    if (advances)
    {
        framesFromAnchor += numSamples;
        end = tickAtFramesFromAnchor(framesFromAnchor);
        block.ticksPerSample = bpm * 96.0 / (sampleRate * 60.0);
        block.frameScaleNumerator = rateTimes60();
        block.frameScaleDenominator = bpm * 96.0;
    }

    publishPosition();

    block.playing = playing;
    block.startTick = floorOrZero(start);
    block.endTick = ceilOrZero(end);
    block.startTickExact = start;
    block.endTickExact = end;
    block.bpm = bpm;
    block.generation = generation;
    block.numSamples = numSamples;
    return block;
}

void SequencerTransport::publishUiSnapshot(const TransportBlockInfo& block, double timestampSeconds,
                                           double maxExtrapolationSeconds) noexcept
{
    // One writer: odd while the fields change. Each field store is a release, so a reader
    // that sees any new field also sees the odd counter.
    const auto current = uiSequence.load(std::memory_order_relaxed);
    const auto writing = current % 2 == 0 ? current + 1 : current + 2;
    uiSequence.store(writing, std::memory_order_relaxed);

    const double ticksPerSecond = block.playing && block.bpm > 0.0 ? block.bpm * 96.0 / 60.0 : 0.0;
    ui.valid.store(true, std::memory_order_release);
    ui.playing.store(block.playing, std::memory_order_release);
    ui.tickExact.store(finiteOrZero(block.endTickExact), std::memory_order_release);
    ui.ticksPerSecond.store(finiteOrZero(ticksPerSecond), std::memory_order_release);
    ui.timestampSeconds.store(finiteOrZero(timestampSeconds), std::memory_order_release);
    ui.maxExtrapolationSeconds.store(finiteOrZero(maxExtrapolationSeconds), std::memory_order_release);
    ui.generation.store(block.generation, std::memory_order_release);

    uiSequence.store(writing + 1, std::memory_order_release);
}

} // namespace nolk::sequencer
