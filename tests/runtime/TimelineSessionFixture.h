/*
 * Gives timeline tests a real session, engine and sequencer adapter to work on, with helpers that
 * generate WAV files, import them and read back tracks, clips and stored assets. Edits go through
 * the session, which gets the adapter as an argument, and results are read from the engine's
 * arrangement or the session's project. Members are built in declaration order and depend on it:
 * the adapter needs the engine, and the listener needs the log. Listening is off until a test asks
 * for it, so setup steps stay out of the log. A second type loads a saved package into its own
 * session and engine, so a test can compare what reached the disk.
 */
#pragma once

#include "RecordingSessionListener.h"
#include "SessionInTemporaryLibrary.h"
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::runtime::test
{

// A saved package loaded from disk by a fresh session and engine of the same library.
struct ProjectLoadedFromDisk
{
    // The load uses the sequencer, which uses the engine, so both must be declared above session
    // and result; initialisation follows the declarations and not this list.
    ProjectLoadedFromDisk(const nolk::test::TemporaryFolder& libraryFolder, const juce::File& package)
        : session(makeSessionInFolder(libraryFolder)), result(session->loadProjectFromLocation(package, &sequencer))
    {
    }

    sequencer::SequencerArrangementEngine& arrangement() { return engine->sequencerArrangement(); }

    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
    std::unique_ptr<ProjectSession> session;
    project::ProjectOperationResult result;
};

// A session in a temporary library working on the timeline of a real engine (no audio
// device), a folder for source files, and a log of what the listeners heard.
class TimelineSessionFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;

    explicit TimelineSessionFixture(domain::ProjectModel model = domain::createDefaultDesktopProject())
        : library(std::move(model))
    {
        // A fixed tempo keeps the relation between seconds and ticks the same for all tests built
        // on this fixture.
        sequencer.setSequencerTempoBpm(120.0);
    }

    // The listener is declared last and so destroyed before the session. It is removed here while
    // both still exist, also when a test never called listen() or has already stopped.
    ~TimelineSessionFixture() override { stopListening(); }

    void listen() { session.addListener(listener); }
    void stopListening() { session.removeListener(listener); }

    sequencer::SequencerArrangementEngine& arrangement() { return engine->sequencerArrangement(); }
    // One line of JSON for the whole arrangement, so two states can be compared as plain strings.
    std::string arrangementText() { return juce::JSON::toString(arrangement().saveToVar(), true).toStdString(); }

    // A 32-bit float WAV of `seconds` in the sources folder: by default the left channel holds
    // 0.25, the right -0.5, any further channel 0.125.
    juce::File writeWav(const juce::String& fileName, int channels, double seconds,
                        nolk::test::SampleGenerator sample = {})
    {
        const auto file = sources.file(fileName);
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = sampleRate;
        audio.numChannels = channels;
        // The cast drops a fraction of a frame; 2.0 s gives 88200 frames.
        audio.numFrames = static_cast<std::int64_t>(seconds * sampleRate);
        audio.bitsPerSample = 32;
        // These constants are exact in binary floating point, so tests can compare samples with
        // plain equality and tell the channels apart.
        audio.sample = sample ? std::move(sample) : [](int channel, std::int64_t) {
            return channel == 0 ? 0.25f : channel == 1 ? -0.5f : 0.125f;
        };
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    TimelineAudioImportResult importOnNewTrack(const juce::File& file, const juce::String& name = {},
                                               std::int64_t startTick = 0)
    {
        // The track id is 0 here, so the import makes a track of its own; passing an existing id
        // puts the clip on that track.
        return session.importAudioFileToSongTimeline(file, startTick, sequencer, 0, 0, name);
    }

    // A missing clip is recorded as a failure and an empty clip is returned, so callers can go on
    // reading fields without a null check.
    const sequencer::AudioClip& clip(std::uint64_t clipId)
    {
        const auto* found = arrangement().findAudioClip(clipId);
        EXPECT_NE(found, nullptr) << "clip " << clipId;
        static const sequencer::AudioClip none;
        return found != nullptr ? *found : none;
    }

    // Ids come in project order, so comparing the list also checks where a new track was inserted.
    std::vector<std::uint64_t> trackIds() const
    {
        std::vector<std::uint64_t> ids;
        for (const auto& track : session.getProject().audioTracks())
            ids.push_back(track.id());
        return ids;
    }

    std::vector<std::string> trackNames() const
    {
        std::vector<std::string> names;
        for (const auto& track : session.getProject().audioTracks())
            names.push_back(track.name());
        return names;
    }

    juce::File assetsFolder() const { return assetStoreOf(session).assetsDirectory(); }
    juce::Array<juce::File> assetFiles() const
    {
        return assetsFolder().findChildFiles(juce::File::findFiles, false);
    }

    // The stored file of a clip's asset.
    juce::File assetFileOfClip(std::uint64_t clipId)
    {
        sequencer::AudioAssetMetadata metadata;
        // The path runs from the clip to its asset id, from there to the metadata, and from the
        // metadata to a file in the session's store.
        EXPECT_TRUE(arrangement().getAudioAssetMetadata(clip(clipId).audioAssetId, metadata));
        return assetStoreOf(session).resolveAsset(metadata.asset);
    }

    nolk::test::TemporaryFolder sources;
    SessionInTemporaryLibrary library;
    // Bound to the session that library owns, so library has to be declared before it.
    ProjectSession& session { *library.session };
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
    std::vector<std::string> log;
    RecordingSessionListener listener { log };
};

} // namespace nolk::runtime::test
