/*
 * Turns a project's XML into a PalloDecodedProject record, and throws when the root, the project
 * state or some of the 32 pads are missing. The file path and the text path meet in
 * parsePalloProject, which checks the root before decode walks tempo, pads, patterns, song and
 * effects. Many values are brought into range as they are read, while a pad's effect type and a
 * song's pattern index are stored as found and checked where they are used. Sample data stays
 * encoded text here, but pattern rows are decoded to bytes.
 */
#include "project/importers/PalloProjectReader.h"

#include "project/ForeignProjectImporter.h"
#include "project/importers/CheckedXmlDocument.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/MemoryBlockText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace nolk::project
{
namespace
{
constexpr double lowestTempo = 20.0;
constexpr double highestTempo = 320.0;
constexpr const char* bankPrefixes[palloBankCount] { "bankA", "bankB", "bankC", "bankD" };

// The framework's attribute readers, with a value that is no finite number read as missing.
double realAttribute(const juce::XmlElement& element, const juce::String& name, double fallback)
{
    const double value = element.getDoubleAttribute(name, fallback);
    return std::isfinite(value) ? value : fallback;
}

// The fallback is limited as well, so the result lies in 0 to 1 whatever the caller passes. The
// finite check has to come first, because std::clamp hands a NaN back unchanged.
float unitAttribute(const juce::XmlElement& element, const juce::String& name, double fallback)
{
    return static_cast<float>(std::clamp(realAttribute(element, name, fallback), 0.0, 1.0));
}

// XmlElement has no 64-bit getter, so the value goes through its text; sample positions may exceed
// the range of an int.
std::int64_t largeIntAttribute(const juce::XmlElement& element, const juce::String& name, std::int64_t fallback)
{
    return element.hasAttribute(name) ? element.getStringAttribute(name).getLargeIntValue() : fallback;
}

bool flagAttribute(const juce::XmlElement& element, const juce::String& name)
{
    return element.getIntAttribute(name, 0) != 0;
}

float controlFrom(double value)
{
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// An enabled single effect sets its type's control.
void applyEnabledEffect(PalloEffect& effect)
{
    // The type comes straight from the file, so this range check is what keeps the index inside
    // the array. A type outside it leaves the controls as they are.
    if (effect.effectEnabled && effect.effectType >= 0 && effect.effectType < palloEffectTypeCount)
        effect.effectControls[static_cast<std::size_t>(effect.effectType)] = controlFrom(effect.effectControl);
}

PalloPad readPalloPad(const juce::XmlElement& element)
{
    PalloPad pad;
    pad.sampleName = element.getStringAttribute("sampleName");
    pad.sampleAssetId = element.getStringAttribute("sampleAssetId");
    pad.embeddedSampleData = element.getStringAttribute("embeddedSampleData");
    pad.lengthInSamples = largeIntAttribute(element, "lengthInSamples", 0);
    pad.trimStartSample = largeIntAttribute(element, "trimStartSample", 0);
    // Needs the length read above: without a trim end, a pad of 48000 samples is trimmed at 48000,
    // its full length.
    pad.trimEndSample = largeIntAttribute(element, "trimEndSample", pad.lengthInSamples);
    pad.durationSeconds = realAttribute(element, "durationSeconds", 0.0);
    pad.pitchControl = realAttribute(element, "pitchControl", 0.5);
    pad.gainDb = realAttribute(element, "gainDb", 0.0);
    pad.qualityMode = element.getIntAttribute("qualityMode", 1);
    pad.channelMode = element.getIntAttribute("channelMode", 1);
    pad.directionMode = element.getIntAttribute("directionMode", 0);
    auto& effect = pad.effect;
    // The inner read is the fallback, so effectType counts only when insertEffectType is absent.
    effect.effectType = element.getIntAttribute("insertEffectType", element.getIntAttribute("effectType", 0));
    effect.effectEnabled = flagAttribute(element, "effectEnabled");
    effect.effectControl = static_cast<float>(realAttribute(element, "effectControl", 0.0));

    readPalloEffectSlots(element, {}, effect.effectSlots);
    readPalloEffectControls(element, {}, effect.effectControls);

    // Replaces effectPageControl0 even when the pad has no pitchControl, in which case the control
    // becomes 0.5.
    effect.effectControls[0] = controlFrom(pad.pitchControl);

    // Unlike pitch, time replaces its page control only when the attribute is present; otherwise
    // effectPageControl1 or the initial value stays.
    if (element.hasAttribute("timeControl"))
        effect.effectControls[1] = unitAttribute(element, "timeControl", 0.5);

    applyEnabledEffect(effect);
    return pad;
}

// An absent row and one that does not decode both give an empty string. The sequencer builder
// reads an empty mask as no hits, and other empty rows as default values for each hit.
std::string decodedRow(const juce::XmlElement& element, const juce::String& name, const ForeignImportLimits& limits)
{
    if (! element.hasAttribute(name))
        return {};

    const auto text = element.getStringAttribute(name).toStdString();
    return decodeMemoryBlockText(text, limits.maximumSampleBytes).value_or(std::string());
}

PalloPatternSlot readPattern(const juce::XmlElement& element, const ForeignImportLimits& limits)
{
    PalloPatternSlot pattern;
    // At most 64 steps, which is four bars of 16 and matches the longest pattern the sequencer
    // builder makes.
    pattern.stepCount = std::clamp(element.getIntAttribute("patternStepCount", 16), 1, 64);
    pattern.swingPercent = std::clamp(element.getIntAttribute("patternSwingPercent", 50), 50, 75);

    // Row numbers are pad numbers counted across the banks, so each pad has five attributes that
    // share its number as suffix.
    for (int row = 0; row < palloPadCount; ++row)
    {
        const auto index = static_cast<std::size_t>(row);
        const juce::String number(row);
        pattern.rowMask[index] = decodedRow(element, "patternRowMask" + number, limits);
        pattern.rowVelocities[index] = decodedRow(element, "patternRowVelocities" + number, limits);
        pattern.rowGateLengths[index] = decodedRow(element, "patternRowGateLengths" + number, limits);
        pattern.rowNudges[index] = decodedRow(element, "patternRowNudges" + number, limits);
        pattern.rowPans[index] = decodedRow(element, "patternRowPans" + number, limits);
    }

    return pattern;
}

// A bank ("bankA".."bankD") or the master ("master"), whose type has two older names.
void readEffect(const juce::XmlElement& uiState, const juce::String& prefix, const PalloEffectSlots& defaultSlots,
                PalloEffect& effect)
{
    // The defaults go in first because readPalloEffectSlots writes only the slots whose attribute
    // is present.
    effect.effectSlots = defaultSlots;
    const auto typeName = prefix + "InsertEffectType";
    // Tests for presence rather than for a nonzero value, so a newer attribute that says 0 still
    // wins over the older name.
    effect.effectType = uiState.hasAttribute(typeName) ? uiState.getIntAttribute(typeName)
                                                       : uiState.getIntAttribute(prefix + "EffectType", 0);
    effect.effectEnabled = flagAttribute(uiState, prefix + "EffectEnabled");
    effect.effectControl = static_cast<float>(realAttribute(uiState, prefix + "EffectControl", 0.0));

    readPalloEffectSlots(uiState, prefix, effect.effectSlots);
    readPalloEffectControls(uiState, prefix, effect.effectControls);
    applyEnabledEffect(effect);
}

// Builds the record section by section. Absent patterns, song or UiState leave their part of the
// record at its initial state, while an absent ProjectState or too few pads end the import.
PalloDecodedProject decode(const juce::XmlElement& root, const ForeignImportLimits& limits)
{
    PalloDecodedProject project;

    // The tempo lies outside ProjectState. Without a manualBpm the record's own tempo stays, and
    // with several the last one wins; a value of 400 becomes 320.
    if (const auto* parameters = root.getChildByName("Parameters"))
        for (const auto* parameter : parameters->getChildWithTagNameIterator("PARAM"))
            if (parameter->getStringAttribute("id") == "manualBpm")
                project.tempo =
                    std::clamp(realAttribute(*parameter, "value", project.tempo), lowestTempo, highestTempo);

    const auto* state = root.getChildByName("ProjectState");

    if (state == nullptr)
        throw std::runtime_error(palloMessages::missingProjectState);

    if (const auto* pads = state->getChildByName("Pads"))
        for (const auto* pad : pads->getChildWithTagNameIterator("Pad"))
            project.pads.push_back(readPalloPad(*pad));

    // Only too few pads are refused; any beyond 32 stay in the list.
    if (project.pads.size() < static_cast<std::size_t>(palloPadCount))
        throw std::runtime_error(palloMessages::missingPadSlots);

    if (const auto* patterns = state->getChildByName("Pattern"))
        for (const auto* pattern : patterns->getChildWithTagNameIterator("PatternSlot"))
            project.patterns.push_back(readPattern(*pattern, limits));

    // The pattern index is not checked here, since the sequencer builder skips entries it has no
    // sequence for. A repeat count of 0 or less becomes 1, so an entry plays at least once.
    if (const auto* song = state->getChildByName("Song"))
        for (const auto* entry : song->getChildWithTagNameIterator("SongEntry"))
            project.song.push_back({ entry->getIntAttribute("songPatternIndex", 0),
                                     std::max(entry->getIntAttribute("songRepeatCount", 1), 1) });

    // The default slot tables are applied inside readEffect, so without a UiState the banks and
    // the master keep the record's initial slots.
    if (const auto* uiState = state->getChildByName("UiState"))
    {
        for (int bank = 0; bank < palloBankCount; ++bank)
        {
            const juce::String prefix(bankPrefixes[bank]);
            project.chokeEnabled[static_cast<std::size_t>(bank)] = flagAttribute(*uiState, prefix + "ChokeEnabled");
            readEffect(*uiState, prefix, palloDefaultBankEffectSlots, project.banks[static_cast<std::size_t>(bank)]);
        }

        readEffect(*uiState, "master", palloDefaultMasterEffectSlots, project.master);
    }

    return project;
}
} // namespace

void readPalloEffectSlots(const juce::XmlElement& element, const juce::String& prefix, PalloEffectSlots& slots)
{
    for (int slot = 0; slot < palloEffectSlotCount; ++slot)
    {
        // Prefix "bankA" and slot 2 give "bankASlotType2"; an empty prefix gives
        // "effectSlotType2".
        const auto name =
            (prefix.isEmpty() ? juce::String("effectSlotType") : prefix + "SlotType") + juce::String(slot);

        // A slot without its attribute keeps what the caller put there. With 20 types, 25 is
        // stored as 19 and -3 as 0, so a stored type can index the controls.
        if (element.hasAttribute(name))
            slots[static_cast<std::size_t>(slot)] =
                std::clamp(element.getIntAttribute(name), 0, palloEffectTypeCount - 1);
    }
}

void readPalloEffectControls(const juce::XmlElement& element, const juce::String& prefix, PalloEffectControls& controls)
{
    for (int type = 0; type < palloEffectTypeCount; ++type)
    {
        const auto name =
            (prefix.isEmpty() ? juce::String("effectPageControl") : prefix + "Control") + juce::String(type);
        auto& control = controls[static_cast<std::size_t>(type)];

        // The current control is the fallback, so a present value that is not finite leaves it
        // unchanged, apart from the limit to 0 and 1.
        if (element.hasAttribute(name))
            control = unitAttribute(element, name, control);
    }
}

PalloDecodedProject readPalloProject(const juce::File& file, const ForeignImportLimits& limits,
                                     ForeignImportBudget& budget)
{
    auto text = readCappedFile(file, limits.maximumSourceFileBytes, budget);

    // A file that cannot be read within the limit gets the same sentence as one with the wrong
    // content.
    if (! text)
        throw std::runtime_error(palloMessages::notPalloProject);

    return parsePalloProject(std::move(*text), limits);
}

// Takes the text by value so that readPalloProject can move a large file's text through to the
// parser without a copy.
PalloDecodedProject parsePalloProject(std::string text, const ForeignImportLimits& limits)
{
    const auto root = parseCheckedXml(std::move(text));

    // The null test must come first, as a failed parse leaves no root to ask for its tag.
    if (root == nullptr || ! root->hasTagName("PalloState"))
        throw std::runtime_error(palloMessages::notPalloProject);

    // The parsed document goes when this returns; the record shares only the strings.
    return decode(*root, limits);
}

} // namespace nolk::project
