// The pad's setters for the settings of its held sample.
#include "domain/PadTrackModel.h"

#include "domain/SamplePlaybackRemapping.h"

#include <algorithm>
#include <cmath>

namespace nolk::domain
{
namespace
{
// Mute groups are clamped to 0..32: -1 becomes 0 and 40 becomes 32.
constexpr int highestMuteGroup = 32;

// A new floating-point field in LoopSettings needs its own test here, or this check would not see
// its NaN.
bool hasNaN(const LoopSettings& loop) noexcept
{
    return std::isnan(loop.loopStartNormalized) || std::isnan(loop.loopEndNormalized)
        || std::isnan(loop.crossfadeSeconds) || std::isnan(loop.loopReleaseNormalized);
}

// Pulls values into range instead of refusing them: a rate of 250 becomes 200, a rate of 10
// becomes 30 and a gain of 120 becomes 99.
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
    changeHeldSample([pitch](AudioSampleSource& sample) {
        sample.playback.pitchSemitones = pitch.value;
        return true;
    });
}

bool PadTrackModel::setSampleRegion(SampleRegion region)
{
    // The check sits inside the edit, so a pad without a sample returns false before the region is
    // looked at.
    return changeHeldSample([&region](AudioSampleSource& sample) {
        if (! region.isValid())
            return false;
        sample.playback.region = region;
        // The stored loop was fitted to the old region, so it is fitted again to the new one.
        sample.playback.loop = clampLoopToRegion(sample.playback.loop, region, sample.metadata.durationSeconds);
        return true;
    });
}

bool PadTrackModel::setAdsr(AdsrEnvelope envelope)
{
    return changeHeldSample([&envelope](AudioSampleSource& sample) {
        if (! envelope.isValid())
            return false;
        sample.playback.adsr = envelope;
        return true;
    });
}

bool PadTrackModel::setLoopSettings(LoopSettings loop)
{
    return changeHeldSample([&loop](AudioSampleSource& sample) {
        // Fitting would turn a NaN into a plausible position; a loop that is not a number is
        // refused.
        if (hasNaN(loop))
            return false;

        // Fitted first, checked second: a loop reaching outside the region is refused only if
        // fitting leaves it invalid.
        const auto fitted = clampLoopToRegion(loop, sample.playback.region, sample.metadata.durationSeconds);
        if (! fitted.isValid())
            return false;

        sample.playback.loop = fitted;
        // A loop only sounds while the pad is held.
        if (fitted.loopActive)
            sample.playback.triggerMode = SampleTriggerMode::gate;
        // With the loop off, the trigger mode stays as it was, even if an earlier loop set it to
        // gate.
        return true;
    });
}

bool PadTrackModel::setChopCuePoints(ChopCuePoints cues)
{
    return changeHeldSample([&cues](AudioSampleSource& sample) {
        if (! cues.isValid())
            return false;
        // Cue points are kept beside the playback settings, so setting a region or loop does not
        // alter them.
        sample.chop = cues;
        return true;
    });
}

void PadTrackModel::setReverse(bool reverse)
{
    changeHeldSample([reverse](AudioSampleSource& sample) {
        sample.playback.reverse = reverse;
        return true;
    });
}

void PadTrackModel::setMuteGroup(int muteGroup)
{
    changeHeldSample([muteGroup](AudioSampleSource& sample) {
        sample.playback.muteGroup = std::clamp(muteGroup, 0, highestMuteGroup);
        return true;
    });
}

bool PadTrackModel::setVoiceSettings(VoiceSettings voice)
{
    return changeHeldSample([&voice](AudioSampleSource& sample) {
        if (! voice.isValid())
            return false;
        sample.playback.voice = voice;
        return true;
    });
}

void PadTrackModel::setCharacterEngineState(CharacterEngineState character)
{
    // Only the tessik part is limited; the rest of the character state is stored as given.
    character.tessik = clampedTessik(character.tessik);
    changeHeldSample([&character](AudioSampleSource& sample) {
        sample.playback.character = character;
        return true;
    });
}

} // namespace nolk::domain
