/*
 * Collects the chords of successive windows into timed segments and turns those into notes on an
 * eighth-note grid. The tracker must be fed in time order, since it extends or follows its last
 * segment and remembers where a run of chordless windows began. Smoothing and merging then work on
 * the finished list, and the seconds become ticks only when the notes are written.
 */
#include "runtime/ChordSegments.h"

#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <algorithm>
#include <cmath>

namespace nolk::runtime
{

namespace
{
constexpr std::int64_t eighthNoteTicks = 48;

bool sameChord(const ChordSegment& a, const ChordSegment& b)
{
    return a.root == b.root && a.intervals == b.intervals;
}

// The margin only nudges the score: 0.5 with a margin of 0.2 gives 0.51.
double strengthOf(const ChordEstimate& chord)
{
    return chord.score + 0.05 * chord.margin;
}

ChordSegment segmentOf(double startSeconds, double endSeconds, const ChordEstimate& chord)
{
    return { startSeconds, endSeconds, chord.intervals, chord.root, chord.score, chord.margin, strengthOf(chord) };
}

// To the nearest eighth note, halves up, within the clip.
std::int64_t onEighthNote(std::int64_t tick, std::int64_t lengthTicks)
{
    const auto rounded = ((tick + eighthNoteTicks / 2) / eighthNoteTicks) * eighthNoteTicks;
    return std::clamp<std::int64_t>(rounded, 0, lengthTicks);
}
} // namespace

// For a clip of 8 seconds and 1536 ticks the half bar is 0.5 * 8 * 384 / 1536 = 1 second. At 44100
// Hz the window is then held to 8192 samples, with a hop of 2730.
ChordWindowLayout chordWindowLayout(double durationSeconds, std::int64_t clipLengthTicks, double sampleRate)
{
    ChordWindowLayout layout;
    const double halfBar = clipLengthTicks > 0 ? 0.5 * durationSeconds * 384.0 / static_cast<double>(clipLengthTicks)
                                               : 0.0;
    // A clip without length arrives here as 0 and takes the 0.32 second minimum, as does a NaN.
    layout.segmentSeconds = halfBar < 0.32 || std::isnan(halfBar) ? 0.32 : std::min(halfBar, 1.25);
    layout.windowLength = static_cast<std::int32_t>(
        std::clamp<long long>(std::llround(layout.segmentSeconds * sampleRate), 1024, 8192));
    layout.hop = std::max(layout.windowLength / 3, 384);
    return layout;
}

// Silence ends a run of chordless windows, so the next chord starts at its own window and is not
// drawn back across the gap.
void ChordSegmentTracker::quietWindow()
{
    chordlessWindows = 0;
    previousWindowWithoutChord = false;
}

void ChordSegmentTracker::analysedWindow(double startSeconds, double endSeconds,
                                         const std::optional<ChordEstimate>& chord)
{
    // After windows without a chord, a chord found next starts where they started.
    if (! previousWindowWithoutChord)
        pendingStartSeconds = startSeconds;

    if (! chord.has_value())
    {
        // The counter allows two extensions until a chord or a quiet window resets it, so a long
        // unclear passage doesn't stretch the last chord indefinitely.
        if (chordlessWindows < 2 && ! segmentList.empty())
        {
            auto& last = segmentList.back();
            last.endSeconds = std::max(last.endSeconds, endSeconds);
            ++chordlessWindows;
        }
        // Set even when no segment exists yet, so that the first chord can reach back to the first
        // chordless window.
        previousWindowWithoutChord = true;
        return;
    }

    if (segmentList.empty())
    {
        segmentList.push_back(segmentOf(pendingStartSeconds, endSeconds, *chord));
    }
    else
    {
        auto& last = segmentList.back();
        // Windows overlap, so a new stretch begins no earlier than the last one ended: after a
        // segment ending at 2.0 s, a window from 1.8 s starts at 2.0.
        const double start = std::max(last.endSeconds, pendingStartSeconds);
        if (last.root == chord->root && last.intervals == chord->intervals
            && start - last.endSeconds < 0.82 * segmentLength)
        {
            last.endSeconds = endSeconds;
            // Only the end and the strength are updated; score and margin stay those of the window
            // that opened the segment.
            last.strength = std::max(last.strength, strengthOf(*chord));
        }
        else
        {
            segmentList.push_back(segmentOf(start, endSeconds, *chord));
        }
    }
    previousWindowWithoutChord = false;
    chordlessWindows = 0;
}

void smoothChordSegments(std::vector<ChordSegment>& segments, double segmentSeconds)
{
    if (segments.size() <= 2)
        return;

    // The first and last segments lack a neighbour on one side and stay as they are. Replacements
    // count at once, so the next segment is compared with the smoothed one.
    for (std::size_t i = 1; i + 1 < segments.size(); ++i)
    {
        const auto& previous = segments[i - 1];
        const auto& next = segments[i + 1];
        auto& segment = segments[i];
        const double neighbourStrength = std::max(previous.strength, next.strength);
        // With S at 1 second, a chord of 0.5 s and strength 0.6 between two equal chords of 0.8 is
        // replaced, as 0.6 is below 0.736.
        if (segment.endSeconds - segment.startSeconds < 0.75 * segmentSeconds && sameChord(previous, next)
            && segment.strength < 0.92 * neighbourStrength)
        {
            segment.intervals = previous.intervals;
            segment.root = previous.root;
            segment.score = previous.score;
            segment.margin = previous.margin;
            segment.strength = neighbourStrength;
        }
    }
}

std::vector<ChordSegment> mergeChordSegments(const std::vector<ChordSegment>& segments, double segmentSeconds)
{
    std::vector<ChordSegment> merged;
    for (const auto& segment : segments)
    {
        // Comparing with the merged result, not the previous input, lets a whole chain of equal
        // chords collapse into one.
        if (! merged.empty() && sameChord(merged.back(), segment)
            && segment.startSeconds - merged.back().endSeconds < 0.95 * segmentSeconds)
        {
            auto& last = merged.back();
            last.endSeconds = std::max(last.endSeconds, segment.endSeconds);
            last.strength = std::max(last.strength, segment.strength);
            continue;
        }
        merged.push_back(segment);
    }
    return merged;
}

std::vector<TimelineAudioMidiExtractionNote> chordSegmentNotes(const std::vector<ChordSegment>& segments,
                                                               double durationSeconds, std::int64_t clipLengthTicks)
{
    std::vector<TimelineAudioMidiExtractionNote> notes;
    for (const auto& segment : segments)
    {
        const auto start = onEighthNote(extractionTickForSeconds(segment.startSeconds, durationSeconds, clipLengthTicks),
                                        clipLengthTicks);
        const auto end = onEighthNote(extractionTickForSeconds(segment.endSeconds, durationSeconds, clipLengthTicks),
                                      clipLengthTicks);
        if (start >= clipLengthTicks)
            continue;
        // A segment whose ends round to the same eighth note gets one eighth, cut at the clip end,
        // so it is not lost.
        const auto noteEnd = end > start ? end : std::min(start + eighthNoteTicks, clipLengthTicks);
        if (noteEnd - start <= 0)
            continue;

        const auto velocity = extractionVelocity(segment.strength);
        // Root 9 with intervals 0, 3 and 7 gives keys 69, 72 and 76.
        for (const auto interval : segment.intervals)
            notes.push_back({ start, noteEnd - start, 60 + segment.root + interval, velocity, segment.strength });
    }
    return notes;
}

} // namespace nolk::runtime
