/*
 * Chooses the time and horizon for a round of playheads and has the board gather and publish them,
 * voices first and instruments after.
 */
#include "audio/engine/PadPlayheadPublisher.h"

#include "audio/engine/AudioClock.h"
#include "audio/engine/InstrumentPlayback.h"
#include "audio/engine/PadPlayheadBoard.h"
#include "audio/engine/PadVoicePool.h"
#include "audio/engine/TransportTiming.h"

namespace nolk::audio
{

namespace
{
constexpr double fallbackPlayheadHorizonSeconds = 0.1;
} // namespace

void PadPlayheadPublisher::publish() noexcept
{
    const double stamped = timing.playheadReferenceTime();
    // Time and horizon fall back separately, each when its stamp is not above 0.
    const double now = stamped > 0.0 ? stamped : clock.nowSeconds();
    const double stampedHorizon = timing.playheadHorizon();
    const double horizon = stampedHorizon > 0.0 ? stampedHorizon : fallbackPlayheadHorizonSeconds;
    // The lambda runs before publish returns, so capturing the locals by reference is sound.
    board.publish(now, horizon, voices,
                  [&](PadPlayheadBoard::Entries& entries) { instruments.addPlayheads(entries, now, horizon); });
}

void PadPlayheadPublisher::publishInactive() noexcept
{
    board.publishInactive(timing.playheadReferenceTime(), timing.playheadHorizon());
}

} // namespace nolk::audio
