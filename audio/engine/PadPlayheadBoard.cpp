/*
 * Collects one playhead per pad in scratch, which then goes to the table that readers see. Both
 * functions overwrite all of scratch first, so nothing of an earlier round survives.
 */
#include "audio/engine/PadPlayheadBoard.h"

#include "audio/engine/GlobalPadIndex.h"
#include "audio/engine/PadVoicePool.h"

namespace nolk::audio
{

void PadPlayheadBoard::gatherVoices(double now, double horizon, const PadVoicePool& voices) noexcept
{
    scratch.fill(PadPlayheadSnapshot {});
    voices.forEachListedVoice([&](const PadAuditionVoice& voice) {
        if (! voice.isActive())
            return;
        const int padIndex = globalPadIndexOf(voice.padTrackId());
        if (padIndex < 0)
            return;
        auto& entry = scratch[static_cast<std::size_t>(padIndex)];
        const auto snapshot = voice.playheadSnapshot(now, horizon);
        // The larger trigger serial wins whatever order the voices are listed in; on equal serials
        // the voice visited later replaces the earlier one.
        if (! entry.active || snapshot.triggerSerial >= entry.triggerSerial)
            entry = snapshot;
    });
}

void PadPlayheadBoard::publishInactive(double time, double horizon) noexcept
{
    PadPlayheadSnapshot inactive;
    inactive.time = time;
    inactive.horizon = horizon;
    scratch.fill(inactive);
    table.publish(scratch);
}

} // namespace nolk::audio
