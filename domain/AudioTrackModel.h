#pragma once

#include "domain/AutomationState.h"
#include "domain/ContentRevision.h"
#include "domain/CopyOnWrite.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectChain.h"
#include "domain/MixerChannelState.h"
#include "domain/TrackColour.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nolk::domain
{

enum class AudioTrackChannelMode : std::uint32_t
{
    stereo = 0,
    mono = 1,
};

enum class AudioTrackKind : std::uint32_t
{
    audio = 0,
    instrument = 1,
};

// A track of the song timeline: an audio track playing clips, or an instrument track playing
// MIDI through a hosted instrument, optionally fed live from a MIDI input. An audio track
// never holds a plug-in or a MIDI input; an instrument track holds no plug-in or a valid one.
// Automation follows the channel parameters of its chain. Copies are deep; a copy kept for long
// (an undo step) shares what an earlier kept copy holds unchanged.
class AudioTrackModel
{
public:
    // Stores everything (mix and chain unchecked, no lanes), then drops what the kind may not
    // hold and names an unnamed instrument track "INSTRUMENT <id>".
    AudioTrackModel(std::uint64_t id,
                    std::string name,
                    MixerChannelState mixState,
                    InsertEffectChain insertChain,
                    TrackColour colour,
                    AudioTrackChannelMode channelMode,
                    AudioTrackKind kind,
                    std::optional<ExternalPluginInsertState> plugin,
                    std::string instrumentMidiInputSourceId);

    std::uint64_t id() const noexcept { return trackId; }
    const std::string& name() const noexcept { return trackName; }
    const MixerChannelState& mixState() const noexcept { return trackMixState; }
    const InsertEffectChain& insertChain() const noexcept { return trackInsertChain.get(); }
    const AutomationState& automationState() const noexcept { return trackAutomation.get(); }
    const TrackColour& trackColour() const noexcept { return trackColourValue; }
    AudioTrackChannelMode channelMode() const noexcept { return trackChannelMode; }
    AudioTrackKind kind() const noexcept { return trackKind; }
    bool isInstrumentTrack() const noexcept { return trackKind == AudioTrackKind::instrument; }
    // Only on an instrument track holding a valid plug-in; null otherwise.
    const ExternalPluginInsertState* instrumentPluginSource() const noexcept;
    const std::string& instrumentMidiInputSourceId() const noexcept { return midiInputSourceId; }

    void setName(std::string name);
    bool setMixState(MixerChannelState mixState);
    bool setTrackColour(TrackColour colour);
    bool setInsertChain(InsertEffectChain chain);
    bool setInsertEffectParam(const std::string& effectId, int index, float value);
    bool setAutomationState(AutomationState automation);
    bool setAutomationLane(AutomationLane lane);
    bool removeAutomationLaneForParameter(const std::string& parameterId);
    bool setChannelMode(AudioTrackChannelMode channelMode);

    // Instrument tracks only. An accepted plug-in always renames the track after itself.
    bool setInstrumentPluginSource(ExternalPluginInsertState plugin);
    bool clearInstrumentPluginSource();
    // An empty id clears the input; false when nothing would change.
    bool setInstrumentMidiInputSourceId(std::string sourceId);

    // Changes with every change to the track: equal revisions mean the same track exactly.
    const ContentRevision& contentRevision() const noexcept { return revision; }
    bool hasSameContentAs(const AudioTrackModel& other) const noexcept { return revision == other.revision; }
    // A copy to keep that shares the storage of each larger part `earlier` (a kept copy, or
    // null) holds with the same content.
    AudioTrackModel copySharingWith(const AudioTrackModel* earlier) const;

private:
    AudioTrackModel(const AudioTrackModel& track, const AudioTrackModel* earlier);

    void nameUnnamedInstrumentTrack();

    std::uint64_t trackId;
    std::string trackName;
    MixerChannelState trackMixState;
    // The larger parts, for kept copies to share.
    CopyOnWrite<InsertEffectChain> trackInsertChain;
    CopyOnWrite<AutomationState> trackAutomation;
    TrackColour trackColourValue;
    AudioTrackChannelMode trackChannelMode;
    AudioTrackKind trackKind;
    CopyOnWrite<std::optional<ExternalPluginInsertState>> instrumentPlugin;
    std::string midiInputSourceId;
    ContentRevision revision;
};

} // namespace nolk::domain
