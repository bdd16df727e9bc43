/*
 * Keeps a timeline track's parts consistent while they change. Setters touch the revision first,
 * then test their input where it can be refused, and store it only if it passes. The insert chain
 * decides which automation lanes may exist, so the lanes are fitted again whenever the chain or
 * the whole automation state is replaced. Chain, automation and plug-in sit in copy-on-write
 * holders so that kept copies can share them.
 */
#include "domain/AudioTrackModel.h"

#include "domain/AutomationLaneFitting.h"

#include <utility>

namespace nolk::domain
{

AudioTrackModel::AudioTrackModel(std::uint64_t id,
                                 std::string name,
                                 MixerChannelState mixState,
                                 InsertEffectChain insertChain,
                                 TrackColour colour,
                                 AudioTrackChannelMode channelMode,
                                 AudioTrackKind kind,
                                 std::optional<ExternalPluginInsertState> plugin,
                                 std::string instrumentMidiInputSourceId)
    : trackId(id),
      trackName(std::move(name)),
      trackMixState(mixState),
      trackInsertChain(std::move(insertChain)),
      trackColourValue(colour),
      trackChannelMode(channelMode),
      trackKind(kind),
      instrumentPlugin(std::move(plugin)),
      midiInputSourceId(std::move(instrumentMidiInputSourceId))
{
    // An audio track returns before the naming step, so its name may stay empty.
    if (! isInstrumentTrack())
    {
        instrumentPlugin = std::nullopt;
        midiInputSourceId.clear();
        return;
    }

    // An invalid plug-in is dropped without failing the construction. A valid one does not rename
    // the track here, unlike in setInstrumentPluginSource, so a restored track keeps its given
    // name.
    if (instrumentPlugin.get().has_value() && ! instrumentPlugin.get()->isValid())
        instrumentPlugin = std::nullopt;

    nameUnnamedInstrumentTrack();
}

AudioTrackModel AudioTrackModel::copySharingWith(const AudioTrackModel* earlier) const
{
    return AudioTrackModel(*this, earlier);
}

// Small members are copied outright; only the three holders look for storage to share, each with
// its counterpart in the earlier copy. The revision is copied too, so the result compares as
// having the same content as its origin.
AudioTrackModel::AudioTrackModel(const AudioTrackModel& track, const AudioTrackModel* earlier)
    : trackId(track.trackId),
      trackName(track.trackName),
      trackMixState(track.trackMixState),
      trackInsertChain(track.trackInsertChain.copySharingWith(earlier != nullptr ? &earlier->trackInsertChain : nullptr)),
      trackAutomation(track.trackAutomation.copySharingWith(earlier != nullptr ? &earlier->trackAutomation : nullptr)),
      trackColourValue(track.trackColourValue),
      trackChannelMode(track.trackChannelMode),
      trackKind(track.trackKind),
      instrumentPlugin(track.instrumentPlugin.copySharingWith(earlier != nullptr ? &earlier->instrumentPlugin : nullptr)),
      midiInputSourceId(track.midiInputSourceId),
      revision(track.revision)
{
}

// Track 7 without a name becomes "INSTRUMENT 7". The revision is touched even when the name stays.
void AudioTrackModel::nameUnnamedInstrumentTrack()
{
    revision.touch();
    if (trackName.empty())
        trackName = "INSTRUMENT " + std::to_string(trackId);
}

// The pointer leads into the track's own holder, so do not keep it across a change of plug-in.
const ExternalPluginInsertState* AudioTrackModel::instrumentPluginSource() const noexcept
{
    const auto& plugin = instrumentPlugin.get();
    if (! isInstrumentTrack() || ! plugin.has_value() || ! plugin->isValid())
        return nullptr;

    return &*plugin;
}

void AudioTrackModel::setName(std::string name)
{
    revision.touch();
    trackName = std::move(name);
}

// A refused state leaves the mix as it was, but the revision has been touched by then. Differing
// revisions therefore do not prove differing content.
bool AudioTrackModel::setMixState(MixerChannelState mixState)
{
    revision.touch();
    if (! mixState.isValid())
        return false;

    trackMixState = mixState;
    return true;
}

bool AudioTrackModel::setTrackColour(TrackColour colour)
{
    revision.touch();
    trackColourValue = colour;
    return true;
}

bool AudioTrackModel::setInsertChain(InsertEffectChain chain)
{
    revision.touch();
    if (! chain.isValid())
        return false;

    // The new chain must be stored before pruning, which reads it through the member; in the other
    // order the lanes would be fitted to the old chain.
    trackInsertChain = std::move(chain);
    trackAutomation.change([&](auto& part) { pruneAutomationLanesForInsertChain(part, trackInsertChain.get()); });
    return true;
}

bool AudioTrackModel::setInsertEffectParam(const std::string& effectId, int index, float value)
{
    revision.touch();
    return trackInsertChain.change([&](auto& part) { return part.setEffectParam(effectId, index, value); });
}

bool AudioTrackModel::setAutomationState(AutomationState automation)
{
    revision.touch();
    if (! automation.isValid())
        return false;

    // Lanes for parameters the chain lacks do not cause a refusal here; they are dropped after
    // storing. A single such lane given to setAutomationLane is refused instead.
    trackAutomation = std::move(automation);
    trackAutomation.change([&](auto& part) { pruneAutomationLanesForInsertChain(part, trackInsertChain.get()); });
    return true;
}

bool AudioTrackModel::setAutomationLane(AutomationLane lane)
{
    revision.touch();
    // Works on the by-value parameter, so a refusal leaves the stored lanes alone. It checks only
    // that the parameter exists and clamps values; beat order is not examined here.
    if (! normalizeAutomationLaneForInsertChain(lane, trackInsertChain.get()))
        return false;

    return trackAutomation.change([&](auto& part) { return part.setLane(std::move(lane)); });
}

bool AudioTrackModel::removeAutomationLaneForParameter(const std::string& parameterId)
{
    revision.touch();
    return trackAutomation.change([&](auto& part) { return part.removeLaneForParameter(parameterId); });
}

bool AudioTrackModel::setChannelMode(AudioTrackChannelMode channelMode)
{
    revision.touch();
    trackChannelMode = channelMode;
    return true;
}

bool AudioTrackModel::setInstrumentPluginSource(ExternalPluginInsertState plugin)
{
    revision.touch();
    if (! isInstrumentTrack() || ! plugin.isValid())
        return false;

    // The name must be taken before the move below, which may leave the plug-in's strings empty.
    trackName = plugin.descriptiveName.empty() ? plugin.name : plugin.descriptiveName;
    instrumentPlugin = std::move(plugin);
    return true;
}

bool AudioTrackModel::clearInstrumentPluginSource()
{
    revision.touch();
    if (! isInstrumentTrack() || ! instrumentPlugin.get().has_value())
        return false;

    instrumentPlugin = std::nullopt;
    // Only an empty name is replaced, so a track named after the removed plug-in keeps that name.
    nameUnnamedInstrumentTrack();
    return true;
}

bool AudioTrackModel::setInstrumentMidiInputSourceId(std::string sourceId)
{
    revision.touch();
    if (! isInstrumentTrack() || sourceId == midiInputSourceId)
        return false;

    midiInputSourceId = std::move(sourceId);
    return true;
}

} // namespace nolk::domain
