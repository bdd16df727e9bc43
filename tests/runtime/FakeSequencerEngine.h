/*
 * Gives session code a sequencer a test can script and inspect. A test sets fields such as the
 * playhead or tempo, runs the code through the interface, then reads the counters and fields. The
 * state text and the three real engines at the end are separate: loading or clearing text changes
 * `state` alone, so a test that needs patterns puts them into `patterns` itself. Selecting a
 * pattern or sequence asks those engines first, and an unknown one leaves the selection as it was.
 */
#pragma once

#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <string>

namespace nolk::runtime::test
{

// Stands in for the audio engine's sequencer: the state is the last accepted text, and any
// text containing `refusedMarker` is refused, as the engine refuses text it cannot read.
class FakeSequencerEngine : public SessionSequencerEngine
{
public:
    std::string state;
    std::string refusedMarker { "unreadable" };
    int clearCalls { 0 };
    int killCalls { 0 };
    int loadCalls { 0 };
    int songRefreshCalls { 0 };
    int playbackSequenceCalls { 0 };
    bool transportPlaying { false };
    double tempoBpm { 120.0 };
    int tempoSetCalls { 0 };
    int signatureNumerator { 4 };
    int signatureDenominator { 4 };
    std::int64_t playheadTick { 0 };
    bool countInActive { false };
    std::int64_t countInRemainingTicks { 0 };
    std::uint8_t playbackSequenceNumber { 0 };
    // 0 stands for no pattern, as in the getter's answer and after a clear.
    std::uint64_t currentPatternId { 0 };
    // Tells a pattern chosen for playback from one merely made active: only
    // setSequencerPlaybackPatternId raises it, and clearing the playback pattern lowers it.
    bool patternPlaybackIsSource { false };
    std::uint64_t lastSuppressedEventId { 0 };
    std::int64_t lastSuppressUntilTick { 0 };

    std::string saveSequencerStateJson() override { return state; }
    // Keeps no values: its text restores it.
    std::shared_ptr<const audio::SequencerStateValue> keepSequencerState() override { return nullptr; }
    // keepSequencerState hands out null, so no value comes from here; one made elsewhere is
    // ignored and not counted in loadCalls.
    void loadSequencerStateValue(const audio::SequencerStateValue&) override {}

    bool loadSequencerStateJson(const std::string& json) override
    {
        // Counted before the check, so refused loads show up too.
        ++loadCalls;
        if (json.find(refusedMarker) != std::string::npos)
            return false;
        // Reached only by accepted text, so a refusal leaves the earlier state in place.
        state = json;
        return true;
    }

    void clearSequencerState() override
    {
        ++clearCalls;
        // Written directly, not through a load: loadCalls stays put, and a test can tell a clear
        // from an engine that was not touched.
        state = "{\"cleared\":true}";
    }

    void killAllAudioNow() override { ++killCalls; }
    void refreshSequencerPlaybackSongSnapshot() override { ++songRefreshCalls; }
    bool setSequencerPlaybackSequenceNumber(std::uint8_t number) override
    {
        // Counts attempts, including those for a sequence that does not exist.
        ++playbackSequenceCalls;
        if (! sequences.hasSequence(number))
            return false;
        playbackSequenceNumber = number;
        return true;
    }
    bool isSequencerTransportPlaying() const override { return transportPlaying; }

    double getSequencerTempoBpm() const override { return tempoBpm; }
    void setSequencerTempoBpm(double bpm) override
    {
        ++tempoSetCalls;
        // A request for 400 is stored as 320 and one for 10 as 30; a test writing tempoBpm itself
        // bypasses this range.
        tempoBpm = std::clamp(bpm, 30.0, 320.0);
    }
    int getSequencerSignatureNumerator() const override { return signatureNumerator; }
    int getSequencerSignatureDenominator() const override { return signatureDenominator; }
    bool setSequencerSignature(int numerator, int denominator) override
    {
        // Takes 3/4, 4/4, 5/4, 6/8 and 7/8. A 7/4 or 4/8 is refused and both fields keep their
        // values.
        const bool accepted = (denominator == 4 && numerator >= 3 && numerator <= 5)
                           || (denominator == 8 && (numerator == 6 || numerator == 7));
        if (accepted)
        {
            signatureNumerator = numerator;
            signatureDenominator = denominator;
        }
        return accepted;
    }
    std::int64_t getSequencerPlayheadTick() const override { return playheadTick; }
    // A transport that has not gone round anything: the playhead's tick.
    std::int64_t getSequencerTransportTick() const override { return playheadTick; }
    bool isSequencerCountInActive() const override { return countInActive; }
    std::int64_t getSequencerCountInRemainingTicks() const override { return countInRemainingTicks; }
    std::uint8_t getSequencerPlaybackSequenceNumber() const override { return playbackSequenceNumber; }
    std::uint64_t getSequencerPlaybackPatternId() const override
    {
        // Looked up again on each read, so a pattern deleted directly in `patterns` reads as 0
        // although the field still holds its id.
        return patterns.hasPattern(currentPatternId) ? currentPatternId : 0;
    }
    bool setSequencerActivePatternId(std::uint64_t patternId) override
    {
        if (! patterns.hasPattern(patternId))
            return false;
        // Leaves patternPlaybackIsSource alone, unlike the playback setter below.
        currentPatternId = patternId;
        return true;
    }
    bool setSequencerPlaybackPatternId(std::uint64_t patternId) override
    {
        if (! patterns.hasPattern(patternId))
            return false;
        currentPatternId = patternId;
        patternPlaybackIsSource = true;
        return true;
    }
    void clearSequencerPlaybackPattern() override
    {
        currentPatternId = 0;
        patternPlaybackIsSource = false;
    }
    bool deleteSequencerPattern(std::uint64_t patternId) override
    {
        if (! patterns.deletePattern(patternId))
            return false;
        // Runs only after a successful delete, so a refused one leaves the sequences untouched and
        // a successful one leaves no reference to the missing pattern.
        sequences.removeReferencesToPattern(patternId);
        // Deleting some other pattern keeps the current selection.
        if (currentPatternId == patternId)
            clearSequencerPlaybackPattern();
        return true;
    }
    std::uint64_t addSequencerPatternEventWithPlaybackSuppression(std::uint64_t patternId, int globalPadIndex,
                                                                  std::int64_t startTick,
                                                                  const sequencer::PadEventDefaults& defaults,
                                                                  std::int64_t suppressUntilTick) override
    {
        const auto id = patterns.addEvent(patternId, globalPadIndex, startTick, defaults);
        // An id of 0 means no event was added; the recorded pair then still describes the last
        // successful add.
        if (id != 0)
        {
            lastSuppressedEventId = id;
            lastSuppressUntilTick = suppressUntilTick;
        }
        return id;
    }

    sequencer::SequencerPatternEngine& sequencerPatternEngine() override { return patterns; }
    sequencer::SequencerSequenceEngine& sequencerSequenceEngine() override { return sequences; }
    sequencer::SequencerArrangementEngine& sequencerArrangement() override { return arrangement; }

    sequencer::SequencerPatternEngine patterns;
    sequencer::SequencerSequenceEngine sequences;
    sequencer::SequencerArrangementEngine arrangement;
};

} // namespace nolk::runtime::test
