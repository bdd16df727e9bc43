/*
 * Reads an Ostra archive's "config.json" and sample entries into an OstraDecodedProject.
 * OstraArchiveReader::read works in a fixed order: transport first, because note times depend on
 * its ppq, then pads, whose samples go straight to the sink, then segments, and last the song.
 * Segments without usable notes are dropped, so segmentToSequence links a segment's position to
 * its sequence number, and both the selected segment and the song steps are translated through it.
 * A song is read in either mode and discarded at the end unless song mode is on.
 */
#include "project/importers/OstraProjectReader.h"

#include "project/importers/ForeignImportLayout.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/ForeignJsonProperties.h"
#include "project/importers/ForeignSequencerState.h"
#include "project/importers/ForeignZipArchive.h"
#include "project/json/JsonValueReaders.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nolk::project
{
namespace
{
using namespace ostraMessages;

constexpr std::int64_t ticksPerQuarter = 96;
// A sixteenth after the last start, then rounded up to whole bars.
constexpr std::int64_t lastStartAllowance = foreignTicksPerBar + ostraNoteLengthTicks - 1;
constexpr int maximumBars = 64;
constexpr int maximumPpq = 960;
// Far beyond any tick a pattern can hold, yet exact as a double and as a 64-bit integer.
constexpr double largestTick = 9007199254740992.0; // 2^53

// A value of another type counts as missing. The shared void value is static, so the returned
// reference stays valid.
const juce::var& objectOrNothing(const juce::var& object, const char* key)
{
    static const juce::var nothing;
    const auto& value = jsonProperty(object, key);
    return isJsonObject(value) ? value : nothing;
}

juce::String textOr(const juce::var& object, const char* key, const juce::String& fallback)
{
    return jsonProperty(object, key).isVoid() ? fallback : textProperty(object, key);
}

// Pads count from 1 within their bank: index 13 gives "bank-B/pad-6".
juce::String bankPrefix(int index)
{
    return "bank-" + juce::String::charToString(foreignGroupLetter(index / ostraPadsPerBank)) + "/pad-"
           + juce::String(index % ostraPadsPerBank + 1);
}

// The first entry that is the pad's sample: its prefix followed by "-" or ".wav", case kept,
// and a ".wav" ending in any case.
const juce::String* sampleEntryOf(int index, const std::vector<juce::String>& entryNames)
{
    const auto prefix = bankPrefix(index);

    // The character after the prefix is checked too, so that pad 1 does not take an entry such as
    // "bank-A/pad-12.wav". The result points into entryNames, which must outlive it.
    for (const auto& name : entryNames)
        if (name.endsWithIgnoreCase(".wav") && (name.startsWith(prefix + "-") || name == prefix + ".wav"))
            return &name;

    return nullptr;
}

OstraPad defaultPad(int index)
{
    OstraPad pad;
    pad.index = index;
    pad.name = ostraDefaultPadName(index);
    pad.audioChannel = index;
    return pad;
}

OstraPad readPad(const juce::var& element, int index)
{
    auto pad = defaultPad(index);
    pad.name = textOr(element, "name", pad.name);
    pad.audioChannel = intProperty(element, "audioChannel", index);
    pad.pitch = std::clamp(intProperty(element, "pitch", 0), -24, 24);
    pad.gain = std::clamp(doubleProperty(element, "gain", 1.0), 0.0, 4.0);
    pad.pan = doubleProperty(element, "pan", 0.0);
    pad.start = std::max(intProperty(element, "start", 0), 0);
    pad.end = std::max(intProperty(element, "end", 0), 0);
    pad.channelMode = textOr(element, "channelMode", "stereo");
    pad.playMode = textOr(element, "playMode", "one-shot");
    return pad;
}

// Serves one read() call, which moves the result out. It keeps references to the archive and the
// sink, so both must outlive it.
class OstraArchiveReader
{
public:
    OstraArchiveReader(ForeignZipArchive& zip, const OstraSampleSink& sink) : archive(zip), takeSample(sink) {}

    OstraDecodedProject read()
    {
        const auto config = readJsonEntry(archive, "config.json", sourceLabel);

        if (! isJsonObject(config))
            throw std::runtime_error(notOstraProject);

        const auto& uiState = jsonProperty(config, "uiState");

        if (! isJsonObject(uiState))
            throw std::runtime_error(missingUiState);

        if (const auto& transport = objectOrNothing(uiState, "transport"); isJsonObject(transport))
        {
            decoded.bpm = std::clamp(doubleProperty(transport, "bpm", 120.0), 20.0, 320.0);
            decoded.ppq = std::clamp(intProperty(transport, "ppq", 24), 1, maximumPpq);
            decoded.swingPercent = swingPercentProperty(transport, "swing");
            decoded.isSongMode = boolProperty(transport, "isSongMode", false);
        }

        const auto& core = objectOrNothing(uiState, "core");
        decoded.currentSegment = std::max(intProperty(core, "currSeg", 1), 1);

        // From here on samples may have reached the sink, so a later throw comes after they were
        // handed over.
        readPads(jsonProperty(uiState, "pads"));

        if (const auto& sequencer = objectOrNothing(uiState, "sequencer"); isJsonObject(sequencer))
        {
            readSequences(jsonProperty(sequencer, "segments"));

            const auto chosen = segmentToSequence.find(decoded.currentSegment);
            decoded.selectedSequenceNumber = chosen != segmentToSequence.end() ? chosen->second : 1;
            readSong(uiState, intProperty(core, "currSong", 0));
        }

        if (std::none_of(decoded.pads.begin(), decoded.pads.end(),
                         [](const OstraPad& pad) { return pad.hasUsableSample(); }))
            throw std::runtime_error(noSamplePads);

        // The conversion takes the presence of song entries as the sign to play the song, so they
        // must go when song mode is off.
        if (! decoded.isSongMode)
            decoded.songEntries.clear();

        return std::move(decoded);
    }

private:
    void readPads(const juce::var& pads)
    {
        // All 32 pads exist before the first is read, so a short, missing or patchy "pads" array
        // still leaves a full set in index order.
        for (int index = 0; index < ostraPadCount; ++index)
            decoded.pads.push_back(defaultPad(index));

        if (! isJsonArray(pads))
            return;

        const auto names = archive.entryNames();
        const auto count = std::min(pads.getArray()->size(), ostraPadCount);

        for (int index = 0; index < count; ++index)
        {
            const auto& element = pads.getArray()->getReference(index);

            // Such a pad keeps its defaults, and its sample is not looked up even if the archive
            // holds one.
            if (! isJsonObject(element))
                continue;

            auto& pad = decoded.pads[static_cast<std::size_t>(index)];
            pad = readPad(element, index);

            if (const auto* entry = sampleEntryOf(index, names))
                readSample(pad, *entry);
        }
    }

    void readSample(OstraPad& pad, const juce::String& entry)
    {
        const auto bytes = readZipEntry(archive, entry, sourceLabel);
        // Path and size must be set before the sink is called: hasUsableSample needs the byte
        // count, and the asset's name may come from the path.
        pad.wavPath = entry;
        pad.sampleByteCount = static_cast<std::int64_t>(bytes.size());

        if (const auto wav = parseWavMetadata(bytes))
            pad.metadata = *wav;

        if (takeSample)
            takeSample(pad, bytes);
    }

    OstraNote readNote(const juce::var& event) const
    {
        // At 24 ppq a time of 36 becomes 36 x 96 / 24 = 144 ticks.
        const auto time = doubleProperty(event, "time", 0.0) * static_cast<double>(ticksPerQuarter)
                          / static_cast<double>(std::max(decoded.ppq, 1));
        auto velocity = doubleProperty(event, "velocity", 1.0);

        // Values from 0 to 1 are fractions of 127: 0.5 gives 63.5, rounded to 64, and 1 gives 127.
        // Larger values are taken as they are, and the result is held to 1..127.
        if (velocity >= 0.0 && velocity <= 1.0)
            velocity *= 127.0;

        OstraNote note;
        note.padIndex = intProperty(event, "padIndex", -1);
        // The clamp comes before rounding because llround gives no dependable result for values
        // that do not fit its return type. Times before 0 move to tick 0.
        note.startTick = std::max<std::int64_t>(std::llround(std::clamp(time, -largestTick, largestTick)), 0);
        note.velocity = static_cast<int>(std::lround(std::clamp(velocity, 1.0, 127.0)));
        return note;
    }

    void readSequences(const juce::var& segments)
    {
        if (! isJsonArray(segments))
            return;

        const auto maximumNotes = archive.limits().maximumSequencerEvents;
        int position = 0;

        for (const auto& segment : *segments.getArray())
        {
            if (static_cast<int>(decoded.sequences.size()) >= ostraMaximumSequences)
                break;

            // Skipped segments are counted too, since the current segment and the song steps refer
            // to positions in the archive's list.
            ++position;
            const auto& events = jsonProperty(segment, "events");

            if (! isJsonObject(segment) || ! isJsonArray(events))
                continue;

            OstraSequence sequence;
            sequence.number = position;

            for (const auto& event : *events.getArray())
            {
                if (! isJsonObject(event))
                    continue;

                const auto note = readNote(event);

                if (note.padIndex < 0 || note.padIndex >= ostraPadCount)
                    continue;

                // A few bytes of JSON per note can stand for a large sequencer state.
                if (++keptNotes > maximumNotes)
                    throw std::runtime_error(tooLarge);

                sequence.notes.push_back(note);
            }

            if (sequence.notes.empty())
                continue;

            std::stable_sort(sequence.notes.begin(), sequence.notes.end(),
                             [](const OstraNote& a, const OstraNote& b) {
                                 return a.startTick != b.startTick ? a.startTick < b.startTick
                                                                   : a.padIndex < b.padIndex;
                             });

            const auto lastStart = sequence.notes.back().startTick;
            const auto requested = std::clamp(intProperty(segment, "lengthBars", 0), 1, maximumBars);
            // A last start at tick 360 needs (360 + 407) / 384 = 1 bar, as its sixteenth ends on
            // the bar line; a start at 361 needs 2. The longer of this and the requested length
            // wins, up to 64 bars.
            const auto needed =
                std::clamp<std::int64_t>((lastStart + lastStartAllowance) / foreignTicksPerBar, 1, maximumBars);
            sequence.bars = std::max(requested, static_cast<int>(needed));
            decoded.sequences.push_back(std::move(sequence));
            // After the append the size is the new sequence's 1-based number: if segment 1 is
            // empty and segment 2 has notes, 2 maps to 1.
            segmentToSequence[position] = static_cast<int>(decoded.sequences.size());
        }
    }

    // The song the source plays: the current one of "allSongs", else the one being edited.
    void readSong(const juce::var& uiState, int currentSong)
    {
        const auto& interaction = objectOrNothing(uiState, "uiInteraction");
        const auto& allSongs = objectOrNothing(interaction, "allSongs");
        const auto key = juce::String(currentSong);

        // A song whose steps lead to no kept sequence counts as absent, and the next place is
        // tried.
        for (const auto* song : { &jsonProperty(allSongs, key.toRawUTF8()), &jsonProperty(interaction, "songEdit"),
                                  &jsonProperty(uiState, "songEdit") })
            if (isJsonObject(*song) && appendOstraSongEntriesFromObject(decoded, *song, segmentToSequence))
                return;
    }

    ForeignZipArchive& archive;
    const OstraSampleSink& takeSample;
    OstraDecodedProject decoded;
    std::map<int, int> segmentToSequence;
    // Counted over all segments together, not per segment.
    std::int64_t keptNotes { 0 };
};
} // namespace

OstraDecodedProject parseOstraProjectArchive(ForeignZipArchive& archive, const OstraSampleSink& takeSample)
{
    return OstraArchiveReader(archive, takeSample).read();
}

juce::String ostraDefaultPadName(int index)
{
    return juce::String::charToString(foreignGroupLetter(index / ostraPadsPerBank))
           + juce::String(index % ostraPadsPerBank + 1);
}

// Accepts both shapes of a step list and drops numbers below 1. The array [3, 0, 2] maps step 1 to
// 3 and step 3 to 2, as an unused step keeps its place; the object {"2": 5} maps step 2 to 5. The
// map yields steps in ascending order whatever the order in the file.
std::map<int, int> ostraIntegerMap(const juce::var& value)
{
    std::map<int, int> map;

    if (isJsonArray(value))
    {
        int step = 0;

        for (const auto& element : *value.getArray())
        {
            ++step;

            if (const auto number = intValue(element, 0); number > 0)
                map[step] = number;
        }
    }
    else if (isJsonObject(value))
    {
        for (const auto& member : value.getDynamicObject()->getProperties())
        {
            const auto step = intValue(juce::var(member.name.toString()), 0);
            const auto number = intValue(member.value, 0);

            if (step > 0 && number > 0)
                map[step] = number;
        }
    }

    return map;
}

bool appendOstraSongEntriesFromObject(OstraDecodedProject& decoded, const juce::var& songObject,
                                      const std::map<int, int>& segmentToSequence)
{
    const auto steps = ostraIntegerMap(jsonProperty(songObject, "songSteps"));

    if (steps.empty())
        return false;

    const auto repeats = ostraIntegerMap(jsonProperty(songObject, "stepRepeats"));

    for (const auto& [step, segment] : steps)
    {
        const auto sequence = segmentToSequence.find(segment);

        if (sequence == segmentToSequence.end())
            continue;

        // Repeats are found by the original step number, so dropped steps do not shift them; a
        // step without one plays once.
        const auto repeat = repeats.find(step);
        decoded.songEntries.push_back({ sequence->second, repeat != repeats.end() ? std::max(repeat->second, 1) : 1 });
    }

    // This tests the whole list, so it must be empty before the call for the result to speak of
    // this song.
    return ! decoded.songEntries.empty();
}

} // namespace nolk::project
