#pragma once

#include "sequencer/ContentIdentity.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/AudioLane.h"
#include "sequencer/LocalPadPhrase.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/PadLane.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/realtime/SongTimelineGrid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace juce
{
class var;
}

namespace nolk::sequencer
{

struct PadEventDefaults;
struct PadPhrase;
class SequencerPatternEngine;
class SequencerSequenceEngine;

// The song timeline of a project: pad lanes and pad clips grouped into sequence blocks, the
// local phrases those clips may own, audio assets, lanes and clips, MIDI clips and the snap
// grid. Every operation checks its inputs before it changes anything and reports failure as
// false, 0 or null; each successful change raises the revision. After every public operation
// the lists are sorted (clips and blocks by start then id, lanes by pad), every clip stands in
// the lane of its pad and in its block's list, and every local phrase is used by a local
// clip. The pattern and sequence engines are passed in where needed, read-only. A copy is a
// complete rollback point. Used on the message thread only.
class SequencerArrangementEngine
{
public:
    // No timeline position, length or end handed to the engine may pass this (about 180 years
    // at 120 BPM); it keeps every sum of positions far from overflow.
    static constexpr std::int64_t maximumTimelineTick = std::int64_t { 1 } << 40;

    // Engine ------------------------------------------------------------------------------
    void clear();
    // The "Arrangement" object of the sequencer state.
    juce::var saveToVar() const;
    // The same with every list of records empty, for a writer that writes the records itself.
    juce::var saveFrameToVar() const;
    // Replaces the whole arrangement with the object's records, dropping those that fail their
    // checks; false, with nothing changed, for a value that is no object.
    bool loadFromVar(const juce::var& value);
    // What the last successful loadFromVar left out for the user to know of, one sentence per
    // record: audio assets whose file path does not stay inside the package, with their clips.
    const std::vector<std::string>& getLoadRepairs() const noexcept;
    std::uint64_t getRevision() const noexcept;
    // Identity and revision: equal stamps mean equal content.
    ContentStamp contentStamp() const noexcept { return { identity.value(), revision }; }
    void bumpRevision() noexcept;

    // Each returns the counter's current value and advances it; ids are never reused.
    std::uint64_t nextLaneId() noexcept;
    std::uint64_t nextClipId() noexcept;
    std::uint64_t nextBlockId() noexcept;
    std::uint64_t nextLocalPhraseId() noexcept;
    std::uint64_t nextLocalEventId() noexcept;
    std::uint64_t nextAudioLaneId() noexcept;
    std::uint64_t nextAudioClipId() noexcept;
    std::uint64_t nextMidiClipId() noexcept;
    std::uint64_t nextMidiNoteId() noexcept;

    // Reading the pad side ----------------------------------------------------------------
    int getPadLaneCount() const noexcept;
    const PadLane* getPadLaneAt(int index) const noexcept;
    const PadLane* findPadLaneForGlobalPad(int globalPadIndex) const noexcept;
    int getPadClipCount() const noexcept;
    const PadClip* getPadClipAt(int index) const noexcept;
    const PadClip* findPadClip(std::uint64_t clipId) const noexcept;
    int getSequenceBlockCount() const noexcept;
    // The lists in their stored order, for readers that keep what they built from them.
    const std::vector<SequenceBlock>& sequenceBlockList() const noexcept { return sequenceBlocks; }
    const std::vector<PadClip>& padClipList() const noexcept { return padClips; }
    const std::vector<LocalPadPhrase>& localPadPhraseList() const noexcept { return localPadPhrases; }
    const SequenceBlock* getSequenceBlockAt(int index) const noexcept;
    const SequenceBlock* findSequenceBlock(std::uint64_t blockId) const noexcept;
    const SequenceBlock* findOwningBlockForClip(std::uint64_t clipId) const noexcept;
    int getPadClipCountForBlock(std::uint64_t blockId) const noexcept;
    const PadClip* getPadClipForBlockAt(std::uint64_t blockId, int index) const noexcept;
    int getPadClipCountForLane(int globalPadIndex) const noexcept;
    const PadClip* getPadClipForLaneAt(int globalPadIndex, int index) const noexcept;
    bool isPadClipLinked(std::uint64_t clipId) const noexcept;
    bool isPadClipIndependent(std::uint64_t clipId) const noexcept;
    int getLocalPadPhraseCount() const noexcept;
    const LocalPadPhrase* getLocalPadPhraseAt(int index) const noexcept;
    const LocalPadPhrase* findLocalPadPhrase(std::uint64_t localPhraseId) const noexcept;

    // A local clip must end its window inside its phrase; a linked clip must start inside its
    // pattern and may run on past its end, looping it.
    bool validateClipSourceRange(const SequencerPatternEngine& patterns, const PadClip& clip) const noexcept;
    // The same rule with the clip's local phrase already looked up (null when it has none),
    // for passes over many clips.
    static bool clipSourceRangeFits(const SequencerPatternEngine& patterns, const PadClip& clip,
                                    const LocalPadPhrase* localPhrase) noexcept;
    bool validateSourceRange(const SequencerPatternEngine& patterns, const PadClip& clip) const noexcept;

    // Sequence blocks ---------------------------------------------------------------------
    std::uint64_t createSequenceBlockFromPattern(const SequencerPatternEngine& patterns, std::uint64_t patternId,
                                                 std::int64_t startTick);
    std::uint64_t createSequenceBlockFromSequence(const SequencerPatternEngine& patterns,
                                                  const SequencerSequenceEngine& sequences, std::uint8_t sequenceNumber,
                                                  std::int64_t startTick);
    // Shifting a block never takes one of its clips below tick 0: a clip that started before
    // its block (after a trim of the block's start) is held at tick 0.
    bool duplicateSequenceBlock(const SequencerPatternEngine& patterns, std::uint64_t blockId, std::int64_t newStartTick,
                                std::uint64_t& newBlockId);
    bool moveSequenceBlock(std::uint64_t blockId, std::int64_t newStartTick);
    bool deleteSequenceBlock(std::uint64_t blockId);
    // Lays every block end to end in the given order; blockIds holds exactly count ids, one per block.
    bool reflowSequenceBlocksSequentially(const std::uint64_t* blockIds, int count, std::int64_t startTick);
    bool isSequenceBlockValidForSong(const SequencerPatternEngine& patterns, std::uint64_t blockId) const noexcept;
    bool splitSequenceBlockAtTick(const SequencerPatternEngine& patterns, std::uint64_t blockId, std::int64_t tick,
                                  std::uint64_t& newBlockId);
    bool setSequenceBlockTimelineRange(std::uint64_t blockId, std::int64_t startTick, std::int64_t endTick);
    bool trimSequenceBlockStart(std::uint64_t blockId, std::int64_t startTick);
    bool trimSequenceBlockEnd(std::uint64_t blockId, std::int64_t endTick);

    // Pad clips ---------------------------------------------------------------------------
    // The forms without the pattern engine treat every clip as a fixed window onto its
    // source; the forms with it let a linked clip loop its pattern.
    std::uint64_t createDetachedPatternClips(const SequencerPatternEngine& patterns, std::uint64_t patternId,
                                             std::int64_t startTick);
    std::uint64_t createDetachedPatternClips(const SequencerPatternEngine& patterns, std::uint64_t patternId,
                                             std::int64_t startTick, std::int64_t lengthTicks);
    bool splitPadClipAtTick(std::uint64_t clipId, std::int64_t tick, std::uint64_t& newClipId);
    bool splitPadClipAtTick(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::int64_t tick,
                            std::uint64_t& newClipId);
    std::uint64_t duplicatePadClip(std::uint64_t clipId, std::int64_t newStartTick);
    bool movePadClip(std::uint64_t clipId, std::int64_t newStartTick);
    bool deletePadClip(std::uint64_t clipId);
    bool deletePadClipPreservingSequenceBlock(std::uint64_t clipId);
    // Deletes the clips of one pattern placement; block 0 names the detached clips.
    bool deletePatternClipsInSequenceBlock(std::uint64_t blockId, std::uint64_t patternId, std::int64_t startTick);
    bool deletePadClipRange(std::uint64_t clipId, std::int64_t fromTick, std::int64_t toTick, std::uint64_t& newClipId);
    bool setPadClipTimelineRange(std::uint64_t clipId, std::int64_t startTick, std::int64_t endTick);
    bool setPadClipTimelineRange(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::int64_t startTick,
                                 std::int64_t endTick);
    bool trimPadClipStart(std::uint64_t clipId, std::int64_t startTick);
    bool trimPadClipStart(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::int64_t startTick);
    bool trimPadClipEnd(std::uint64_t clipId, std::int64_t endTick);
    bool trimPadClipEnd(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::int64_t endTick);
    // The caller states where the clip's source lies: source tick 0 plays at windowStartTick.
    bool setPadClipTimelineRangeWithinSource(std::uint64_t clipId, std::int64_t startTick, std::int64_t endTick,
                                             std::int64_t windowStartTick, std::int64_t windowEndTick);
    std::int64_t padClipSourceLength(const PadClip& clip) const noexcept;

    // Keeping blocks in step with their sources --------------------------------------------
    // Every sequence block mirrors its sequence's slots and its patterns' events again.
    bool syncSequenceBlockPatternReferenceClips(const SequencerPatternEngine& patterns,
                                                const SequencerSequenceEngine& sequences);
    // Adds the clips blocks lack for their source's phrases; changes and removes nothing.
    bool syncPatternReferenceClips(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences);
    // Deletes the linked clips of a deleted pattern; local copies of it keep playing.
    bool removeReferencesToPattern(std::uint64_t patternId);

    // Local phrases and clip events -----------------------------------------------------------
    // Refreshes a local phrase from its source; unchanged events keep their ids. True when it changed.
    bool syncLocalPhraseWithSource(LocalPadPhrase& localPhrase, const PadPhrase& sourcePhrase,
                                   std::uint64_t originPatternId, std::int64_t coordinateLengthTicks);
    int countLocalPhraseReferences(std::uint64_t localPhraseId) const noexcept;
    bool makePadClipIndependent(const SequencerPatternEngine& patterns, std::uint64_t clipId);
    bool relinkPadClipToPattern(const SequencerPatternEngine& patterns, std::uint64_t clipId);
    const LocalPadPhrase* getEffectivePadClipPhrase(const SequencerPatternEngine& patterns,
                                                    std::uint64_t clipId) const noexcept;
    int getEffectivePadClipEventCount(const SequencerPatternEngine& patterns, std::uint64_t clipId) const noexcept;
    bool getEffectivePadClipEventAt(const SequencerPatternEngine& patterns, std::uint64_t clipId, int index,
                                    PadEvent& event) const noexcept;
    bool findEffectivePadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                                   PadEvent& event) const noexcept;
    const PadEvent* findEffectiveEvent(const SequencerPatternEngine& patterns, const PadClip& clip,
                                       std::uint64_t eventId) const noexcept;

    // Event edits through a clip reach only events wholly inside its window. The first edit of
    // a linked or shared clip gives it a private copy; a refused edit changes nothing.
    std::uint64_t addPadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::int64_t tickInClip,
                                  const PadEventDefaults& defaults);
    bool removePadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId);
    bool movePadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                          std::int64_t tickInClip);
    bool setPadClipEventLength(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                               std::int64_t lengthTicks);
    bool setPadClipEventVelocity(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                                 int velocity);
    bool setPadClipEventNudge(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                              int nudgePercent);
    bool setPadClipEventKey(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId, int key);
    bool setPadClipEventPan(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                            int panPercent);
    std::int64_t defaultEventLengthForClip(const SequencerPatternEngine& patterns, const PadClip& clip) const noexcept;
    static bool isEventInsideClipSourceRange(const PadClip& clip, const PadEvent& event) noexcept;

    // Audio assets --------------------------------------------------------------------------
    bool registerAudioAssetMetadata(const AudioAssetMetadata& metadata);
    static bool isValidAudioAssetMetadata(const AudioAssetMetadata& metadata) noexcept;
    bool hasAudioAsset(std::uint64_t audioAssetId) const noexcept;
    bool updateAudioAssetMetadata(const AudioAssetMetadata& metadata);
    bool getAudioAssetMetadata(std::uint64_t audioAssetId, AudioAssetMetadata& metadata) const;
    AudioAssetMetadata* findAudioAssetMetadataMutable(std::uint64_t audioAssetId) noexcept;
    int getAudioAssetCount() const noexcept;
    const AudioAssetMetadata* getAudioAssetMetadataAt(int index) const noexcept;
    bool isAudioAssetInUse(std::uint64_t audioAssetId) const noexcept;
    bool unregisterAudioAsset(std::uint64_t audioAssetId);
    bool removeReferencesToAudioAsset(std::uint64_t audioAssetId);

    // Audio lanes ---------------------------------------------------------------------------
    std::uint64_t createAudioLane(std::uint64_t outputRouteId, bool autoRemoveWhenEmpty);
    bool deleteAudioLane(std::uint64_t audioLaneId, bool deleteClips);
    bool setAudioLaneOutputRoute(std::uint64_t audioLaneId, std::uint64_t outputRouteId);
    const AudioLane* findAudioLane(std::uint64_t audioLaneId) const noexcept;
    AudioLane* findAudioLaneMutable(std::uint64_t audioLaneId) noexcept;
    int getAudioLaneCount() const noexcept;
    const AudioLane* getAudioLaneAt(int index) const noexcept;
    // Removes the empty lanes marked for it; no revision step of its own.
    void cleanupEmptyAudioLanes();

    // Audio clips ---------------------------------------------------------------------------
    // A refused create still spends its id.
    std::uint64_t createAudioClip(std::uint64_t audioLaneId, std::uint64_t audioAssetId, std::int64_t timelineStartTick,
                                  std::int64_t timelineLengthTicks, std::int64_t sourceStartSample,
                                  std::int64_t sourceLengthSamples);
    std::uint64_t duplicateAudioClip(std::uint64_t audioClipId, std::uint64_t audioLaneId, std::int64_t timelineStartTick);
    const AudioClip* findAudioClip(std::uint64_t audioClipId) const noexcept;
    AudioClip* findAudioClipMutable(std::uint64_t audioClipId) noexcept;
    bool moveAudioClip(std::uint64_t audioClipId, std::int64_t timelineStartTick);
    bool moveAudioClipToLane(std::uint64_t audioClipId, std::uint64_t audioLaneId, std::int64_t timelineStartTick);
    bool deleteAudioClip(std::uint64_t audioClipId);
    bool trimAudioClipStart(std::uint64_t audioClipId, std::int64_t timelineStartTick, std::int64_t sourceStartSample);
    bool trimAudioClipEnd(std::uint64_t audioClipId, std::int64_t timelineEndTick, std::int64_t sourceEndSample);
    // The sample window [referenceStartSample, referenceEndSample) spans the ticks
    // [referenceStartTick, referenceEndTick); the clip's new window follows from that mapping.
    bool setAudioClipTimelineRangeWithinSource(std::uint64_t audioClipId, std::int64_t startTick, std::int64_t endTick,
                                               std::int64_t referenceStartTick, std::int64_t referenceEndTick,
                                               std::int64_t referenceStartSample, std::int64_t referenceEndSample);
    // The caller gives the sample position that belongs to each tick.
    bool splitAudioClipAtPosition(std::uint64_t audioClipId, std::int64_t tick, std::int64_t sample,
                                  std::uint64_t& newAudioClipId);
    bool deleteAudioClipRangeAtPositions(std::uint64_t audioClipId, std::int64_t startTick, std::int64_t endTick,
                                         std::int64_t startSample, std::int64_t endSample, std::uint64_t& newAudioClipId);
    // Without sample positions an audio clip cannot be cut: these always refuse.
    bool splitAudioClipAtTick(std::uint64_t audioClipId, std::int64_t tick, std::uint64_t& newAudioClipId);
    bool deleteAudioClipRange(std::uint64_t audioClipId, std::int64_t startTick, std::int64_t endTick,
                              std::uint64_t& newAudioClipId);
    bool setAudioClipGainDb(std::uint64_t audioClipId, float gainDb);
    bool setAudioClipPan(std::uint64_t audioClipId, int panPercent);
    bool setAudioClipFades(std::uint64_t audioClipId, std::int64_t fadeInTicks, std::int64_t fadeOutTicks);
    bool setAudioClipReverse(std::uint64_t audioClipId, bool reverse);
    bool setAudioClipHoldTempo(std::uint64_t audioClipId, bool holdTempo);
    bool setAudioClipMuted(std::uint64_t audioClipId, bool muted);
    bool setAudioClipTimelineLength(std::uint64_t audioClipId, std::int64_t timelineLengthTicks);
    // The same for several clips at once (a tempo change retiming the song's audio), with one
    // sort and one revision step; the number of clips changed.
    struct AudioClipTimelineLength
    {
        std::uint64_t audioClipId { 0 };
        std::int64_t timelineLengthTicks { 0 };
    };
    int setAudioClipTimelineLengths(const std::vector<AudioClipTimelineLength>& lengths);
    bool replaceAudioClipSource(std::uint64_t audioClipId, std::uint64_t audioAssetId, std::int64_t timelineStartTick,
                                std::int64_t timelineLengthTicks, std::int64_t sourceStartSample,
                                std::int64_t sourceLengthSamples);
    // Lane list bookkeeping: no sort, no clean-up, no revision step.
    void attachAudioClipToLane(std::uint64_t audioClipId, std::uint64_t audioLaneId);
    void detachAudioClipFromLane(std::uint64_t audioClipId, std::uint64_t audioLaneId);
    void deleteAudioClipInternal(std::uint64_t audioClipId);
    // Fits both fades into the clip's length; the fade-out keeps its length, the fade-in yields.
    static void clampAudioClipFades(AudioClip& clip) noexcept;
    bool validateAudioClip(const AudioClip& clip) const noexcept;
    int getAudioClipCount() const noexcept;
    const AudioClip* getAudioClipAt(int index) const noexcept;
    int getAudioClipCountForLane(std::uint64_t audioLaneId) const noexcept;
    const AudioClip* getAudioClipForLaneAt(std::uint64_t audioLaneId, int index) const noexcept;

    // MIDI clips ----------------------------------------------------------------------------
    // A refused create still spends its id.
    std::uint64_t createMidiClip(std::uint64_t audioTrackId, std::int64_t timelineStartTick, std::int64_t timelineLengthTicks);
    bool validateMidiClip(const MidiClip& clip) const noexcept;
    const MidiClip* findMidiClip(std::uint64_t midiClipId) const noexcept;
    MidiClip* findMidiClipMutable(std::uint64_t midiClipId) noexcept;
    bool moveMidiClip(std::uint64_t midiClipId, std::int64_t timelineStartTick);
    bool trimMidiClipStart(std::uint64_t midiClipId, std::int64_t timelineStartTick);
    bool trimMidiClipEnd(std::uint64_t midiClipId, std::int64_t endTick);
    // sourceOriginTick and sourceEndTick are the timeline ticks where the note area begins and
    // ends. The note area only grows; notes keep their timeline positions.
    bool setMidiClipTimelineRangeWithinSource(std::uint64_t midiClipId, std::int64_t startTick, std::int64_t endTick,
                                              std::int64_t sourceOriginTick, std::int64_t sourceEndTick);
    // May give up hidden space after both the window and the last note.
    bool setMidiClipTimelineLength(std::uint64_t midiClipId, std::int64_t timelineLengthTicks);
    bool splitMidiClipAtTick(std::uint64_t midiClipId, std::int64_t tick, std::uint64_t& newMidiClipId);
    std::uint64_t duplicateMidiClip(std::uint64_t midiClipId, std::int64_t timelineStartTick);
    std::uint64_t duplicateMidiClipToAudioTrack(std::uint64_t midiClipId, std::uint64_t audioTrackId,
                                                std::int64_t timelineStartTick);
    bool setMidiClipMuted(std::uint64_t midiClipId, bool muted);
    bool deleteMidiClip(std::uint64_t midiClipId);
    bool deleteMidiClipsForAudioTrack(std::uint64_t audioTrackId);
    static void sortMidiClip(MidiClip& clip);

    // The tick is a timeline tick; the clip grows to hold the note.
    std::uint64_t addMidiClipNote(std::uint64_t midiClipId, std::int64_t timelineTick, std::int64_t lengthTicks, int key,
                                  int velocity);
    bool removeMidiClipNote(std::uint64_t midiClipId, std::uint64_t noteId);
    // Positions are source ticks of the clip.
    bool setMidiClipNoteRange(std::uint64_t midiClipId, std::uint64_t noteId, std::int64_t startTick,
                              std::int64_t lengthTicks);
    bool moveMidiClipNote(std::uint64_t midiClipId, std::uint64_t noteId, std::int64_t startTick, int key);
    bool setMidiClipNoteKey(std::uint64_t midiClipId, std::uint64_t noteId, int key);
    bool setMidiClipNoteVelocity(std::uint64_t midiClipId, std::uint64_t noteId, int velocity);

    int getMidiClipCount() const noexcept;
    const MidiClip* getMidiClipAt(int index) const noexcept;
    int getMidiClipCountForAudioTrack(std::uint64_t audioTrackId) const noexcept;
    const MidiClip* getMidiClipForAudioTrackAt(std::uint64_t audioTrackId, int index) const noexcept;

    // Snap grid -----------------------------------------------------------------------------
    SongTimelineGrid songTimelineGrid() const noexcept;
    // False for an invalid grid; true otherwise, with a revision step only when it changed.
    bool setSongTimelineGrid(SongTimelineGrid grid);

private:
    friend class ArrangementEngineTextWriter;
    friend class ArrangementEngineValueKeeper;

    juce::var objectToVar(bool withRecords) const;

    // Tests build states that no edit makes, to show that the validation finds them.
    friend struct SequencerArrangementEngineTestAccess;

    // Mutable lookups
    PadClip* findPadClipMutable(std::uint64_t clipId) noexcept;
    SequenceBlock* findSequenceBlockMutable(std::uint64_t blockId) noexcept;
    LocalPadPhrase* findLocalPadPhraseMutable(std::uint64_t localPhraseId) noexcept;
    PadLane* findPadLaneForGlobalPadMutable(int globalPadIndex) noexcept;

    // Lane and block bookkeeping: no sort, no revision step.
    void attachClipToLane(std::uint64_t clipId, int globalPadIndex);
    void detachClipFromLane(std::uint64_t clipId, int globalPadIndex);
    PadLane& findOrCreateLane(int globalPadIndex);
    void attachClipToBlock(std::uint64_t clipId, std::uint64_t blockId);
    void detachClipFromBlock(std::uint64_t clipId, std::uint64_t blockId);
    void deletePadClipInternal(std::uint64_t clipId);
    void cleanupEmptyPadLanes();
    void cleanupEmptyContainers();
    // After a load: every lane, block and audio lane list made again from the records.
    void rebuildIdListsAfterLoad();

    // Sorting
    void sortAll();
    static void sortLocalPhrase(LocalPadPhrase& phrase);
    // sortAll, then one revision step: the end of every successful edit.
    void commitChange();

    // A clip's new length without sort or revision step; false when it is refused or the same.
    bool applyAudioClipTimelineLength(std::uint64_t audioClipId, std::int64_t timelineLengthTicks);
    // Clip edits without sort or revision step, shared by the public forms and the block split.
    bool splitPadClipFixedWindow(std::uint64_t clipId, std::int64_t tick, std::uint64_t& newClipId);
    bool splitPadClipLooping(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::int64_t tick,
                             std::uint64_t& newClipId);
    // Moves the block and its clips by delta; a clip is held at tick 0.
    void shiftBlockWithClips(SequenceBlock& block, std::int64_t newStartTick);
    bool blockShiftStaysOnTimeline(const SequenceBlock& block, std::int64_t newStartTick) const noexcept;
    // A new local clip of the block playing a new copy of the phrase; its id, or 0.
    std::uint64_t appendLocalPadClip(std::uint64_t blockId, std::uint64_t patternId, const PadPhrase& phrase,
                                     std::int64_t startTick, std::int64_t lengthTicks, std::int64_t coordinateLengthTicks);

    // Local phrases
    std::uint64_t addLocalPhraseCopy(const PadPhrase& phrase, std::uint64_t originPatternId,
                                     std::int64_t coordinateLengthTicks);
    // The phrase id the clip may write, copying on demand; no sort, no revision step.
    std::uint64_t ensureWritableLocalPhrase(const SequencerPatternEngine& patterns, std::uint64_t clipId);
    bool canMakeWritable(const SequencerPatternEngine& patterns, const PadClip& clip) const noexcept;
    void removeUnusedLocalPhrases();
    static PadEvent* findLocalEventMutable(LocalPadPhrase& phrase, std::uint64_t eventId) noexcept;
    static PadEvent* findMatchingLocalEventMutable(LocalPadPhrase& phrase, const PadEvent& event) noexcept;
    const std::vector<PadEvent>* findEffectiveEvents(const SequencerPatternEngine& patterns,
                                                     const PadClip& clip) const noexcept;
    // Finds the event in the clip's window, makes the clip's phrase writable and applies the
    // change to the writable event; nothing changes when any step fails.
    template <typename Change>
    bool editPadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId, std::uint64_t eventId,
                          Change&& change);

    // Audio and MIDI helpers
    const AudioAssetMetadata* findAudioAsset(std::uint64_t audioAssetId) const noexcept;
    bool applyAudioClipTrimStart(AudioClip& clip, std::int64_t timelineStartTick, std::int64_t sourceStartSample);
    bool applyAudioClipTrimEnd(AudioClip& clip, std::int64_t timelineEndTick, std::int64_t sourceEndSample);
    bool splitAudioClipWithoutCommit(std::uint64_t audioClipId, std::int64_t tick, std::int64_t sample,
                                     std::uint64_t& newAudioClipId);
    // Keeps the changed clip when it is valid, else puts the saved one back.
    bool commitMidiClipIfValid(MidiClip& clip, MidiClip&& saved);

    std::vector<PadLane> padLanes;
    std::vector<PadClip> padClips;
    std::vector<SequenceBlock> sequenceBlocks;
    std::vector<LocalPadPhrase> localPadPhrases;
    std::vector<AudioAssetMetadata> audioAssets;
    std::vector<AudioLane> audioLanes;
    std::vector<AudioClip> audioClips;
    std::vector<MidiClip> midiClips;
    SongTimelineGrid timelineGrid { SongTimelineGrid::Sixteenth };

    std::uint64_t padLaneIdCounter { 1 };
    std::uint64_t padClipIdCounter { 1 };
    std::uint64_t sequenceBlockIdCounter { 1 };
    std::uint64_t localPhraseIdCounter { 1 };
    std::uint64_t localEventIdCounter { 1 };
    std::uint64_t audioLaneIdCounter { 1 };
    std::uint64_t audioClipIdCounter { 1 };
    std::uint64_t midiClipIdCounter { 1 };
    std::uint64_t midiNoteIdCounter { 1 };
    std::uint64_t revision { 0 };
    ContentIdentity identity;
    std::vector<std::string> loadRepairs;
};

} // namespace nolk::sequencer
