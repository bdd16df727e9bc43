#pragma once

// The track list fixture with three one-bar clips on a stereo track, an instrument track, and
// extraction steps the test controls: prepare fails for chosen clips, the analysis returns
// `notesPerClip` notes of key 69 or, for `holdClip`, waits until cancelled, and the commit
// makes a MIDI clip on the instrument track, noting what the progress card showed then.
#include "tests/desktop/timeline/TimelineTrackListFixture.h"

#include "runtime/TimelineAudioMidiExtraction.h"
#include "sequencer/MidiClip.h"

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace nolk::desktop
{
struct TimelineTrackAreaExtractionProbe
{
    static void pendStretch(TimelineTrackArea& area, std::uint64_t clipId) { area.audioStretchPreviews[clipId] = { 0, 384 }; }
};
} // namespace nolk::desktop

namespace nolk::test
{

class TimelineMidiExtractionFixture : public TimelineTrackListFixture
{
protected:
    using Mode = runtime::TimelineAudioMidiExtractionMode;

    void SetUp() override
    {
        TimelineTrackListFixture::SetUp();
        area->onShowMessage = [this](const juce::String& text) { messages.push_back(text.toStdString()); };
        area->onCancelProjectUndoGestureAndRestore = [this] { projectLog.push_back("restore"); };
        clips.push_back(addAudioTracks(1, 0, 0));
        clips.push_back(addAudioClip(0, 768));
        clips.push_back(addAudioClip(0, 1536));
        session.createInstrumentTrackForSongTimeline(sequencer, instrumentTrack);
        announce();
        area->rebuildRows();

        desktop::TimelineMidiExtractionServices services;
        services.prepare = [this](audio::PadAuditionEngine&, std::uint64_t clipId, Mode mode) {
            runtime::TimelineAudioMidiExtractionSource source;
            source.audioClipId = clipId;
            source.mode = mode;
            if (unpreparable.count(clipId) != 0)
            {
                source.errorMessage = juce::String(prepareMessage);
                return source;
            }
            source.valid = true;
            source.clipName = "CLIP " + juce::String(clipId);
            return source;
        };
        services.analyse = [this](runtime::TimelineAudioMidiExtractionSource source, std::atomic<bool>* cancel) {
            runtime::TimelineAudioMidiExtractionAnalysisResult result;
            result.audioClipId = source.audioClipId;
            if (source.audioClipId == holdClip)
            {
                // Held until cancelled, the way the real analysis polls its flag.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                held = true;
                while (!cancel->load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                result.cancelled = cancel->load();
                result.message = "Audio MIDI extraction was cancelled.";
                return result;
            }
            result.success = true;
            for (int i = 0; i < notesPerClip; ++i)
                result.notes.push_back({ i * 96, 96, 69, 100, 1.0 });
            return result;
        };
        services.commit = [this](audio::PadAuditionEngine&, const runtime::TimelineAudioMidiExtractionSource& source,
                                 runtime::TimelineAudioMidiExtractionAnalysisResult result) {
            // The card still shows the clip being committed.
            shownAtCommit.push_back(card().messageText().toStdString());
            runtime::TimelineAudioMidiExtractionCommitResult commit;
            commit.audioClipId = source.audioClipId;
            commit.midiClipId = arrangement().createMidiClip(instrumentTrack, 0, 384);
            commit.success = commit.midiClipId != 0;
            commit.noteCount = static_cast<std::int32_t>(result.notes.size());
            return commit;
        };
        area->setMidiExtractionServices(services);
    }

    desktop::ProgressCardOverlay& card() { return area->midiExtractionOverlayComponent(); }

    // Runs the message loop until the card left the running state.
    bool waitUntilFinished()
    {
        return pumpUntil([this] { return !card().isRunning(); });
    }
    std::set<std::uint64_t> ids(std::initializer_list<std::size_t> indices) const
    {
        std::set<std::uint64_t> set;
        for (const auto index : indices)
            set.insert(clips[index]);
        return set;
    }
    std::vector<std::uint64_t> midiClipIds()
    {
        std::vector<std::uint64_t> found;
        for (int i = 0; i < arrangement().getMidiClipCount(); ++i)
            found.push_back(arrangement().getMidiClipAt(i)->midiClipId);
        return found;
    }

    std::vector<std::uint64_t> clips;
    std::uint64_t instrumentTrack = 0;
    int notesPerClip = 4;
    std::set<std::uint64_t> unpreparable;
    const char* prepareMessage = "";
    std::uint64_t holdClip = 0;
    std::atomic<bool> held { false };
    std::vector<std::string> messages;
    std::vector<std::string> shownAtCommit;
};

} // namespace nolk::test
