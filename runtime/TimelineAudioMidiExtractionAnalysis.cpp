/*
 * Turns a prepared clip into notes: its source range is rendered to a temporary file, read back as
 * analysis audio and handed to the detector of the chosen mode. A range of more than 900 seconds
 * is cut to the part heard first, while its full duration travels along for the conversion to
 * ticks. The cancel flag is checked between the stages and also passed to the reader and the
 * detectors. Failures and cancellation come back in the result, with a message and no notes.
 */
#include "runtime/TimelineAudioMidiExtractionAnalysis.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/edit/AudioSampleCropRenderer.h"
#include "runtime/ChordMidiNoteExtraction.h"
#include "runtime/DrumMidiNoteExtraction.h"
#include "runtime/FileRemoval.h"
#include "runtime/MelodyMidiNoteExtraction.h"
#include "runtime/SampleAnalysisAudioReading.h"
#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <utility>

namespace nolk::runtime
{

namespace
{
constexpr const char* cancelledMessage = "Audio MIDI extraction was cancelled.";

// The rendered clip: deleted when the analysis returns, whichever way.
class TempFileCleanup
{
public:
    TempFileCleanup() = default;
    ~TempFileCleanup() { deleteFileIfPresent(file); }

    TempFileCleanup(const TempFileCleanup&) = delete;
    TempFileCleanup& operator=(const TempFileCleanup&) = delete;

    juce::File file;
};

// The part of the source range the analysis reads. Only the first 900 seconds of the clip as
// it plays are read, so no more than that is rendered: a reversed clip plays the end of its
// range first. `cappedSeconds` is the whole range's duration when the cap applied, else 0.
struct RenderRange
{
    std::int64_t start { 0 };
    std::int64_t end { 0 };
    double cappedSeconds { 0.0 };
};

RenderRange renderRangeFor(const juce::File& file, const sequencer::AudioClip& clip)
{
    RenderRange range { clip.sourceStartSample, clip.sourceStartSample + clip.sourceLengthSamples, 0.0 };
    try
    {
        const auto reader = audio::sharedAudioFormatRegistry().createReaderFor(file);
        // Without a usable rate the cap cannot be counted in samples, so the full range is
        // returned. The negated comparison sends a NaN rate this way too.
        if (reader == nullptr || ! (reader->sampleRate > 0.0))
            return range;

        // At 48000 Hz the cap is 43,200,000 samples. A clip of 60,000,000 samples from sample 0
        // then renders 0 to 43,200,000 when played forwards and 16,800,000 to 60,000,000 when
        // reversed, with cappedSeconds at 1250.
        const auto readable = static_cast<std::int64_t>(maximumExtractionAnalysisSeconds * reader->sampleRate);
        if (clip.sourceLengthSamples <= readable)
            return range;

        if (clip.reverse)
            range.start = range.end - readable;
        else
            range.end = range.start + readable;
        range.cappedSeconds = static_cast<double>(clip.sourceLengthSamples) / reader->sampleRate;
    }
    catch (const std::exception&)
    {
        // The renderer reports an unreadable file itself.
    }
    return range;
}

// Keeps the clip id and mode already filled in, so the receiver can still tell which extraction
// was cancelled.
TimelineAudioMidiExtractionAnalysisResult cancelledResult(TimelineAudioMidiExtractionAnalysisResult result)
{
    result.success = false;
    result.cancelled = true;
    result.notes.clear();
    result.message = cancelledMessage;
    return result;
}
} // namespace

std::vector<TimelineAudioMidiExtractionNote> extractMidiNotesForMode(TimelineAudioMidiExtractionMode mode,
                                                                     const SampleAnalysisAudio& audio,
                                                                     const sequencer::AudioClip& clip,
                                                                     const std::atomic<bool>* cancelFlag)
{
    // There is no default label, so a compiler can warn about a mode added without a case. A value
    // outside the enum falls through to the empty return.
    switch (mode)
    {
        case TimelineAudioMidiExtractionMode::drums:
            return extractDrumMidiNotes(audio, clip.timelineLengthTicks, cancelFlag);
        case TimelineAudioMidiExtractionMode::chords:
            return extractChordMidiNotes(audio, clip.timelineLengthTicks, cancelFlag);
        case TimelineAudioMidiExtractionMode::melody:
            return extractMelodyMidiNotes(audio, clip.timelineLengthTicks, cancelFlag);
    }
    return {};
}

TimelineAudioMidiExtractionAnalysisResult analyzeTimelineAudioMidiExtractionSource(
    const TimelineAudioMidiExtractionSource& source, std::atomic<bool>* cancelFlag)
{
    TimelineAudioMidiExtractionAnalysisResult result;
    result.audioClipId = source.audioClipId;
    result.mode = source.mode;

    // Tested before validity, so a source that is both cancelled and invalid is reported as
    // cancelled and not with its error.
    if (extractionCancelled(cancelFlag) || source.cancelled)
        return cancelledResult(std::move(result));
    if (! source.valid)
    {
        result.message = source.errorMessage.isNotEmpty() ? source.errorMessage
                                                          : juce::String("Selected audio clip is not available.");
        return result;
    }
    if (! source.sourceFile.existsAsFile())
    {
        result.message = "Selected audio clip source file is not available.";
        return result;
    }

    const auto& clip = source.clip;
    const auto range = renderRangeFor(source.sourceFile, clip);
    const auto rendered =
        audio::AudioSampleCropRenderer().renderCroppedCopy(source.sourceFile, range.start, range.end, clip.reverse);
    if (! rendered.succeeded)
    {
        result.message = rendered.errorMessage.isNotEmpty()
                             ? rendered.errorMessage
                             : juce::String("Could not render the selected audio clip for extraction.");
        return result;
    }
    // Created only once the render has succeeded; from here on each return deletes the file.
    TempFileCleanup cleanup;
    cleanup.file = rendered.file;

    // The render takes no cancel flag, so a cancel raised during it is first noticed here.
    if (extractionCancelled(cancelFlag))
        return cancelledResult(std::move(result));

    // The limit is passed again because the rendered range stays uncapped when renderRangeFor
    // could not learn the rate.
    auto analysisAudio = readSampleAnalysisAudio(rendered.file, cancelFlag, maximumExtractionAnalysisSeconds);
    if (analysisAudio.errorMessage.isNotEmpty())
    {
        // A cancel during reading can surface as a read error: the flag is then carried over, but
        // the reader's own message is kept.
        result.message = analysisAudio.errorMessage;
        result.cancelled = extractionCancelled(cancelFlag);
        return result;
    }
    // Ticks still divide by the whole range, so notes keep their true places.
    if (range.cappedSeconds > 0.0)
        analysisAudio.sourceSeconds = range.cappedSeconds;

    auto notes = extractMidiNotesForMode(source.mode, analysisAudio, clip, cancelFlag);
    // Checked before the notes are looked at, so a detector that stopped early is neither taken
    // for a clip without notes nor allowed to deliver a partial list.
    if (extractionCancelled(cancelFlag))
        return cancelledResult(std::move(result));

    if (notes.empty())
    {
        result.message = noExtractableNotesMessage(source.mode);
        return result;
    }
    result.success = true;
    result.notes = std::move(notes);
    return result;
}

} // namespace nolk::runtime
