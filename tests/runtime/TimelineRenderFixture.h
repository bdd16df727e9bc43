#pragma once

#include "TimelineSessionFixture.h"
#include "runtime/EnginePadSampleEdits.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/WavFileCheck.h"

#include <cstdio>
#include <regex>
#include <string>

namespace nolk::runtime::test
{

// A timeline session that renders: sine files to import, the folders the renders write to
// and the log lines they leave.
class TimelineRenderFixture : public TimelineSessionFixture
{
protected:
    static constexpr std::int64_t bar = 384; // 2 s at 120 BPM

    // A WAV in the sources folder holding a 440 Hz sine of the amplitude on every channel.
    juce::File writeSine(const juce::String& fileName, double seconds, float amplitude = 0.5f, int channels = 2)
    {
        return writeWav(fileName, channels, seconds, nolk::test::GeneratedAudioFiles::sine(440.0, sampleRate, amplitude));
    }

    // A sine clip on a new track of its own; its id.
    std::uint64_t importSine(const juce::String& name, double seconds, float amplitude = 0.5f,
                             std::int64_t startTick = 0)
    {
        const auto imported = importOnNewTrack(writeSine(name + ".wav", seconds, amplitude), name, startTick);
        EXPECT_TRUE(imported.ok) << imported.message.toStdString();
        return imported.audioClipId;
    }

    std::uint64_t trackOfClip(std::uint64_t clipId)
    {
        const auto* lane = arrangement().findAudioLane(clip(clipId).audioLaneId);
        return lane != nullptr ? lane->outputRouteId : 0;
    }

    TimelineExportRenderRequest exportRequest(std::int64_t startTick, std::int64_t endTick)
    {
        TimelineExportRenderRequest request;
        request.startTick = startTick;
        request.endTick = endTick;
        request.sampleRate = sampleRate;
        request.sequencerState = engine->saveSequencerStateJson();
        return request;
    }

    juce::File stagingFile(const juce::String& relativePath) const
    {
        return session.getStagingRoot().getChildFile(relativePath);
    }
    juce::Array<juce::File> filesIn(const juce::String& folderName) const
    {
        return stagingFile(folderName).findChildFiles(juce::File::findFiles, false);
    }

    static std::string fourDecimals(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
        return text;
    }

    // Whether the line is "<label> frames=<frames> peak=<peak>[ <middle>]" followed by the six
    // health counters, each a number.
    static ::testing::AssertionResult isRenderLogLine(const juce::String& line, const std::string& start)
    {
        static const std::regex counters(" callbackMisses=\\d+ voiceExhaustions=\\d+ schedulerOverflows=\\d+"
                                         " insertLockSkips=\\d+ maxEventsSeen=\\d+ blocks=\\d+");
        const auto text = line.toStdString();
        if (text.rfind(start, 0) != 0)
            return ::testing::AssertionFailure() << "'" << text << "' does not start with '" << start << "'";
        if (! std::regex_match(text.substr(start.size()), counters))
            return ::testing::AssertionFailure() << "'" << text << "' does not end with the counters";
        return ::testing::AssertionSuccess();
    }

    EnginePadSampleEdits liveEngineView { *engine };
    nolk::test::CapturingLogger logger;
};

} // namespace nolk::runtime::test
