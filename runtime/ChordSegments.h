#pragma once

#include "runtime/ChordEstimation.h"
#include "runtime/TimelineAudioMidiExtraction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::runtime
{

// A stretch of the clip that holds one chord, in seconds of the analysis audio.
struct ChordSegment
{
    double startSeconds { 0.0 };
    double endSeconds { 0.0 };
    std::vector<std::int32_t> intervals;
    std::int32_t root { 0 };
    double score { 0.0 };
    double margin { 0.0 };
    double strength { 0.0 };
};

// How the chord detector cuts the audio: segment length S (about half a bar of the clip,
// 0.32..1.25 s) and the analysis window and hop in samples.
struct ChordWindowLayout
{
    double segmentSeconds { 0.0 };
    std::int32_t windowLength { 0 };
    std::int32_t hop { 0 };
};

ChordWindowLayout chordWindowLayout(double durationSeconds, std::int64_t clipLengthTicks, double sampleRate);

// Joins the windows' chords, in order, into segments: equal chords close together join, and a
// window without a chord lengthens the segment before it, at most twice in a row.
class ChordSegmentTracker
{
public:
    static constexpr std::size_t maximumSegments = 512;

    explicit ChordSegmentTracker(double segmentSeconds) : segmentLength(segmentSeconds) {}

    // A window below the level gate.
    void quietWindow();
    // A loud window and the chord found in it, if any.
    void analysedWindow(double startSeconds, double endSeconds, const std::optional<ChordEstimate>& chord);

    bool isFull() const noexcept { return segmentList.size() >= maximumSegments; }
    const std::vector<ChordSegment>& segments() const noexcept { return segmentList; }

private:
    double segmentLength;
    std::vector<ChordSegment> segmentList;
    int chordlessWindows { 0 };
    bool previousWindowWithoutChord { false };
    double pendingStartSeconds { 0.0 };
};

// A short, weaker chord between two equal chords becomes theirs.
void smoothChordSegments(std::vector<ChordSegment>& segments, double segmentSeconds);

// Equal chords whose gap is under 0.95 S become one segment.
std::vector<ChordSegment> mergeChordSegments(const std::vector<ChordSegment>& segments, double segmentSeconds);

// Block chords from middle C up, their boundaries on eighth notes (48 ticks) of the clip.
std::vector<TimelineAudioMidiExtractionNote> chordSegmentNotes(const std::vector<ChordSegment>& segments,
                                                               double durationSeconds, std::int64_t clipLengthTicks);

} // namespace nolk::runtime
