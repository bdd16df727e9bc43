/*
 * Converts model values such as colours, sample analyses, plug-ins, patterns, clips and mixes into
 * the JSON values that tool results are put together from. The larger objects are assembled with
 * json::object from small shared converters: text goes through utf8Text, ids through idVar, ticks
 * through tickVar. The two list functions walk an arrangement by index and hand each element to
 * its single-value converter, so a block or clip looks the same alone as in a list. Nothing is
 * kept between calls, and no call has to come before another.
 */
#include "mcp/McpResultFragments.h"

#include "domain/AudioSampleAnalysis.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/MixerChannelState.h"
#include "domain/PadSource.h"
#include "domain/PadTrackMixState.h"
#include "domain/TrackColour.h"
#include "mcp/McpJson.h"
#include "sequencer/PadClip.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SongLayoutAnalysis.h"

#include <array>

namespace nolk::desktop
{
namespace
{
// Gives two upper-case digits for each colour part: 10 becomes "a", then "0a", then "0A". Without
// the padding a "#RRGGBB" text would lose digits for parts below 16.
juce::String hexByte(std::uint8_t value)
{
    return juce::String::toHexString(static_cast<int>(value)).paddedLeft('0', 2).toUpperCase();
}

// Shared by both mixVar overloads, so their results have identical members. Values are written as
// stored, without clamping or unit conversion. The four doubles and the two bools can be swapped
// without a compile error, so a caller has to keep their order.
juce::var mixMembers(double levelDecibels, double pan, double sendA, double sendB, bool muted, bool soloed)
{
    return mcp::json::object({ { "levelDecibels", levelDecibels },
                               { "pan", pan },
                               { "sendALevel", sendA },
                               { "sendBLevel", sendB },
                               { "muted", muted },
                               { "soloed", soloed } });
}
} // namespace

// Decodes explicitly, because JUCE's plain const char* constructor expects ASCII. The size is in
// bytes, not characters: a single "é" counts as two.
juce::String utf8Text(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind. A value outside the listed kinds falls through to "empty". The results are string
// literals, so the pointer stays valid and must not be freed.
const char* padSourceKindName(domain::PadSourceKind kind)
{
    switch (kind)
    {
        case domain::PadSourceKind::audioSample: return "audioSample";
        case domain::PadSourceKind::instrumentPlugin: return "instrumentPlugin";
        case domain::PadSourceKind::midiInstrument: return "midiInstrument";
        case domain::PadSourceKind::empty: break;
    }
    return "empty";
}

// juce::var has no unsigned 64-bit constructor, hence the cast. Ids keep their value up to
// 9223372036854775807, the largest signed 64-bit integer.
juce::var idVar(std::uint64_t id)
{
    return static_cast<juce::int64>(id);
}

// std::int64_t is long on some platforms, which matches none of var's constructors exactly; the
// cast to juce::int64 makes the choice unambiguous.
juce::var tickVar(std::int64_t tick)
{
    return static_cast<juce::int64>(tick);
}

// The lane's outputRouteId serves as the track id. A lane whose route is 0 gives the same result
// as a missing lane, so a caller cannot tell the two apart from the number.
std::uint64_t audioLaneTrackId(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t audioLaneId)
{
    const auto* lane = arrangement.findAudioLane(audioLaneId);
    return lane != nullptr ? lane->outputRouteId : 0;
}

// The fraction is not reduced: 6 and 8 stay "6/8".
juce::String signatureText(int numerator, int denominator)
{
    return juce::String(numerator) + "/" + juce::String(denominator);
}

// Red, green and blue are written even when the colour is not custom, so a reader should look at
// "custom" before using them.
juce::var trackColourVar(domain::TrackColour colour)
{
    // A custom colour of 255, 128, 10 gives "#FF800A"; any other colour gives an empty text, so
    // the "hex" member is present either way.
    const auto hex = colour.custom ? "#" + hexByte(colour.red) + hexByte(colour.green) + hexByte(colour.blue)
                                   : juce::String();
    return mcp::json::object({ { "custom", colour.custom },
                               { "hex", hex },
                               { "red", static_cast<int>(colour.red) },
                               { "green", static_cast<int>(colour.green) },
                               { "blue", static_cast<int>(colour.blue) } });
}

// The result has two shapes, and "analyzed" is the one member common to both; a reader has to test
// it before asking for tempo or key.
juce::var sampleAnalysisVar(const std::optional<domain::AudioSampleAnalysis>& analysis)
{
    if (! analysis.has_value())
        return mcp::json::object({ { "analyzed", false } });

    // Indexed by keyRoot in semitones above C: 0 is "C", 9 is "A". Black keys are spelt as sharps
    // only.
    static constexpr std::array<const char*, 12> keyNames { "C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B" };
    // Decides name and mode together, so both are "unknown" or neither is. The table lookup below
    // has no range check of its own: it relies on hasKey() being true only for roots 0 to 11.
    const bool hasKey = analysis->hasKey();
    const juce::String keyName = hasKey ? keyNames[static_cast<std::size_t>(analysis->keyRoot)] : "unknown";
    // With a key present, any mode other than minor is reported as "major".
    const juce::String keyMode = ! hasKey ? "unknown"
                                 : analysis->keyMode == domain::AudioSampleKeyMode::minor ? "minor"
                                                                                          : "major";
    // An unknown tempo is written as 0.0, but keyRoot and both confidences are written as stored
    // even without a tempo or key. "keyName" being "unknown", not the value of "keyRoot", tells a
    // reader that there is no key.
    return mcp::json::object({ { "analyzed", true },
                               { "bpm", analysis->hasBpm() ? analysis->bpm : 0.0 },
                               { "bpmConfidence", static_cast<double>(analysis->bpmConfidence) },
                               { "keyRoot", static_cast<int>(analysis->keyRoot) },
                               { "keyName", keyName },
                               { "keyMode", keyMode },
                               { "keyConfidence", static_cast<double>(analysis->keyConfidence) },
                               { "analysisVersion", static_cast<int>(analysis->analysisVersion) },
                               { "assetContentHash", utf8Text(analysis->assetContentHash) } });
}

// Empty only when both names are empty.
juce::String instrumentDisplayName(const domain::ExternalPluginInsertState& plugin)
{
    return utf8Text(plugin.descriptiveName.empty() ? plugin.name : plugin.descriptiveName);
}

// The order of the tests matters: a filled sharedInstanceId wins even when identifier is filled
// too, so two plug-ins with the same shared id report the same result whatever their identifiers.
// If all three texts are empty, so is the result.
juce::String effectiveInstanceId(const domain::ExternalPluginInsertState& plugin)
{
    if (! plugin.sharedInstanceId.empty())
        return utf8Text(plugin.sharedInstanceId);
    if (! plugin.identifier.empty())
        return utf8Text(plugin.identifier);
    return utf8Text(plugin.fileOrIdentifier);
}

// The two derived members, "displayName" and "effectiveInstanceId", stand beside the raw fields
// they are chosen from, so a reader can see which fallback applied. With name "Keys" and no
// descriptiveName, for instance, "displayName" is "Keys" and "descriptiveName" is empty.
juce::var instrumentVar(const domain::ExternalPluginInsertState& plugin)
{
    return mcp::json::object({ { "name", utf8Text(plugin.name) },
                               { "displayName", instrumentDisplayName(plugin) },
                               { "descriptiveName", utf8Text(plugin.descriptiveName) },
                               { "formatName", utf8Text(plugin.formatName) },
                               { "identifier", utf8Text(plugin.identifier) },
                               { "fileOrIdentifier", utf8Text(plugin.fileOrIdentifier) },
                               { "manufacturerName", utf8Text(plugin.manufacturerName) },
                               { "category", utf8Text(plugin.category) },
                               { "version", utf8Text(plugin.version) },
                               { "sharedInstanceId", utf8Text(plugin.sharedInstanceId) },
                               { "effectiveInstanceId", effectiveInstanceId(plugin) },
                               { "padNoteMidi", static_cast<int>(plugin.padNoteMidi) },
                               { "uniqueId", static_cast<int>(plugin.uniqueId) },
                               { "deprecatedUid", static_cast<int>(plugin.deprecatedUid) } });
}

juce::var patternSummaryVar(const sequencer::Pattern& pattern)
{
    // Totals the events over all the pattern's phrases: phrases of 3, 0 and 5 events give 8.
    int eventCount = 0;
    for (const auto& phrase : pattern.padPhrases)
        eventCount += static_cast<int>(phrase.events.size());

    // The group index counts from 0 in the model and from 1 in results, matching the 1-8 that
    // tools take as arguments: a stored 0 is written as 1.
    return mcp::json::object({ { "patternId", idVar(pattern.patternId) },
                               { "name", pattern.name },
                               { "groupIndex", static_cast<int>(pattern.groupIndex) + 1 },
                               { "bars", static_cast<int>(pattern.bars) },
                               { "signature", signatureText(pattern.signatureNumerator, pattern.signatureDenominator) },
                               { "timing", juce::String(sequencer::timingDivisionName(pattern.timing)) },
                               { "swingPercent", static_cast<int>(pattern.swingPercent) },
                               { "humanizePercent", static_cast<int>(pattern.humanizePercent) },
                               { "probabilityPercent", static_cast<int>(pattern.probabilityPercent) },
                               { "eventCount", eventCount } });
}

// Lists the block's clips by id only, in the block's order. The clips themselves come from
// padClipVar, where "padClipId" holds the same id.
juce::var sequenceBlockVar(const sequencer::SequenceBlock& block)
{
    juce::Array<juce::var> clipIds;
    for (const auto clipId : block.padClipIds)
        clipIds.add(idVar(clipId));

    return mcp::json::object({ { "sequenceBlockId", idVar(block.blockId) },
                               { "sourceSequenceNumber", static_cast<int>(block.sourceSequenceNumber) },
                               { "sourcePatternId", idVar(block.sourcePatternId) },
                               { "timelineStartTick", tickVar(block.timelineStartTick) },
                               { "timelineLengthTicks", tickVar(block.timelineLengthTicks) },
                               { "padClipIds", juce::var(std::move(clipIds)) } });
}

// Any content kind other than localPhrase is reported as linked. The pattern, phrase and local
// phrase ids are written for both kinds, so "contentKind" tells a reader which of them matter.
// Unlike a pattern's groupIndex, globalPadIndex is written as stored, without adding 1.
juce::var padClipVar(const sequencer::PadClip& clip)
{
    const bool local = clip.contentKind == sequencer::PadClipContentKind::localPhrase;
    return mcp::json::object({ { "padClipId", idVar(clip.clipId) },
                               { "sequenceBlockId", idVar(clip.sequenceBlockId) },
                               { "globalPadIndex", static_cast<int>(clip.globalPadIndex) },
                               { "timelineStartTick", tickVar(clip.timelineStartTick) },
                               { "timelineLengthTicks", tickVar(clip.timelineLengthTicks) },
                               { "sourceStartTick", tickVar(clip.sourceStartTick) },
                               { "contentKind", local ? "local_phrase" : "linked_pattern_phrase" },
                               { "sourcePatternId", idVar(clip.sourcePatternId) },
                               { "sourcePhraseId", idVar(clip.sourcePhraseId) },
                               { "localPhraseId", idVar(clip.localPhraseId) } });
}

// "canEditAsLinearSong" is derived from the mask: 0 gives true, and a single set bit, such as a
// mask of 4, gives false. The raw mask goes out as well, so the reason is not lost.
juce::var songLayoutAnalysisVar(const sequencer::SongLayoutAnalysis& analysis)
{
    return mcp::json::object({ { "canEditAsLinearSong", analysis.issueMask == 0 },
                               { "songStartTick", tickVar(analysis.songStartTick) },
                               { "songEndTickExclusive", tickVar(analysis.songEndTickExclusive) },
                               { "contentEndTickExclusive", tickVar(analysis.contentEndTickExclusive) },
                               { "entryCount", static_cast<int>(analysis.entryCount) },
                               { "issueMask", static_cast<juce::int64>(analysis.issueMask) } });
}

// An index without a block is skipped, so the array can be shorter than the count and a position
// in it need not equal the engine's index. Refer to blocks by id.
juce::var sequenceBlocksVar(const sequencer::SequencerArrangementEngine& arrangement)
{
    juce::Array<juce::var> blocks;
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        if (const auto* block = arrangement.getSequenceBlockAt(index))
            blocks.add(sequenceBlockVar(*block));
    return juce::var(std::move(blocks));
}

// Covers the clips of the whole arrangement in one flat list, skipping null entries as
// sequenceBlocksVar does; each clip's "sequenceBlockId" ties it to its block.
juce::var padClipsVar(const sequencer::SequencerArrangementEngine& arrangement)
{
    juce::Array<juce::var> clips;
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        if (const auto* clip = arrangement.getPadClipAt(index))
            clips.add(padClipVar(*clip));
    return juce::var(std::move(clips));
}

// The two mix states are separate types with the same six field names, hence one overload for
// each. A member added to only one of them would make the results differ.
juce::var mixVar(const domain::MixerChannelState& mix)
{
    return mixMembers(mix.levelDecibels, mix.pan, mix.sendALevel, mix.sendBLevel, mix.muted, mix.soloed);
}

juce::var mixVar(const domain::PadTrackMixState& mix)
{
    return mixMembers(mix.levelDecibels, mix.pan, mix.sendALevel, mix.sendBLevel, mix.muted, mix.soloed);
}

} // namespace nolk::desktop
