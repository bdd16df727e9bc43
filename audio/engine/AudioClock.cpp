/*
 * Supplies the engine's real time source: JUCE's high-resolution millisecond counter divided down
 * to seconds, behind one shared object that holds no state.
 */
#include "audio/engine/AudioClock.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

namespace
{
class HighResolutionAudioClock final : public AudioClock
{
public:
    double nowSeconds() const noexcept override { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }
};
} // namespace

const AudioClock& systemAudioClock() noexcept
{
    static const HighResolutionAudioClock clock;
    return clock;
}

} // namespace nolk::audio
