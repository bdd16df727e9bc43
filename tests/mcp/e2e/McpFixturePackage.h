#pragma once

// What several end-to-end MCP tests start from and read back: the fixture package with a
// generated WAV on pad A1, and the rows the HISTORY list shows.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"

namespace nolk::test
{

// Pad A1 plays a generated WAV, the project is named "MCP FIXTURE".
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

// The rows of text in the HISTORY list: bands of lines that differ from the list's fill.
inline int historyRows(const juce::Image& shot, juce::Rectangle<int> listArea)
{
    const auto fill = shot.getPixelAt(listArea.getRight() - 3, listArea.getBottom() - 3);
    int bands = 0;
    bool inBand = false;
    for (int y = listArea.getY(); y < listArea.getBottom(); ++y)
    {
        const juce::Rectangle<int> line(listArea.getX() + 20, y, listArea.getWidth() / 2, 1);
        const bool text = countNear(shot, line, fill, 40) < line.getWidth();
        bands += text && ! inBand ? 1 : 0;
        inBand = text;
    }
    return bands;
}

} // namespace nolk::test
