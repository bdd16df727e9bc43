/*
 * Walks the pitch frames in time order and cuts them into one line of notes. The loop in
 * joinMelodyObservations decides whether a voiced frame opens, continues, re-strikes or leaves the
 * current note, while MelodyLine holds that single open note beside the finished ones. A finished
 * note reaches the list only through emit(), and start() overwrites the open note, so emit() has
 * to run first. A pitch jump waits in PendingChange until a second frame confirms it.
 */
#include "runtime/MelodyNoteJoining.h"

#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nolk::runtime
{

namespace
{
constexpr double shortestNoteSeconds = 0.07;
constexpr double reattackLevelRatio = 1.65;
constexpr double reattackAfterSeconds = 0.16;
constexpr std::int32_t unvoicedFramesEndingANote = 3;

// The one note still being built. The weighted sums give its final key, while note is only the
// running pitch that new frames are compared with.
struct ActiveNote
{
    std::int32_t note { 0 };
    std::int64_t startSample { 0 };
    std::int64_t endSample { 0 };
    std::int32_t unvoicedFrames { 0 };
    double weightedNoteSum { 0.0 };
    double weightSum { 0.0 };
    double maxLevel { 0.0 };
    double maxConfidence { 0.0 };
    bool active { false };
};

struct PendingChange
{
    bool pending { false };
    std::int32_t note { 0 };
    std::int64_t startSample { 0 };
};

// The floor of 0.01 keeps weightSum above zero even when a voiced frame has level 0: confidence
// 0.5 at level 0.01 gives 0.005, raised to 0.01.
double weightOf(const PitchObservation& observation)
{
    return std::max(observation.confidence * observation.level, 0.01);
}

class MelodyLine
{
public:
    explicit MelodyLine(const MelodyNoteTiming& timingToUse) : timing(timingToUse) {}

    bool isFull() const noexcept { return notes.size() >= maximumMelodyNotes; }
    bool hasActiveNote() const noexcept { return current.active; }
    std::int32_t activeNote() const noexcept { return current.note; }

    void start(const PitchObservation& observation, std::int64_t startSample)
    {
        current = {};
        current.active = true;
        current.note = observation.note;
        current.startSample = startSample;
        current.endSample = observation.endSample;
        current.weightedNoteSum = observation.note * weightOf(observation);
        current.weightSum = weightOf(observation);
        current.maxLevel = observation.level;
        current.maxConfidence = observation.confidence;
        attackSample = startSample;
    }

    void extend(const PitchObservation& observation)
    {
        // Moves halfway to the new frame, halves rounding up: 60 followed by 61 gives 61, so a
        // following 62 still counts as the same note. A slow glide therefore stays one note.
        current.note = static_cast<std::int32_t>(std::lround((current.note + observation.note) / 2.0));
        current.endSample = observation.endSample;
        current.unvoicedFrames = 0;
        current.weightedNoteSum += observation.note * weightOf(observation);
        current.weightSum += weightOf(observation);
        current.maxLevel = std::max(current.maxLevel, observation.level);
        current.maxConfidence = std::max(current.maxConfidence, observation.confidence);
    }

    // True when this unvoiced frame ended the note.
    bool unvoicedFrame()
    {
        // extend() resets the count, so only unbroken gaps add up. endSample stays at the last
        // voiced frame, so the gap does not lengthen the note.
        if (++current.unvoicedFrames < unvoicedFramesEndingANote)
            return false;
        emit();
        return true;
    }

    // A previous level of 0.2 needs more than 0.33 here. The wait since the attack, 7056 samples
    // at 44100 Hz, keeps a note's own swelling onset from splitting it.
    bool isReattack(const PitchObservation& observation, double previousLevel) const
    {
        const double sinceAttack = static_cast<double>(observation.startSample - attackSample) / timing.sampleRate;
        return previousLevel > 0.0 && observation.level > reattackLevelRatio * previousLevel
               && sinceAttack > reattackAfterSeconds;
    }

    void endAt(std::int64_t endSample) { current.endSample = endSample; }

    void emit()
    {
        // Cleared before the checks, so a note that is dropped below also leaves no open note
        // behind.
        const auto note = current;
        current = {};
        if (note.endSample <= note.startSample
            || static_cast<double>(note.endSample - note.startSample) / timing.sampleRate < shortestNoteSeconds)
            return;

        const auto startTick = tickOf(note.startSample);
        const auto endTick = tickOf(note.endSample);
        // Drops notes that begin at or past the clip's end and those that shrink to no ticks in
        // the conversion.
        if (startTick >= timing.clipLengthTicks || endTick - startTick <= 0)
            return;

        // Loud, confident frames decide the key: 60 with weight 0.3 and 61 with weight 0.1 average
        // 60.25, giving key 60.
        const auto key = note.weightSum > 1e-9 ? std::lround(note.weightedNoteSum / note.weightSum)
                                               : static_cast<long>(note.note);
        TimelineAudioMidiExtractionNote made;
        made.startTick = startTick;
        made.lengthTicks = endTick - startTick;
        made.key = static_cast<std::int32_t>(std::clamp<long>(key, 0, 127));
        made.velocity = extractionVelocity(0.45 * note.maxLevel + 0.55 * note.maxConfidence);
        made.confidence = note.maxConfidence;
        notes.push_back(made);
    }

    std::vector<TimelineAudioMidiExtractionNote> takeNotes() { return std::move(notes); }

private:
    std::int64_t tickOf(std::int64_t sample) const
    {
        return extractionTickForSeconds(static_cast<double>(sample) / timing.sampleRate, timing.durationSeconds,
                                        timing.clipLengthTicks);
    }

    MelodyNoteTiming timing;
    ActiveNote current;
    std::int64_t attackSample { 0 };
    std::vector<TimelineAudioMidiExtractionNote> notes;
};
} // namespace

std::vector<TimelineAudioMidiExtractionNote> joinMelodyObservations(const std::vector<PitchObservation>& observations,
                                                                    const MelodyNoteTiming& timing,
                                                                    const std::atomic<bool>* cancelFlag)
{
    // Written as a negated comparison so that a NaN rate is refused too.
    if (! (timing.sampleRate > 0.0) || timing.clipLengthTicks <= 0)
        return {};

    MelodyLine line(timing);
    PendingChange change;
    double previousLevel = 0.0;
    for (const auto& observation : observations)
    {
        if (extractionCancelled(cancelFlag))
            return {};

        if (! observation.voiced)
        {
            // The two frames that confirm a new pitch must be neighbours, so a gap between them
            // discards the first.
            change = {};
            if (line.hasActiveNote())
                line.unvoicedFrame();
            continue;
        }

        if (! line.hasActiveNote())
        {
            line.start(observation, observation.startSample);
            change = {};
        }
        else if (std::abs(observation.note - line.activeNote()) <= 1)
        {
            if (line.isReattack(observation, previousLevel))
            {
                line.emit();
                line.start(observation, observation.startSample);
            }
            else
            {
                line.extend(observation);
            }
            change = {};
        }
        else if (change.pending && std::abs(observation.note - change.note) < 2)
        {
            // Two frames in a row agree on a new pitch: the new note began at the first of them.
            line.endAt(change.startSample);
            line.emit();
            // Opened with the pitch and level of the confirming frame but the start of the pending
            // one, which is where endAt() cut the old note, so the two meet without overlap.
            line.start(observation, change.startSample);
            change = {};
        }
        else
        {
            // The outlying frame is not added to the open note. With 60 open, 67 followed by 60
            // leaves no trace, and 67 followed by 72 makes 72 the new candidate.
            change = { true, observation.note, observation.startSample };
        }

        // Unvoiced frames skip this, so after a short gap the re-strike test compares with the
        // last voiced level.
        previousLevel = observation.level;
        // A split may just have stored the 512th note; the note opened after it is then given up.
        if (line.isFull())
            return line.takeNotes();
    }

    if (line.hasActiveNote() && ! line.isFull())
        line.emit();
    return line.takeNotes();
}

} // namespace nolk::runtime
