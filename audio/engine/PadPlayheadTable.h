#pragma once

#include "audio/engine/PadPlayheadSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace nolk::audio
{

// The playheads of the 128 pads as the rendering thread last published them, read by any
// thread without locks. Each entry is a sequence lock: its counter is odd while the entry is
// written, and a reader that finds it odd, or changed under its copy, knows the copy is torn.
// Every field is an atomic of its own, so a racing reader reads old or new values, never
// half-written ones, and the counter tells it which it got.
//
// One writer at a time (the thread that renders blocks); any number of readers.
class PadPlayheadTable
{
public:
    static constexpr int padCount = 128;
    static constexpr int readAttempts = 3;

    // Writer: entry by entry, each one whole. Non-finite positions, rates, times and loop
    // starts are written as 0, a non-finite horizon as 0.1 and a non-finite loop end as 1.
    void publish(const std::array<PadPlayheadSnapshot, padCount>& snapshots) noexcept;
    void publish(int padIndex, const PadPlayheadSnapshot& snapshot) noexcept;

    // Any thread: a consistent copy of the entry, carrying the counter it was read under in
    // `sequence`; nothing when every attempt overlapped a write, or for an index outside 0..127.
    std::optional<PadPlayheadSnapshot> read(int padIndex) const noexcept;

private:
    struct Entry
    {
        std::atomic<std::uint64_t> publicationCounter { 0 };
        std::atomic<bool> active { false };
        std::atomic<double> position { 0.0 };
        std::atomic<double> rate { 0.0 };
        std::atomic<double> time { 0.0 };
        std::atomic<double> horizon { 0.0 };
        std::atomic<bool> loopActive { false };
        std::atomic<double> loopStart { 0.0 };
        std::atomic<double> loopEnd { 1.0 };
        std::atomic<std::uint32_t> triggerSerial { 0 };
        std::atomic<std::int32_t> key { 60 };
        std::atomic<std::int32_t> velocity { 127 };
        std::atomic<std::int32_t> sliceNumber { 0 };
        std::atomic<std::int32_t> triggerKey { 0 };
    };

    std::array<Entry, padCount> entries;
};

} // namespace nolk::audio
