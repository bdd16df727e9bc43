/*
 * Builds the arrangement's JSON as a sequence of shared text pieces. The engine's object is first
 * written with empty lists and cut at them into frame pieces; then each list's records go in
 * between, run by run. Frame pieces, run texts and brackets are kept between calls, so unchanged
 * parts come back as the same piece rather than as new text.
 */
#include "sequencer/ArrangementEngineTextWriter.h"

#include "sequencer/ArrangementStateJson.h"
#include "sequencer/JsonTextWriter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>

namespace nolk::sequencer
{

namespace
{
// The depths of the parts in the state: the arrangement is a member of the top-level object,
// its lists members of the arrangement, their records elements of the lists.
constexpr int arrangementIndent = 2;
constexpr int listIndent = arrangementIndent + 2;
constexpr int recordIndent = listIndent + 2;

// The lists in the order the engine writes them.
constexpr std::array<const char*, 8> listNames { "PadLanes",    "PadClips",   "SequenceBlocks", "LocalPadPhrases",
                                                 "AudioAssets", "AudioLanes", "AudioClips",     "MidiClips" };

std::string recordLineAt(int indent)
{
    std::string text = "\r\n";
    text.append(static_cast<std::size_t>(indent), ' ');
    return text;
}

domain::SharedText::Piece keptPiece(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

// The records of one run as they stand in their list, without the comma before the first.
template <typename Iterator, typename ToVar>
domain::SharedText::Piece runText(Iterator begin, Iterator end, ToVar&& toVar)
{
    // The comma before the first record is left to the caller, since a kept run may come to stand
    // first or later in its list without its text changing.
    std::string text;
    for (auto record = begin; record != end; ++record)
    {
        if (record != begin)
            text += ',';
        text += recordLineAt(recordIndent);
        appendMultiLineJsonTextAt(text, toVar(*record), recordIndent);
    }
    return keptPiece(std::move(text));
}
} // namespace

std::vector<ArrangementEngineTextWriter::Piece> ArrangementEngineTextWriter::write(const SequencerArrangementEngine& engine)
{
    // The engine's object with its lists empty, cut after each list's name.
    std::string text;
    appendMultiLineJsonTextAt(text, engine.saveFrameToVar(), arrangementIndent);
    std::vector<std::string> between;
    std::size_t from = 0;
    for (const auto* name : listNames)
    {
        const auto member = "\"" + std::string(name) + "\": []";
        const auto at = text.find(member, from);
        assert(at != std::string::npos);
        // The cut falls on the opening bracket: if "PadLanes": [] is found at 10, being 14
        // characters long, the cut is 10 + 14 - 2 = 22, and the next stretch starts at 24, past
        // both brackets.
        const auto cut = at + member.size() - 2;
        between.push_back(text.substr(from, cut - from));
        from = cut + 2;
    }
    // Eight lists give nine stretches, the last one holding what follows the final list.
    between.push_back(text.substr(from));
    if (frame.size() != between.size())
        frame.assign(between.size(), nullptr);
    // Replaced only when the text differs, so an unchanged stretch keeps its pointer.
    for (std::size_t index = 0; index < between.size(); ++index)
        if (frame[index] == nullptr || *frame[index] != between[index])
            frame[index] = keptPiece(std::move(between[index]));

    const auto structural = [this](const std::string& text) {
        auto& kept = structuralPieces[text];
        if (kept == nullptr)
            kept = keptPiece(text);
        return kept;
    };
    std::vector<Piece> pieces;
    std::size_t list = 0;
    // Puts the stretch that leads up to the list first, then the list itself; the shared counter
    // moves on by one per call, which ties the calls below to the order of listNames.
    const auto appendList = [&](auto& kept, const auto& records, auto idOf, auto toVar) {
        pieces.push_back(frame[list++]);
        if (records.empty())
        {
            pieces.push_back(structural("[]"));
            return;
        }
        const auto runs = kept.runsOf(records, idOf, [&](auto begin, auto end) { return runText(begin, end, toVar); });
        pieces.push_back(structural("["));
        for (std::size_t index = 0; index < runs.size(); ++index)
        {
            // Runs leave out their leading comma, so it goes in here: runs of 2 and 1 records
            // become bracket, run, comma, run, closing line.
            if (index > 0)
                pieces.push_back(structural(","));
            pieces.push_back(*runs[index]);
        }
        pieces.push_back(structural(recordLineAt(listIndent) + "]"));
    };
    using namespace arrangementstate;
    appendList(padLanes, engine.padLanes, [](const PadLane& lane) { return lane.laneId; }, padLaneVar);
    appendList(padClips, engine.padClips, [](const PadClip& clip) { return clip.clipId; }, padClipVar);
    appendList(sequenceBlocks, engine.sequenceBlocks, [](const SequenceBlock& block) { return block.blockId; },
               sequenceBlockVar);
    appendList(localPadPhrases, engine.localPadPhrases,
               [](const LocalPadPhrase& phrase) { return phrase.localPhraseId; }, localPhraseVar);
    appendList(audioAssets, engine.audioAssets,
               [](const AudioAssetMetadata& metadata) { return metadata.audioAssetId; }, audioAssetVar);
    appendList(audioLanes, engine.audioLanes, [](const AudioLane& lane) { return lane.audioLaneId; }, audioLaneVar);
    appendList(audioClips, engine.audioClips, [](const AudioClip& clip) { return clip.audioClipId; }, audioClipVar);
    appendList(midiClips, engine.midiClips, [](const MidiClip& clip) { return clip.midiClipId; }, midiClipVar);
    // After eight calls the counter is 8, the index of the closing stretch.
    pieces.push_back(frame[list]);
    return pieces;
}

} // namespace nolk::sequencer
