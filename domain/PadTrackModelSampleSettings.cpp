// The pad's setters for the settings of its held sample.
#include "domain/PadTrackModel.h"

#include "domain/SamplePlaybackRemapping.h"

#include <algorithm>
#include <cmath>

namespace nolk::domain
{
namespace
{
constexpr int highestMuteGroup = 32;

bool hasNaN(const LoopSettings& loop) noexcept
{
    return std::isnan(loop.loopStartNormalized) || std::isnan(loop.loopEndNormalized)
        || std::isnan(loop.crossfadeSeconds) || std::isnan(loop.loopReleaseNormalized);
}

TessikCharacterSettings clampedTessik(TessikCharacterSettings settings)
{
    settings.rate = std::clamp(settings.rate, 30, 200);
    settings.filter = std::clamp(settings.filter, 0, 99);
    settings.aaFilter = std::clamp(settings.aaFilter, 0, 99);
    settings.gain = std::clamp(settings.gain, 0, 99);
    settings.output = std::clamp(settings.output, 0, 99);
    return settings;
}
} // namespace

void PadTrackModel::setPitch(PitchSemitones pitch)
{
    if (auto* sample = heldSample())
        sample->playback.pitchSemitones = pitch.value;
}

bool PadTrackModel::setSampleRegion(SampleRegion region)
{
    auto* sample = heldSample();

    if (sample == nullptr || ! region.isValid())
        return false;

    sample->playback.region = region;
    sample->playback.loop = clampLoopToRegion(sample->playback.loop, region, sample->metadata.durationSeconds);
    return true;
}

bool PadTrackModel::setAdsr(AdsrEnvelope envelope)
{
    auto* sample = heldSample();

    if (sample == nullptr || ! envelope.isValid())
        return false;

    sample->playback.adsr = envelope;
    return true;
}

bool PadTrackModel::setLoopSettings(LoopSettings loop)
{
    auto* sample = heldSample();

    // Fitting would turn a NaN into a plausible position; a loop that is not a number is refused.
    if (sample == nullptr || hasNaN(loop))
        return false;

    const auto fitted = clampLoopToRegion(loop, sample->playback.region, sample->metadata.durationSeconds);

    if (! fitted.isValid())
        return false;

    sample->playback.loop = fitted;

    // A loop only sounds while the pad is held.
    if (fitted.loopActive)
        sample->playback.triggerMode = SampleTriggerMode::gate;

    return true;
}

bool PadTrackModel::setChopCuePoints(ChopCuePoints cues)
{
    auto* sample = heldSample();

    if (sample == nullptr || ! cues.isValid())
        return false;

    sample->chop = cues;
    return true;
}

void PadTrackModel::setReverse(bool reverse)
{
    if (auto* sample = heldSample())
        sample->playback.reverse = reverse;
}

void PadTrackModel::setMuteGroup(int muteGroup)
{
    if (auto* sample = heldSample())
        sample->playback.muteGroup = std::clamp(muteGroup, 0, highestMuteGroup);
}

bool PadTrackModel::setVoiceSettings(VoiceSettings voice)
{
    auto* sample = heldSample();

    if (sample == nullptr || ! voice.isValid())
        return false;

    sample->playback.voice = voice;
    return true;
}

void PadTrackModel::setCharacterEngineState(CharacterEngineState character)
{
    auto* sample = heldSample();

    if (sample == nullptr)
        return;

    character.tessik = clampedTessik(character.tessik);
    sample->playback.character = character;
}

} // namespace nolk::domain
