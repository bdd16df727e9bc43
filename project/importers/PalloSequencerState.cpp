#include "project/importers/PalloSequencerState.h"

#include "project/importers/PalloProjectReader.h"
#include "project/json/JsonDocumentText.h"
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

// A JSON object whose members keep the order they were added in.
class JsonObject
{
public:
    JsonObject() : object(new juce::DynamicObject()) {}

    JsonObject& with(const char* key, juce::var value)
    {
        object->setProperty(key, std::move(value));
        return *this;
    }

    operator juce::var() const { return juce::var(object.get()); }

private:
    juce::DynamicObject::Ptr object;
};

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

        const auto state = JsonObject()
                               .with("version", 2)
                               .with("SongName", "SONG")
                               .with("Transport", JsonObject()
                                                      .with("bpm", decoded.tempo)
                                                      .with("signatureNumerator", 4)
                                                      .with("signatureDenominator", 4)
                                                      .with("playheadTick", jsonTickValue(0)))
                               .with("Playback", JsonObject()
                                                     .with("activePlaybackSequenceNumber", 1)
                                                     .with("activePlaybackPatternId", jsonIdValue(0)))
                               .with("PatternEngine", patternEngine)
                               .with("SequenceEngine", sequenceEngine)
                               .with("Arrangement", arrangement);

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
            event.lengthTicks = step < gates.size() ? ticksPerStep * std::max(unsignedByte(gates[step]), 1) : ticksPerStep;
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
                    phraseObjects.add(JsonObject()
                                          .with("phraseId", jsonIdValue(phrase.phraseId))
                                          .with("globalPadIndex", phrase.globalPadIndex)
                                          .with("events", eventObjects));
                    pattern.phrases.push_back(std::move(phrase));
                }

                if (pattern.phrases.empty())
                    continue;

                pattern.patternId = patternIds.take();
                pattern.bars = std::clamp((source.stepCount + 15) / 16, 1, maximumPatternBars);
                pattern.lengthTicks = pattern.bars * ticksPerBar;

                const auto name = "PALLO " + juce::String(static_cast<juce::int64>(index) + 1) + " " + groupLetter(group);
                patternObjects.add(JsonObject()
                                       .with("patternId", jsonIdValue(pattern.patternId))
                                       .with("groupIndex", group)
                                       .with("name", name)
                                       .with("bars", pattern.bars)
                                       .with("signatureNumerator", 4)
                                       .with("signatureDenominator", 4)
                                       .with("timing", 4)
                                       .with("swingPercent", source.swingPercent)
                                       .with("humanizePercent", 0)
                                       .with("probabilityPercent", 0)
                                       .with("padPhrases", phraseObjects));
                patterns.emplace(std::make_pair(index, group), std::move(pattern));
            }
        }

        return JsonObject()
            .with("patterns", patternObjects)
            .with("nextPatternId", jsonIdValue(patternIds.peek()))
            .with("nextPhraseId", jsonIdValue(phraseIds.peek()))
            .with("nextEventId", jsonIdValue(eventIds.peek()));
    }

    juce::var buildSequenceEngineState()
    {
        juce::Array<juce::var> sequenceObjects;

        for (std::size_t index = 0; index < decoded.patterns.size() && sequenceObjects.size() < maximumSequences; ++index)
        {
            juce::Array<juce::var> slots;
            int longestBars = 1;

            for (int group = 0; group < palloBankCount; ++group)
            {
                const auto found = patterns.find({ index, group });

                if (found == patterns.end())
                    continue;

                longestBars = std::max(longestBars, found->second.bars);
                slots.add(JsonObject()
                              .with("groupIndex", group)
                              .with("patternId", jsonIdValue(found->second.patternId))
                              .with("startTick", jsonTickValue(0)));
            }

            if (slots.isEmpty())
                continue;

            const int number = sequenceObjects.size() + 1;
            sequenceNumbers[index] = number;
            sequenceLengths[index] = longestBars * ticksPerBar;

            sequenceObjects.add(JsonObject()
                                    .with("sequenceNumber", number)
                                    .with("name", "PALLO SEQUENCE " + juce::String(static_cast<juce::int64>(index) + 1))
                                    .with("bars", std::clamp(longestBars, 1, maximumSequenceBars))
                                    .with("tempoBpm", decoded.tempo)
                                    .with("signatureNumerator", 4)
                                    .with("signatureDenominator", 4)
                                    .with("patternSlots", slots));
        }

        return JsonObject().with("sequences", sequenceObjects);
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
            lanes.add(JsonObject().with("laneId", jsonIdValue(laneId++)).with("globalPadIndex", pad).with("clipIds", idArray(clips)));

        return JsonObject()
            .with("SongTimelineGrid", "1/16")
            .with("PadLanes", lanes)
            .with("PadClips", clipObjects)
            .with("SequenceBlocks", blockObjects)
            .with("LocalPadPhrases", localPhraseObjects)
            .with("AudioAssets", juce::Array<juce::var>())
            .with("AudioLanes", juce::Array<juce::var>())
            .with("AudioClips", juce::Array<juce::var>())
            .with("IdCounters", JsonObject()
                                    .with("nextPadLaneId", jsonIdValue(laneId))
                                    .with("nextPadClipId", jsonIdValue(clipIds.peek()))
                                    .with("nextSequenceBlockId", jsonIdValue(blockIds.peek()))
                                    .with("nextLocalPhraseId", jsonIdValue(localPhraseIds.peek()))
                                    .with("nextLocalEventId", jsonIdValue(localEventIds.peek()))
                                    .with("nextAudioLaneId", jsonIdValue(1))
                                    .with("nextAudioClipId", jsonIdValue(1)));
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

                localPhraseObjects.add(JsonObject()
                                           .with("localPhraseId", jsonIdValue(localPhraseId))
                                           .with("globalPadIndex", phrase.globalPadIndex)
                                           .with("coordinateLengthTicks", jsonTickValue(pattern.lengthTicks))
                                           .with("originPatternId", jsonIdValue(pattern.patternId))
                                           .with("originPhraseId", jsonIdValue(phrase.phraseId))
                                           .with("events", eventObjects));

                const auto clipId = clipIds.take();
                clipObjects.add(JsonObject()
                                    .with("clipId", jsonIdValue(clipId))
                                    .with("sequenceBlockId", jsonIdValue(blockId))
                                    .with("globalPadIndex", phrase.globalPadIndex)
                                    .with("timelineStartTick", jsonTickValue(songPosition))
                                    .with("timelineLengthTicks", jsonTickValue(clipLength))
                                    .with("sourceStartTick", jsonTickValue(0))
                                    .with("contentKind", "localPhrase")
                                    .with("sourcePatternId", jsonIdValue(pattern.patternId))
                                    .with("sourcePhraseId", jsonIdValue(phrase.phraseId))
                                    .with("localPhraseId", jsonIdValue(localPhraseId)));

                blockClips.push_back(clipId);
                laneClips[phrase.globalPadIndex].push_back(clipId);
            }
        }

        if (blockClips.empty())
        {
            blockIds.giveBack();
            return;
        }

        blockObjects.add(JsonObject()
                             .with("blockId", jsonIdValue(blockId))
                             .with("sourceSequenceNumber", sequence->second)
                             .with("sourcePatternId", jsonIdValue(sourcePatternId))
                             .with("timelineStartTick", jsonTickValue(songPosition))
                             .with("timelineLengthTicks", jsonTickValue(blockLength))
                             .with("padClipIds", idArray(blockClips)));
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
