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
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace nolk::test
{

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
