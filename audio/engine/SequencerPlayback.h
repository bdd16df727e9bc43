#pragma once

#include "audio/engine/PreparedPadPlayback.h"
#include "audio/engine/SequencerEventSuppressionTable.h"
#include "audio/engine/SequencerPlaybackSourceKind.h"
#include "audio/engine/TimelineAudioClipSnapshot.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/SequencerSongEngine.h"
#include "sequencer/SequencerValidation.h"
#include "sequencer/SongLayoutAnalysisCache.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/ScheduledPadEvent.h"
#include "sequencer/realtime/SchedulerBlockResult.h"
#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "sequencer/realtime/TransportBlockInfo.h"
#include "sequencer/realtime/TripleBufferHandover.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::audio
{

class TransportTiming;

// The sequencer's playback: the pattern, sequence, arrangement and song stores; what plays (the
// active pattern, a sequence, the song, the whole arrangement or a listen selection of it); the
// song's name and loop; the snapshot of the playing source handed to the scheduler, with the
// scheduler and the events it gives each block; the table of the 128 pads as the sequencer
// plays them; and the live-record suppressions.
//
// Threads: the control side (everything not said otherwise) on the thread that owns the
// engine's control side; the pad table's take and release, the scheduler's block and the
// suppression checks on the rendering thread.
class SequencerPlayback final : private sequencer::SequencerPatternEngine::Listener
{
public:
    using PadTable = std::array<PreparedPadPlayback, sequencer::globalPadCount>;
    static constexpr int listenPadClipCapacity = 512;
    // A bar of 4/4: the song loop's length until one is set.
    static constexpr std::int64_t defaultLoopLengthTicks = 384;

    // What a change of playback asks of the engine around it.
    class Effects
    {
    public:
        virtual ~Effects() = default;
        // The sequencer's sounding notes end before the new source schedules.
        virtual void postSequencerVoiceRelease() = 0;
        // The song loop in effect changed: the timeline's clips take it.
        virtual void songLoopChanged() = 0;
        // The transport goes on from this tick, where the listener was: the loop it had gone
        // round stopped being in effect.
        virtual void moveTransportTo(std::int64_t tick) = 0;
    };

    struct SongLoopRange
    {
        std::int64_t startTick { 0 };
        std::int64_t lengthTicks { 0 };
    };

    // The transport is read for its playhead and signature.
    SequencerPlayback(Effects& effects, const TransportTiming& transport);
    ~SequencerPlayback() override;

    SequencerPlayback(const SequencerPlayback&) = delete;
    SequencerPlayback& operator=(const SequencerPlayback&) = delete;

    sequencer::SequencerPatternEngine& patterns() noexcept { return patternEngine; }
    const sequencer::SequencerPatternEngine& patterns() const noexcept { return patternEngine; }
    sequencer::SequencerSequenceEngine& sequences() noexcept { return sequenceEngine; }
    const sequencer::SequencerSequenceEngine& sequences() const noexcept { return sequenceEngine; }
    sequencer::SequencerArrangementEngine& arrangement() noexcept { return arrangementEngine; }
    const sequencer::SequencerArrangementEngine& arrangement() const noexcept { return arrangementEngine; }
    const sequencer::SequencerSongEngine& song() const noexcept { return songEngine; }

    // Pad table ---------------------------------------------------------------------------
    // The pad plays as given from the next block on (index 0..127, else ignored); the song's
    // snapshot follows the pad's latency when the song plays.
    void setPad(int globalPadIndex, PreparedPadPlayback playback);
    void clearPad(int globalPadIndex);
    // The same, without republishing the song's snapshot.
    void storePad(int globalPadIndex, const PreparedPadPlayback& playback);
    void publishPads();
    const PreparedPadPlayback& pad(int globalPadIndex) const
    {
        return pads.at(static_cast<std::size_t>(globalPadIndex));
    }
    // A copy of the table the audio thread would take now.
    std::optional<PreparedPadPlayback> publishedPad(int globalPadIndex);
    // Rendering thread: holds the published table until releasePads; a pad of it, or null.
    void takePads() noexcept;
    void releasePads() noexcept;
    const PreparedPadPlayback* heldPad(int globalPadIndex) const noexcept;

    // What plays -------------------------------------------------------------------------
    std::uint8_t sequenceNumber() const noexcept { return playbackSequenceNumber; }
    bool setSequenceNumber(std::uint8_t number);
    void clearSequence();
    // The playing pattern's id, 0 when the pattern is gone; and the id as stored.
    std::uint64_t patternId() const;
    std::uint64_t storedPatternId() const noexcept { return playbackPatternId; }
    bool setActivePatternId(std::uint64_t id);
    bool setPatternId(std::uint64_t id);
    void clearPattern();
    SequencerPlaybackSourceKind sourceKind() const noexcept { return playbackSourceKind; }
    bool setSong();
    bool setArrangementSong();
    bool refreshSongSnapshot();
    bool refreshArrangementSongSnapshot();
    bool listenToPadClips(const std::uint64_t* padClipIds, int count);
    bool listenToMidiClip(std::uint64_t midiClipId);
    bool listenToAudioOnly();
    void clearListenSelection();
    void clearSource();
    // The pad clips of the listen selection, in order.
    std::vector<std::uint64_t> listenPadClipIds() const;
    // Any thread: whether the timeline's audio clips sound with what plays.
    bool timelineAudioEnabled() const noexcept
    {
        return timelineAudioPlaybackEnabled.load(std::memory_order_relaxed);
    }
    // The default sequence exists and plays (posting one release of the sequencer's voices).
    void ensureDefaultSequence();

    // Song name and loop -----------------------------------------------------------------
    std::string songName() const;
    void setSongName(const std::string& name);
    bool loopEnabled() const noexcept { return songLoopEnabled; }
    void setLoopEnabled(bool enabled);
    void setLoopRange(std::int64_t startTick, std::int64_t lengthTicks);
    bool isLoopRangeCustom() const noexcept { return songLoopRangeCustom; }
    // The range as stored, whether or not it is custom.
    SongLoopRange storedLoopRange() const noexcept { return { songLoopStartTick, songLoopLengthTicks }; }
    // The loop that plays: without a custom range it follows the content, in whole bars.
    SongLoopRange effectiveLoopRange() const;
    bool isLoopBypassed() const noexcept { return songLoopPlaybackBypassed; }
    // The loop is on and the playhead has not left it.
    bool loopInEffect() const noexcept { return songLoopEnabled && ! songLoopPlaybackBypassed; }
    // A tick past the loop's end bypasses it; true when that changed.
    bool updateLoopBypassForTick(std::int64_t tick);
    // The same, republishing what plays the loop when it changed.
    void refreshLoopBypassForTick(std::int64_t tick);
    // The song loop as clips play it: while the loop is in effect its range, otherwise its start
    // and the song's end, which playback does not use.
    TimelineAudioLoopRange clipLoopRange() const;

    // The playhead as the listener hears it -----------------------------------------------
    // The transport's tick keeps counting while a source repeats; the position it plays is that
    // tick within the pattern or the sequence, and within the song loop while the loop is in
    // effect (what the scheduler and the timeline's clips make of it). Anything else plays at
    // the tick itself.
    double heardTick(double transportTick) const;
    // The same for the song alone: a pattern or a sequence counts on in the transport's ticks.
    double songTick(double transportTick) const;
    // The transport's last published position, as heard and as the song has it.
    double heardPlayheadTick() const;
    double playheadTick() const;

    // Edits the playback follows --------------------------------------------------------
    bool deletePattern(std::uint64_t id);
    sequencer::SongLayoutAnalysis analyseSongLayout() const;
    int songEntryCount() const;
    bool songEntryAt(int index, sequencer::SongEntryView& view) const;
    bool appendSongPattern(std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId);
    bool appendSongSequence(std::uint8_t sequenceNumber, int repeats, std::uint64_t& firstBlockId);
    bool insertSongPattern(int entryIndex, std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId);
    bool insertSongSequence(int entryIndex, std::uint8_t sequenceNumber, int repeats, std::uint64_t& firstBlockId);
    bool duplicateSongEntry(int entryIndex, int copies, std::uint64_t& firstCopyId);
    bool removeSongEntry(int entryIndex);
    bool moveSongEntry(int fromIndex, int toIndex);
    std::uint64_t songRevision() const { return songEngine.getRevision(); }
    sequencer::SequencerValidationResult validate(sequencer::SequencerValidationProfile profile) const;

    // Replacing the content ------------------------------------------------------------------
    struct SongSettings
    {
        std::string name;
        bool loopEnabled { false };
        bool loopRangeCustom { false };
        std::int64_t loopStartTick { 0 };
        std::int64_t loopLengthTicks { defaultLoopLengthTicks };
    };
    // Takes the stores and song settings of a loaded document (nothing plays: the caller
    // chooses the source next).
    void adopt(sequencer::SequencerPatternEngine&& loadedPatterns, sequencer::SequencerSequenceEngine&& loadedSequences,
               sequencer::SequencerArrangementEngine&& loadedArrangement, const SongSettings& settings);
    // Every store emptied and the song named "SONG" without loop; then, as the last step of a
    // clearing, nothing playing but the default sequence.
    void clearContent();
    void playDefaultSource();
    // After adopting: the stored sequence (else the first), else the stored pattern, else nothing.
    void playStoredSource(std::uint8_t storedSequenceNumber, std::uint64_t storedPatternId);

    // The snapshot the scheduler plays -----------------------------------------------------
    void publishActiveSnapshot();
    // A pattern edit changes what plays only when the source plays the edited pattern; while
    // the transport stands, its snapshot is built when the transport is asked to start, so
    // that edits of a stopped song cost what they change. A source whose pattern is gone is
    // given up at once, as before.
    // Before a play or count-in request: a snapshot that waits is built and published now,
    // and edits are built at once until the transport is asked to stop or pause.
    void transportStarting();
    void transportStopping() noexcept { startRequested = false; }
    // A snapshot that waits, built and published now.
    void publishPendingSnapshot();
    bool isSnapshotPending() const noexcept { return snapshotPending; }
    // The snapshot last built for the scheduler.
    const sequencer::PatternPlaybackSnapshot& lastBuiltSnapshot() const noexcept { return *snapshotScratch; }

    // Live-record suppression ------------------------------------------------------------
    // Adds an event whose playback stays silent until suppressUntilTick; its id, 0 when none.
    std::uint64_t addEventWithPlaybackSuppression(std::uint64_t patternId, int globalPadIndex, std::int64_t tick,
                                                  const sequencer::PadEventDefaults& defaults,
                                                  std::int64_t suppressUntilTick);
    void suppressUntil(std::uint64_t eventId, std::int64_t untilTick)
    {
        suppressions.suppressUntil(eventId, untilTick);
    }
    void clearSuppressions() noexcept { suppressions.clear(); }
    std::int64_t suppressedUntil(std::uint64_t eventId) const noexcept { return suppressions.suppressedUntil(eventId); }
    // Rendering thread: a held-back occurrence stays silent, its release included (an entry
    // whose tick the occurrence reached is freed and the occurrence plays).
    bool isSuppressed(const sequencer::ScheduledPadEvent& event) noexcept
    {
        return event.eventId != 0 && suppressions.isSuppressed(event.eventId, event.tick);
    }

    // The scheduler ------------------------------------------------------------------------
    sequencer::SequencerPlaybackScheduler& scheduler() noexcept { return playbackScheduler; }
    const sequencer::SequencerPlaybackScheduler& scheduler() const noexcept { return playbackScheduler; }
    // Rendering thread: schedules the block's events; the count the scheduler reports.
    int scheduleBlock(const sequencer::TransportBlockInfo& block) noexcept;
    // The count the scheduler reported for the block scheduled last, and how many of them the
    // event list holds (sorted by offset).
    int scheduledCount() const noexcept { return blockResult.count; }
    int scheduledEventCount() const noexcept;
    const sequencer::ScheduledPadEvent& scheduledEvent(int index) const noexcept
    {
        return scheduledEvents[static_cast<std::size_t>(index)];
    }

private:
    void sequencerPatternEngineChanged() override;
    // The patterns the published snapshot was built from, as they were then.
    void noteSnapshotPatterns();
    // Whether the patterns noted for the snapshot are no longer the engine's (null: every
    // change counts); `gone` when one of them was deleted.
    bool snapshotPatternsChanged(bool& gone) const;
    bool buildActiveSnapshot(sequencer::PatternPlaybackSnapshot& snapshot);
    void addMidiInstrumentLatencies(sequencer::PatternPlaybackSnapshot& snapshot) const;
    void clearPublishedPlayback();
    void playLoopSource(SequencerPlaybackSourceKind kind, bool itemChanged);
    void stopLoopSource(SequencerPlaybackSourceKind kind);
    void playSong(bool usesArrangement);
    // After a change of the song loop: a playhead that had gone round the loop is put back where
    // it was heard before the change (at transportTick), when the change would move it.
    void keepHeardPosition(double transportTick, double heardBefore);

    Effects& effects;
    const TransportTiming& timing;

    sequencer::SequencerPatternEngine patternEngine;
    sequencer::SequencerSequenceEngine sequenceEngine;
    sequencer::SequencerArrangementEngine arrangementEngine;
    sequencer::SequencerSongEngine songEngine;
    // The views read the song's loop at every frame: the analysis behind it is made once per
    // change of the song's content.
    mutable sequencer::SongLayoutAnalysisCache songLayout;
    sequencer::SequencerPlaybackScheduler playbackScheduler;
    std::unique_ptr<sequencer::PatternPlaybackSnapshot> snapshotScratch;
    // By id, null for a pattern the source names that does not exist; empty with
    // `snapshotPatternsKnown` false when the patterns of the source were not worked out.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const sequencer::Pattern>>> snapshotPatterns;
    bool snapshotPatternsKnown { false };
    bool snapshotPending { false };
    bool startRequested { false };
    std::array<sequencer::ScheduledPadEvent, sequencer::SequencerPlaybackScheduler::maximumEventsPerBlock>
        scheduledEvents {};
    sequencer::SchedulerBlockResult blockResult; // rendering thread

    PadTable pads;                                          // control side
    sequencer::TripleBufferHandover<PadTable> padSnapshots; // handed to the audio thread
    std::optional<sequencer::TripleBufferHandover<PadTable>::ReadAccess> padAccess; // rendering thread, during a block
    const PadTable* heldPads { nullptr };                   // rendering thread

    std::string storedSongName { "SONG" };
    bool songLoopEnabled { false };
    bool songLoopPlaybackBypassed { false };
    bool songLoopRangeCustom { false };
    std::int64_t songLoopStartTick { 0 };
    std::int64_t songLoopLengthTicks { defaultLoopLengthTicks };
    std::uint8_t playbackSequenceNumber { 0 };
    std::uint64_t playbackPatternId { 0 };
    SequencerPlaybackSourceKind playbackSourceKind { SequencerPlaybackSourceKind::none };
    bool songPlaybackUsesArrangement { false };
    bool listenFilterActive { false };
    std::array<std::uint64_t, listenPadClipCapacity> listenPadClips {};
    int listenPadClipCount { 0 };
    std::uint64_t listenMidiClipId { 0 };
    std::atomic<bool> timelineAudioPlaybackEnabled { false }; // read by the audio thread
    SequencerEventSuppressionTable suppressions;
};

} // namespace nolk::audio
