#pragma once

// What an end-to-end test builds its seeded package with before the application starts: an
// engine of its own (on the heap, as every engine), its sequencer and a session on the default
// desktop project. The test edits through them, then takes the project with the sequencer's
// state in it.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/GeneratedAudioFiles.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioImportResult.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// A project to seed with the WAVs its package must hold.
struct SeededSong
{
    domain::ProjectModel model;
    std::vector<ApplicationUnderTest::SeededWav> wavs;
};

// What an import onto the song timeline made, with the asset a package must hold for it.
struct ImportedTone
{
    runtime::TimelineAudioImportResult imported;
    ApplicationUnderTest::SeededWav wav;
};

struct SeedingSession
{
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };

    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    sequencer::SequencerArrangementEngine& arrangement() { return engine->getSequencerArrangement(); }

    // The project as the session holds it, with the sequencer's state and the given target.
    domain::ProjectModel project(domain::PlaybackTarget target)
    {
        auto model = session.getProject();
        model.setSequencerStateJson(sequencer.saveSequencerStateJson());
        model.setActivePlaybackTarget(target);
        return model;
    }

    // The asset a package must hold for an imported file: its id as the package names it, with
    // the audio the application is to find there.
    ApplicationUnderTest::SeededWav seededWav(std::uint64_t audioAssetId, const GeneratedAudio& audio)
    {
        sequencer::AudioAssetMetadata metadata;
        if (!arrangement().getAudioAssetMetadata(audioAssetId, metadata))
        {
            ADD_FAILURE() << "asset " << audioAssetId << " is not in the seeding engine";
            return { {}, audio };
        }
        const auto path = juce::String(metadata.asset.packageRelativeAssetPath);
        return { path.fromFirstOccurrenceOf("assets/", false, false).upToLastOccurrenceOf(".", false, false).toStdString(),
                 audio };
    }

    // Pattern "BEAT" of group A with a hit of each (pad, tick), as a sequence block at bar 1 or as
    // pattern clips on the group's row; its id.
    enum class Placement
    {
        sequenceBlock,
        padClips
    };
    std::uint64_t addBeatPattern(std::initializer_list<std::pair<int, int>> hits, Placement placement)
    {
        const auto pattern = patterns().createPattern(0, "BEAT");
        for (const auto& [pad, tick] : hits)
            patterns().addEvent(pattern, pad, tick, sequencer::PadEventDefaults {});
        const auto placed = placement == Placement::sequenceBlock
                                ? arrangement().createSequenceBlockFromPattern(patterns(), pattern, 0)
                                : arrangement().createDetachedPatternClips(patterns(), pattern, 0);
        EXPECT_NE(placed, 0u);
        session.markSequencerStateDirty(sequencer, false);
        return pattern;
    }

    // `seconds` of a 48 kHz stereo sine of `hz` at half amplitude, written as `fileName` into
    // `scratch` and imported onto the song timeline at `tick`: onto a new track, or onto the
    // track of `laneId`.
    ImportedTone importTone(const juce::File& scratch, const juce::String& fileName, double hz, double seconds,
                            std::int64_t tick = 0, std::uint64_t laneId = 0, const juce::String& label = "TONE")
    {
        const GeneratedAudio tone { 48000.0, 2, static_cast<int>(seconds * 48000.0), 16,
                                    GeneratedAudioFiles::sine(hz, 48000.0, 0.5f) };
        const auto file = scratch.getChildFile(fileName);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, tone));
        const auto imported = session.importAudioFileToSongTimeline(file, tick, sequencer, laneId, 0, label);
        EXPECT_TRUE(imported.ok) << imported.message;
        return { imported, seededWav(imported.audioAssetId, tone) };
    }

    // The imported clip again, on its lane from `tick`.
    void repeatClip(const runtime::TimelineAudioImportResult& imported, std::int64_t tick)
    {
        const auto* clip = arrangement().findAudioClip(imported.audioClipId);
        ASSERT_NE(clip, nullptr);
        EXPECT_NE(arrangement().createAudioClip(clip->audioLaneId, clip->audioAssetId, tick, clip->timelineLengthTicks,
                                                clip->sourceStartSample, clip->sourceLengthSamples),
                  0u);
    }

    // The project with the song as its target, and the WAVs its package must hold.
    SeededSong song(std::vector<ApplicationUnderTest::SeededWav> wavs)
    {
        session.markSequencerStateDirty(sequencer, false);
        return { project(domain::PlaybackTarget::song()), std::move(wavs) };
    }

    // A new instrument track ("INSTRUMENT <id>") at the end of the song timeline's tracks; its id,
    // 0 (with a test failure) when the session refused it.
    std::uint64_t addInstrumentTrack()
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, trackId));
        return trackId;
    }
};

} // namespace nolk::test
