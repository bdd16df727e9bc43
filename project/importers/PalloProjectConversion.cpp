/*
 * Fills a project model from a decoded Pallo project: tempo, pad samples with their playback
 * settings, insert chains and sequencer state. Pads are handled one by one; each sample is decoded
 * from text, written as an asset and remembered, so that later pads with the same key reuse it.
 * Pad, bank and master effects all pass through the same chain builder, which turns each control
 * that is away from its rest position into an insert with mapped parameters. An undecodable sample
 * throws partway, when the model may already be partly filled.
 */
#include "project/importers/PalloProjectConversion.h"

#include "domain/InsertEffectType.h"
#include "domain/ProjectModel.h"
#include "project/ForeignProjectImporter.h"
#include "project/importers/ForeignAssetWriter.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/MemoryBlockText.h"
#include "project/importers/PalloProjectReader.h"
#include "project/importers/PalloSequencerState.h"
#include "project/importers/WavMetadata.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace nolk::project
{
namespace
{
// A pad's gain is held to this range, so 20 dB becomes 12 dB.
constexpr double lowestLevelDecibels = -96.0;
constexpr double highestLevelDecibels = 12.0;
// The number is both searched for in the effect slots and used as an index into the controls, so
// Pallo's type numbers and the enum's values must agree.
constexpr int pitchFreeType = static_cast<int>(domain::InsertEffectType::pitchFree);

float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// One beat in milliseconds at the tempo, with the Pallo app's own limits.
double beatMilliseconds(double tempo)
{
    // 120 BPM gives 500 ms. Tempos above 300 count as 300, giving 200 ms, and those below 20, zero
    // included, give the 3000 ms of 20 BPM, so there is no division by zero.
    return tempo >= 20.0 ? 60000.0 / std::min(tempo, 300.0) : 3000.0;
}

// Expresses a number of beats as a share of one second, cut at 1: half a beat at 120 BPM gives
// 0.25, while a full beat at 40 BPM lasts 1.5 s and gives 1.
float beatFraction(float factor, double tempo)
{
    return clamp01(static_cast<float>(static_cast<double>(factor) * beatMilliseconds(tempo) / 1000.0));
}

// Tells whether a control sits where its effect does nothing, in which case no insert is made. The
// rest positions 0.5, 1, 0.55 and 0 are the values used in palloDefaultEffectControls, and the two
// must stay in step. The small tolerance absorbs float rounding: a reverb at 0.50005 is still
// neutral, one at 0.52 is not.
bool isNeutralControl(int type, float control, float c)
{
    using Type = domain::InsertEffectType;

    switch (static_cast<Type>(type))
    {
        case Type::pitch:
        case Type::reverb:
        case Type::eqLow:
        case Type::eqMid:
        case Type::eqHigh:
        case Type::pitchFree:
        case Type::timeStretch:
            return std::abs(c - 0.5f) <= 0.0001f;
        case Type::filterLowPass:
            return control >= 0.0f && c >= 0.9999f;
        case Type::drumCompressor:
            return std::abs(c - 0.55f) <= 0.0001f;
        default:
            return control < 0.0f || c <= 0.0001f;
    }
}

// The insert's parameters for the one Pallo control, over the type's defaults.
void mapControl(domain::InsertEffectType type, float c, double tempo, std::array<float, 5>& p)
{
    using Type = domain::InsertEffectType;

    // Most formulas compute a value in the effect's own units, subtract the lowest value where it
    // is not zero and divide by the span, giving 0..1. For comp at c = 0.5, (12 + 11) / 40 gives
    // 0.575 and (2.2 + 1.9 - 1.5) / 8.5 about 0.306. Elements of p that a case does not set keep
    // the type's defaults.
    switch (type)
    {
        case Type::reverb:
            // The first value grows with the distance from the centre in either direction: c = 0.8
            // and c = 0.2 both give 0.52 x 0.6 / 0.6 = 0.52. The last element is carried over from
            // the defaults.
            p = { clamp01(0.52f * std::min(1.0f, 2.0f * std::abs(c - 0.5f)) / 0.6f), c,
                  clamp01((0.78f - 0.46f * c - 0.1f) / 0.8f), 1.0f, p[4] };
            break;
        case Type::delay:
            p[0] = clamp01((0.18f + 0.3f * c) / 0.7f);
            // The time runs from an eighth of a beat at c = 0 to a whole beat at c = 1. At 120 BPM
            // and c = 0.4 it is 0.475 beats, or 0.2375.
            p[1] = beatFraction(0.125f + 0.875f * c, tempo);
            p[2] = clamp01((0.28f + 0.44f * c) / 0.9f);
            break;
        case Type::filterLowPass:
            p[0] = c;
            p[1] = clamp01((0.2f + 0.65f * c - 0.2f) / 2.8f);
            // This rises as c falls, from 0 at c = 1 to 0.3 at c = 0. Since c is already limited
            // to 0..1, the base of the power is never negative.
            p[2] = clamp01(0.36f * std::pow(1.0f - c, 1.4f) / 1.2f);
            break;
        case Type::filterBandPass:
            p[0] = c;
            p[1] = clamp01((0.3f + 0.9f * c - 0.3f) / 2.9f);
            break;
        case Type::ringMod:
            p[0] = c;
            p[1] = 1.0f;
            break;
        case Type::comp:
            p = { clamp01((12.0f + 22.0f * c) / 40.0f), clamp01((2.2f + 3.8f * c - 1.5f) / 8.5f), 0.1392405f,
                  0.6595745f, clamp01(8.0f * c / 12.0f) };
            break;
        case Type::limit:
            p[0] = clamp01((0.5f + 9.5f * c) / 20.0f);
            p[1] = 0.3157895f;
            p[2] = 0.0f;
            break;
        case Type::eqLow:
        case Type::eqMid:
        case Type::eqHigh:
            p[0] = c;
            p[1] = 0.5f;
            break;
        case Type::filterHighPass:
            p[0] = c;
            p[1] = c;
            break;
        case Type::flanger:
            p[0] = c;
            p[1] = 0.18f + 0.44f * c;
            break;
        case Type::phaser:
            p[0] = c;
            p[1] = 0.16f + 0.52f * c;
            break;
        case Type::tapeDelay:
            // The longest time here is three quarters of a beat, so c = 1 at 120 BPM gives 0.375.
            p = { clamp01((0.16f + 0.36f * c) / 0.6f), beatFraction(0.125f + 0.625f * c, tempo),
                  clamp01((0.22f + 0.56f * c) / 0.85f), clamp01((0.08f + 0.26f * c - 0.08f) / 0.42f),
                  clamp01((1.5f + 7.5f * c) / 9.0f) };
            break;
        case Type::vinylSim:
            p[0] = p[1] = p[2] = p[3] = c;
            break;
        case Type::drumCompressor:
            p = { c, 0.0923077f, 0.2151899f, 0.4230769f, 0.35f };
            break;
        default:
            // A type without a case keeps all its defaults, whatever its control says.
            break;
    }
}

// Every distinct sample of the import, written once: the pads that share a key share it.
struct ImportedSample
{
    domain::AudioAssetReference asset;
    domain::AudioSampleMetadata metadata;
};

// Converts the pads of one project. It keeps references to the decoded project and the import
// context, so both must outlive it.
class PalloPadConversion
{
public:
    PalloPadConversion(const PalloDecodedProject& project, const ForeignImportContext& context)
        : decoded(project), import(context), assets(context, palloMessages::sampleWriteFailed)
    {
        // Banks with choke on are numbered from 1 without gaps, the others get 0: off, on, off, on
        // becomes 0, 1, 0, 2.
        int choke = 0;

        for (std::size_t bank = 0; bank < chokeNumbers.size(); ++bank)
            chokeNumbers[bank] = decoded.chokeEnabled[bank] ? ++choke : 0;
    }

    void convert(domain::ProjectModel& project)
    {
        for (int number = 0; number < palloPadCount; ++number)
        {
            // Needs at least 32 decoded pads, as they are indexed directly. Pad 10 goes to group
            // 1, slot 2.
            const auto& pad = decoded.pads[static_cast<std::size_t>(number)];
            const auto group = static_cast<std::size_t>(number / palloPadsPerBank);
            const auto slot = static_cast<std::size_t>(number % palloPadsPerBank);

            // A pad without sample data leaves its track untouched, effects included. The length
            // check also protects sampleSource, which divides by it.
            if (pad.lengthInSamples < 1 || pad.embeddedSampleData.isEmpty() || group >= project.groups().size() ||
                slot >= project.groups()[group].padTracks().size())
                continue;

            auto& track = project.groups()[group].padTracks()[slot];
            track.setAudioSampleSource(sampleSource(pad, number, static_cast<int>(group)));

            // The mix state is copied, changed and set again, so that its other fields survive.
            auto mix = track.mixState();
            mix.levelDecibels = std::clamp(pad.gainDb, lowestLevelDecibels, highestLevelDecibels);
            track.setMixState(mix);
            track.setInsertChain(
                makePalloInsertChain(pad.effect, "pallo-pad-" + std::to_string(number + 1), decoded.tempo));
        }
    }

private:
    static juce::String sampleNameText(const PalloPad& pad)
    {
        return pad.sampleAssetId.isNotEmpty() ? pad.sampleAssetId : pad.sampleName;
    }

    // Returns the sample for a pad, decoding and writing it on first use. The reference stays
    // valid while more samples are added, because a std::map does not move its elements.
    const ImportedSample& sampleFor(const PalloPad& pad, int number)
    {
        // Pads count as sharing a sample when name, length in samples and text length all agree,
        // as in "kick:44100:117650". The first of them supplies the display name and the asset.
        const auto key = (sampleNameText(pad) + ":" + juce::String(pad.lengthInSamples) + ":" +
                          juce::String(pad.embeddedSampleData.length()))
                             .toStdString();

        if (const auto found = samples.find(key); found != samples.end())
            return found->second;

        const auto& text = pad.embeddedSampleData;
        // The view reads the string's own UTF-8 buffer, which the pad keeps alive during the call,
        // so the long text is not copied first.
        const auto bytes = decodeMemoryBlockText(std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8()),
                                                 import.limits.maximumSampleBytes);

        if (! bytes)
            throw std::runtime_error(palloMessages::undecodableSample);

        const auto stem = ForeignAssetWriter::baseStem(sampleNameText(pad), "pallo-pad-" + juce::String(number + 1));
        ImportedSample sample;
        sample.asset = assets.write(stem, *bytes);
        sample.asset.displayName = (pad.sampleName.isNotEmpty() ? pad.sampleName : stem).toStdString();

        // The WAV's own values take precedence, and the pad's stored length and duration fill in
        // what is absent or zero. The channel count falls back to 2.
        const auto wav = parseWavMetadata(*bytes);
        auto& metadata = sample.metadata;
        metadata.sampleRate = wav ? wav->sampleRate : 0.0;
        metadata.numChannels = wav && wav->numChannels != 0 ? wav->numChannels : 2;
        metadata.lengthInSamples =
            wav && wav->lengthInSamples >= 1 ? static_cast<std::int64_t>(wav->lengthInSamples) : pad.lengthInSamples;
        metadata.durationSeconds = wav && wav->durationSeconds > 0.0 ? wav->durationSeconds : pad.durationSeconds;

        // Without a rate in the WAV, it is derived from length and duration: 22050 samples in 0.5
        // s give 44100. With no duration either, it stays 0.
        if (metadata.durationSeconds > 0.0 && metadata.sampleRate <= 0.0)
            metadata.sampleRate = static_cast<double>(metadata.lengthInSamples) / metadata.durationSeconds;

        return samples.emplace(key, std::move(sample)).first->second;
    }

    domain::AudioSampleSource sampleSource(const PalloPad& pad, int number, int bank)
    {
        const auto& sample = sampleFor(pad, number);

        domain::AudioSampleSource source;
        source.asset = sample.asset;
        source.metadata = sample.metadata;

        auto& playback = source.playback;
        const auto length = static_cast<double>(pad.lengthInSamples);
        // Trim points become shares of the pad's own stored length, the scale they are counted in:
        // 12000 and 36000 of 48000 give 0.25 and 0.75. Points outside the sample are pulled to its
        // ends.
        playback.region = { std::clamp(static_cast<double>(pad.trimStartSample) / length, 0.0, 1.0),
                            std::clamp(static_cast<double>(pad.trimEndSample) / length, 0.0, 1.0) };

        if (! playback.region.isValid())
            playback.region = {};

        // If any slot holds the free pitch effect, its control replaces the pad's pitch control.
        // The centre 0.5 means no shift and 0.75 gives 6 semitones; results are rounded to whole
        // semitones.
        const auto& slots = pad.effect.effectSlots;
        const bool pitchFreeSlot = std::find(slots.begin(), slots.end(), pitchFreeType) != slots.end();
        const double pitchControl = pitchFreeSlot ? pad.effect.effectControls[pitchFreeType] : pad.pitchControl;
        playback.pitchSemitones =
            static_cast<std::int32_t>(std::lround(std::clamp((pitchControl - 0.5) * 24.0, -24.0, 24.0)));

        playback.triggerMode = domain::SampleTriggerMode::oneShot;
        playback.reverse = pad.directionMode != 0;
        playback.voice.channelMode =
            pad.channelMode == 0 ? domain::AudioChannelMode::mono : domain::AudioChannelMode::stereo;
        playback.character.activeEngine = domain::CharacterEngine::pallo;
        // Modes 0 to 3 are cast straight to the enum, so its values must keep that order; other
        // numbers become the standard mode.
        playback.character.palloRateMode = pad.qualityMode >= 0 && pad.qualityMode <= 3
                                               ? static_cast<domain::PalloRateMode>(pad.qualityMode)
                                               : domain::PalloRateMode::standard;
        // All pads of a bank get the same number, so they share one mute group when the bank's
        // choke is on.
        playback.muteGroup = chokeNumbers[static_cast<std::size_t>(bank)];
        return source;
    }

    const PalloDecodedProject& decoded;
    const ForeignImportContext& import;
    ForeignAssetWriter assets;
    std::array<int, palloBankCount> chokeNumbers {};
    std::map<std::string, ImportedSample> samples;
};
} // namespace

// Adds at most one insert. A neutral control or a type that cannot be assigned leaves the chain as
// it was, which the caller detects by comparing its size.
void appendPalloInsertEffect(domain::InsertEffectChain& chain, int type, const std::string& id, float control,
                             double tempo)
{
    const float c = clamp01(control);

    // Types above 255 are tested as 255, since casting 256 to a one-byte enum would give 0.
    if (isNeutralControl(type, control, c) || type < 0 ||
        ! domain::isAssignableInsertEffectType(static_cast<domain::InsertEffectType>(std::min(type, 255))))
        return;

    domain::InsertEffectState insert;
    insert.id = id;
    insert.kind = domain::InsertEffectKind::internal;
    insert.type = static_cast<domain::InsertEffectType>(type);
    insert.bypassed = false;
    // The defaults must be in place before the mapping, which overwrites only some of them for
    // many types.
    insert.params = domain::defaultInsertEffectParams(insert.type);
    mapControl(insert.type, c, tempo, insert.params);
    chain.effects.push_back(std::move(insert));
}

domain::InsertEffectChain makePalloInsertChain(const PalloEffect& effect, const std::string& idPrefix, double tempo)
{
    domain::InsertEffectChain chain;
    // Records which types produced an insert, so the older single effect is not added a second
    // time.
    std::array<bool, palloEffectTypeCount> added {};

    for (std::size_t slot = 0; slot < effect.effectSlots.size(); ++slot)
    {
        const int type = effect.effectSlots[slot];

        if (type < 0 || type >= palloEffectTypeCount)
            continue;

        const auto before = chain.effects.size();
        // The control is looked up by type, not by slot, so a type named in two slots gives two
        // inserts with equal settings but different ids.
        appendPalloInsertEffect(chain, type, idPrefix + "-slot-" + std::to_string(slot + 1),
                                effect.effectControls[static_cast<std::size_t>(type)], tempo);
        added[static_cast<std::size_t>(type)] = added[static_cast<std::size_t>(type)] || chain.effects.size() > before;
    }

    const int legacy = effect.effectType;

    // The older effect still counts when its type sits in a slot with a neutral control, because
    // that slot added nothing.
    if (legacy >= 0 && legacy < palloEffectTypeCount && effect.effectEnabled &&
        ! added[static_cast<std::size_t>(legacy)])
        appendPalloInsertEffect(chain, legacy, idPrefix + "-legacy", effect.effectControl, tempo);

    return chain;
}

// Samples are written while the pads are converted, before the bank and master chains and the
// sequencer state are set.
void convertPalloProject(const PalloDecodedProject& decoded, const ForeignImportContext& context,
                         domain::ProjectModel& project)
{
    project.setTempo(decoded.tempo);
    project.setActivePlaybackTarget(domain::PlaybackTarget::song());

    PalloPadConversion(decoded, context).convert(project);

    // The loop stops at the shorter of the two lists. A bank whose effects are all neutral sets an
    // empty chain on its group.
    for (std::size_t group = 0; group < decoded.banks.size() && group < project.groups().size(); ++group)
        project.groups()[group].setInsertChain(
            makePalloInsertChain(decoded.banks[group], "pallo-group-" + std::to_string(group + 1), decoded.tempo));

    project.setMasterInsertChain(makePalloInsertChain(decoded.master, "pallo-master", decoded.tempo));
    project.setSequencerStateJson(buildPalloSequencerStateJson(decoded, context.limits.maximumSequencerEvents));
}

} // namespace nolk::project
