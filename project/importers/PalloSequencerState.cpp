#include "project/importers/PalloSequencerState.h"

#include "project/importers/PalloProjectReader.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "sequencer/PadEventJson.h"
#include "sequencer/SequencerJsonReaders.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace nolk::project
{
namespace
{
constexpr std::int64_t ticksPerStep = 24;
constexpr std::int64_t ticksPerBar = 384;
constexpr int maximumPatternBars = 4;
constexpr int maximumSequenceBars = 64;
constexpr int maximumSequences = 99;
constexpr int padsPerGroup = 16;

using sequencer::idArray;
using sequencer::jsonIdValue;
using sequencer::jsonTickValue;

char groupLetter(int group)
{
    return static_cast<char>('A' + group);
}

int signedByte(char byte)
{
    return static_cast<signed char>(byte);
}

int unsignedByte(char byte)
{
    return static_cast<unsigned char>(byte);
}

struct PalloPatternPhraseInfo
{
    std::uint64_t phraseId { 0 };
    int globalPadIndex { 0 };
    std::vector<PalloPatternEventInfo> events;
};

struct PalloPatternInfo
{
    std::uint64_t patternId { 0 };
    int bars { 1 };
    std::int64_t lengthTicks { ticksPerBar };
    std::vector<PalloPatternPhraseInfo> phrases;
};

// Ids counted from 1; each use takes the next.
class IdCounter
{
public:
    std::uint64_t take() noexcept { return next++; }
    void giveBack() noexcept { --next; }
    std::uint64_t peek() const noexcept { return next; }

private:
    std::uint64_t next { 1 };
};

class PalloSequencerStateBuilder
{
public:
    PalloSequencerStateBuilder(const PalloDecodedProject& project, std::int64_t maximumEvents)
        : decoded(project), eventLimit(maximumEvents)
    {
    }

    std::string build()
    {
        const auto patternEngine = buildPatternEngineState();
        const auto sequenceEngine = buildSequenceEngineState();
        const auto arrangement = buildPalloArrangementState();

        const auto transport = makeJsonObject({ { "bpm", decoded.tempo },
                                                { "signatureNumerator", 4 },
                                                { "signatureDenominator", 4 },
                                                { "playheadTick", jsonTickValue(0) } });
        const auto playback = makeJsonObject(
            { { "activePlaybackSequenceNumber", 1 }, { "activePlaybackPatternId", jsonIdValue(0) } });
        const auto state = makeJsonObject({ { "version", 2 },
                                            { "SongName", "SONG" },
                                            { "Transport", transport },
                                            { "Playback", playback },
                                            { "PatternEngine", patternEngine },
                                            { "SequenceEngine", sequenceEngine },
                                            { "Arrangement", arrangement } });

        return writeMultiLineJson(state);
    }

private:
    // Every event written counts, the song's copies too: a few bytes of a Pallo file can
    // stand for many events.
    void countEvents(std::size_t count)
    {
        writtenEvents += static_cast<std::int64_t>(count);

        if (writtenEvents > eventLimit)
            throw std::runtime_error(palloMessages::tooLarge);
    }

    static std::vector<PalloPatternEventInfo> rowEvents(const PalloPatternSlot& pattern, std::size_t row)
    {
        const auto& mask = pattern.rowMask[row];
        const auto& velocities = pattern.rowVelocities[row];
        const auto& gates = pattern.rowGateLengths[row];
        const auto& nudges = pattern.rowNudges[row];
        const auto& pans = pattern.rowPans[row];
        std::vector<PalloPatternEventInfo> events;

        for (std::size_t step = 0; step < static_cast<std::size_t>(pattern.stepCount) && step < mask.size(); ++step)
        {
            if (mask[step] == 0)
                continue;

            PalloPatternEventInfo event;
            event.startTick = static_cast<std::int64_t>(step) * ticksPerStep;
            event.lengthTicks =
                step < gates.size() ? ticksPerStep * std::max(unsignedByte(gates[step]), 1) : ticksPerStep;
            event.velocity = step < velocities.size() ? std::clamp(unsignedByte(velocities[step]), 1, 127) : 100;
            event.nudgePercent = step < nudges.size() ? std::clamp(signedByte(nudges[step]), -30, 30) : 0;
            event.panPercent = step < pans.size() ? std::clamp(signedByte(pans[step]), -100, 100) : 0;
            events.push_back(event);
        }

        return events;
    }

    juce::var buildPatternEngineState()
    {
        juce::Array<juce::var> patternObjects;

        for (std::size_t index = 0; index < decoded.patterns.size(); ++index)
        {
            const auto& source = decoded.patterns[index];

            for (int group = 0; group < palloBankCount; ++group)
            {
                PalloPatternInfo pattern;
                juce::Array<juce::var> phraseObjects;

                for (int pad = 0; pad < palloPadsPerBank; ++pad)
                {
                    auto events = rowEvents(source, static_cast<std::size_t>(group * palloPadsPerBank + pad));

                    if (events.empty())
                        continue;

                    countEvents(events.size());
                    juce::Array<juce::var> eventObjects;

                    for (const auto& event : events)
                        eventObjects.add(makePalloPadEventVar(event, eventIds.take()));

                    PalloPatternPhraseInfo phrase { phraseIds.take(), group * padsPerGroup + pad, std::move(events) };
                    phraseObjects.add(makeJsonObject({ { "phraseId", jsonIdValue(phrase.phraseId) },
                                                       { "globalPadIndex", phrase.globalPadIndex },
                                                       { "events", eventObjects } }));
                    pattern.phrases.push_back(std::move(phrase));
                }

                if (pattern.phrases.empty())
                    continue;

                pattern.patternId = patternIds.take();
                pattern.bars = std::clamp((source.stepCount + 15) / 16, 1, maximumPatternBars);
                pattern.lengthTicks = pattern.bars * ticksPerBar;

                const auto name =
                    "PALLO " + juce::String(static_cast<juce::int64>(index) + 1) + " " + groupLetter(group);
                patternObjects.add(makeJsonObject({ { "patternId", jsonIdValue(pattern.patternId) },
                                                    { "groupIndex", group },
                                                    { "name", name },
                                                    { "bars", pattern.bars },
                                                    { "signatureNumerator", 4 },
                                                    { "signatureDenominator", 4 },
                                                    { "timing", 4 },
                                                    { "swingPercent", source.swingPercent },
                                                    { "humanizePercent", 0 },
                                                    { "probabilityPercent", 0 },
                                                    { "padPhrases", phraseObjects } }));
                patterns.emplace(std::make_pair(index, group), std::move(pattern));
            }
        }

        return makeJsonObject({ { "patterns", patternObjects },
                                { "nextPatternId", jsonIdValue(patternIds.peek()) },
                                { "nextPhraseId", jsonIdValue(phraseIds.peek()) },
                                { "nextEventId", jsonIdValue(eventIds.peek()) } });
    }

    juce::var buildSequenceEngineState()
    {
        juce::Array<juce::var> sequenceObjects;

        for (std::size_t index = 0; index < decoded.patterns.size() && sequenceObjects.size() < maximumSequences;
             ++index)
        {
            juce::Array<juce::var> slots;
            int longestBars = 1;

            for (int group = 0; group < palloBankCount; ++group)
            {
                const auto found = patterns.find({ index, group });

                if (found == patterns.end())
                    continue;

                longestBars = std::max(longestBars, found->second.bars);
                slots.add(makeJsonObject({ { "groupIndex", group },
                                           { "patternId", jsonIdValue(found->second.patternId) },
                                           { "startTick", jsonTickValue(0) } }));
            }

            if (slots.isEmpty())
                continue;

            const int number = sequenceObjects.size() + 1;
            sequenceNumbers[index] = number;
            sequenceLengths[index] = longestBars * ticksPerBar;

            sequenceObjects.add(
                makeJsonObject({ { "sequenceNumber", number },
                                 { "name", "PALLO SEQUENCE " + juce::String(static_cast<juce::int64>(index) + 1) },
                                 { "bars", std::clamp(longestBars, 1, maximumSequenceBars) },
                                 { "tempoBpm", decoded.tempo },
                                 { "signatureNumerator", 4 },
                                 { "signatureDenominator", 4 },
                                 { "patternSlots", slots } }));
        }

        return makeJsonObject({ { "sequences", sequenceObjects } });
    }

    juce::var buildPalloArrangementState()
    {
        if (decoded.song.empty())
        {
            for (const auto& [index, number] : sequenceNumbers)
                appendBlock(index);
        }
        else
        {
            for (const auto& entry : decoded.song)
            {
                // An entry without a sequence adds nothing however often it repeats.
                if (entry.patternIndex < 0 || ! sequenceNumbers.contains(static_cast<std::size_t>(entry.patternIndex)))
                    continue;

                for (int repeat = 0; repeat < entry.repeatCount; ++repeat)
                    appendBlock(static_cast<std::size_t>(entry.patternIndex));
            }
        }

        juce::Array<juce::var> lanes;
        std::uint64_t laneId = 1;

        for (const auto& [pad, clips] : laneClips)
            lanes.add(makeJsonObject(
                { { "laneId", jsonIdValue(laneId++) }, { "globalPadIndex", pad }, { "clipIds", idArray(clips) } }));

        const auto idCounters = makeJsonObject({ { "nextPadLaneId", jsonIdValue(laneId) },
                                                 { "nextPadClipId", jsonIdValue(clipIds.peek()) },
                                                 { "nextSequenceBlockId", jsonIdValue(blockIds.peek()) },
                                                 { "nextLocalPhraseId", jsonIdValue(localPhraseIds.peek()) },
                                                 { "nextLocalEventId", jsonIdValue(localEventIds.peek()) },
                                                 { "nextAudioLaneId", jsonIdValue(1) },
                                                 { "nextAudioClipId", jsonIdValue(1) } });

        return makeJsonObject({ { "SongTimelineGrid", "1/16" },
                                { "PadLanes", lanes },
                                { "PadClips", clipObjects },
                                { "SequenceBlocks", blockObjects },
                                { "LocalPadPhrases", localPhraseObjects },
                                { "AudioAssets", juce::Array<juce::var>() },
                                { "AudioLanes", juce::Array<juce::var>() },
                                { "AudioClips", juce::Array<juce::var>() },
                                { "IdCounters", idCounters } });
    }

    // One sequence block for Pallo pattern `index`, at the current song position.
    void appendBlock(std::size_t index)
    {
        const auto sequence = sequenceNumbers.find(index);

        if (sequence == sequenceNumbers.end())
            return;

        const auto blockId = blockIds.take();
        const auto blockLength = sequenceLengths.at(index);
        std::uint64_t sourcePatternId = 0;
        std::vector<std::uint64_t> blockClips;

        for (int group = 0; group < palloBankCount; ++group)
        {
            const auto found = patterns.find({ index, group });

            if (found == patterns.end())
                continue;

            const auto& pattern = found->second;
            const auto clipLength = std::min(blockLength, pattern.lengthTicks);

            if (sourcePatternId == 0)
                sourcePatternId = pattern.patternId;

            for (const auto& phrase : pattern.phrases)
            {
                countEvents(phrase.events.size());

                const auto localPhraseId = localPhraseIds.take();
                juce::Array<juce::var> eventObjects;

                for (const auto& event : phrase.events)
                    eventObjects.add(makePalloPadEventVar(event, localEventIds.take()));

                localPhraseObjects.add(makeJsonObject({ { "localPhraseId", jsonIdValue(localPhraseId) },
                                                        { "globalPadIndex", phrase.globalPadIndex },
                                                        { "coordinateLengthTicks", jsonTickValue(pattern.lengthTicks) },
                                                        { "originPatternId", jsonIdValue(pattern.patternId) },
                                                        { "originPhraseId", jsonIdValue(phrase.phraseId) },
                                                        { "events", eventObjects } }));

                const auto clipId = clipIds.take();
                clipObjects.add(makeJsonObject({ { "clipId", jsonIdValue(clipId) },
                                                 { "sequenceBlockId", jsonIdValue(blockId) },
                                                 { "globalPadIndex", phrase.globalPadIndex },
                                                 { "timelineStartTick", jsonTickValue(songPosition) },
                                                 { "timelineLengthTicks", jsonTickValue(clipLength) },
                                                 { "sourceStartTick", jsonTickValue(0) },
                                                 { "contentKind", "localPhrase" },
                                                 { "sourcePatternId", jsonIdValue(pattern.patternId) },
                                                 { "sourcePhraseId", jsonIdValue(phrase.phraseId) },
                                                 { "localPhraseId", jsonIdValue(localPhraseId) } }));

                blockClips.push_back(clipId);
                laneClips[phrase.globalPadIndex].push_back(clipId);
            }
        }

        if (blockClips.empty())
        {
            blockIds.giveBack();
            return;
        }

        blockObjects.add(makeJsonObject({ { "blockId", jsonIdValue(blockId) },
                                          { "sourceSequenceNumber", sequence->second },
                                          { "sourcePatternId", jsonIdValue(sourcePatternId) },
                                          { "timelineStartTick", jsonTickValue(songPosition) },
                                          { "timelineLengthTicks", jsonTickValue(blockLength) },
                                          { "padClipIds", idArray(blockClips) } }));
        songPosition += blockLength;
    }

    const PalloDecodedProject& decoded;
    const std::int64_t eventLimit;
    std::int64_t writtenEvents { 0 };

    IdCounter patternIds, phraseIds, eventIds;
    IdCounter blockIds, clipIds, localPhraseIds, localEventIds;
    std::int64_t songPosition { 0 };

    // Keyed by (Pallo pattern index, group).
    std::map<std::pair<std::size_t, int>, PalloPatternInfo> patterns;
    std::map<std::size_t, int> sequenceNumbers;
    std::map<std::size_t, std::int64_t> sequenceLengths;
    std::map<int, std::vector<std::uint64_t>> laneClips;

    juce::Array<juce::var> clipObjects, blockObjects, localPhraseObjects;
};
} // namespace

std::string buildPalloSequencerStateJson(const PalloDecodedProject& decoded, std::int64_t maximumEvents)
{
    return PalloSequencerStateBuilder(decoded, maximumEvents).build();
}

juce::var makePalloPadEventVar(const PalloPatternEventInfo& event, std::uint64_t eventId)
{
    // The values lie in the sequencer's ranges already (rowEvents limits them).
    sequencer::PadEvent padEvent;
    padEvent.eventId = eventId;
    padEvent.startTick = event.startTick;
    padEvent.velocity = static_cast<std::uint8_t>(event.velocity);
    padEvent.nudgePercent = static_cast<std::int8_t>(event.nudgePercent);
    padEvent.key = static_cast<std::uint8_t>(event.key);
    padEvent.panPercent = static_cast<std::int8_t>(event.panPercent);
    padEvent.sliceNumber = static_cast<std::uint8_t>(event.sliceNumber);

    auto* object = new juce::DynamicObject();
    sequencer::writePadEventFields(*object, padEvent, event.lengthTicks);
    return juce::var(object);
}

} // namespace nolk::project
