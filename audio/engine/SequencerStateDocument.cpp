/*
 * Turns the sequencer's state into a JSON tree and back. Writing goes through writeMembers, which
 * lays out the version, the small settings members and then the three engines; write gathers them
 * into one object. Reading checks the version, then fills a fresh Contents in a fixed order,
 * patterns, settings, sequences, arrangement and signature, because later steps look at what
 * earlier ones loaded. restore follows the same order from a kept value and shares readSettings
 * and settleSignature with read, so both settle missing or unusable settings alike.
 */
#include "audio/engine/SequencerStateDocument.h"

#include "audio/engine/SequencerPlayback.h"
#include "audio/engine/SequencerStateValue.h"
#include "audio/engine/SongLoopLength.h"
#include "sequencer/BoundedJsonParser.h"
#include "sequencer/SequencerJsonReaders.h"
#include "sequencer/realtime/SequencerValueRules.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace nolk::audio
{

namespace
{
constexpr int currentVersion = 2;
constexpr int legacyVersion = 1;
// Also the size of the table that migrateLegacySequences indexes by groupIndex, so the indexes it
// accepts run from 0 to 7.
constexpr int groupCount = 8;

// The writing and the reading code share these names. They are part of the stored format: with a
// changed text, the member would no longer be found in documents already saved.
const juce::Identifier versionKey { "version" };
const juce::Identifier songNameKey { "SongName" };
const juce::Identifier transportKey { "Transport" };
const juce::Identifier playbackKey { "Playback" };
const juce::Identifier patternEngineKey { "PatternEngine" };
const juce::Identifier sequenceEngineKey { "SequenceEngine" };
const juce::Identifier arrangementKey { "Arrangement" };
const juce::Identifier bpmKey { "bpm" };
const juce::Identifier signatureNumeratorKey { "signatureNumerator" };
const juce::Identifier signatureDenominatorKey { "signatureDenominator" };
const juce::Identifier playheadTickKey { "playheadTick" };
const juce::Identifier songLoopEnabledKey { "songLoopEnabled" };
const juce::Identifier songLoopRangeCustomKey { "songLoopRangeCustom" };
const juce::Identifier songLoopStartTickKey { "songLoopStartTick" };
const juce::Identifier songLoopLengthTicksKey { "songLoopLengthTicks" };
const juce::Identifier activeSequenceKey { "activePlaybackSequenceNumber" };
const juce::Identifier activePatternKey { "activePlaybackPatternId" };

// The document's version as a whole number: a number truncated toward zero, a text read as
// the integer it begins with. Nothing for anything else.
std::optional<std::int64_t> documentVersion(const juce::var& state)
{
    const auto value = sequencer::jsonMember(state, versionKey);
    if (value.isInt() || value.isInt64())
        return static_cast<std::int64_t>(static_cast<juce::int64>(value));
    if (value.isDouble())
    {
        const double number = static_cast<double>(value);
        // The bound keeps the cast below within the 64-bit range, and NaN and infinity have no
        // whole part to take. A stored 2.9 passes and gives 2.
        if (! std::isfinite(number) || std::abs(number) > 1.0e15)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(number));
    }
    // "2" and " 2x" both give 2; a text that begins with no digits gives 0, which read refuses as
    // an unknown version.
    if (value.isString())
        return value.toString().trimStart().getLargeIntValue();
    return std::nullopt;
}

// Takes only a real JSON boolean: a stored 1 or "true" gives the fallback.
bool readBool(const juce::var& object, const juce::Identifier& key, bool fallback)
{
    const auto value = sequencer::jsonMember(object, key);
    return value.isBool() ? static_cast<bool>(value) : fallback;
}

// The fallback is handed to the reader and used again when the reader returns nothing, so callers
// get a number in either case and clamp it themselves.
std::int64_t readTick(const juce::var& object, const juce::Identifier& key, std::int64_t fallback)
{
    return sequencer::readJsonTick(sequencer::jsonMember(object, key), fallback).value_or(fallback);
}

std::string songNameFrom(const juce::var& state)
{
    // Trimming comes before the test, so a name of blanks alone also becomes SONG.
    const auto name = sequencer::readJsonText(sequencer::jsonMember(state, songNameKey)).trim();
    return name.isEmpty() ? std::string("SONG") : name.toStdString();
}

// The old format played one pattern per group and had no sequences: they become one sequence.
void migrateLegacySequences(SequencerStateDocument::Contents& loaded)
{
    // Uses the patterns, the tempo and the active pattern id, so all three must be loaded before
    // this runs. A number of 0 means that no sequence was made and there is nothing to fill.
    const auto number = loaded.sequences.createSequence("SEQUENCE 1");
    if (number == 0)
        return;
    // A tempo the sequence cannot hold keeps the sequence's default.
    loaded.sequences.setSequenceTempo(number, loaded.transport.bpm);

    // When the active pattern exists, it alone goes into the new sequence, in its own group; the
    // other groups stay without a pattern.
    if (const auto* pattern = loaded.patterns.findPattern(loaded.patternId))
    {
        loaded.sequences.assignPatternToGroup(loaded.patterns, number, pattern->groupIndex, loaded.patternId);
        return;
    }
    std::array<bool, groupCount> groupTaken {};
    // With no active pattern to go by, the first pattern of each group in index order is taken.
    // With patterns in groups 2, 2 and 5, the first and the third are assigned.
    for (int index = 0; index < loaded.patterns.getPatternCount(); ++index)
    {
        const auto* pattern = loaded.patterns.findPattern(loaded.patterns.getPatternIdAt(index));
        if (pattern == nullptr || pattern->groupIndex >= groupCount || groupTaken[pattern->groupIndex])
            continue;
        // The flag holds the result of the assignment, so a group whose pattern was refused stays
        // open for a later pattern of the same group.
        groupTaken[pattern->groupIndex] =
            loaded.sequences.assignPatternToGroup(loaded.patterns, number, pattern->groupIndex, pattern->patternId);
    }
}

// The song name, the transport and the playback source; whether the document names a signature.
bool readSettings(const juce::var& state, SequencerStateDocument::Contents& loaded)
{
    loaded.song.name = songNameFrom(state);

    const auto transport = sequencer::jsonMember(state, transportKey);
    // Without a Transport object the defaults of Contents stay, 120 bpm, 4/4 and tick 0, and the
    // false flag lets settleSignature look to the sequence instead.
    bool signaturePresent = false;
    if (sequencer::isJsonObject(transport))
    {
        loaded.transport.bpm = sequencer::readJsonReal(sequencer::jsonMember(transport, bpmKey),
                                                       SequencerStateDocument::defaultTempoBpm);
        const auto numerator = sequencer::jsonMember(transport, signatureNumeratorKey);
        const auto denominator = sequencer::jsonMember(transport, signatureDenominatorKey);
        // Both halves must be there. A numerator of 3 without a denominator is read below as 3/4,
        // but the flag stays false and settleSignature replaces the pair.
        signaturePresent = ! numerator.isVoid() && ! denominator.isVoid();
        loaded.transport.signatureNumerator = sequencer::readJsonInt32(numerator, 4);
        loaded.transport.signatureDenominator = sequencer::readJsonInt32(denominator, 4);
        loaded.transport.playheadTick = std::max<std::int64_t>(readTick(transport, playheadTickKey, 0), 0);
        loaded.song.loopEnabled = readBool(transport, songLoopEnabledKey, false);
        loaded.song.loopRangeCustom = readBool(transport, songLoopRangeCustomKey, false);
        loaded.song.loopStartTick = std::max<std::int64_t>(readTick(transport, songLoopStartTickKey, 0), 0);
        // A missing length takes the playback's default, and a short one is raised: 0 or 3 becomes
        // 6, so the loop is never empty or negative.
        loaded.song.loopLengthTicks =
            std::max(readTick(transport, songLoopLengthTicksKey, SequencerPlayback::defaultLoopLengthTicks),
                     minimumSongLoopLengthTicks);
    }

    const auto playback = sequencer::jsonMember(state, playbackKey);
    // Taken without a look-up among the loaded patterns, so a document whose active pattern is
    // gone is not refused for it.
    loaded.patternId = sequencer::readJsonId(sequencer::jsonMember(playback, activePatternKey));
    // Only a sequence number can name a sequence; anything else falls back to the first one.
    const auto storedSequence = sequencer::readJsonId(sequencer::jsonMember(playback, activeSequenceKey));
    // The id is capped before it is narrowed to an int, or a huge one could wrap into a valid
    // number: 4294967297 would become 1, while capped it is judged as 1000. The sequence number 0
    // stands for no stored choice.
    loaded.sequenceNumber =
        sequencer::isValidSequenceNumber(static_cast<int>(std::min<std::uint64_t>(storedSequence, 1000)))
            ? static_cast<std::uint8_t>(storedSequence)
            : 0;
    return signaturePresent;
}

// A signature that can be played: the document's, else its sequence's, else 4/4.
void settleSignature(SequencerStateDocument::Contents& loaded, bool signaturePresent)
{
    // Runs after the sequences are loaded, restored or created, since it may borrow the signature
    // of one of them.
    if (! signaturePresent)
    {
        const auto* sequence = loaded.sequences.findSequence(loaded.sequenceNumber);
        // Number 0, or a number that no sequence has, falls back to the sequence at index 0.
        if (sequence == nullptr && loaded.sequences.getSequenceCount() > 0)
            sequence = loaded.sequences.findSequence(loaded.sequences.getSequenceNumberAt(0));
        loaded.transport.signatureNumerator = sequence != nullptr ? sequence->signatureNumerator : 4;
        loaded.transport.signatureDenominator = sequence != nullptr ? sequence->signatureDenominator : 4;
    }
    // Checks the pair whichever source it came from and replaces it whole: a numerator of 3 with a
    // refused denominator gives 4/4, not a mix of old and new.
    if (! sequencer::isValidSignature(loaded.transport.signatureNumerator, loaded.transport.signatureDenominator))
    {
        loaded.transport.signatureNumerator = 4;
        loaded.transport.signatureDenominator = 4;
    }
}

// Reads the whole document; nothing when any part of it is refused.
std::unique_ptr<SequencerStateDocument::Contents> readDocument(const juce::var& state, std::int64_t version)
{
    auto loaded = std::make_unique<SequencerStateDocument::Contents>();
    // The patterns come first because loading the sequences and migrating the old format both need
    // them. Each early return drops the half-filled contents, so the caller sees all of it or
    // nothing.
    if (! loaded->patterns.loadFromVar(sequencer::jsonMember(state, patternEngineKey)))
        return nullptr;

    // Must come before the migration, which takes its tempo and active pattern id from here.
    const bool signaturePresent = readSettings(state, *loaded);

    if (version == legacyVersion)
    {
        migrateLegacySequences(*loaded);
    }
    else if (! loaded->sequences.loadFromVar(sequencer::jsonMember(state, sequenceEngineKey), loaded->patterns))
    {
        return nullptr;
    }
    // Covers a current document with an empty sequence list as well as a migration that made none.
    if (loaded->sequences.getSequenceCount() == 0)
        loaded->sequences.createSequence("SEQUENCE 1");

    if (! loaded->arrangement.loadFromVar(sequencer::jsonMember(state, arrangementKey)))
        return nullptr;

    settleSignature(*loaded, signaturePresent);
    return loaded;
}
} // namespace

juce::var SequencerStateDocument::write(const SequencerPlayback& playback, const Transport& transportState)
{
    auto document = std::make_unique<juce::DynamicObject>();
    // Called without a MemberWriting, writeMembers marks nothing unchanged and gives no ready
    // text, so every member carries the value that setProperty needs here.
    for (auto& member : writeMembers(playback, transportState))
        document->setProperty(member.name, std::move(member.value));
    // The var takes over the reference-counted object; until this release the unique_ptr would
    // free it if building a member threw.
    return juce::var(document.release());
}

juce::var SequencerStateDocument::writeSettings(const SequencerPlayback& playback, const Transport& transportState)
{
    // Nested exactly as in the full document, so that readSettings can read either one.
    // writeMembers copies its members from here, and SequencerStateValueKeeper keeps the object
    // itself.
    auto settings = std::make_unique<juce::DynamicObject>();
    settings->setProperty(songNameKey, juce::String::fromUTF8(playback.songName().c_str()));

    auto transport = std::make_unique<juce::DynamicObject>();
    transport->setProperty(bpmKey, transportState.bpm);
    transport->setProperty(signatureNumeratorKey, transportState.signatureNumerator);
    transport->setProperty(signatureDenominatorKey, transportState.signatureDenominator);
    transport->setProperty(playheadTickKey, sequencer::jsonTickValue(transportState.playheadTick));
    // The range is written even while the loop is off, and read back independently of that switch.
    const auto loop = playback.storedLoopRange();
    transport->setProperty(songLoopEnabledKey, playback.loopEnabled());
    transport->setProperty(songLoopRangeCustomKey, playback.isLoopRangeCustom());
    transport->setProperty(songLoopStartTickKey, sequencer::jsonTickValue(loop.startTick));
    transport->setProperty(songLoopLengthTicksKey, sequencer::jsonTickValue(loop.lengthTicks));

    auto source = std::make_unique<juce::DynamicObject>();
    // The id as stored: the getter would hide one whose pattern is gone.
    source->setProperty(activeSequenceKey, static_cast<int>(playback.sequenceNumber()));
    source->setProperty(activePatternKey, sequencer::jsonIdValue(playback.storedPatternId()));

    settings->setProperty(transportKey, juce::var(transport.release()));
    settings->setProperty(playbackKey, juce::var(source.release()));
    return juce::var(settings.release());
}

std::vector<sequencer::ReusingJsonTextWriter::Member>
SequencerStateDocument::writeMembers(const SequencerPlayback& playback, const Transport& transportState,
                                     const MemberWriting& writing)
{
    const auto settings = writeSettings(playback, transportState);
    std::vector<sequencer::ReusingJsonTextWriter::Member> members;
    // The version, three settings members and three engines make seven.
    members.reserve(7);
    members.push_back({ .name = versionKey, .value = currentVersion });
    for (const auto& name : { songNameKey, transportKey, playbackKey })
        members.push_back({ .name = name, .value = settings.getProperty(name, {}) });
    // The engines' members are the large ones: one whose content the writer has is not built.
    using Pieces = std::vector<domain::SharedText::Piece>;
    // The size of the list before the push is the member's position: 4 for the patterns, 5 for the
    // sequences and 6 for the arrangement. Adding a member earlier shifts these positions for the
    // `unchanged` callback.
    const auto addEngine = [&](const juce::Identifier& name, sequencer::ContentStamp stamp,
                               const std::function<juce::var()>& value, const std::function<Pieces()>& text) {
        // Asked first, and once for each engine, so neither the text nor the tree of an unchanged
        // engine is built. SequencerStateTextWriter relies on the call to collect the stamps.
        if (writing.unchanged && writing.unchanged(name, members.size(), stamp))
            members.push_back({ .name = name, .unchangedSinceLastWrite = true });
        else if (text)
            members.push_back({ .name = name, .valueText = text() });
        else
            members.push_back({ .name = name, .value = value() });
    };
    const auto& patterns = playback.patterns();
    // The lambda is wrapped only when patternText is set. Wrapped regardless, it would count as
    // present in addEngine and then call an empty function, which throws. The captured references
    // are used before addEngine returns.
    addEngine(patternEngineKey, patterns.contentStamp(), [&] { return patterns.saveToVar(); },
              writing.patternText ? std::function<Pieces()>([&] { return writing.patternText(patterns); }) : nullptr);
    // The sequences have no text writer, so a changed sequence engine is built as a tree.
    addEngine(sequenceEngineKey, playback.sequences().contentStamp(), [&] { return playback.sequences().saveToVar(); },
              nullptr);
    const auto& arrangement = playback.arrangement();
    addEngine(arrangementKey, arrangement.contentStamp(), [&] { return arrangement.saveToVar(); },
              writing.arrangementText
                  ? std::function<Pieces()>([&] { return writing.arrangementText(arrangement); })
                  : nullptr);
    return members;
}

bool SequencerStateDocument::parse(const std::string& text, juce::var& parsed)
{
    sequencer::JsonParseLimits limits;
    // 256 shifted left by 20 is 268435456 bytes, or 256 MiB.
    limits.maximumBytes = maximumJsonBytes;
    return sequencer::parseBoundedJson(text, parsed, limits) == sequencer::JsonTextRefusal::none;
}

std::unique_ptr<SequencerStateDocument::Contents> SequencerStateDocument::restore(const SequencerStateValue& value)
{
    // The same steps as a read of the text written from the value, the engines put back from
    // the values they kept instead of read.
    auto loaded = std::make_unique<Contents>();
    // Goes before the sequences, whose restoring takes the pattern engine as an argument.
    loaded->patterns.restoreKeptContent(value.patterns);
    // The kept settings have the current layout, so no version is checked and no migration is
    // needed.
    const bool signaturePresent = readSettings(value.settings, *loaded);
    loaded->sequences.restoreSharedSequences(value.sequences, loaded->patterns);
    if (loaded->sequences.getSequenceCount() == 0)
        loaded->sequences.createSequence("SEQUENCE 1");
    // The arrangement pointer is dereferenced unchecked: the value must have been filled, as
    // SequencerStateValueKeeper::keep does.
    sequencer::ArrangementEngineValueKeeper::restore(*value.arrangement, loaded->arrangement);
    settleSignature(*loaded, signaturePresent);
    return loaded;
}

std::unique_ptr<SequencerStateDocument::Contents> SequencerStateDocument::read(const juce::var& state)
{
    if (! sequencer::isJsonObject(state))
        return nullptr;
    // Checked before any engine loads, because the version decides whether the sequences are read
    // or migrated.
    const auto version = documentVersion(state);
    if (! version || (*version != currentVersion && *version != legacyVersion))
        return nullptr;
    // An exception while loading, such as a failed allocation, ends like a refusal: the unfinished
    // contents are freed and the caller gets null.
    try
    {
        return readDocument(state, *version);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

} // namespace nolk::audio
