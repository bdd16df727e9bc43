#pragma once

#include "audio/engine/PadPlayheadSnapshot.h"
#include "audio/engine/PadPlayheadTable.h"

#include <array>
#include <optional>

namespace nolk::audio
{

class PadVoicePool;

// The pads' playheads: gathered by the rendering thread after every block and trigger, each
// pad showing its most recently triggered sounding voice, and read by the user interface
// without locks.
//
// Threads: everything but read on the rendering thread (or while no block renders).
class PadPlayheadBoard
{
public:
    using Entries = std::array<PadPlayheadSnapshot, PadPlayheadTable::padCount>;

    // Every pad's entry from the sounding voices at now, extrapolated over horizon; then
    // addMore(entries) may fill the entries no voice took; then all are published.
    template <typename AddMore>
    void publish(double now, double horizon, const PadVoicePool& voices, AddMore&& addMore) noexcept
    {
        gatherVoices(now, horizon, voices);
        addMore(scratch);
        table.publish(scratch);
    }
    // Every pad inactive, stamped with time and horizon.
    void publishInactive(double time, double horizon) noexcept;
    // One pad's entry as the rendering thread would publish it.
    void publishEntry(int padIndex, const PadPlayheadSnapshot& snapshot) noexcept { table.publish(padIndex, snapshot); }

    // Any thread: nothing when every read attempt overlapped a write or for an index outside 0..127.
    std::optional<PadPlayheadSnapshot> read(int padIndex) const noexcept { return table.read(padIndex); }

private:
    void gatherVoices(double now, double horizon, const PadVoicePool& voices) noexcept;

    PadPlayheadTable table;
    Entries scratch {}; // rendering thread
};

} // namespace nolk::audio
