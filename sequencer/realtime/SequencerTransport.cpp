#include "sequencer/realtime/SequencerTransport.h"

#include <algorithm>
#include <cmath>

namespace nolk::sequencer
{
namespace
{
// Mailbox word: bit 63 set once the audio thread took the request, bits 59..62 the command,
// bits 0..58 the tick.
constexpr int commandShift = 59;
constexpr std::uint64_t commandMask = 0xFull;
constexpr std::uint64_t tickMask = (std::uint64_t { 1 } << commandShift) - 1;

std::int64_t postableTick(std::int64_t tick) noexcept
{
    return std::clamp<std::int64_t>(tick, 0, SequencerTransport::largestPostableTick);
}

std::uint64_t packRequest(SequencerTransport::Command command, std::int64_t tick) noexcept
{
    // A value the mailbox cannot hold is posted as no command, which applying ignores.
    const auto code = static_cast<std::uint64_t>(static_cast<std::uint32_t>(command));
    const auto storedCode = code <= commandMask ? code : 0;
    return (storedCode << commandShift) | static_cast<std::uint64_t>(postableTick(tick));
}

SequencerTransport::Command commandOf(std::uint64_t request) noexcept
{
    return static_cast<SequencerTransport::Command>((request >> commandShift) & commandMask);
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

std::int64_t SequencerTransport::postCommand(Command command, std::int64_t tick) noexcept
{
    const auto request = packRequest(command, tick);
    // Release: nothing to order but the word itself; it carries command and tick together.
    mailbox.store(request, std::memory_order_release);
    return tickOf(request);
}

void SequencerTransport::play() noexcept
{
    // Only a seek the audio thread has not taken yet is carried into the play request: one it
    // already applied must not pull the position back to where it was then.
    auto current = mailbox.load(std::memory_order_acquire);
    for (;;)
    {
        const bool waitingSeek = (current & mailboxTakenFlag) == 0 && commandOf(current) == Command::Seek;
        const auto request = waitingSeek ? packRequest(Command::PlayFromTick, tickOf(current)) : packRequest(Command::Play, 0);
        if (mailbox.compare_exchange_weak(current, request, std::memory_order_release, std::memory_order_acquire))
            return;
    }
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
    if (newSampleRate > 0.0 && std::isfinite(newSampleRate))
        sampleRate = newSampleRate;
    publishPosition();
}

void SequencerTransport::publishPosition() noexcept
{
    publishedPlayheadTick.store(floorOrZero(audioTickExact), std::memory_order_relaxed);
    publishedTickExact.store(audioTickExact, std::memory_order_relaxed);
    publishedPlaying.store(audioPlaying, std::memory_order_relaxed);
}

void SequencerTransport::applyPendingCommand() noexcept
{
    // Reading the request and marking it taken is one step, so a request posted meanwhile
    // stays waiting for the next block instead of being lost or applied twice.
    const auto request = mailbox.fetch_or(mailboxTakenFlag, std::memory_order_acquire);
    if ((request & mailboxTakenFlag) == 0)
        apply(commandOf(request), tickOf(request));
}

void SequencerTransport::apply(Command command, std::int64_t tick) noexcept
{
    const auto position = static_cast<double>(std::max<std::int64_t>(tick, 0));
    switch (command)
    {
        case Command::Play:
            audioPlaying = true;
            return;
        case Command::PlayFromTick:
            audioTickExact = position;
            audioPlaying = true;
            break;
        case Command::Pause:
            audioPlaying = false;
            break;
        case Command::Stop:
            audioPlaying = false;
            audioTickExact = 0.0;
            break;
        case Command::Reset:
            audioTickExact = 0.0;
            break;
        case Command::Seek:
            audioTickExact = position;
            break;
        default:
            return;
    }
    ++generation;
}

TransportBlockInfo SequencerTransport::processBlock(int numSamples) noexcept
{
    applyPendingCommand();

    const double start = audioTickExact;
    const bool playing = audioPlaying;
    const double bpm = tempoBpm.load(std::memory_order_relaxed);

    double ticksPerSample = 0.0;
    double end = start;
    if (playing && numSamples > 0 && sampleRate > 0.0)
    {
        ticksPerSample = bpm * 96.0 / (sampleRate * 60.0);
        end = start + static_cast<double>(numSamples) * ticksPerSample;
        audioTickExact = end;
    }

    publishPosition();

    TransportBlockInfo block;
    block.playing = playing;
    block.startTick = floorOrZero(start);
    block.endTick = ceilOrZero(end);
    block.startTickExact = start;
    block.endTickExact = end;
    block.ticksPerSample = ticksPerSample;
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
