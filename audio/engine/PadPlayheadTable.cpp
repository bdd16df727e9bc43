/*
 * Writes and reads the pads' entries under one counter per entry. The writer makes the counter
 * odd, stores the fields and makes it even again; the reader copies the fields between two loads
 * of the counter and keeps the copy only if both loads gave the same even value. The order of
 * these steps and their memory orders carry the guarantee, so a new field must be stored and
 * loaded between the same two counter accesses.
 */
#include "audio/engine/PadPlayheadTable.h"

#include <cmath>

namespace nolk::audio
{

namespace
{
double finiteOr(double value, double fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

void PadPlayheadTable::publish(const std::array<PadPlayheadSnapshot, padCount>& snapshots) noexcept
{
    // Each pad has its own counter, so a reader can meet a new entry for one pad beside an old one
    // for the next.
    for (int index = 0; index < padCount; ++index)
        publish(index, snapshots[static_cast<std::size_t>(index)]);
}

void PadPlayheadTable::publish(int padIndex, const PadPlayheadSnapshot& snapshot) noexcept
{
    // An index outside the table is ignored, before the cast could turn a negative one into a huge
    // offset.
    if (padIndex < 0 || padIndex >= padCount)
        return;
    auto& entry = entries[static_cast<std::size_t>(padIndex)];

    // Odd while the fields change. Each field store is a release, so a reader that sees any
    // new field also sees the odd counter and discards its copy.
    const auto counter = entry.publicationCounter.load(std::memory_order_relaxed);
    // Gives an odd number above the old counter whichever parity it had: 4 gives 5, and 5 gives 7.
    const auto writing = counter + (counter % 2) + 1;
    entry.publicationCounter.store(writing, std::memory_order_relaxed);

    entry.active.store(snapshot.active, std::memory_order_release);
    entry.position.store(finiteOr(snapshot.position, 0.0), std::memory_order_release);
    entry.rate.store(finiteOr(snapshot.rate, 0.0), std::memory_order_release);
    entry.time.store(finiteOr(snapshot.time, 0.0), std::memory_order_release);
    entry.horizon.store(finiteOr(snapshot.horizon, 0.1), std::memory_order_release);
    entry.loopActive.store(snapshot.loopActive, std::memory_order_release);
    entry.loopStart.store(finiteOr(snapshot.loopStart, 0.0), std::memory_order_release);
    entry.loopEnd.store(finiteOr(snapshot.loopEnd, 1.0), std::memory_order_release);
    entry.triggerSerial.store(snapshot.triggerSerial, std::memory_order_release);
    entry.key.store(snapshot.key, std::memory_order_release);
    entry.velocity.store(snapshot.velocity, std::memory_order_release);
    entry.sliceNumber.store(snapshot.sliceNumber, std::memory_order_release);
    entry.triggerKey.store(snapshot.triggerKey, std::memory_order_release);

    // Even again and larger than before. The release pairs with the reader's first acquire load:
    // whoever sees this value also sees the fields stored above.
    entry.publicationCounter.store(writing + 1, std::memory_order_release);
}

std::optional<PadPlayheadSnapshot> PadPlayheadTable::read(int padIndex) const noexcept
{
    if (padIndex < 0 || padIndex >= padCount)
        return std::nullopt;
    const auto& entry = entries[static_cast<std::size_t>(padIndex)];

    // Retries at once without waiting, and an odd counter uses up an attempt too, so the time
    // spent here is bounded.
    for (int attempt = 0; attempt < readAttempts; ++attempt)
    {
        const auto before = entry.publicationCounter.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue; // a write is in progress

        // Acquire loads: a field written by a newer publication brings that publication's odd
        // counter with it, so the second counter load below cannot still see `before`.
        PadPlayheadSnapshot copy;
        copy.active = entry.active.load(std::memory_order_acquire);
        copy.position = entry.position.load(std::memory_order_acquire);
        copy.rate = entry.rate.load(std::memory_order_acquire);
        copy.time = entry.time.load(std::memory_order_acquire);
        copy.horizon = entry.horizon.load(std::memory_order_acquire);
        copy.loopActive = entry.loopActive.load(std::memory_order_acquire);
        copy.loopStart = entry.loopStart.load(std::memory_order_acquire);
        copy.loopEnd = entry.loopEnd.load(std::memory_order_acquire);
        copy.triggerSerial = entry.triggerSerial.load(std::memory_order_acquire);
        copy.key = entry.key.load(std::memory_order_acquire);
        copy.velocity = entry.velocity.load(std::memory_order_acquire);
        copy.sliceNumber = entry.sliceNumber.load(std::memory_order_acquire);
        copy.triggerKey = entry.triggerKey.load(std::memory_order_acquire);
        // The sequence comes from the counter, as publish ignores the one in its snapshot. It is 0
        // for an entry not yet published and 2 after the first publication.
        copy.sequence = before;

        // An unchanged counter means no publication touched the fields during the copy; otherwise
        // the copy is dropped and the next attempt starts afresh.
        if (entry.publicationCounter.load(std::memory_order_acquire) == before)
            return copy;
    }
    return std::nullopt;
}

} // namespace nolk::audio
