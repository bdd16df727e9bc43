/*
 * Converts a sample's playback settings to a JSON object and back, with word tables for the enums
 * and helpers for the larger nested parts. Writing copies the model field by field; reading starts
 * from default-built settings and overlays what the JSON holds. The order of reading matters: the
 * region comes before the loop, whose points fall back to it, and the trigger mode comes before
 * the loop check that can override it. The character stage is written both as flat keys and as
 * nested objects, and the reader turns to the nested ones mainly to fill in missing flat keys.
 */
#include "project/json/SamplePlaybackSettingsJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace nolk::project
{
namespace
{
using domain::AdsrEnvelope;
using domain::AudioChannelMode;
using domain::AudioSamplePlaybackSettings;
using domain::CharacterEngine;
using domain::CharacterEngineState;
using domain::PalloRateMode;
using domain::SampleTriggerMode;
using domain::TessikCharacterSettings;
using domain::VoiceAllocationMode;
using domain::VoiceSettings;

// These limits are applied by clamping and only on reading, so a stored pitch of 30 loads as 24
// instead of being rejected.
constexpr std::int32_t lowestPitch = -24;
constexpr std::int32_t highestPitch = 24;
constexpr std::int32_t highestMuteGroup = 32;
constexpr std::int32_t lowestTessikRate = 30;
constexpr std::int32_t highestTessikRate = 200;
constexpr std::int32_t highestTessikControl = 99;

// The Tessik rate r stands for a target sample rate between 3 kHz (rate 30) and 20 kHz
// (rate 200) on a logarithmic scale.
constexpr double lowestTessikFrequency = 3000.0;
// Both frequencies equal 100 times the rate limits above (30 and 200). The two conversions below
// rely on that, so the four values have to change together.
constexpr double highestTessikFrequency = 20000.0;

// NaN fails the comparison and becomes 0, as negative values do; anything above 1, infinity
// included, becomes 1.
double clampedToUnit(double value)
{
    return value >= 0.0 ? std::min(value, 1.0) : 0.0;
}

std::string engineWord(CharacterEngine engine)
{
    // There is no default label, so a compiler can warn when an enumerator is added without a
    // word. Clean leaves the switch and takes the return at the end, and the other word tables
    // here follow the same pattern.
    switch (engine)
    {
        case CharacterEngine::tessik: return "tessik";
        case CharacterEngine::pallo: return "pallo";
        case CharacterEngine::clean: break;
    }

    return "clean";
}

// Inverse of engineWord. An empty or unknown word gives clean, so a new engine needs an entry here
// too or it would be lost on reloading.
CharacterEngine engineFromWord(const std::string& word)
{
    if (word == "tessik")
        return CharacterEngine::tessik;

    return word == "pallo" ? CharacterEngine::pallo : CharacterEngine::clean;
}

std::string palloRateWord(PalloRateMode mode)
{
    switch (mode)
    {
        case PalloRateMode::standard: return "standard";
        case PalloRateMode::lofi: return "lofi";
        case PalloRateMode::lofi2: return "lofi2";
        case PalloRateMode::hifi: break;
    }

    return "hifi";
}

// The comparison is exact, and every word not listed here gives hifi, the same mode palloRateWord
// ends on.
PalloRateMode palloRateFromWord(const std::string& word)
{
    if (word == "standard")
        return PalloRateMode::standard;

    if (word == "lofi")
        return PalloRateMode::lofi;

    return word == "lofi2" ? PalloRateMode::lofi2 : PalloRateMode::hifi;
}

std::string channelModeWord(AudioChannelMode mode)
{
    switch (mode)
    {
        case AudioChannelMode::monoLeft: return "monoLeft";
        case AudioChannelMode::monoRight: return "monoRight";
        case AudioChannelMode::mono: return "mono";
        case AudioChannelMode::stereo: break;
    }

    return "stereo";
}

// Unlisted words give stereo, so settings without a channel mode keep both channels.
AudioChannelMode channelModeFromWord(const std::string& word)
{
    if (word == "monoLeft")
        return AudioChannelMode::monoLeft;

    if (word == "monoRight")
        return AudioChannelMode::monoRight;

    return word == "mono" ? AudioChannelMode::mono : AudioChannelMode::stereo;
}

juce::var serializeCharacter(const CharacterEngineState& character)
{
    const auto& tessik = character.tessik;

    auto tessikObject = makeJsonObject();
    setJsonProperty(tessikObject, "rate", jsonInteger(tessik.rate));
    setJsonProperty(tessikObject, "filter", jsonInteger(tessik.filter));
    setJsonProperty(tessikObject, "aaFilter", jsonInteger(tessik.aaFilter));
    setJsonProperty(tessikObject, "gain", jsonInteger(tessik.gain));
    setJsonProperty(tessikObject, "output", jsonInteger(tessik.output));

    auto palloObject = makeJsonObject();
    setJsonProperty(palloObject, "rateMode", jsonText(palloRateWord(character.palloRateMode)));

    auto object = makeJsonObject();
    setJsonProperty(object, "activeEngine", jsonText(engineWord(character.activeEngine)));
    // Both keys carry the same word. The reader below looks at characterMode first, so writing a
    // different word here would silently override activeEngine.
    setJsonProperty(object, "characterMode", jsonText(engineWord(character.activeEngine)));
    setJsonProperty(object, "palloRate", jsonText(palloRateWord(character.palloRateMode)));
    // The flat keys repeat the values of the nested object and have to come from the same fields,
    // because the reader uses a nested value only when its flat key is missing.
    setJsonProperty(object, "tessikRate", jsonInteger(tessik.rate));
    setJsonProperty(object, "tessikFilter", jsonInteger(tessik.filter));
    setJsonProperty(object, "tessikAaFilter", jsonInteger(tessik.aaFilter));
    setJsonProperty(object, "tessikGain", jsonInteger(tessik.gain));
    setJsonProperty(object, "tessikOutput", jsonInteger(tessik.output));
    setJsonProperty(object, "clean", makeJsonObject());
    setJsonProperty(object, "tessik", tessikObject);
    setJsonProperty(object, "pallo", palloObject);
    return object;
}

// Places 100 * rate on a linear axis from 3000 to 20000 and uses that position as the exponent of
// the logarithmic scale. Rate 115 gives (11500 - 3000) / 17000 = 0.5, which is 3000 * sqrt(20000 /
// 3000), about 7746 Hz.
double tessikFrequencyForRate(std::int32_t rate)
{
    const double exponent = std::min(1.0, (100.0 * rate - lowestTessikFrequency) / (highestTessikFrequency - lowestTessikFrequency));

    // A rate from the nested object is not yet clamped when its frequency is asked for, so rates
    // below 30 can arrive here; rates above 200 are held by the min above.
    if (exponent < 0.0)
        return lowestTessikFrequency;

    return lowestTessikFrequency * std::pow(highestTessikFrequency / lowestTessikFrequency, exponent);
}

// Inverse of tessikFrequencyForRate: 7746 Hz lies halfway along the logarithmic scale, which gives
// 3000 + 17000 * 0.5 = 11500 and so rate 115. The result stays within 30..200 because the
// frequency is limited at both ends first.
std::int32_t tessikRateForFrequency(double frequency)
{
    // The negated comparison also catches NaN, and it keeps zero and negative values away from the
    // logarithm.
    if (! (frequency >= lowestTessikFrequency))
        return lowestTessikRate;

    const double position = std::log(std::min(frequency, highestTessikFrequency) / lowestTessikFrequency)
                          / std::log(highestTessikFrequency / lowestTessikFrequency);
    return static_cast<std::int32_t>(std::lround((lowestTessikFrequency + (highestTessikFrequency - lowestTessikFrequency) * position) / 100.0));
}

void clampTessik(TessikCharacterSettings& tessik)
{
    tessik.rate = std::clamp(tessik.rate, lowestTessikRate, highestTessikRate);
    tessik.filter = std::clamp(tessik.filter, 0, highestTessikControl);
    tessik.aaFilter = std::clamp(tessik.aaFilter, 0, highestTessikControl);
    tessik.gain = std::clamp(tessik.gain, 0, highestTessikControl);
    tessik.output = std::clamp(tessik.output, 0, highestTessikControl);
}

// Older files kept the Tessik values in a nested object; a flat key, when present, wins.
void readOlderTessikObject(const juce::var& character, const juce::var& tessikObject, TessikCharacterSettings& tessik)
{
    // What counts is whether the flat key is missing, not whether its value was usable. The
    // field's current value is the fallback, so a nested object that lacks a key leaves that
    // setting alone.
    const auto readUnlessFlat = [&] (const char* flatKey, const char* nestedKey, std::int32_t& field) {
        if (isMissingJsonValue(jsonProperty(character, flatKey)))
            field = readJsonInteger(jsonProperty(tessikObject, nestedKey), field);
    };

    readUnlessFlat("tessikRate", "rate", tessik.rate);
    readUnlessFlat("tessikFilter", "filter", tessik.filter);
    readUnlessFlat("tessikAaFilter", "aaFilter", tessik.aaFilter);
    readUnlessFlat("tessikGain", "gain", tessik.gain);
    readUnlessFlat("tessikOutput", "output", tessik.output);

    // Handled last, so a target frequency replaces the rate whichever key it came from. If the
    // value cannot be read as a number, the current rate goes to its frequency and back, which
    // leaves a rate within 30..200 unchanged.
    const auto& targetRate = jsonProperty(tessikObject, "tessikTargetSampleRateHz");

    if (! isMissingJsonValue(targetRate))
        tessik.rate = tessikRateForFrequency(jsonNumberValue(targetRate).value_or(tessikFrequencyForRate(tessik.rate)));
}

CharacterEngineState deserializeCharacter(const juce::var& value)
{
    CharacterEngineState character;

    const auto& characterMode = jsonProperty(value, "characterMode");
    // A characterMode that is present decides alone: an unknown word there gives clean without a
    // second look at activeEngine.
    character.activeEngine = engineFromWord(readJsonWord(isMissingJsonValue(characterMode) ? jsonProperty(value, "activeEngine")
                                                                                            : characterMode));
    character.palloRateMode = palloRateFromWord(readJsonWord(jsonProperty(value, "palloRate")));

    auto& tessik = character.tessik;
    // Each field is its own fallback, so a missing key keeps the default that
    // TessikCharacterSettings was built with.
    tessik.rate = readJsonInteger(jsonProperty(value, "tessikRate"), tessik.rate);
    tessik.filter = readJsonInteger(jsonProperty(value, "tessikFilter"), tessik.filter);
    tessik.aaFilter = readJsonInteger(jsonProperty(value, "tessikAaFilter"), tessik.aaFilter);
    tessik.gain = readJsonInteger(jsonProperty(value, "tessikGain"), tessik.gain);
    tessik.output = readJsonInteger(jsonProperty(value, "tessikOutput"), tessik.output);
    clampTessik(tessik);

    const auto& tessikObject = jsonProperty(value, "tessik");

    if (isJsonObject(tessikObject))
    {
        readOlderTessikObject(value, tessikObject, tessik);
        // The nested values were stored as read, so the limits have to be applied a second time.
        clampTessik(tessik);
    }

    const auto& palloObject = jsonProperty(value, "pallo");

    // An unknown flat word has already become hifi and stays so; the nested rateMode is used only
    // when the flat key is missing.
    if (isJsonObject(palloObject) && isMissingJsonValue(jsonProperty(value, "palloRate")))
        character.palloRateMode = palloRateFromWord(readJsonWord(jsonProperty(palloObject, "rateMode")));

    return character;
}

VoiceSettings deserializeVoice(const juce::var& value)
{
    VoiceSettings voice;
    voice.allocationMode = readJsonWord(jsonProperty(value, "allocationMode")) == "monophonic" ? VoiceAllocationMode::monophonic
                                                                                              : VoiceAllocationMode::polyphonic;
    // No range is enforced on the voice count here; a missing one becomes 1.
    voice.maxVoices = readJsonInteger(jsonProperty(value, "maxVoices"), 1);
    // Stays empty when the key holds no integer, which matches the writer leaving the key out for
    // a voice without a choke group.
    voice.chokeGroup = jsonIntegerValue(jsonProperty(value, "chokeGroup"));
    voice.channelMode = channelModeFromWord(readJsonWord(jsonProperty(value, "channelMode")));
    return voice;
}

AdsrEnvelope deserializeAdsr(const juce::var& value)
{
    AdsrEnvelope adsr;
    // Each value is clamped before the sum below is taken, so a negative or NaN fraction cannot
    // hide an overlong envelope. The fallbacks describe a flat envelope: no attack, decay or
    // release, and full level throughout.
    adsr.attackFraction = clampedToUnit(readJsonNumber(jsonProperty(value, "attackFraction"), 0.0));
    adsr.attackLevel = clampedToUnit(readJsonNumber(jsonProperty(value, "attackLevel"), 1.0));
    adsr.decayFraction = clampedToUnit(readJsonNumber(jsonProperty(value, "decayFraction"), 0.0));
    adsr.sustainLevel = clampedToUnit(readJsonNumber(jsonProperty(value, "sustainLevel"), 1.0));
    adsr.releaseFraction = clampedToUnit(readJsonNumber(jsonProperty(value, "releaseFraction"), 0.0));

    // The three fractions share one region, so together they are scaled back to fit it.
    const double fractionSum = adsr.attackFraction + adsr.decayFraction + adsr.releaseFraction;

    // Dividing by the sum keeps the proportions: 0.5, 0.25 and 0.5 add up to 1.25 and become 0.4,
    // 0.2 and 0.4. Fractions that already fit are left as they are, and the levels are not
    // touched.
    if (fractionSum > 1.0)
    {
        adsr.attackFraction /= fractionSum;
        adsr.decayFraction /= fractionSum;
        adsr.releaseFraction /= fractionSum;
    }

    return adsr;
}
} // namespace

juce::var serializePlaybackSettings(const AudioSamplePlaybackSettings& playback)
{
    auto region = makeJsonObject();
    setJsonProperty(region, "startNormalized", jsonDouble(playback.region.startNormalized));
    setJsonProperty(region, "endNormalized", jsonDouble(playback.region.endNormalized));

    auto adsr = makeJsonObject();
    setJsonProperty(adsr, "attackFraction", jsonDouble(playback.adsr.attackFraction));
    setJsonProperty(adsr, "attackLevel", jsonDouble(playback.adsr.attackLevel));
    setJsonProperty(adsr, "decayFraction", jsonDouble(playback.adsr.decayFraction));
    setJsonProperty(adsr, "sustainLevel", jsonDouble(playback.adsr.sustainLevel));
    setJsonProperty(adsr, "releaseFraction", jsonDouble(playback.adsr.releaseFraction));

    auto loop = makeJsonObject();
    // Only the flag is written; the older "mode" word is understood by the reader but no longer
    // produced.
    setJsonProperty(loop, "loopActive", jsonFlag(playback.loop.loopActive));
    setJsonProperty(loop, "loopStartNormalized", jsonDouble(playback.loop.loopStartNormalized));
    setJsonProperty(loop, "loopEndNormalized", jsonDouble(playback.loop.loopEndNormalized));
    setJsonProperty(loop, "crossfadeSeconds", jsonDouble(playback.loop.crossfadeSeconds));
    setJsonProperty(loop, "loopReleaseNormalized", jsonDouble(playback.loop.loopReleaseNormalized));

    auto voice = makeJsonObject();
    setJsonProperty(voice, "allocationMode",
                    jsonText(playback.voice.allocationMode == VoiceAllocationMode::monophonic ? "monophonic" : "polyphonic"));
    setJsonProperty(voice, "maxVoices", jsonInteger(playback.voice.maxVoices));

    // Leaving the key out keeps "no group" distinct from a group numbered 0.
    if (playback.voice.chokeGroup)
        setJsonProperty(voice, "chokeGroup", jsonInteger(*playback.voice.chokeGroup));

    setJsonProperty(voice, "channelMode", jsonText(channelModeWord(playback.voice.channelMode)));

    auto object = makeJsonObject();
    setJsonProperty(object, "region", region);
    setJsonProperty(object, "triggerMode", jsonText(playback.triggerMode == SampleTriggerMode::gate ? "gate" : "oneShot"));
    setJsonProperty(object, "pitchSemitones", jsonInteger(playback.pitchSemitones));
    setJsonProperty(object, "adsr", adsr);
    setJsonProperty(object, "loop", loop);
    setJsonProperty(object, "reverse", jsonFlag(playback.reverse));
    setJsonProperty(object, "muteGroup", jsonInteger(playback.muteGroup));
    setJsonProperty(object, "voice", voice);
    setJsonProperty(object, "character", serializeCharacter(playback.character));
    return object;
}

AudioSamplePlaybackSettings deserializePlaybackSettings(const juce::var& value, std::int32_t legacyPadPitch)
{
    AudioSamplePlaybackSettings playback;
    // Set before the object check, so a pad whose playback object is missing still keeps its older
    // pitch.
    playback.pitchSemitones = std::clamp(legacyPadPitch, lowestPitch, highestPitch);

    if (! isJsonObject(value))
        return playback;

    const auto& region = jsonProperty(value, "region");
    playback.region.startNormalized = readJsonNumber(jsonProperty(region, "startNormalized"), 0.0);
    playback.region.endNormalized = readJsonNumber(jsonProperty(region, "endNormalized"), 1.0);

    // A loop that was never set spans the region.
    playback.loop.loopStartNormalized = playback.region.startNormalized;
    // These assignments have to precede the loop object, which uses them as fallbacks. With a
    // region of 0.2 to 0.8 and a loop that gives only a start of 0.4, the loop runs from 0.4 to
    // 0.8.
    playback.loop.loopEndNormalized = playback.region.endNormalized;
    playback.loop.loopReleaseNormalized = playback.region.endNormalized;

    // Any word other than "gate" gives oneShot. The choice is provisional, since an active loop
    // forces gate further down.
    playback.triggerMode = readJsonWord(jsonProperty(value, "triggerMode")) == "gate" ? SampleTriggerMode::gate
                                                                                     : SampleTriggerMode::oneShot;

    // Replaces the older pad pitch only when an integer is present; a stored 0 counts as present
    // and wins over it.
    if (const auto pitch = jsonIntegerValue(jsonProperty(value, "pitchSemitones")))
        playback.pitchSemitones = std::clamp(*pitch, lowestPitch, highestPitch);

    // Without an envelope object the model's own default stays; the fallbacks in deserializeAdsr
    // apply only to keys missing from an object that exists.
    if (const auto& adsr = jsonProperty(value, "adsr"); isJsonObject(adsr))
        playback.adsr = deserializeAdsr(adsr);

    if (const auto& loop = jsonProperty(value, "loop"); isJsonObject(loop))
    {
        const auto& loopActive = jsonProperty(loop, "loopActive");
        // The older "mode" word is consulted only when the flag is missing, and of its words only
        // "forward" switches the loop on.
        playback.loop.loopActive = isMissingJsonValue(loopActive) ? readJsonWord(jsonProperty(loop, "mode")) == "forward"
                                                                  : readJsonFlag(loopActive);
        playback.loop.loopStartNormalized = readJsonNumber(jsonProperty(loop, "loopStartNormalized"), playback.loop.loopStartNormalized);
        playback.loop.loopEndNormalized = readJsonNumber(jsonProperty(loop, "loopEndNormalized"), playback.loop.loopEndNormalized);
        playback.loop.loopReleaseNormalized = readJsonNumber(jsonProperty(loop, "loopReleaseNormalized"), playback.loop.loopReleaseNormalized);
        playback.loop.crossfadeSeconds = readJsonNumber(jsonProperty(loop, "crossfadeSeconds"), 0.0);
    }

    playback.reverse = readJsonFlag(jsonProperty(value, "reverse"));
    // A missing group becomes 0, and numbers outside 0..32 move to the nearest end, so 40 loads as
    // 32.
    playback.muteGroup = std::clamp(readJsonInteger(jsonProperty(value, "muteGroup"), 0), 0, highestMuteGroup);

    // A looping sample plays for as long as its pad is held.
    if (playback.loop.loopActive)
        playback.triggerMode = SampleTriggerMode::gate;

    if (const auto& voice = jsonProperty(value, "voice"); isJsonObject(voice))
        playback.voice = deserializeVoice(voice);

    // As with the voice above, anything but an object leaves the default-built settings in place.
    if (const auto& character = jsonProperty(value, "character"); isJsonObject(character))
        playback.character = deserializeCharacter(character);

    return playback;
}

} // namespace nolk::project
