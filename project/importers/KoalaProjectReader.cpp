/*
 * Decodes the JSON documents of a Koala archive into a KoalaDecodedProject, without touching the
 * audio. parseKoalaProjectArchive requires the sampler and sequence documents, takes song and
 * mixer only if present, and hands each to a helper that fills its part of the result. Entries of
 * the wrong kind or with an unusable pad or sample number are skipped, while missing properties
 * take defaults, so one odd entry does not stop the import. Note times become ticks here, but pad
 * values stay in the source's units for the conversion to translate.
 */
#include "project/importers/KoalaProjectReader.h"

#include "project/importers/ForeignImportLayout.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/ForeignJsonProperties.h"
#include "project/importers/ForeignZipArchive.h"
#include "project/json/JsonValueReaders.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nolk::project
{
namespace
{
using namespace koalaMessages;

// 4096 Koala units make a quarter note of 96 ticks, so a sixteenth of 1024 units is 24 ticks.
constexpr double ticksPerKoalaUnit = 96.0 / 4096.0;
// A sixteenth after the last start, then rounded up to whole bars.
constexpr std::int64_t lastStartAllowance = foreignTicksPerBar + 24 - 1;
constexpr int maximumBars = 64;
// Far beyond any tick a pattern can hold, yet exact as a double and as a 64-bit integer.
constexpr double largestTick = 9007199254740992.0; // 2^53

// The elements of the array `key` that are objects; none when it is no array.
template <typename Visit>
void forEachObject(const juce::var& object, const char* key, Visit&& visit)
{
    const auto& array = jsonProperty(object, key);

    if (! isJsonArray(array))
        return;

    for (const auto& element : *array.getArray())
        if (isJsonObject(element))
            visit(element);
}

// Rounded to the nearest integer, halves away from zero, after limiting to the range.
std::int64_t roundedWithin(double value, double lowest, double highest)
{
    // The clamp has to come first: the result of llround is unspecified for a value that does not
    // fit the integer.
    return std::llround(std::clamp(value, lowest, highest));
}

std::int64_t koalaUnitsToTicks(double units)
{
    // 1000 units are 23.4375 ticks and become 23. The bound of 2^53 also leaves room for
    // readSequences to add to a start without overflow.
    return roundedWithin(units * ticksPerKoalaUnit, -largestTick, largestTick);
}

void readSampleNames(const juce::var& sampler, KoalaDecodedProject& decoded)
{
    forEachObject(sampler, "samples",
                  [&](const juce::var& sample)
                  {
                      const int id = intProperty(sample, "id", -1);

                      // Covers a missing id as well, since the default is -1.
                      if (id < 0)
                          return;

                      const auto& metadata = jsonProperty(sample, "metadata");
                      juce::String name;

                      if (isJsonObject(metadata))
                      {
                          // The file name of the original path is preferred, then the "source"
                          // text, then a name made from the id. When an id is listed twice, the
                          // later entry replaces the earlier one.
                          name = fileNameFromPath(textProperty(metadata, "originalPath"));

                          if (name.isEmpty())
                              name = textProperty(metadata, "source");
                      }

                      decoded.sampleNames[id] = name.isNotEmpty() ? name : "Koala Sample " + juce::String(id);
                  });
}

void readPads(const juce::var& sampler, KoalaDecodedProject& decoded)
{
    forEachObject(sampler, "pads",
                  [&](const juce::var& entry)
                  {
                      KoalaPad pad;
                      pad.padIndex = intProperty(entry, "pad", -1);
                      pad.sampleId = intProperty(entry, "sampleId", -1);

                      // A missing pad or sample number reads as -1 and drops the entry, as does a
                      // type other than "sample". Pads outside 0..63 have no place on the four
                      // groups.
                      if (pad.padIndex < 0 || pad.padIndex >= koalaPadCount || pad.sampleId < 0
                          || textProperty(entry, "type") != "sample")
                          return;

                      pad.label = textProperty(entry, "label");
                      // Negative frames become 0; whether the end lies after the start is settled
                      // in the conversion, which knows the sample's length.
                      pad.start = std::max(intProperty(entry, "start", 0), 0);
                      pad.end = std::max(intProperty(entry, "end", 0), 0);
                      // Pitch, volume and pan are taken over unlimited; the conversion brings them
                      // into the model's ranges.
                      pad.pitch = doubleProperty(entry, "pitch", 0.0);
                      pad.volume = doubleProperty(entry, "vol", 1.0);
                      pad.pan = doubleProperty(entry, "pan", 0.5);
                      pad.attack = std::max(doubleProperty(entry, "attack", 0.0), 0.0);
                      pad.release = std::max(doubleProperty(entry, "release", 0.0), 0.0);
                      // Unlike the times around it, this one keeps negative values, its default
                      // being -1.
                      pad.loopPoint = doubleProperty(entry, "loopPoint", -1.0);
                      pad.crossfade = std::max(doubleProperty(entry, "xfade", 0.0), 0.0);
                      pad.chokeGroup = intProperty(entry, "chokeGroup", 0);
                      pad.oneShot = boolProperty(entry, "oneshot", true);
                      pad.reverse = boolProperty(entry, "reverse", false);
                      pad.looping = boolProperty(entry, "looping", false);
                      pad.muted = boolProperty(entry, "muted", false);
                      // A later entry for the same pad replaces the whole earlier one. The map's
                      // ascending order is what makes the lowest pad name a shared sample.
                      decoded.pads[pad.padIndex] = pad;
                  });
}

// Does not reject anything itself: a note without "num" comes back with pad -1, which
// readSequences drops.
KoalaNote readNote(const juce::var& entry)
{
    KoalaNote note;
    note.padIndex = intProperty(entry, "num", -1);
    // A note placed before the sequence starts is moved to tick 0.
    note.startTick = std::max<std::int64_t>(koalaUnitsToTicks(doubleProperty(entry, "timeOffset", 0.0)), 0);
    // A length of zero, or one that rounds to it, becomes 1 tick, so each note lasts. A missing
    // length counts as a sixteenth, 24 ticks.
    note.lengthTicks = std::max<std::int64_t>(koalaUnitsToTicks(doubleProperty(entry, "length", 1024.0)), 1);
    note.velocity = static_cast<int>(roundedWithin(doubleProperty(entry, "vel", 100.0), 1.0, 127.0));

    const double pan = doubleProperty(entry, "pan", 0.0);
    // A pan outside -1..1 is centred rather than held at the side: 0.25 gives 25, but 1.5 gives 0.
    note.panPercent = std::abs(pan) > 1.0 ? 0 : static_cast<int>(roundedWithin(pan * 100.0, -100.0, 100.0));

    const auto pitch = roundedWithin(doubleProperty(entry, "pitch", 0.0), -1000.0, 1000.0);
    // Pitch is an offset from key 60, kept within 0..127: 7 gives 67, 80 is cut to 67 and gives
    // 127, and -70 gives 0.
    note.key = pitch < -60 ? 0 : static_cast<int>(std::min<std::int64_t>(pitch, 67) + 60);
    return note;
}

// The sequences with at least one usable note, at most 99; the active sequence number
// becomes the number of the sequence that came from its position in the array.
void readSequences(const juce::var& sequenceDocument, std::int64_t maximumNotes, KoalaDecodedProject& decoded)
{
    const auto& array = jsonProperty(sequenceDocument, "sequences");

    if (! isJsonArray(array))
        return;

    // Skipped sequences close the gap: if position 2 has no usable note, position 3 becomes
    // sequence 2.
    std::map<int, int> numberOfPosition;
    std::int64_t keptNotes = 0;
    int position = 0;

    for (const auto& element : *array.getArray())
    {
        if (static_cast<int>(decoded.sequences.size()) >= koalaMaximumSequences)
            break;

        // Counts skipped elements too, because the active sequence is given as a position in the
        // whole array.
        ++position;
        const auto& pattern = jsonProperty(jsonProperty(element, "noteSequence"), "pattern");
        const auto& notes = jsonProperty(pattern, "notes");

        if (! isJsonObject(element) || ! isJsonObject(pattern) || ! isJsonArray(notes))
            continue;

        KoalaSequence sequence;
        sequence.sourceIndex = position;
        std::int64_t lastStart = 0;

        for (const auto& entry : *notes.getArray())
        {
            if (! isJsonObject(entry))
                continue;

            const auto note = readNote(entry);

            if (note.padIndex < 0 || note.padIndex >= koalaPadCount)
                continue;

            // A few bytes of JSON per note can stand for a large sequencer state.
            if (++keptNotes > maximumNotes)
                throw std::runtime_error(tooLarge);

            lastStart = std::max(lastStart, note.startTick);
            sequence.notes.push_back(note);
        }

        // Leaves the sequence without a number, so it is absent from `numberOfPosition` as well.
        if (sequence.notes.empty())
            continue;

        // Only note starts decide the bars, not lengths. With 384 ticks to the bar, a last start
        // at tick 360 gives 767 / 384 = 1 bar, while tick 361 gives 768 / 384 = 2.
        sequence.bars = static_cast<int>(
            std::clamp<std::int64_t>((lastStart + lastStartAllowance) / foreignTicksPerBar, 1, maximumBars));
        decoded.sequences.push_back(std::move(sequence));
        // Read after the push, so the new size is the sequence's number counted from 1.
        numberOfPosition[position] = static_cast<int>(decoded.sequences.size());
    }

    // Until here the field holds a position from the archive; from here on it holds a sequence
    // number. A position that was skipped or does not exist falls back to sequence 1.
    const auto chosen = numberOfPosition.find(decoded.activeSequenceNumber);
    decoded.activeSequenceNumber = chosen != numberOfPosition.end() ? chosen->second : 1;
}

void readMixer(const juce::var& mixer, KoalaDecodedProject& decoded)
{
    decoded.busVolumes.fill(0.0);
    const auto& buses = jsonProperty(mixer, "buses");

    if (isJsonArray(buses))
    {
        // Buses beyond the fourth are ignored, and those not listed stay at 0.
        const auto count = std::min(buses.getArray()->size(), koalaBusCount);

        for (int bus = 0; bus < count; ++bus)
        {
            const auto& entry = buses.getArray()->getReference(bus);

            // An element that is no object still uses up its index, so the buses after it keep
            // their places.
            if (isJsonObject(entry))
                decoded.busVolumes[static_cast<std::size_t>(bus)] = doubleProperty(entry, "volume", 0.0);
        }
    }

    if (const auto& master = jsonProperty(mixer, "master"); isJsonObject(master))
        decoded.masterVolume = doubleProperty(master, "volume", 0.0);
}
} // namespace

KoalaDecodedProject parseKoalaProjectArchive(ForeignZipArchive& archive)
{
    // Both documents are required: readJsonEntry throws when either is missing or cannot be
    // parsed.
    const auto sampler = readJsonEntry(archive, "sampler/sampler.json", sourceLabel);
    const auto sequence = readJsonEntry(archive, "sequence.json", sourceLabel);

    if (! isJsonObject(sampler) || ! isJsonObject(sequence))
        throw std::runtime_error(notKoalaProject);

    KoalaDecodedProject decoded;

    // Optional only as long as it is absent: an entry that exists but cannot be parsed still fails
    // the import. The same goes for the mixer below.
    if (archive.contains("song.json"))
    {
        const auto song = readJsonEntry(archive, "song.json", sourceLabel);

        if (isJsonObject(song))
            decoded.name = textProperty(song, "name");
    }

    readSampleNames(sampler, decoded);
    readPads(sampler, decoded);

    decoded.bpm = std::clamp(doubleProperty(sequence, "bpm", 120.0), 20.0, 320.0);
    decoded.beatsPerBar = std::clamp(intProperty(sequence, "beatsPerBar", 4), 1, 16);
    // Must be set before readSequences, which looks this position up and replaces it with the
    // sequence's number.
    decoded.activeSequenceNumber = std::clamp(intProperty(sequence, "currSequenceId", 1), 1, koalaMaximumSequences);
    decoded.swingPercent = swingPercentProperty(sequence, "swing");
    readSequences(sequence, archive.limits().maximumSequencerEvents, decoded);

    if (archive.contains("mixer.json"))
    {
        const auto mixer = readJsonEntry(archive, "mixer.json", sourceLabel);

        if (isJsonObject(mixer))
            readMixer(mixer, decoded);
    }

    // Sequences alone do not make an import, but sample pads without any sequence do.
    if (decoded.pads.empty())
        throw std::runtime_error(noSamplePads);

    return decoded;
}

juce::String koalaSampleDisplayName(const KoalaDecodedProject& decoded, int sampleId)
{
    // A pad may use a sample that the document does not list; it then gets the same kind of name
    // as a listed sample without one.
    const auto found = decoded.sampleNames.find(sampleId);
    return found != decoded.sampleNames.end() && found->second.isNotEmpty() ? found->second
                                                                            : "Koala Sample " + juce::String(sampleId);
}

} // namespace nolk::project
