#pragma once

// The real controller with a fake output device (48 kHz), a MIDI output that accepts every
// message, and short ways to put audio clips, pad clips and outside MIDI instruments into its
// project.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopMidiOutputPort.h"
#include "domain/PlaybackTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/GeneratedAudioFiles.h"

namespace nolk::test
{

class SilentMidiOutput final : public desktop::DesktopMidiOutputPort
{
public:
    void sendMessageNow(const juce::MidiMessage&) override {}
};

class TimelineCommandsControllerFixture : public DesktopControllerFixture
{
protected:
    TimelineCommandsControllerFixture()
    {
        desktop::DesktopControllerServices services;
        services.openMidiOutput = [](const juce::String& identifier) -> std::unique_ptr<desktop::DesktopMidiOutputPort> {
            if (identifier.isEmpty())
                return nullptr;
            return std::make_unique<SilentMidiOutput>();
        };
        controller = makeController({ { "Fake device", {} } }, std::move(services));
        sequencer().setSequencerTempoBpm(120.0);
    }

    desktop::DesktopControllerCore& core() { return desktop::DesktopPlayerComponentTestAccess::core(*controller); }
    using Access = desktop::DesktopPlayerComponentTestAccess;
    decltype(auto) impl()
    {
        return desktop::DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    }
    runtime::ProjectSession& session() { return core().session; }
    runtime::SessionSequencerEngine& sequencer() { return core().sessionSequencer; }
    audio::PadAuditionEngine& engine() { return *core().engine; }
    sequencer::SequencerArrangementEngine& arrangement() { return sequencer().sequencerArrangement(); }
    const std::vector<juce::String>& undoNames() { return core().undoService.visibleUndoNames(); }

    // A sine of `seconds` at `hz` in a WAV file of the test's folder.
    juce::File tone(const juce::String& name, double hz, double seconds)
    {
        const auto file = folder.file(name + ".wav");
        GeneratedAudio audio { 48000.0, 2, static_cast<std::int64_t>(48000.0 * seconds), 16,
                               GeneratedAudioFiles::sine(hz, 48000.0, 0.5f) };
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // A clip of the file at the tick: on the lane when given, else on a new track.
    runtime::TimelineAudioImportResult placeClip(const juce::File& file, std::int64_t tick, std::uint64_t laneId = 0)
    {
        auto result = session().importAudioFileToSongTimeline(file, tick, sequencer(), laneId, 0, "CLIP");
        EXPECT_TRUE(result.ok) << result.message;
        return result;
    }

    // Detached pad clips at the tick of a pattern with one event on each of the global pads;
    // the clip ids in pad order.
    std::vector<std::uint64_t> placePadClips(int groupIndex, const std::vector<int>& globalPads, std::int64_t tick)
    {
        auto& patterns = engine().sequencerPatternEngine();
        const auto pattern = patterns.createPattern(groupIndex, "Beat");
        for (const auto pad : globalPads)
            patterns.addEvent(pattern, pad, 0, sequencer::PadEventDefaults {});
        EXPECT_NE(arrangement().createDetachedPatternClips(patterns, pattern, tick), 0u);
        std::vector<std::uint64_t> ids;
        for (const auto pad : globalPads)
            for (int index = 0; index < arrangement().getPadClipCount(); ++index)
                if (const auto* clip = arrangement().getPadClipAt(index); clip->globalPadIndex == pad)
                    ids.push_back(clip->clipId);
        session().markSequencerStateDirty(sequencer(), false);
        return ids;
    }

    // Makes the pad an outside instrument; an empty output or a channel of -1 leaves that out.
    void makeInstrumentPad(const domain::PadTrackId& pad, const std::string& output, int returnChannel, int latencyMs)
    {
        domain::MidiInstrumentSource instrument;
        instrument.rootNoteMidi = 60;
        instrument.midiOutputIdentifier = output;
        instrument.midiOutputName = output;
        instrument.audioInputFirstChannel = returnChannel;
        instrument.latencyCompensationMs = latencyMs;
        ASSERT_TRUE(session().setPadSource(pad, domain::PadSource::midiInstrumentSource(instrument)));
    }

    std::uint64_t laneOf(std::uint64_t trackId)
    {
        return Access::bounceCommands(impl()).firstTimelineAudioLaneIdForTrack(trackId);
    }
    bool clipMuted(std::uint64_t clipId)
    {
        const auto* clip = arrangement().findAudioClip(clipId);
        return clip != nullptr && clip->muted;
    }
    const desktop::DesktopExternalPluginProblemOverlay& problem() { return Access::pluginProblemOverlay(impl()); }

    const domain::PadTrackId firstPad { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId secondPad { domain::GroupId { 1 }, 2 };
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
};

} // namespace nolk::test
