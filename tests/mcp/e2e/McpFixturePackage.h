#pragma once

// The package the agent tests load: pad A1 plays a generated WAV, the project is named
// "MCP FIXTURE".
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"

namespace nolk::test
{

inline juce::File seedMcpFixturePackage(ApplicationUnderTest& app)
{
    SeedingSession seed;
    GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numChannels = 2;
    audio.numFrames = 24000;
    audio.bitsPerSample = 16;
    audio.sample = GeneratedAudioFiles::sine(330.0, 48000.0, 0.5f);
    const ApplicationUnderTest::SeededWav wav { "kick", audio };
    auto project = seed.project(nolk::domain::PlaybackTarget::pattern());
    project.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(wav));
    project.setName("MCP FIXTURE");
    return app.seedPackage(std::move(project), "MCP FIXTURE", { wav });
}

} // namespace nolk::test
